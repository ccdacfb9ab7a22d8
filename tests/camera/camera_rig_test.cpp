#include "camera/camera_rig.h"
#include "camera/camera_rig_seam.h"

#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "../voxel/materials_once.h"
#include "scene/scene_tree.h"
#include "world/day_night_cycle.h"

namespace {

constexpr double PI = 3.14159265358979323846;
const glm::vec2 VIEW(1280.0F, 720.0F);
const glm::vec2 CENTRE = VIEW * 0.5F;

void expect_vec_near(const glm::vec3& a, const glm::vec3& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The camera sits at pivot + (0, sin 55°, cos 55°) × distance, looks at the pivot, and sees
// it in the middle of the screen.
void expect_placed(const CameraRig& rig, const glm::vec3& pivot, double distance, const std::string& what) {
  expect_vec_near(rig.pivot, pivot, 1e-4F, what + ": pivot");
  EXPECT_NEAR(rig.distance, distance, 1e-9) << what;
  const Camera& cam = rig.camera();
  const glm::vec3 expected = pivot + glm::vec3(0.0F, static_cast<float>(std::sin(55.0 * PI / 180.0)),
                                               static_cast<float>(std::cos(55.0 * PI / 180.0))) *
                                         static_cast<float>(distance);
  expect_vec_near(cam.global_position(), expected, 1e-3F, what + ": camera");
  const glm::vec2 s = cam.world_to_screen(pivot, VIEW);
  EXPECT_NEAR(s.x, CENTRE.x, 1e-2F) << what;
  EXPECT_NEAR(s.y, CENTRE.y, 1e-2F) << what;
  EXPECT_NEAR(cam.offset_depth, distance, 1e-9) << what;
}

TEST(CameraRig, CreationMakesTheCurrentCameraAtTheDefaultPlacement) {
  SceneTree tree;
  auto* rig = tree.root().make_child<CameraRig>();
  EXPECT_EQ(rig->name, "CameraRig");
  EXPECT_EQ(rig->position(), glm::vec3(0.0F));
  ASSERT_EQ(rig->child_count(), 1U);
  EXPECT_EQ(rig->child(0), &rig->camera());
  EXPECT_EQ(tree.current_camera(), &rig->camera());
  EXPECT_DOUBLE_EQ(rig->camera().fov, 40.0);
  EXPECT_DOUBLE_EQ(rig->camera().near_clip, 0.3);
  EXPECT_DOUBLE_EQ(rig->camera().far_clip, 600.0);
  EXPECT_FALSE(rig->attract);
  expect_placed(*rig, {80.0F, 13.0F, 36.0F}, 48.0, "default");
}

TEST(CameraRig, ViewLooksTowardsMinusZAt55DegreesBelowTheHorizon) {
  CameraRig rig;
  const glm::vec3 forward = -rig.camera().global_basis()[2];
  EXPECT_NEAR(forward.x, 0.0F, 1e-6F);
  EXPECT_LT(forward.z, 0.0F);
  const double below = std::atan2(-forward.y, -forward.z) * 180.0 / PI;
  EXPECT_NEAR(below, 55.0, 1e-4);
  // Up on the screen is up in the world, tilted away from the viewer.
  const glm::vec3 up = rig.camera().global_basis()[1];
  EXPECT_GT(up.y, 0.0F);
  EXPECT_NEAR(up.x, 0.0F, 1e-6F);
}

TEST(CameraRig, FocusClampsTargetAndDistance) {
  struct Case {
    glm::vec3 target;
    double dist;
    glm::vec3 pivot;
    double distance;
  };
  const Case cases[] = {
      {{50.0F, 13.0F, 20.0F}, 52.0, {50.0F, 13.0F, 20.0F}, 52.0},
      {{50.0F, 0.0F, 20.0F}, 5.0, {50.0F, 13.0F, 20.0F}, 10.0},   // height replaced, 5 → 10
      {{90.0F, 40.0F, 30.0F}, 500.0, {90.0F, 13.0F, 30.0F}, 120.0},
      {{-20.0F, 0.0F, 200.0F}, 10.0, {0.0F, 13.0F, 72.0F}, 10.0},  // held in the map
      {{200.0F, 0.0F, -5.0F}, 120.0, {160.0F, 13.0F, 0.0F}, 120.0},
      {{160.0F, 0.0F, 72.0F}, 22.0, {160.0F, 13.0F, 72.0F}, 22.0},
  };
  CameraRig rig;
  for (const Case& c : cases) {
    const std::string what = "focus " + std::to_string(c.target.x) + "," + std::to_string(c.target.z) +
                             " at " + std::to_string(c.dist);
    rig.focus(c.target, c.dist);
    expect_placed(rig, c.pivot, c.distance, what);
  }
}

TEST(CameraRig, ApplyKeepsAnyPlacementInsideTheLimits) {
  CameraRig rig;
  rig.focus({30.0F, 0.0F, 40.0F}, 60.0);
  // Values that are not numbers keep the last placement; infinities clamp.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rig.focus({nan, nan, nan}, std::nan(""));
  expect_placed(rig, {30.0F, 13.0F, 40.0F}, 60.0, "not a number");
  const float inf = std::numeric_limits<float>::infinity();
  rig.focus({inf, 0.0F, -inf}, std::numeric_limits<double>::infinity());
  expect_placed(rig, {160.0F, 13.0F, 0.0F}, 120.0, "infinite");
  // Direct edits go through _apply too.
  rig.pivot = {-5.0F, 99.0F, 36.0F};
  rig.distance = 0.0;
  CameraRigSeam::apply(rig);
  expect_placed(rig, {0.0F, 13.0F, 36.0F}, 10.0, "edited");
  // Narrower bounds hold the pivot.
  rig.bounds = {40.0, 120.0, 10.0, 60.0};
  rig.focus({0.0F, 0.0F, 70.0F}, 30.0);
  expect_placed(rig, {40.0F, 13.0F, 60.0F}, 30.0, "bounds");
}

TEST(CameraRig, GroundPointsLieUnderTheirPixels) {
  CameraRig rig;
  rig.focus({70.0F, 0.0F, 30.0F}, 52.0);
  const auto centre = rig.ground_point(CENTRE);
  ASSERT_TRUE(centre.has_value());
  expect_vec_near(*centre, rig.pivot, 2e-3F, "centre");
  for (const glm::vec2 pixel : {glm::vec2(0.0F, 0.0F), glm::vec2(1279.0F, 0.0F), glm::vec2(0.0F, 719.0F),
                                glm::vec2(1279.0F, 719.0F), glm::vec2(300.0F, 500.0F)}) {
    const auto hit = rig.ground_point(pixel);
    ASSERT_TRUE(hit.has_value()) << pixel.x << "," << pixel.y;
    EXPECT_FLOAT_EQ(hit->y, 13.0F);
    const glm::vec2 back = rig.camera().world_to_screen(*hit, VIEW);
    EXPECT_NEAR(back.x, pixel.x, 0.05F);
    EXPECT_NEAR(back.y, pixel.y, 0.05F);
  }
  // Top of the screen lies farther away (towards −z) than the bottom.
  EXPECT_LT(rig.ground_point({640.0F, 0.0F})->z, rig.ground_point({640.0F, 719.0F})->z);
}

TEST(CameraRig, GroundPointIsNoneForRaysThatMissThePlane) {
  CameraRig rig;
  // Turned level (a ray through the centre runs parallel to the plane) and then upwards.
  rig.camera().look_along({0.0F, 0.0F, -1.0F});
  EXPECT_FALSE(rig.ground_point(CENTRE).has_value());
  rig.camera().look_along({0.0F, 1.0F, -1.0F});
  EXPECT_FALSE(rig.ground_point(CENTRE).has_value());
  EXPECT_FALSE(rig.ground_point({640.0F, 719.0F}).has_value());
  // Below the plane looking down, the plane is behind.
  rig.camera().set_position({80.0F, 5.0F, 36.0F});
  rig.camera().look_along({0.0F, -1.0F, -0.1F});
  EXPECT_FALSE(rig.ground_point(CENTRE).has_value());
}

// The shell's shake sets view offsets in metres; at the pivot the picture must move as if
// the camera had moved by them, at any zoom.
TEST(CameraRig, ViewOffsetsMoveThePictureAtThePivotLikeACameraMove) {
  for (const double dist : {10.0, 52.0, 120.0}) {
    CameraRig rig;
    rig.focus({80.0F, 0.0F, 36.0F}, dist);
    Camera& cam = rig.camera();
    const glm::vec3 right = cam.global_basis()[0];
    const glm::vec3 up = cam.global_basis()[1];
    const glm::vec3 pivot = rig.pivot;

    cam.h_offset = 0.4;
    cam.v_offset = -0.3;
    const glm::vec2 shaken = cam.world_to_screen(pivot, VIEW);
    cam.h_offset = 0.0;
    cam.v_offset = 0.0;
    // The same as the pivot seen from a camera 0.4 m to the right and 0.3 m down.
    const glm::vec2 moved = cam.world_to_screen(pivot - right * 0.4F + up * 0.3F, VIEW);
    EXPECT_NEAR(shaken.x, moved.x, 0.02F) << "distance " << dist;
    EXPECT_NEAR(shaken.y, moved.y, 0.02F) << "distance " << dist;
    EXPECT_GT(std::abs(shaken.x - CENTRE.x), 1.0F) << "the offsets do move the picture";
  }
}

TEST(CameraRig, KeepsUpdatingWhilePaused) {
  SceneTree tree;
  auto* rig = tree.root().make_child<CameraRig>();
  tree.set_paused(true);
  EXPECT_TRUE(rig->can_process());
  EXPECT_TRUE(rig->camera().can_process());
}

// The shell sizes the shadow range from the rig's distance each frame.
TEST(CameraRig, ShadowDistanceFollowsTheRigDistance) {
  test_materials::ensure();
  struct Case {
    double asked;
    double shadow;
  };
  const Case cases[] = {{10.0, 40.0}, {52.0, 114.4}, {120.0, 220.0}, {5.0, 40.0}, {300.0, 220.0}};
  CameraRig rig;
  DayNightCycle cycle;
  for (const Case& c : cases) {
    rig.focus({80.0F, 0.0F, 36.0F}, c.asked);
    cycle.set_shadow_distance(DayNightCycle::shadow_distance_for(rig.distance));
    EXPECT_NEAR(cycle.sun().shadow_max_distance, c.shadow, 1e-9) << "distance " << c.asked;
    EXPECT_NEAR(cycle.moon().shadow_max_distance, c.shadow, 1e-9) << "distance " << c.asked;
  }
}

}  // namespace
