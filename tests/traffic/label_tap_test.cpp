// The floating labels of the traffic as the player meets them: a tap on a wreck's "TOW?" or a
// light's "TAP" reaches its owner where the label is drawn, the "TAP" hint leaves the light's
// disc and lamps in sight at every distance of the rig, and a stuck car's two labels keep
// apart however they bob; the nearest drawn target takes a tap by the east light, and the
// taps find the labels where the label pass drew them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "fixed_clock.h"
#include "scene/billboard.h"
#include "scene/label_placement.h"
#include "scene/mesh_node.h"
#include "traffic_fixtures.h"

namespace {

using traffic_test::TrafficScene;

constexpr glm::vec2 VIEW{1280.0F, 720.0F};
constexpr double PORTRAIT = -1.57079632679489661923;

// A screen rectangle, logical pixels.
struct Box {
  glm::vec2 min{INFINITY};
  glm::vec2 max{-INFINITY};
  void add(const glm::vec2& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

bool overlap(const Box& a, const Box& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

Box box_of(const LabelPlacement& p) { return {p.min, p.max}; }

std::string str(const Box& b) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f) - (%.1f, %.1f)", b.min.x, b.min.y, b.max.x, b.max.y);
  return text;
}

// The rig's view: 55° down onto pivot from distance, turned by yaw as the rig turns it.
Camera* rig_camera(SceneTree& tree, const glm::vec3& pivot, double distance, double yaw = 0.0) {
  Camera* cam = traffic_test::player_camera(tree, pivot, distance, VIEW);
  const double p = 55.0 * detmath::PI / 180.0;
  const glm::vec3 back(static_cast<float>(std::sin(yaw) * std::cos(p)), static_cast<float>(std::sin(p)),
                       static_cast<float>(std::cos(yaw) * std::cos(p)));
  cam->set_position(pivot + back * static_cast<float>(distance));
  cam->look_at(pivot);
  return cam;
}

// A wreck standing off the road at (x, z), its labels placed as a step places them.
Car* wreck_at(TrafficScene& scene, float x, float z) {
  Car* car = scene.loose_car(EAST, x, z);
  car->crash(1.0);
  car->update_patience(0.0);
  return car;
}

LabelPlacement drawn(const Camera& cam, const TextLabel& label) {
  return place_label(cam, VIEW, label, label.global_position());
}

glm::vec2 centre(const LabelPlacement& p) { return 0.5F * (p.min + p.max); }

TEST(LabelTaps, ATapOnTheTowLabelAsDrawnSendsForTheCrew) {
  struct Case {
    double distance;
    bool beyond_old_reach;  // the label's middle lies beyond the car's own tap reach
  };
  for (const Case c : {Case{20.0, true}, Case{52.0, true}, Case{120.0, false}}) {
    TrafficScene scene;
    test_clock::FixedClock clock(scene.tree, 0);
    Camera* cam = rig_camera(scene.tree, {70.0F, traffic_test::Y, 36.0F}, c.distance);
    Car* wreck = wreck_at(scene, 70.0F, 36.0F);
    ASSERT_TRUE(wreck->needs_tow());
    const LabelPlacement p = drawn(*cam, *wreck->tow_label());
    ASSERT_TRUE(p.visible);
    const glm::vec2 car_point = cam->world_to_screen(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F));
    if (c.beyond_old_reach) {
      ASSERT_GT(glm::distance(centre(p), car_point), 70.0F) << c.distance;
    }
    EXPECT_TRUE(scene.traffic->handle_tap(centre(p), *cam)) << c.distance;
    EXPECT_EQ(wreck->tow, Car::QUEUED) << c.distance;
  }
}

// Above the label, where nothing else is in reach: a few pixels off still counts, further
// off is a tap on nothing.
TEST(LabelTaps, TheTowLabelTakesTapsWithinItsMarginOnly) {
  struct Case {
    float above;  // pixels above the label's box
    bool taken;
  };
  for (const Case c : {Case{0.0F, true}, Case{9.0F, true}, Case{11.0F, false}, Case{40.0F, false}}) {
    TrafficScene scene;
    test_clock::FixedClock clock(scene.tree, 0);
    Camera* cam = rig_camera(scene.tree, {70.0F, traffic_test::Y, 36.0F}, 30.0);
    Car* wreck = wreck_at(scene, 70.0F, 36.0F);
    const LabelPlacement p = drawn(*cam, *wreck->tow_label());
    const glm::vec2 at(centre(p).x, p.min.y - c.above);
    const glm::vec2 car_point = cam->world_to_screen(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F));
    ASSERT_GT(glm::distance(at, car_point), 70.0F);
    EXPECT_EQ(scene.traffic->handle_tap(at, *cam), c.taken) << c.above;
    EXPECT_EQ(wreck->tow, c.taken ? Car::QUEUED : Car::NONE) << c.above;
  }
}

// Two wrecks close together, seen from afar: their labels overlap, the nearer is drawn and
// takes the tap, whichever came first.
TEST(LabelTaps, WhereTwoTowLabelsOverlapTheNearerTakesTheTap) {
  for (const bool far_first : {true, false}) {
    TrafficScene scene;
    test_clock::FixedClock clock(scene.tree, 0);
    Camera* cam = rig_camera(scene.tree, {70.0F, traffic_test::Y, 36.0F}, 100.0);
    // The camera stands on the +z side: the wreck at z = 38 is the nearer.
    Car* far = nullptr;
    Car* near = nullptr;
    if (far_first) far = wreck_at(scene, 70.0F, 34.0F);
    near = wreck_at(scene, 72.0F, 38.0F);
    if (!far_first) far = wreck_at(scene, 70.0F, 34.0F);
    const LabelPlacement pf = drawn(*cam, *far->tow_label());
    const LabelPlacement pn = drawn(*cam, *near->tow_label());
    ASSERT_LT(pn.depth, pf.depth);
    Box both{glm::max(pf.min, pn.min), glm::min(pf.max, pn.max)};
    ASSERT_TRUE(both.min.x < both.max.x && both.min.y < both.max.y) << "the labels do not overlap";
    EXPECT_TRUE(scene.traffic->handle_tap(0.5F * (both.min + both.max), *cam));
    EXPECT_EQ(near->tow, Car::QUEUED) << far_first;
    EXPECT_EQ(far->tow, Car::NONE) << far_first;
  }
}

// The lamps of a light on screen: the boxes of its three lamp meshes, projected.
Box lamps_on_screen(const TrafficLight& light, const Camera& cam) {
  Box box;
  for (std::size_t i = 0; i < light.body()->child_count(); ++i) {
    const auto* lamp = dynamic_cast<const MeshNode*>(light.body()->child(i));
    if (lamp == nullptr || lamp->name != "Lamp") continue;
    const glm::vec3 lo = lamp->mesh->aabb_min();
    const glm::vec3 hi = lamp->mesh->aabb_max();
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
      box.add(cam.world_to_screen(lamp->to_global(corner), VIEW));
    }
  }
  return box;
}

Box disc_on_screen(const TrafficLight& light, const Camera& cam) {
  const Sprite& s = *light.indicator();
  const BillboardPlacement p = place_billboard(cam, VIEW, s.global_position(), s.pixel_size, s.fixed_size);
  const glm::vec2 half = glm::vec2(static_cast<float>(s.texture->width()), static_cast<float>(s.texture->height())) *
                         (0.5F * p.scale);
  return {p.center - half, p.center + half};
}

// Over the rig's whole range, in the usual view and an upright phone's turned one, at both
// ends of the bob: the hint is clear of the disc and of all three lamps, and a tap on it
// switches its light.
TEST(LabelTaps, TheTapHintLeavesTheDiscAndLampsInSightAndTakesTheTap) {
  for (const double yaw : {0.0, PORTRAIT}) {
    for (const double distance : {10.0, 15.0, 25.0, 52.0, 80.0, 120.0}) {
      for (const Dir dir : {EAST, WEST}) {
        for (const std::uint64_t bob_ms : {314U, 942U}) {  // sin ≈ 1 and ≈ −1
          TrafficScene scene;
          test_clock::FixedClock clock(scene.tree, bob_ms);
          TrafficLight& light = scene.light(dir);
          const glm::vec3 foot = light.global_position();
          Camera* cam = rig_camera(scene.tree, foot, distance, yaw);
          scene.tree.frame(0.016);  // the light's update bobs the hint
          char what[96];
          std::snprintf(what, sizeof what, "%s light at %.0f m, yaw %.2f, bob at %u ms", dir == EAST ? "east" : "west",
                        distance, yaw, static_cast<unsigned>(bob_ms));
          const LabelPlacement hint = drawn(*cam, *light.hint());
          ASSERT_TRUE(hint.visible) << what;
          const Box disc = disc_on_screen(light, *cam);
          const Box lamps = lamps_on_screen(light, *cam);
          EXPECT_FALSE(overlap(box_of(hint), disc)) << what << ": hint " << str(box_of(hint)) << ", disc " << str(disc);
          EXPECT_FALSE(overlap(box_of(hint), lamps)) << what << ": hint " << str(box_of(hint)) << ", lamps " << str(lamps);
          EXPECT_TRUE(scene.traffic->handle_tap(centre(hint), *cam)) << what;
          EXPECT_EQ(light.state, TrafficLight::GREEN) << what;
        }
      }
    }
  }
}

// A queue jumper bogged down shows "TOW?" and honks: the two stay apart (by more than the
// gap the label pass keeps) at every distance and every moment of their bobs, so neither is
// faded for the other.
TEST(LabelTaps, AStuckCarsTowAndHonkLabelsNeverMeet) {
  TrafficScene scene;
  test_clock::FixedClock clock(scene.tree, 0);
  Car* car = scene.loose_car(EAST, 70.0F, 36.0F);
  car->set_stuck();
  car->update_patience(0.1);
  ASSERT_TRUE(car->is_honking());
  ASSERT_TRUE(car->tow_label()->visible);
  for (const double distance : {10.0, 15.0, 20.0, 30.0, 52.0, 80.0, 120.0}) {
    Camera* cam = rig_camera(scene.tree, {70.0F, traffic_test::Y, 36.0F}, distance);
    float closest = INFINITY;
    // Both bobs repeat within 2.4 s (the honk's every 377 ms, the tow label's every 628 ms).
    for (std::uint64_t t = 0; t < 2400; t += 7) {
      clock.set(t);
      car->update_patience(0.0);
      const LabelPlacement tow = drawn(*cam, *car->tow_label());
      const LabelPlacement honk = drawn(*cam, *car->honk_label());
      closest = std::min(closest, honk.min.y - tow.max.y);
    }
    EXPECT_GT(closest, 2.0F) << distance << " m";
    cam->queue_free();
    scene.tree.frame(0.0);
  }
}

// A wreck just behind the east light, seen as the rig sees it at its start distance: its point
// is within reach of the light's lamp and its "TOW?" overlaps the light's "TAP".
struct WreckByTheLight {
  TrafficScene scene;
  test_clock::FixedClock clock{scene.tree, 0};
  TrafficLight& light = scene.light(EAST);
  Camera* cam = nullptr;
  Car* wreck = nullptr;
  glm::vec2 lamp{0.0F};
  glm::vec2 car{0.0F};
  LabelPlacement hint;
  LabelPlacement tow;

  WreckByTheLight() {
    const glm::vec3 foot = light.global_position();
    cam = rig_camera(scene.tree, foot, 52.0);
    scene.tree.frame(0.016);
    wreck = wreck_at(scene, foot.x + 2.0F, foot.z - 2.0F);
    lamp = cam->world_to_screen(light.tap_point(), VIEW);
    car = cam->world_to_screen(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F), VIEW);
    hint = drawn(*cam, *light.hint());
    tow = drawn(*cam, *wreck->tow_label());
  }
  // What the tap picks: the light, the wreck or nothing.
  char pick(const glm::vec2& at) const {
    const TapTarget t = scene.traffic->pick_tap(at, *cam);
    if (t.kind == TapTarget::LIGHT) return t.light == EAST ? 'L' : 'w';
    if (t.kind == TapTarget::CAR) return t.car == wreck->serial ? 'C' : '?';
    return '-';
  }
};

bool inside(const LabelPlacement& p, const glm::vec2& at) {
  return at.x >= p.min.x && at.x <= p.max.x && at.y >= p.min.y && at.y <= p.max.y;
}

// Whichever is nearer to the tap takes it, though both the lamp and the wreck are within reach
// of it: not the first found.
TEST(LabelTaps, TheNearestDrawnTargetTakesTheTapByTheEastLight) {
  WreckByTheLight w;
  ASSERT_TRUE(w.wreck->needs_tow());
  ASSERT_LT(glm::distance(w.lamp, w.car), 70.0F) << "the lamp and the wreck are both in reach of a tap between them";
  struct Case {
    const char* what;
    glm::vec2 at;
    bool both_in_reach;  // the tap is within 70 px of the lamp and of the wreck's point
    char expected;       // L the light, C the wreck, - nothing
  };
  const glm::vec2 on_tow_only(w.tow.min.x + 10.0F, w.tow.min.y + 6.0F);
  const glm::vec2 on_hint_only(w.hint.max.x - 10.0F, w.hint.max.y - 6.0F);
  const Case cases[] = {
      {"on the lamp", w.lamp, true, 'L'},
      {"on the wreck", w.car, true, 'C'},
      {"between, nearer the wreck", glm::mix(w.lamp, w.car, 0.7F), true, 'C'},
      {"between, nearer the lamp", glm::mix(w.lamp, w.car, 0.3F), true, 'L'},
      {"on the TOW? clear of the TAP", on_tow_only, false, 'C'},
      {"on the TAP clear of the TOW?", on_hint_only, false, 'L'},
  };
  for (const Case& c : cases) {
    if (c.both_in_reach) {
      ASSERT_LT(glm::distance(c.at, w.lamp), 70.0F) << c.what;
      ASSERT_LT(glm::distance(c.at, w.car), 70.0F) << c.what;
    }
    EXPECT_EQ(w.pick(c.at), c.expected) << c.what;
  }
  ASSERT_TRUE(inside(w.tow, on_tow_only) && !inside(w.hint, on_tow_only));
  ASSERT_TRUE(inside(w.hint, on_hint_only) && !inside(w.tow, on_hint_only));
}

// The taps go by where the label pass drew the labels: a label it thinned out or hid under a
// panel is no target, one it nudged in from the edge is found where it shows, and of two
// drawn over each other the nearer to the camera takes a tap inside both.
TEST(LabelTaps, TapsFindTheLabelsWhereTheyWereDrawn) {
  struct Case {
    const char* what;
    bool hint_shown, tow_shown;
    float hint_depth, tow_depth;
    bool both_at_far_corner;  // both drawn over each other far from the light and the wreck
    char on_tow, on_hint;     // what a tap on each label's own place picks
  };
  const Case cases[] = {
      {"both shown where placed", true, true, 50, 60, false, 'C', 'L'},
      {"the TOW? hidden", true, false, 50, 60, false, '-', 'L'},
      {"the TAP hidden", false, true, 50, 60, false, 'C', '-'},
      {"over each other, the TAP nearer", true, true, 50, 60, true, 'L', 'L'},
      {"over each other, the TOW? nearer", true, true, 60, 50, true, 'C', 'C'},
      {"over each other, the nearer hidden", true, false, 60, 50, true, 'L', 'L'},
  };
  for (const Case& c : cases) {
    WreckByTheLight w;
    const glm::vec2 on_tow(w.tow.min.x + 10.0F, w.tow.min.y + 6.0F);
    const glm::vec2 on_hint(w.hint.max.x - 10.0F, w.hint.max.y - 6.0F);
    ASSERT_GT(glm::distance(on_tow, w.lamp), 70.0F);
    ASSERT_GT(glm::distance(on_hint, w.car), 70.0F);
    TextLabel& hint = *w.light.hint();
    TextLabel& tow = *w.wreck->tow_label();
    hint.drawn = {true, c.hint_shown, w.hint.min, w.hint.max, c.hint_depth};
    tow.drawn = {true, c.tow_shown, w.tow.min, w.tow.max, c.tow_depth};
    glm::vec2 tap_tow = on_tow;
    glm::vec2 tap_hint = on_hint;
    if (c.both_at_far_corner) {
      // Nudged in at the bottom-right corner, far from every point of the light and the wreck.
      const glm::vec2 size = w.tow.max - w.tow.min;
      hint.drawn.min = tow.drawn.min = VIEW - size;
      hint.drawn.max = tow.drawn.max = VIEW;
      tap_tow = VIEW - size * 0.5F;
      tap_hint = VIEW - size * 0.25F;
      EXPECT_EQ(w.pick(on_tow), '-') << c.what << ": the TOW? is not where it was placed";
    }
    EXPECT_EQ(w.pick(tap_tow), c.on_tow) << c.what;
    EXPECT_EQ(w.pick(tap_hint), c.on_hint) << c.what;
  }
}

}  // namespace
