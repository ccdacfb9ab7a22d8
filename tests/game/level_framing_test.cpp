// The start view of a level: on generated levels and real windows from an upright phone to a
// wide monitor, a rig focused as chosen shows both lights' tap points inside the view and off
// the real HUD, as close as that allows; and the shortfall measure on hand-worked pixels.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "game/level_framing.h"
#include "game/play_aids.h"
#include "level/level_generator.h"
#include "scene/label_placement.h"
#include "scene/text_label.h"
#include "scene/scene_tree.h"
#include "traffic/traffic_light.h"
#include "ui/hud.h"
#include "voxel/materials_once.h"

namespace {

const std::int64_t SEEDS[] = {12345, 7, 99, 2026};
const glm::vec2 VIEWS[] = {{844, 390}, {1280, 720}, {1366, 768}, {1920, 1080}, {390, 844}, {360, 640}};

const LevelData& level_for(std::int64_t seed) {
  static std::map<std::int64_t, std::shared_ptr<LevelData>> levels;
  auto& level = levels[seed];
  if (!level) level = LevelGenerator::generate(seed);
  return *level;
}

std::string name_of(std::int64_t seed, const glm::vec2& view) {
  return "seed " + std::to_string(seed) + " at " + std::to_string(static_cast<int>(view.x)) + "x" +
         std::to_string(static_cast<int>(view.y));
}

// A view as the player sees it at the start of a level: the HUD showing the level's seed and
// a fresh score, and the rig focused as chosen.
struct StartScene {
  SceneTree tree;
  Hud* hud = nullptr;
  CameraRig* rig = nullptr;
  StartView view;
  std::array<glm::vec3, 2> taps{};

  StartScene(std::int64_t seed, const glm::vec2& size) {
    tree.set_view_size(size);
    hud = tree.root().make_child<Hud>();
    hud->refresh(seed, "07:30", 0, 0, 0);
    rig = tree.root().make_child<CameraRig>();
    rig->keep_map_in_view = true;  // held as the shell's rig is
    const LevelData& level = level_for(seed);
    taps = LevelFraming::tap_points(level);
    view = LevelFraming::choose_start_view(level, taps, size, [this](glm::vec2 p) { return hud->blocks(p); });
    rig->view_yaw = view.yaw;
    rig->focus(view.pivot, view.distance);
  }
  glm::vec2 seen(const glm::vec3& p) const { return rig->camera().world_to_screen(p); }
  std::function<bool(glm::vec2)> blocked() const {
    return [this](glm::vec2 p) { return hud->blocks(p); };
  }
};

// Pixels from p to the rectangle along the nearer axis (0 inside it): how far a square around
// p may reach before touching it.
float square_gap(const glm::vec2& p, const UiRect& r) {
  const float dx = std::max({r.left() - p.x, p.x - r.right(), 0.0F});
  const float dy = std::max({r.top() - p.y, p.y - r.bottom(), 0.0F});
  return std::max(dx, dy);
}

TEST(LevelFraming, BothTapPointsStartInsideTheViewAndOffTheHud) {
  const float margin = static_cast<float>(LevelFraming::MARGIN);
  for (const std::int64_t seed : SEEDS) {
    for (const glm::vec2& size : VIEWS) {
      const std::string what = name_of(seed, size);
      StartScene s(seed, size);
      EXPECT_TRUE(s.view.fits) << what;
      EXPECT_GE(s.view.distance, LevelFraming::START_DISTANCE) << what;
      EXPECT_LE(s.view.distance, CameraRig::MAX_DISTANCE) << what;
      // The rig took the view as given, nothing clamped away.
      EXPECT_DOUBLE_EQ(s.rig->distance, s.view.distance) << what;
      for (const glm::vec3& tap : s.taps) {
        ASSERT_FALSE(s.rig->camera().is_position_behind(tap)) << what;
        const glm::vec2 p = s.seen(tap);
        EXPECT_GE(p.x, margin) << what;
        EXPECT_LE(p.x, size.x - margin) << what;
        EXPECT_GE(p.y, margin) << what;
        EXPECT_LE(p.y, size.y - margin) << what;
        for (const Control* area : s.hud->blocking()) {
          EXPECT_GE(square_gap(p, area->screen_rect()), margin) << what << ": " << area->name;
        }
        // The "TAP" hint over the lamp shows too, off the HUD at both ends of its bob.
        for (const double bob : {-TrafficLight::HINT_BOB, TrafficLight::HINT_BOB}) {
          const float up = static_cast<float>(TrafficLight::HINT_HEIGHT - TrafficLight::TAP_HEIGHT + bob);
          const glm::vec2 h = s.seen(tap + glm::vec3(0.0F, up, 0.0F));
          EXPECT_TRUE(h.x > 0.0F && h.x < size.x && h.y > 0.0F && h.y < size.y) << what;
          EXPECT_FALSE(s.hud->blocks(h)) << what;
        }
      }
      EXPECT_TRUE(s.view.hints_clear) << what;
    }
  }
}

// Landscape keeps the usual look towards −z, west on the left; an upright view turns so the
// road runs up the screen, west at the bottom. The east-bound light stands at the west end.
TEST(LevelFraming, TheWorksRunAcrossALandscapeViewAndUpAPortraitOne) {
  for (const std::int64_t seed : SEEDS) {
    for (const glm::vec2& size : VIEWS) {
      const std::string what = name_of(seed, size);
      StartScene s(seed, size);
      const glm::vec2 west_end = s.seen(s.taps[EAST]);
      const glm::vec2 east_end = s.seen(s.taps[WEST]);
      const glm::vec2 along = east_end - west_end;
      if (size.x >= size.y) {
        EXPECT_EQ(s.view.yaw, 0.0) << what;
        EXPECT_GT(along.x, std::abs(along.y)) << what;
      } else {
        EXPECT_EQ(s.view.yaw, LevelFraming::PORTRAIT_YAW) << what;
        EXPECT_GT(-along.y, std::abs(along.x)) << what;
      }
      // The pivot is the middle of the works zone on the road, whatever the view, or that slid
      // up or down the screen by at most MAX_SLIDE and across it by one of SIDE_SLIDES.
      const LevelData& level = level_for(seed);
      const double mid = 0.5 * (level.zone_start_x + level.zone_end_x);
      const glm::dvec2 off(s.rig->pivot.x - mid, s.rig->pivot.z - level.road.center_z(mid));
      const glm::dvec2 up(-std::sin(s.view.yaw), -std::cos(s.view.yaw));
      const double across = off.y * up.x - off.x * up.y;  // metres to the screen's right
      EXPECT_TRUE(std::any_of(LevelFraming::SIDE_SLIDES.begin(), LevelFraming::SIDE_SLIDES.end(),
                              [across](double a) { return std::abs(a - across) < 1e-3; }))
          << what << ": " << across << " m across";
      EXPECT_LE(std::abs(glm::dot(off, up)), LevelFraming::MAX_SLIDE + 1e-3) << what;
    }
  }
}

// No closer distance of the range would do: at every one from START_DISTANCE in, something
// is not clear (the tap points, where the hints had to yield, and then no distance at all
// clears the hints too). The seed that first showed the west light off a 1280 x 720 view
// moves out; a level whose old view already worked keeps START_DISTANCE.
TEST(LevelFraming, TheChosenDistanceIsTheClosestThatWorks) {
  struct Case {
    std::int64_t seed;
    glm::vec2 size;
  };
  std::vector<Case> cases;
  for (const std::int64_t seed : SEEDS) {
    for (const glm::vec2& size : VIEWS) cases.push_back({seed, size});
  }
  cases.push_back({22, {390, 844}});  // over the works' middle the hints clear at no distance here
  for (const Case& c : cases) {
    const std::string what = name_of(c.seed, c.size);
    StartScene s(c.seed, c.size);
    ASSERT_TRUE(s.view.fits) << what;
    for (int i = 0;; ++i) {
      const double d = LevelFraming::START_DISTANCE + LevelFraming::DISTANCE_STEP * i;
      if (d > CameraRig::MAX_DISTANCE || (s.view.hints_clear && d >= s.view.distance)) break;
      s.rig->focus(LevelFraming::works_middle(level_for(c.seed)), d);
      double taps = 0.0;
      double hints = 0.0;
      for (const glm::vec3& tap : s.taps) {
        taps += LevelFraming::light_shortfall(s.rig->camera(), tap, c.size, s.blocked());
        hints += LevelFraming::hint_shortfall(s.rig->camera(), tap, c.size, s.blocked());
      }
      EXPECT_GT(taps + hints, 0.0) << what << " at " << d << " m";
      if (!s.view.hints_clear && d < s.view.distance) {
        EXPECT_GT(taps, 0.0) << what << " at " << d << " m";
      }
    }
  }
  EXPECT_GT(StartScene(12345, {1280, 720}).view.distance, LevelFraming::START_DISTANCE);
  EXPECT_EQ(StartScene(7, {1280, 720}).view.distance, LevelFraming::START_DISTANCE);
  // Slid up or down the screen, the view finds room for both hints there.
  const StartScene slid(22, {390, 844});
  EXPECT_TRUE(slid.view.fits);
  EXPECT_TRUE(slid.view.hints_clear);
  EXPECT_GT(glm::distance(slid.rig->pivot, LevelFraming::works_middle(level_for(22))), 0.5F);
}

// The measure on hand-worked pixels: a rig over the map at 1280 x 720, a tap point placed on
// the ray through a chosen pixel, and rectangles standing for the HUD. The square of test
// points reaches 24 pixels each way, three by three; each failing one costs 24, and one off
// the view its distance from the view besides.
TEST(LevelFraming, TapShortfallCountsPixelsOffTheViewAndTheMarginOnTheHud) {
  struct Case {
    glm::vec2 at;         // where the point shows
    glm::vec4 blocked;    // a blocked rectangle: left, top, right, bottom (empty: none)
    double shortfall;
  };
  const Case cases[] = {
      {{640, 360}, {0, 0, 0, 0}, 0.0},
      {{30, 360}, {0, 0, 0, 0}, 0.0},                    // the square just fits the left edge
      {{10, 360}, {0, 0, 0, 0}, 3 * (24 + 14.0)},        // its left column 14 pixels off
      {{10, 10}, {0, 0, 0, 0}, 5 * 24 + 14 * std::sqrt(2.0) + 4 * 14.0},  // a corner, two sides
      {{640, 360}, {600, 300, 700, 400}, 9 * 24.0},      // all nine on the HUD
      {{640, 360}, {660, 0, 1280, 720}, 3 * 24.0},       // the right column reaches it
      {{640, 360}, {665, 0, 1280, 720}, 0.0},            // 25 pixels away: clear
      {{640, 30}, {0, 0, 1280, 5}, 0.0},                 // under a top bar, just clear
      {{640, 30}, {0, 0, 1280, 40}, 6 * 24.0},           // the bar covers two rows
  };
  const glm::vec2 size(1280, 720);
  CameraRig rig;
  rig.focus({80.0F, 0.0F, 36.0F}, 60.0);
  for (const Case& c : cases) {
    const glm::vec4 r = c.blocked;
    const auto blocked = [r](glm::vec2 p) { return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w && r.z > r.x; };
    // A world point that projects exactly to the pixel: along the ray through it.
    const Ray ray = rig.camera().screen_to_ray(c.at, size);
    const glm::vec3 point = ray.origin + ray.direction * 50.0F;
    EXPECT_NEAR(LevelFraming::tap_shortfall(rig.camera(), point, size, blocked), c.shortfall, 0.02)
        << c.at.x << "," << c.at.y;
  }
  // Behind the camera it counts as far away as anything can.
  const glm::vec3 behind = rig.camera().global_position() + rig.camera().global_basis()[2] * 5.0F;
  EXPECT_GT(LevelFraming::tap_shortfall(rig.camera(), behind, size, {}), 9 * (24 + 1280.0 + 720.0) - 1.0);
}

// Where no distance keeps the tap points clear, the one that comes closest, over the works'
// middle: no distance in range has a smaller summed shortfall there, and none closer an
// equal one. A view with no room
// inside its margins, and a HUD over everything: there a point on the HUD costs less than
// one off the view, so the closest distance with both squares inside the view wins.
TEST(LevelFraming, WhereNothingFitsTheDistanceThatComesClosestIsTaken) {
  const LevelData& level = level_for(12345);
  const auto taps = LevelFraming::tap_points(level);
  const auto everywhere = [](glm::vec2) { return true; };
  struct Case {
    glm::vec2 size;
    std::function<bool(glm::vec2)> blocked;
  };
  const Case cases[] = {{{80, 48}, {}}, {{1280, 720}, everywhere}, {{390, 844}, everywhere}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(static_cast<int>(c.size.x)) + "x" + std::to_string(static_cast<int>(c.size.y));
    const StartView chosen = LevelFraming::choose_start_view(level, taps, c.size, c.blocked);
    EXPECT_FALSE(chosen.fits) << what;
    CameraRig rig;
    rig.view_yaw = chosen.yaw;
    rig.keep_map_in_view = true;  // held as the framing's own rig is
    rig.limit_view = c.size;
    const glm::vec3 up(static_cast<float>(-std::sin(chosen.yaw)), 0.0F, static_cast<float>(-std::cos(chosen.yaw)));
    const auto shortfall_at = [&](const glm::vec3& pivot, double d, const std::function<bool(glm::vec2)>& blocked) {
      rig.focus(pivot, d);
      return LevelFraming::light_shortfall(rig.camera(), taps[EAST], c.size, blocked) +
             LevelFraming::light_shortfall(rig.camera(), taps[WEST], c.size, blocked);
    };
    const double least = shortfall_at(chosen.pivot, chosen.distance, c.blocked);
    const glm::vec3 middle = LevelFraming::works_middle(level);
    rig.focus(middle, chosen.distance);  // held by the limits as the framing's is
    EXPECT_LT(glm::distance(chosen.pivot, rig.pivot), 1e-3F) << what << ": not slid";
    for (double d = LevelFraming::START_DISTANCE; d <= CameraRig::MAX_DISTANCE; d += LevelFraming::DISTANCE_STEP) {
      if (d < chosen.distance) {
        EXPECT_GT(shortfall_at(middle, d, c.blocked), least) << what << " at " << d << " m";
      } else {
        EXPECT_GE(shortfall_at(middle, d, c.blocked), least) << what << " at " << d << " m";
      }
    }
    if (c.blocked) {
      EXPECT_EQ(shortfall_at(chosen.pivot, chosen.distance, {}), 0.0) << what;
      ASSERT_GT(chosen.distance, LevelFraming::START_DISTANCE) << what;  // at 52 m a light is off the view
    }
  }
}

// The first screen of play on many levels and the window sizes players use, with a real HUD
// laid out at that size showing the seed, the clock, the shift's time left, the start hint
// and a toast: each light's tap point and state disc lie inside the view and off every panel,
// button and message by half a fingertip, and its "TAP" hint box (as the renderer places it,
// at both ends of its bob) lies inside the view and off them all.
class StartScreenClear : public testing::TestWithParam<glm::vec2> {};

TEST_P(StartScreenClear, NoLightOrTapHintUnderTheHudOrItsMessages) {
  constexpr float FINGERTIP_HALF = 12.0F;
  const glm::vec2 size = GetParam();
  test_materials::ensure();
  SceneTree tree;
  tree.set_view_size(size);
  Hud* hud = tree.root().make_child<Hud>();
  auto* rig = tree.root().make_child<CameraRig>();
  rig->keep_map_in_view = true;
  int failed = 0;
  for (std::int64_t seed = 1; seed <= 300; ++seed) {
    const std::shared_ptr<LevelData> level = LevelGenerator::generate(seed);
    hud->clear_messages();
    hud->refresh(seed, "06:00", 0, 0, 0);
    hud->set_shift_left(300.0);
    std::array<TrafficLight, 2> lights;
    for (const Dir dir : {EAST, WEST}) lights[dir].setup(dir, level->light_positions[dir], level->light_yaws[dir]);
    const std::array<glm::vec3, 2> taps{lights[EAST].tap_point(), lights[WEST].tap_point()};
    const StartView view = LevelFraming::choose_start_view(*level, taps, size, LevelFraming::hud_blocker(*hud),
                                                           {lights[EAST].hint(), lights[WEST].hint()});
    rig->view_yaw = view.yaw;
    rig->focus(view.pivot, view.distance);
    // As the shell does each frame: the hint and the toasts keep clear of the lights.
    std::vector<UiRect> lights_clear;
    for (const TrafficLight& light : lights) {
      for (const UiRect& r : PlayAids::keep_clear_of(light, rig->camera(), size)) lights_clear.push_back(r);
    }
    hud->set_keep_clear(lights_clear);
    // What shows over the view in the first seconds.
    hud->show_start_hint();
    hud->toast("QUEUE JUMPER!");
    tree.frame(Hud::TOAST_POP_SECONDS);  // the toast at its size once popped up
    std::vector<UiRect> covers = hud->blocking_rects();
    for (const UiRect& r : hud->message_rects()) covers.push_back(r);
    const Camera& cam = rig->camera();
    const std::string what = name_of(seed, size);
    const auto point_clear = [&](const glm::vec3& world, const char* part) {
      const glm::vec2 p = cam.world_to_screen(world);
      bool ok = !cam.is_position_behind(world) && p.x >= FINGERTIP_HALF && p.y >= FINGERTIP_HALF &&
                p.x <= size.x - FINGERTIP_HALF && p.y <= size.y - FINGERTIP_HALF;
      for (const UiRect& r : covers) {
        const UiRect grown(r.pos - glm::vec2(FINGERTIP_HALF), r.size + glm::vec2(2.0F * FINGERTIP_HALF));
        if (!r.empty() && grown.contains(p)) ok = false;
      }
      EXPECT_TRUE(ok) << what << ": " << part << " at " << p.x << "," << p.y;
      return ok;
    };
    bool all = true;
    for (const TrafficLight& light : lights) {
      all &= point_clear(light.tap_point(), "tap point");
      all &= point_clear(light.global_position() + glm::vec3(0.0F, TrafficLight::INDICATOR_HEIGHT, 0.0F), "disc");
      for (const double bob : {-TrafficLight::HINT_BOB, TrafficLight::HINT_BOB}) {
        const glm::vec3 anchor =
            light.global_position() + glm::vec3(0.0F, static_cast<float>(TrafficLight::HINT_HEIGHT + bob), 0.0F);
        const LabelPlacement box = place_label(cam, size, *light.hint(), anchor);
        const UiRect hint(box.min, box.max - box.min);
        bool ok = box.visible && UiRect(glm::vec2(0.0F), size).encloses(hint);
        for (const UiRect& r : covers) ok = ok && !r.overlaps(hint);
        EXPECT_TRUE(ok) << what << ": TAP hint " << box.min.x << "," << box.min.y << " to " << box.max.x << ","
                        << box.max.y;
        all &= ok;
      }
    }
    if (!all && ++failed >= 5) break;  // the first few are enough to see what is wrong
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, StartScreenClear,
                         testing::Values(glm::vec2(1280, 720), glm::vec2(390, 844), glm::vec2(844, 390),
                                         glm::vec2(1920, 1080), glm::vec2(1366, 768)),
                         [](const testing::TestParamInfo<glm::vec2>& info) {
                           return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                  std::to_string(static_cast<int>(info.param.y));
                         });

// The tap points from the level record are where the traffic lights put theirs.
TEST(LevelFraming, TapPointsFromTheLevelMatchTheLightsOwn) {
  const LevelData& level = level_for(2026);
  const auto taps = LevelFraming::tap_points(level);
  test_materials::ensure();
  for (const Dir dir : {EAST, WEST}) {
    TrafficLight light;
    light.setup(dir, level.light_positions[dir], level.light_yaws[dir]);
    EXPECT_EQ(taps[dir], light.tap_point()) << dir;
  }
}

}  // namespace
