// The rig turned about the vertical: unturned it places the camera to the bit as before, and
// turned it keeps its pitch, its clamping, and keys, drags and zooms that move the picture
// the way the player's hand does.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "camera/camera_rig_seam.h"
#include "input/input_event.h"
#include "scene/scene_tree.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double QUARTER = PI / 2.0;
// Turns tried for every behaviour that must not depend on the turn.
constexpr double YAWS[] = {0.0, -QUARTER, QUARTER, 0.7};
const glm::vec2 PORTRAIT(390.0F, 844.0F);
// The key rig's distance: below the key-pan cap, so a step is distance × KEY_PAN_SPEED × dt.
constexpr double KEY_DISTANCE = 30.0;

bool same_bits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CameraRigYaw, UnturnedPlacementIsBitForBitTheFixedOneLookingTowardsMinusZ) {
  struct Case {
    glm::vec3 pivot;
    double distance;
  };
  const Case cases[] = {{{80.0F, 0.0F, 36.0F}, 48.0}, {{51.3F, 0.0F, 24.7F}, 59.25}, {{106.1F, 0.0F, 45.4F}, 119.75},
                        {{0.0F, 0.0F, 72.0F}, 10.0}};
  for (const Case& c : cases) {
    CameraRig rig;
    rig.focus(c.pivot, c.distance);
    // The placement the rig made before it could turn: pivot + (0, sin p, cos p) × distance,
    // looking back at the pivot.
    const double p = 55.0 * PI / 180.0;
    const glm::dvec3 offset(0.0, std::sin(p) * c.distance, std::cos(p) * c.distance);
    const glm::vec3 pivot(c.pivot.x, 13.0F, c.pivot.z);
    Camera reference;
    reference.set_position(glm::vec3(glm::dvec3(pivot) + offset));
    reference.look_along(glm::vec3(-offset));
    // The camera's own transform (the rig adds none of its own, but multiplying by its
    // identity could turn a −0 into a +0).
    const Camera& cam = rig.camera();
    EXPECT_TRUE(same_bits(cam.position(), reference.position())) << c.distance;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(same_bits(cam.basis()[axis], reference.basis()[axis])) << c.distance << " " << axis;
    }
    EXPECT_EQ(cam.offset_depth, c.distance);
  }
}

// Keys held while a tree with an upright phone's view runs frames of 0.1 real seconds.
struct KeyRig {
  SceneTree tree;
  CameraRig* rig = nullptr;
  std::set<Key> held;
  explicit KeyRig(double yaw) {
    tree.set_view_size(PORTRAIT);
    rig = tree.root().make_child<CameraRig>();
    rig->key_down = [this](Key k) { return held.count(k) > 0; };
    rig->view_yaw = yaw;
    rig->focus({80.0F, 0.0F, 36.0F}, KEY_DISTANCE);
  }
};

TEST(CameraRigYaw, UnturnedKeysMoveThePivotToTheBitAsBefore) {
  struct Case {
    Key key;
    float mx, mz;
  };
  const Case cases[] = {{Key::A, -1, 0}, {Key::D, 1, 0}, {Key::W, 0, -1}, {Key::S, 0, 1}};
  for (const Case& c : cases) {
    KeyRig k(0.0);
    k.held = {c.key};
    k.tree.frame(0.1);
    const double step = KEY_DISTANCE * CameraRig::KEY_PAN_SPEED * 0.1;
    EXPECT_EQ(k.rig->pivot.x, 80.0F + static_cast<float>(c.mx * step)) << static_cast<int>(c.key);
    EXPECT_EQ(k.rig->pivot.z, 36.0F + static_cast<float>(c.mz * step)) << static_cast<int>(c.key);
  }
}

// Whatever the turn, a key moves the view the way it points: the ground that was in the
// middle of the screen slides the other way, by one step of key panning.
TEST(CameraRigYaw, KeysMoveTheViewTheWayTheyPointOnScreen) {
  struct Case {
    Key key;
    glm::vec2 picture;  // the way the picture moves on screen
  };
  const Case cases[] = {{Key::W, {0, 1}},     {Key::UP, {0, 1}},    {Key::S, {0, -1}},   {Key::DOWN, {0, -1}},
                        {Key::A, {1, 0}},     {Key::LEFT, {1, 0}},  {Key::D, {-1, 0}},   {Key::RIGHT, {-1, 0}}};
  for (const double yaw : YAWS) {
    for (const Case& c : cases) {
      KeyRig k(yaw);
      const glm::vec3 middle = *k.rig->ground_point(PORTRAIT * 0.5F);
      k.held = {c.key};
      k.tree.frame(0.1);
      const std::string what = "yaw " + std::to_string(yaw) + " key " + std::to_string(static_cast<int>(c.key));
      const glm::vec2 moved = k.rig->camera().world_to_screen(middle) - PORTRAIT * 0.5F;
      ASSERT_GT(glm::length(moved), 10.0F) << what;
      EXPECT_GT(glm::dot(glm::normalize(moved), c.picture), 0.999F) << what;
      // One step on the ground, along the screen's axis.
      EXPECT_NEAR(glm::distance(k.rig->pivot, middle), KEY_DISTANCE * CameraRig::KEY_PAN_SPEED * 0.1, 1e-3) << what;
    }
  }
}

TEST(CameraRigYaw, TurnedViewKeepsItsPitchAndLooksTheTurnedWay) {
  struct Case {
    double yaw;
    glm::vec3 look;  // the horizontal way the camera looks
  };
  const Case cases[] = {{0.0, {0, 0, -1}}, {-QUARTER, {1, 0, 0}}, {QUARTER, {-1, 0, 0}}, {PI, {0, 0, 1}}};
  for (const Case& c : cases) {
    CameraRig rig;
    rig.view_yaw = c.yaw;
    rig.focus({70.0F, 0.0F, 30.0F}, 64.0);
    const glm::vec3 forward = -rig.camera().global_basis()[2];
    const glm::vec3 flat = glm::normalize(glm::vec3(forward.x, 0.0F, forward.z));
    EXPECT_GT(glm::dot(flat, c.look), 0.99999F) << c.yaw;
    const double below = std::atan2(-forward.y, glm::length(glm::vec2(forward.x, forward.z))) * 180.0 / PI;
    EXPECT_NEAR(below, 55.0, 1e-4) << c.yaw;
    EXPECT_NEAR(glm::distance(rig.camera().global_position(), rig.pivot), 64.0, 1e-3) << c.yaw;
    const glm::vec2 seen = rig.camera().world_to_screen(rig.pivot, PORTRAIT);
    EXPECT_NEAR(seen.x, PORTRAIT.x * 0.5F, 1e-2F) << c.yaw;
    EXPECT_NEAR(seen.y, PORTRAIT.y * 0.5F, 1e-2F) << c.yaw;
    // Screen up stays world up, so the horizon stays level.
    EXPECT_NEAR(rig.camera().global_basis()[0].y, 0.0F, 1e-6F) << c.yaw;
  }
  // Looking along +x, the far end of the road (east) is at the top of the screen.
  CameraRig rig;
  rig.view_yaw = -QUARTER;
  rig.focus({70.0F, 0.0F, 30.0F}, 64.0);
  EXPECT_GT(rig.ground_point({195.0F, 100.0F})->x, rig.ground_point({195.0F, 700.0F})->x);
}

TEST(CameraRigYaw, TurnedRigStillClampsAndKeepsItsTurnForNonNumbers) {
  CameraRig rig;
  rig.view_yaw = -QUARTER;
  rig.focus({-40.0F, 0.0F, 200.0F}, 500.0);
  EXPECT_FLOAT_EQ(rig.pivot.x, 0.0F);
  EXPECT_FLOAT_EQ(rig.pivot.z, 72.0F);
  EXPECT_DOUBLE_EQ(rig.distance, 120.0);
  const glm::vec3 placed = rig.camera().global_position();
  rig.view_yaw = std::numeric_limits<double>::quiet_NaN();
  CameraRigSeam::apply(rig);
  EXPECT_DOUBLE_EQ(rig.view_yaw, -QUARTER);
  EXPECT_TRUE(same_bits(rig.camera().global_position(), placed));
  rig.view_yaw = std::numeric_limits<double>::infinity();
  CameraRigSeam::apply(rig);
  EXPECT_DOUBLE_EQ(rig.view_yaw, -QUARTER);
}

InputEvent drag(int finger, const glm::vec2& at) {
  InputEvent e;
  e.type = InputEvent::Type::DRAG;
  e.index = finger;
  e.pointer = finger;
  e.position = at;
  return e;
}

TEST(CameraRigYaw, TurnedDragKeepsTheGroundUnderTheFinger) {
  for (const double yaw : YAWS) {
    SceneTree tree;
    tree.set_view_size(PORTRAIT);
    auto* rig = tree.root().make_child<CameraRig>();
    rig->view_yaw = yaw;
    rig->focus({80.0F, 0.0F, 36.0F}, 90.0);
    const glm::vec2 press(120.0F, 600.0F);
    const glm::vec3 grabbed = *rig->ground_point(press);
    rig->handle_input(InputEvent::touch(0, true, press));
    for (const glm::vec2 to : {glm::vec2(300.0F, 560.0F), glm::vec2(200.0F, 250.0F), glm::vec2(60.0F, 700.0F)}) {
      rig->handle_input(drag(0, to));
      const glm::vec2 seen = rig->camera().world_to_screen(grabbed);
      EXPECT_NEAR(seen.x, to.x, 0.05F) << "yaw " << yaw;
      EXPECT_NEAR(seen.y, to.y, 0.05F) << "yaw " << yaw;
    }
    rig->handle_input(InputEvent::touch(0, false, {60.0F, 700.0F}));
  }
}

TEST(CameraRigYaw, TurnedWheelZoomKeepsTheGroundUnderThePointer) {
  for (const double yaw : YAWS) {
    for (const glm::vec2 at : {glm::vec2(40.0F, 100.0F), glm::vec2(350.0F, 800.0F)}) {
      SceneTree tree;
      tree.set_view_size(PORTRAIT);
      auto* rig = tree.root().make_child<CameraRig>();
      rig->view_yaw = yaw;
      rig->focus({80.0F, 0.0F, 36.0F}, 90.0);
      const glm::vec3 under = *rig->ground_point(at);
      InputEvent w;
      w.type = InputEvent::Type::WHEEL;
      w.delta = {0.0F, 1.0F};
      w.position = at;
      rig->handle_input(w);
      EXPECT_NEAR(rig->distance, 81.0, 1e-9);
      const glm::vec3 after = *rig->ground_point(at);
      EXPECT_NEAR(after.x, under.x, 5e-3F) << "yaw " << yaw;
      EXPECT_NEAR(after.z, under.z, 5e-3F) << "yaw " << yaw;
    }
  }
}

}  // namespace
