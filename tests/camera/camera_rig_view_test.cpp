// The rig's limits and the way back: the map keeps filling the view at every zoom and turn,
// key panning is capped in metres a second, Home and a double tap on empty ground ask for the
// start view, and a change of the view's size is reported once.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "core/game_config.h"
#include "input/input_event.h"
#include "scene/scene_tree.h"

namespace {

constexpr double QUARTER = 1.57079632679489661923;

bool on_map(const glm::vec3& p) {
  return p.x >= -1e-3F && p.x <= GameConfig::MAP_LENGTH + 1e-3F && p.z >= -1e-3F && p.z <= GameConfig::MAP_WIDTH + 1e-3F;
}

// The share of a line of the view, from a to b, whose ground lies past the map's edge: at
// a's end, and at b's end.
std::pair<double, double> off_map_ends(const CameraRig& rig, glm::vec2 a, glm::vec2 b) {
  constexpr int N = 200;
  int from_a = 0;
  while (from_a <= N) {
    const auto g = rig.ground_point(a + (b - a) * (static_cast<float>(from_a) / N));
    if (g && on_map(*g)) break;
    ++from_a;
  }
  int from_b = 0;
  while (from_b <= N) {
    const auto g = rig.ground_point(b + (a - b) * (static_cast<float>(from_b) / N));
    if (g && on_map(*g)) break;
    ++from_b;
  }
  return {static_cast<double>(from_a) / N, static_cast<double>(from_b) / N};
}

// Pushed against every edge and corner of the map, at every zoom and on every screen shape,
// at most a fifth of the view's middle lines, at each end, shows what lies past the map.
TEST(CameraRigLimits, TheMapKeepsFillingTheViewAtEveryZoom) {
  struct Case {
    glm::vec2 size;
    double yaw;
  };
  const Case shapes[] = {{{1280, 720}, 0.0}, {{1920, 1080}, 0.0}, {{844, 390}, 0.0},
                         {{390, 844}, -QUARTER}, {{320, 480}, -QUARTER}, {{1280, 720}, 0.7}};
  const glm::vec3 pushes[] = {{-500, 0, 36}, {700, 0, 36}, {80, 0, -300}, {80, 0, 400},
                              {-500, 0, -500}, {700, 0, 400}, {80, 0, 36}};
  for (const Case& c : shapes) {
    for (const double distance : {10.0, 30.0, 52.0, 80.0, 120.0}) {
      for (const glm::vec3& push : pushes) {
        SceneTree tree;
        tree.set_view_size(c.size);
        auto* rig = tree.root().make_child<CameraRig>();
        rig->keep_map_in_view = true;
        rig->view_yaw = c.yaw;
        rig->focus(push, distance);
        const std::string what = std::to_string(static_cast<int>(c.size.x)) + "x" +
                                 std::to_string(static_cast<int>(c.size.y)) + " yaw " + std::to_string(c.yaw) +
                                 " at " + std::to_string(distance) + " m pushed to " + std::to_string(push.x) +
                                 "," + std::to_string(push.z);
        const glm::vec2 mid = c.size * 0.5F;
        const auto across = off_map_ends(*rig, {0.0F, mid.y}, {c.size.x, mid.y});
        const auto down = off_map_ends(*rig, {mid.x, 0.0F}, {mid.x, c.size.y});
        EXPECT_LE(across.first, 0.21) << what;
        EXPECT_LE(across.second, 0.21) << what;
        EXPECT_LE(down.first, 0.21) << what;
        EXPECT_LE(down.second, 0.21) << what;
        EXPECT_TRUE(on_map(rig->pivot)) << what;
        EXPECT_DOUBLE_EQ(rig->distance, distance) << what;  // the limits move the view, not the zoom
      }
    }
  }
}

// The limits move only a view that needs it: one over the middle of the map stays put, and
// pushed past an edge the view stops as close to where it was asked as they allow.
TEST(CameraRigLimits, TheyMoveAViewOnlyAsFarAsTheMapNeeds) {
  SceneTree tree;
  tree.set_view_size({1280, 720});
  auto* rig = tree.root().make_child<CameraRig>();
  rig->keep_map_in_view = true;
  rig->focus({80.0F, 0.0F, 36.0F}, 52.0);
  EXPECT_FLOAT_EQ(rig->pivot.x, 80.0F);
  EXPECT_FLOAT_EQ(rig->pivot.z, 36.0F);
  // Far to the west: the ground a fifth in from the left edge sits on the map's west edge.
  rig->focus({-100.0F, 0.0F, 36.0F}, 52.0);
  EXPECT_FLOAT_EQ(rig->pivot.z, 36.0F);
  EXPECT_NEAR(rig->ground_point({256.0F, 360.0F})->x, 0.0F, 1e-3F);
  // Without them the same push leaves half the view past the edge.
  rig->keep_map_in_view = false;
  rig->focus({-100.0F, 0.0F, 36.0F}, 52.0);
  EXPECT_GE(off_map_ends(*rig, {0.0F, 360.0F}, {1280.0F, 360.0F}).first, 0.45);
}

// A rig limited for a view it is not drawn in measures with that view.
TEST(CameraRigLimits, ALimitViewStandsInForTheTreesView) {
  CameraRig in_tree_size;
  in_tree_size.keep_map_in_view = true;
  in_tree_size.limit_view = glm::vec2(390.0F, 844.0F);
  in_tree_size.view_yaw = -QUARTER;
  in_tree_size.focus({0.0F, 0.0F, 36.0F}, 100.0);
  SceneTree tree;
  tree.set_view_size({390, 844});
  auto* drawn = tree.root().make_child<CameraRig>();
  drawn->keep_map_in_view = true;
  drawn->view_yaw = -QUARTER;
  drawn->focus({0.0F, 0.0F, 36.0F}, 100.0);
  EXPECT_GT(drawn->pivot.x, 10.0F);  // held well in from the west edge
  EXPECT_NEAR(in_tree_size.pivot.x, drawn->pivot.x, 1e-4F);
  EXPECT_NEAR(in_tree_size.pivot.z, drawn->pivot.z, 1e-4F);
}

// Keys held for half a second of real frames: slower close in, never past 30 m/s.
TEST(CameraRigLimits, KeyPanningIsCappedInMetresASecond) {
  struct Case {
    double distance;
    std::set<Key> keys;
    double metres_per_second;  // along the ground, whichever way
  };
  const Case cases[] = {
      {10.0, {Key::D}, 9.0},           {20.0, {Key::W}, 18.0},        {30.0, {Key::LEFT}, 27.0},
      {40.0, {Key::D}, 30.0},          {120.0, {Key::UP}, 30.0},      {20.0, {Key::D, Key::S}, 18.0 * std::sqrt(2.0)},
      {40.0, {Key::D, Key::S}, 30.0},  {120.0, {Key::A, Key::W}, 30.0},
  };
  for (const Case& c : cases) {
    SceneTree tree;
    auto* rig = tree.root().make_child<CameraRig>();
    std::set<Key> held = c.keys;
    rig->key_down = [&held](Key k) { return held.count(k) > 0; };
    rig->focus({80.0F, 0.0F, 36.0F}, c.distance);
    const glm::vec3 start = rig->pivot;
    for (int i = 0; i < 5; ++i) tree.frame(0.1);
    EXPECT_NEAR(glm::distance(rig->pivot, start), c.metres_per_second * 0.5, 1e-3) << c.distance << " m";
  }
}

// A rig with a hand-driven clock, counting the taps, the targets hit and the calls back.
struct BackRig {
  SceneTree tree;
  CameraRig* rig = nullptr;
  std::uint64_t now_ms = 5000;
  int taps = 0;
  int recentred = 0;
  bool typing = false;
  std::vector<glm::vec2> targets;  // screen points of things a tap may hit, 20 px round
  BackRig() {
    rig = tree.root().make_child<CameraRig>();
    rig->clock_ms = [this] { return now_ms; };
    rig->tapped.connect([this](glm::vec2) { ++taps; });
    rig->on_recentre = [this] { ++recentred; };
    rig->text_focus = [this] { return typing; };
    rig->tap_hits_target = [this](const glm::vec2& at) {
      for (const glm::vec2& t : targets) {
        if (glm::distance(t, at) < 20.0F) return true;
      }
      return false;
    };
    rig->focus({80.0F, 0.0F, 36.0F}, 52.0);
  }
  void tap(glm::vec2 at, std::uint64_t after_ms) {
    now_ms += after_ms;
    rig->handle_input(InputEvent::touch(0, true, at));
    now_ms += 80;
    rig->handle_input(InputEvent::touch(0, false, at));
  }
  void drag_across(glm::vec2 from) {
    rig->handle_input(InputEvent::touch(0, true, from));
    InputEvent d;
    d.type = InputEvent::Type::DRAG;
    d.position = from + glm::vec2(120.0F, 0.0F);
    rig->handle_input(d);
    rig->handle_input(InputEvent::touch(0, false, d.position));
  }
  void key(Key k, bool echo = false) {
    InputEvent e;
    e.type = InputEvent::Type::KEY;
    e.key = k;
    e.pressed = true;
    e.echo = echo;
    rig->handle_input(e);
    e.pressed = false;
    rig->handle_input(e);
  }
};

TEST(CameraRigBack, ADoubleTapOnEmptyGroundAsksForTheStartView) {
  const glm::vec2 ground(400.0F, 400.0F);
  const glm::vec2 light(900.0F, 300.0F);
  struct Tap {
    glm::vec2 at;
    std::uint64_t after_ms;  // since the last release
  };
  struct Case {
    const char* what;
    std::vector<Tap> taps;
    int recentred;
  };
  const Case cases[] = {
      {"two taps 0.2 s and 10 px apart", {{ground, 0}, {ground + glm::vec2(10, 0), 120}}, 1},
      {"0.35 s apart, 29 px", {{ground, 0}, {ground + glm::vec2(0, 29), 270}}, 1},
      {"0.4 s apart", {{ground, 0}, {ground, 320}}, 0},
      {"40 px apart", {{ground, 0}, {ground + glm::vec2(40, 0), 100}}, 0},
      {"the first on a light", {{light, 0}, {light + glm::vec2(30, 0), 100}}, 0},
      {"the second on a light", {{light + glm::vec2(30, 0), 0}, {light + glm::vec2(5, 0), 100}}, 0},
      {"both on a light", {{light, 0}, {light, 100}}, 0},
      {"three quick taps make one", {{ground, 0}, {ground, 100}, {ground, 100}}, 1},
      {"four quick taps make two", {{ground, 0}, {ground, 100}, {ground, 100}, {ground, 100}}, 2},
      {"a single tap", {{ground, 0}}, 0},
  };
  for (const Case& c : cases) {
    BackRig r;
    r.targets = {light};
    for (const Tap& t : c.taps) r.tap(t.at, t.after_ms);
    EXPECT_EQ(r.recentred, c.recentred) << c.what;
    EXPECT_EQ(r.taps, static_cast<int>(c.taps.size())) << c.what << ": every tap still goes on to the game";
  }
  // A drag between two taps makes them no double tap.
  BackRig r;
  r.tap(ground, 0);
  r.drag_across(ground);
  r.tap(ground, 50);
  EXPECT_EQ(r.recentred, 0);
}

TEST(CameraRigBack, HomeAndTheButtonAskForTheStartView) {
  struct Case {
    const char* what;
    Key key;
    bool echo;
    bool typing;
    int recentred;
  };
  const Case cases[] = {
      {"Home", Key::HOME, false, false, 1},
      {"Home held (repeat)", Key::HOME, true, false, 0},
      {"Home while typing a seed", Key::HOME, false, true, 0},
      {"End", Key::END, false, false, 0},
  };
  for (const Case& c : cases) {
    BackRig r;
    r.typing = c.typing;
    r.key(c.key, c.echo);
    EXPECT_EQ(r.recentred, c.recentred) << c.what;
  }
  BackRig r;
  r.rig->recentre();
  EXPECT_EQ(r.recentred, 1);
  r.rig->on_recentre = nullptr;
  r.rig->recentre();  // nothing set: nothing happens
  r.key(Key::HOME);
  EXPECT_EQ(r.recentred, 1);
}

TEST(CameraRigBack, AChangeOfTheViewSizeIsReportedOnceAfterTheLimitsApply) {
  SceneTree tree;
  tree.set_view_size({1280, 720});
  auto* rig = tree.root().make_child<CameraRig>();
  rig->keep_map_in_view = true;
  rig->focus({80.0F, 0.0F, 36.0F}, 52.0);
  std::vector<glm::vec3> pivots;  // where the rig stood when it reported
  rig->on_view_resized = [&] { pivots.push_back(rig->pivot); };
  tree.frame(0.1);
  tree.frame(0.1);
  EXPECT_TRUE(pivots.empty()) << "the first size seen is no change";
  rig->pivot.x = 0.0F;  // by hand, past the limits of the next size; placed at the next change
  tree.set_view_size({390, 844});
  tree.frame(0.1);
  tree.frame(0.1);
  ASSERT_EQ(pivots.size(), 1U);
  EXPECT_GT(pivots[0].x, 1.0F) << "held by the new size's limits before the report";
  // Minimised, the view has no size (or a pixel): nothing to report, nor when it comes back
  // the same.
  for (const glm::vec2 gone : {glm::vec2(0, 0), glm::vec2(1, 1)}) {
    tree.set_view_size(gone);
    tree.frame(0.1);
  }
  tree.set_view_size({390, 844});
  tree.frame(0.1);
  EXPECT_EQ(pivots.size(), 1U);
  tree.set_view_size({844, 390});
  tree.frame(0.1);
  EXPECT_EQ(pivots.size(), 2U);
}

TEST(CameraRigBack, ZoomingIsThePlayersUntilTheNextFocus) {
  SceneTree tree;
  auto* rig = tree.root().make_child<CameraRig>();
  rig->focus({80.0F, 0.0F, 36.0F}, 52.0);
  EXPECT_FALSE(rig->zoomed_by_player());
  InputEvent w;
  w.type = InputEvent::Type::WHEEL;
  w.delta = {0.0F, 1.0F};
  w.position = {640.0F, 360.0F};
  rig->handle_input(w);
  EXPECT_TRUE(rig->zoomed_by_player());
  rig->focus({80.0F, 0.0F, 36.0F}, 52.0);
  EXPECT_FALSE(rig->zoomed_by_player());
  // A drag pans, but the zoom stays the framing's.
  rig->handle_input(InputEvent::touch(0, true, {600.0F, 400.0F}));
  InputEvent d;
  d.type = InputEvent::Type::DRAG;
  d.position = {700.0F, 400.0F};
  rig->handle_input(d);
  rig->handle_input(InputEvent::touch(0, false, d.position));
  EXPECT_FALSE(rig->zoomed_by_player());
}

}  // namespace
