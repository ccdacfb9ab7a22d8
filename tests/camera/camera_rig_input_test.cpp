// The rig's input: the tap recogniser, drag panning, pinch, the wheel and trackpad gestures,
// key panning and zoom in real time, and the attract drift.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "input/input_event.h"
#include "scene/scene_tree.h"

namespace {

const glm::vec2 VIEW(1280.0F, 720.0F);
const glm::vec2 CENTRE = VIEW * 0.5F;

// A rig with a hand-driven millisecond clock and the taps it reported.
struct Rig {
  CameraRig rig;
  std::uint64_t now_ms = 10000;
  std::vector<glm::vec2> taps;
  Rig() {
    rig.clock_ms = [this] { return now_ms; };
    rig.tapped.connect([this](glm::vec2 at) { taps.push_back(at); });
    rig.focus({80.0F, 0.0F, 36.0F}, 52.0);
  }
};

InputEvent drag(int finger, const glm::vec2& at) {
  InputEvent e;
  e.type = InputEvent::Type::DRAG;
  e.index = finger;
  e.pointer = finger;
  e.position = at;
  return e;
}

InputEvent wheel(float dy, const glm::vec2& at) {
  InputEvent e;
  e.type = InputEvent::Type::WHEEL;
  e.delta = {0.0F, dy};
  e.position = at;
  return e;
}

// One step of a gesture: at a time (ms from the gesture's start), a finger goes down, up or
// moves to the centre plus an offset.
struct Step {
  enum Kind { DOWN, UP, MOVE } kind;
  int finger;
  glm::vec2 offset;
  std::uint64_t ms;
};

TEST(CameraRigTaps, TheTapRulesOnTheMillisecondClock) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool tap;             // one tap at the position of the last release
    bool view_moves;      // whether the pivot moved
  };
  const std::vector<Case> cases = {
      {"still, 0.1 s", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {0, 0}, 100}}, true, false},
      {"13 px apart within 0.4 s", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {13, 0}, 400}}, true, false},
      {"14 px apart", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {14, 0}, 100}}, false, false},
      {"13.9 px diagonally", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {-9.8F, 9.8F}, 100}}, true, false},
      {"14.1 px diagonally", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {-10, 10}, 100}}, false, false},
      {"released at 0.449 s", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {0, 0}, 449}}, true, false},
      {"released at 0.45 s", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {0, 0}, 450}}, false, false},
      {"released at 2 s", {{Step::DOWN, 0, {0, 0}, 0}, {Step::UP, 0, {0, 0}, 2000}}, false, false},
      {"dragged 20 px and back to 5 px",
       {{Step::DOWN, 0, {0, 0}, 0}, {Step::MOVE, 0, {20, 0}, 50}, {Step::MOVE, 0, {5, 0}, 100},
        {Step::UP, 0, {5, 0}, 150}},
       false, true},
      {"a wobble within 14 px",
       {{Step::DOWN, 0, {0, 0}, 0}, {Step::MOVE, 0, {10, 0}, 50}, {Step::MOVE, 0, {-9, 9}, 100},
        {Step::MOVE, 0, {0, -13}, 150}, {Step::UP, 0, {3, 3}, 200}},
       true, false},
      {"a wobble held too long",
       {{Step::DOWN, 0, {0, 0}, 0}, {Step::MOVE, 0, {12, 0}, 200}, {Step::MOVE, 0, {-12, 0}, 400},
        {Step::UP, 0, {0, 0}, 600}},
       false, false},
      {"two fingers down and lifted",
       {{Step::DOWN, 0, {0, 0}, 0}, {Step::DOWN, 1, {100, 0}, 20}, {Step::UP, 1, {100, 0}, 60},
        {Step::UP, 0, {0, 0}, 100}},
       false, false},
      {"two fingers lifted first-down first",
       {{Step::DOWN, 0, {0, 0}, 0}, {Step::DOWN, 1, {100, 0}, 20}, {Step::UP, 0, {0, 0}, 60},
        {Step::UP, 1, {100, 0}, 100}},
       false, false},
      {"a drag of a finger never pressed, then a tap",
       {{Step::MOVE, 3, {200, 0}, 0}, {Step::UP, 3, {200, 0}, 10}, {Step::DOWN, 0, {0, 0}, 20},
        {Step::UP, 0, {0, 0}, 100}},
       true, false},
  };
  for (const Case& c : cases) {
    Rig r;
    const glm::vec3 before = r.rig.pivot;
    glm::vec2 last_release{-1.0F};
    for (const Step& s : c.steps) {
      r.now_ms = 10000 + s.ms;
      const glm::vec2 at = CENTRE + s.offset;
      if (s.kind == Step::MOVE) {
        r.rig.handle_input(drag(s.finger, at));
      } else {
        r.rig.handle_input(InputEvent::touch(s.finger, s.kind == Step::DOWN, at));
        if (s.kind == Step::UP) last_release = at;
      }
    }
    if (c.tap) {
      ASSERT_EQ(r.taps.size(), 1U) << c.what;
      EXPECT_EQ(r.taps[0], last_release) << c.what;
    } else {
      EXPECT_TRUE(r.taps.empty()) << c.what;
    }
    EXPECT_EQ(glm::distance(before, r.rig.pivot) > 1e-3F, c.view_moves) << c.what;
    EXPECT_EQ(r.rig.touch_count(), 0U) << c.what;
    EXPECT_FALSE(r.rig.tap_candidate()) << c.what;
  }
}

TEST(CameraRigTaps, APressUnderAnOverlayIsIgnoredWithItsDragsAndRelease) {
  Rig r;
  // The overlay covers the top left corner.
  r.rig.ui_blocker = [](const glm::vec2& at) { return at.x < 200.0F && at.y < 100.0F; };
  const glm::vec3 before = r.rig.pivot;
  r.rig.handle_input(InputEvent::touch(0, true, {50.0F, 50.0F}));
  EXPECT_EQ(r.rig.touch_count(), 0U);
  r.rig.handle_input(drag(0, {600.0F, 400.0F}));
  EXPECT_EQ(r.rig.pivot, before);
  r.now_ms += 100;
  // Released over open ground, at the very place a tap would have been.
  r.rig.handle_input(InputEvent::touch(0, false, CENTRE));
  EXPECT_TRUE(r.taps.empty());

  // A finger held on the view is not spoilt by a second one landing on the overlay.
  r.rig.handle_input(InputEvent::touch(0, true, CENTRE));
  r.rig.handle_input(InputEvent::touch(1, true, {60.0F, 60.0F}));
  r.rig.handle_input(InputEvent::touch(1, false, {60.0F, 60.0F}));
  r.now_ms += 100;
  r.rig.handle_input(InputEvent::touch(0, false, CENTRE));
  ASSERT_EQ(r.taps.size(), 1U);
  EXPECT_EQ(r.taps[0], CENTRE);
}

TEST(CameraRigTaps, AfterAPinchTheFingerLeftPansButCannotTap) {
  Rig r;
  r.rig.handle_input(InputEvent::touch(0, true, CENTRE));
  r.rig.handle_input(InputEvent::touch(1, true, CENTRE + glm::vec2(100.0F, 0.0F)));
  r.rig.handle_input(InputEvent::touch(1, false, CENTRE + glm::vec2(100.0F, 0.0F)));
  EXPECT_FALSE(r.rig.tap_candidate());
  const glm::vec3 before = r.rig.pivot;
  r.rig.handle_input(drag(0, CENTRE + glm::vec2(2.0F, 0.0F)));  // inside 14 px, still pans
  EXPECT_GT(glm::distance(before, r.rig.pivot), 1e-3F);
  r.rig.handle_input(InputEvent::touch(0, false, CENTRE + glm::vec2(2.0F, 0.0F)));
  EXPECT_TRUE(r.taps.empty());
}

// The ground under the finger follows it, from its last stored position.
TEST(CameraRigPan, OneFingerDragKeepsTheGroundUnderTheFinger) {
  Rig r;
  const glm::vec2 press = CENTRE + glm::vec2(-100.0F, 50.0F);
  const glm::vec3 grabbed = *r.rig.ground_point(press);
  r.rig.handle_input(InputEvent::touch(0, true, press));
  for (const glm::vec2 to : {glm::vec2(500.0F, 420.0F), glm::vec2(700.0F, 300.0F), glm::vec2(320.0F, 500.0F)}) {
    r.rig.handle_input(drag(0, to));
    const glm::vec2 seen = r.rig.camera().world_to_screen(grabbed, VIEW);
    EXPECT_NEAR(seen.x, to.x, 0.05F);
    EXPECT_NEAR(seen.y, to.y, 0.05F);
  }
  EXPECT_NEAR(r.rig.distance, 52.0, 1e-9);
}

TEST(CameraRigPan, PanningPastAMapEdgeStopsAtTheEdge) {
  struct Case {
    glm::vec3 start;
    glm::vec2 finger_move;  // pixels; the ground follows, so the pivot goes the other way
    char axis;
    float edge;
  };
  const Case cases[] = {
      {{5.0F, 0.0F, 36.0F}, {600.0F, 0.0F}, 'x', 0.0F},
      {{155.0F, 0.0F, 36.0F}, {-600.0F, 0.0F}, 'x', 160.0F},
      {{80.0F, 0.0F, 3.0F}, {0.0F, 300.0F}, 'z', 0.0F},
      {{80.0F, 0.0F, 69.0F}, {0.0F, -300.0F}, 'z', 72.0F},
  };
  for (const Case& c : cases) {
    Rig r;
    r.rig.focus(c.start, 52.0);
    const glm::vec2 from = CENTRE - c.finger_move * 0.5F;
    r.rig.pan_screen(from, from + c.finger_move);
    EXPECT_FLOAT_EQ(c.axis == 'x' ? r.rig.pivot.x : r.rig.pivot.z, c.edge) << c.axis << " " << c.edge;
    EXPECT_FLOAT_EQ(r.rig.pivot.y, 13.0F);
  }
}

TEST(CameraRigZoom, TheWheelZoomsAboutThePointerKeepingItsGroundPointFixed) {
  const glm::vec2 pointers[] = {CENTRE, {100.0F, 80.0F}, {1200.0F, 650.0F}, {400.0F, 600.0F}};
  for (const glm::vec2 at : pointers) {
    for (const float dy : {1.0F, -1.0F}) {
      Rig r;
      const glm::vec3 under = *r.rig.ground_point(at);
      r.rig.handle_input(wheel(dy, at));
      EXPECT_NEAR(r.rig.distance, dy > 0.0F ? 52.0 * 0.9 : 52.0 * 1.1, 1e-9);
      const glm::vec3 after = *r.rig.ground_point(at);
      EXPECT_NEAR(after.x, under.x, 2e-3F) << at.x << "," << at.y << " " << dy;
      EXPECT_NEAR(after.z, under.z, 2e-3F) << at.x << "," << at.y << " " << dy;
    }
  }
}

TEST(CameraRigZoom, NoWheelStepGoesPast10Or120Metres) {
  struct Case {
    double start;
    float dy;
    double expected;
  };
  const Case cases[] = {{120.0, -1.0F, 120.0}, {10.0, 1.0F, 10.0}, {115.0, -1.0F, 120.0}, {10.5, 1.0F, 10.0}};
  for (const Case& c : cases) {
    Rig r;
    r.rig.focus({80.0F, 0.0F, 36.0F}, c.start);
    const glm::vec3 pivot = r.rig.pivot;
    r.rig.handle_input(wheel(c.dy, {300.0F, 200.0F}));
    EXPECT_NEAR(r.rig.distance, c.expected, 1e-9) << c.start;
    if (c.start == c.expected) {
      EXPECT_LT(glm::distance(pivot, r.rig.pivot), 1e-3F) << c.start;
    }
  }
}

TEST(CameraRigZoom, TwoFingersPinchByTheirSpanAndPanByTheirMiddle) {
  struct Case {
    glm::vec2 moved_to;  // where the second finger goes, from the centre
    double distance;
  };
  const glm::vec2 a = CENTRE + glm::vec2(-50.0F, 40.0F);
  const glm::vec2 b = CENTRE + glm::vec2(50.0F, 40.0F);
  const Case cases[] = {
      {{150.0F, 40.0F}, 26.0},   // apart, span 100 → 200: closer
      {{0.0F, 40.0F}, 104.0},    // together, 100 → 50: farther
      {{-50.0F, 140.0F}, 52.0},  // turned about the first finger, span kept: only a pan
      {{-50.0F, 40.0F}, 120.0},  // onto the first finger: span floored at 1, distance at 120
  };
  for (const Case& c : cases) {
    Rig r;
    r.rig.handle_input(InputEvent::touch(0, true, a));
    r.rig.handle_input(InputEvent::touch(1, true, b));
    const glm::vec2 b2 = CENTRE + c.moved_to;
    const glm::vec3 under_old_mid = *r.rig.ground_point((a + b) * 0.5F);
    r.rig.handle_input(drag(1, b2));
    EXPECT_NEAR(r.rig.distance, c.distance, 1e-4) << c.moved_to.x << "," << c.moved_to.y;
    if (c.distance == 52.0) {
      // The ground that was between the fingers is between them again.
      const glm::vec2 seen = r.rig.camera().world_to_screen(under_old_mid, VIEW);
      EXPECT_NEAR(seen.x, ((a + b2) * 0.5F).x, 0.05F);
      EXPECT_NEAR(seen.y, ((a + b2) * 0.5F).y, 0.05F);
    }
    r.rig.handle_input(InputEvent::touch(1, false, b2));
    r.rig.handle_input(InputEvent::touch(0, false, a));
    EXPECT_TRUE(r.taps.empty());
  }
}

TEST(CameraRigZoom, TrackpadMagnifyZoomsAndTrackpadScrollPans) {
  Rig r;
  InputEvent m;
  m.type = InputEvent::Type::MAGNIFY;
  m.factor = 2.0F;
  m.position = {300.0F, 300.0F};
  const glm::vec3 under = *r.rig.ground_point(m.position);
  r.rig.handle_input(m);
  EXPECT_NEAR(r.rig.distance, 26.0, 1e-6);
  EXPECT_NEAR(r.rig.ground_point(m.position)->x, under.x, 2e-3F);

  InputEvent p;
  p.type = InputEvent::Type::PAN;
  p.position = CENTRE;
  p.delta = {5.0F, 0.0F};
  const glm::vec3 centre_ground = *r.rig.ground_point(CENTRE);
  r.rig.handle_input(p);
  // What was under g is now under g − 12 d.
  const glm::vec2 seen = r.rig.camera().world_to_screen(centre_ground, VIEW);
  EXPECT_NEAR(seen.x, CENTRE.x - 60.0F, 0.05F);
  EXPECT_NEAR(seen.y, CENTRE.y, 0.05F);
}

// The key rig's distance: close enough that even a diagonal stays under the speed cap.
constexpr double KEY_DISTANCE = 20.0;

// Keys held while the tree runs frames of 0.1 real seconds.
struct KeyRig {
  SceneTree tree;
  CameraRig* rig = nullptr;
  std::set<Key> held;
  bool typing = false;
  explicit KeyRig(double time_scale) {
    rig = tree.root().make_child<CameraRig>();
    rig->key_down = [this](Key k) { return held.count(k) > 0; };
    rig->text_focus = [this] { return typing; };
    rig->focus({80.0F, 0.0F, 36.0F}, KEY_DISTANCE);
    tree.set_time_scale(time_scale);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) tree.frame(0.1);
  }
};

TEST(CameraRigKeys, KeysPanAndZoomInRealTimeWhateverTheGameSpeed) {
  struct Case {
    std::set<Key> keys;
    float dx, dz;    // pivot move after 0.2 s, in camera distances × KEY_PAN_SPEED
    double zoom;     // distance factor after 0.2 s
  };
  const Case cases[] = {
      {{Key::A}, -1, 0, 1.0},       {{Key::LEFT}, -1, 0, 1.0},   {{Key::D}, 1, 0, 1.0},
      {{Key::RIGHT}, 1, 0, 1.0},    {{Key::W}, 0, -1, 1.0},      {{Key::UP}, 0, -1, 1.0},
      {{Key::S}, 0, 1, 1.0},        {{Key::DOWN}, 0, 1, 1.0},    {{Key::A, Key::D}, 0, 0, 1.0},
      {{Key::D, Key::S}, 1, 1, 1.0}, {{Key::Q}, 0, 0, 1.1 * 1.1}, {{Key::E}, 0, 0, 0.9 * 0.9},
      {{Key::Q, Key::E}, 0, 0, (1.1 * 0.9) * (1.1 * 0.9)}, {{Key::X}, 0, 0, 1.0},
  };
  for (const double speed : {1.0, 3.0}) {
    for (const Case& c : cases) {
      KeyRig k(speed);
      k.held = c.keys;
      k.frames(2);
      const float step = static_cast<float>(KEY_DISTANCE * 0.9 * 0.1);
      // Two frames: the second step uses the distance after the first (the same when panning).
      EXPECT_NEAR(k.rig->pivot.x, 80.0F + c.dx * 2 * step, 1e-4F) << "speed " << speed;
      EXPECT_NEAR(k.rig->pivot.z, 36.0F + c.dz * 2 * step, 1e-4F) << "speed " << speed;
      EXPECT_NEAR(k.rig->distance, KEY_DISTANCE * c.zoom, 1e-9) << "speed " << speed;
    }
  }
}

TEST(CameraRigKeys, KeysAndDriftGoOnWhilePaused) {
  KeyRig k(1.0);
  k.tree.set_paused(true);
  k.held = {Key::D};
  k.frames(1);
  EXPECT_NEAR(k.rig->pivot.x, 80.0 + KEY_DISTANCE * 0.9 * 0.1, 1e-4);
}

TEST(CameraRigKeys, TypingInATextFieldStopsTheKeysButNotTheDrift) {
  KeyRig k(1.0);
  k.typing = true;
  k.held = {Key::W, Key::Q};
  k.frames(3);
  EXPECT_FLOAT_EQ(k.rig->pivot.z, 36.0F);
  EXPECT_DOUBLE_EQ(k.rig->distance, KEY_DISTANCE);
  k.rig->attract = true;
  k.frames(1);
  EXPECT_GT(k.rig->pivot.x, 80.0F);
  EXPECT_FLOAT_EQ(k.rig->pivot.z, 36.0F);
}

TEST(CameraRigAttract, TheDriftSwingsAlongTheRoadInRealTime) {
  for (const double speed : {1.0, 3.0}) {
    KeyRig k(speed);
    k.rig->attract = true;
    k.frames(5);  // 0.5 real seconds
    double x = 80.0;
    for (int i = 1; i <= 5; ++i) x += std::sin(0.1 * i * 0.07) * 0.1 * 2.0;
    EXPECT_NEAR(k.rig->pivot.x, x, 1e-4) << "speed " << speed;
    EXPECT_FLOAT_EQ(k.rig->pivot.z, 36.0F);
    // Half a period later it is swinging back.
    k.frames(449);
    const float far = k.rig->pivot.x;
    k.frames(20);
    EXPECT_LT(k.rig->pivot.x, far) << "speed " << speed;
  }
}

}  // namespace
