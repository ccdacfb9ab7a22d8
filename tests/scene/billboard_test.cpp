#include "scene/billboard.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene/camera.h"

namespace {

void place_like_the_rig(Camera& cam, float distance) {
  cam.fov = 40.0;
  cam.near_clip = 0.3;
  cam.far_clip = 600.0;
  const glm::vec3 pivot(80.0F, 13.0F, 36.0F);
  const float p = 55.0F * 3.14159265F / 180.0F;
  cam.set_position(pivot + glm::vec3(0.0F, std::sin(p), std::cos(p)) * distance);
  cam.look_at(pivot);
}

TEST(Billboard, FixedSizeKeepsOneScreenSizeAtAnyDistance) {
  const glm::vec2 view(1280.0F, 720.0F);
  const glm::vec3 anchor(80.0F, 21.3F, 36.0F);  // a "TAP" hint over a light
  float first = 0.0F;
  for (const float distance : {10.0F, 52.0F, 120.0F}) {
    Camera cam;
    place_like_the_rig(cam, distance);
    const BillboardPlacement p = place_billboard(cam, view, anchor, 0.0012, true);
    ASSERT_TRUE(p.visible);
    if (first == 0.0F) first = p.scale;
    EXPECT_FLOAT_EQ(p.scale, first) << distance;
    EXPECT_EQ(p.center, cam.world_to_screen(anchor, view));
  }
  // 0.0012 m per text pixel seen from 1 m with a 40° view 720 pixels high: 0.0012 × 720 /
  // (2 tan 20°) ≈ 1.187 screen pixels per text pixel, so 48-pixel text is about 57 pixels.
  EXPECT_NEAR(first, 0.0012F * 720.0F / (2.0F * std::tan(20.0F * 3.14159265F / 180.0F)), 1e-4F);
}

TEST(Billboard, WorldSizeShrinksWithDistanceAndBehindIsHidden) {
  const glm::vec2 view(390.0F, 844.0F);
  Camera near_cam;
  place_like_the_rig(near_cam, 20.0F);
  Camera far_cam;
  place_like_the_rig(far_cam, 40.0F);
  const glm::vec3 anchor(80.0F, 13.0F, 36.0F);
  const BillboardPlacement a = place_billboard(near_cam, view, anchor, 0.01, false);
  const BillboardPlacement b = place_billboard(far_cam, view, anchor, 0.01, false);
  EXPECT_NEAR(a.depth, 20.0F, 1e-3F);
  EXPECT_NEAR(a.scale / b.scale, 2.0F, 1e-3F);
  EXPECT_GT(b.window_depth, a.window_depth);
  EXPECT_GT(a.window_depth, 0.0F);
  EXPECT_LT(b.window_depth, 1.0F);
  // A point behind the camera is not drawn at all.
  const glm::vec3 behind = near_cam.global_position() + near_cam.global_basis()[2] * 5.0F;
  EXPECT_FALSE(place_billboard(near_cam, view, behind, 0.01, true).visible);
}

}  // namespace
