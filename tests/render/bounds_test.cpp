/*
 * Checks the boxes and view volumes used for culling, with positions that can be worked out by
 * hand. Frustum::from_matrix takes its sides from a projection multiplied by a view, and boxes and
 * spheres are then tested against them. The camera tests share one rig view and differ in aspect;
 * the last test uses a light's view to show what dropping a side changes.
 */
#include "render/bounds.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

// The player's view from the camera rig: 55° down onto (80, 13, 36) from 52 m, fov 40°.
glm::mat4 rig_view_projection(float aspect) {
  const glm::vec3 pivot(80.0F, 13.0F, 36.0F);
  const float p = glm::radians(55.0F);
  // The eye is about 42.6 m above the pivot and 29.8 m behind it, near (80, 55.6, 65.8); the cases
  // below are placed around that point.
  const glm::vec3 eye = pivot + glm::vec3(0.0F, std::sin(p), std::cos(p)) * 52.0F;
  return glm::perspective(glm::radians(40.0F), aspect, 0.3F, 600.0F) * glm::lookAt(eye, pivot, {0, 1, 0});
}

// `half` is half an edge, so 0.5 makes a box one metre wide.
Aabb box_at(const glm::vec3& c, float half) { return {c - glm::vec3(half), c + glm::vec3(half)}; }

TEST(RenderBounds, TransformedBoxHoldsEveryTransformedCorner) {
  const Aabb box{{-1.0F, 0.0F, -2.0F}, {3.0F, 1.5F, 0.5F}};
  const glm::mat4 transforms[] = {
      glm::mat4(1.0F),
      glm::translate(glm::mat4(1.0F), {5, -2, 7}),
      glm::rotate(glm::mat4(1.0F), 0.7F, glm::normalize(glm::vec3(1, 2, 3))),
      glm::scale(glm::rotate(glm::translate(glm::mat4(1.0F), {1, 2, 3}), 2.0F, {0, 1, 0}), {1.15F, 0.9F, 1.15F}),
  };
  for (const glm::mat4& m : transforms) {
    const Aabb t = box.transformed(m);
    for (int i = 0; i < 8; ++i) {
      // The three bits of i choose min or max on x, y and z: i = 5 takes max x, min y and max z.
      const glm::vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                             (i & 4) ? box.max.z : box.min.z);
      const glm::vec3 p(m * glm::vec4(corner, 1.0F));
      for (int a = 0; a < 3; ++a) {
        // The small slack is for rounding. This asks only that the box holds the corners, not that
        // it is tight.
        EXPECT_GE(p[a], t.min[a] - 1e-4F);
        EXPECT_LE(p[a], t.max[a] + 1e-4F);
      }
    }
  }
  // A pure translation moves the box and keeps its size exactly.
  const Aabb moved = box.transformed(glm::translate(glm::mat4(1.0F), {5, -2, 7}));
  EXPECT_FLOAT_EQ(moved.min.x, 4.0F);
  EXPECT_FLOAT_EQ(moved.max.z, 7.5F);
}

TEST(RenderBounds, FrustumKeepsWhatTheRigSeesAndDropsTheRest) {
  const Frustum f = Frustum::from_matrix(rig_view_projection(16.0F / 9.0F));
  struct Case {
    glm::vec3 center;
    float half;
    bool seen;
    const char* what;
  };
  // The two boxes at (80, 100, 66) differ only in size: the small one is above the view, while the
  // one of 60 reaches down to y = 40, past the eye.
  const Case cases[] = {
      {{80, 13, 36}, 0.5F, true, "the pivot"},
      {{60, 13, 30}, 1.0F, true, "a cone left of the pivot"},
      {{80, 13, 200}, 2.0F, false, "far behind the camera"},
      {{80, 100, 66}, 2.0F, false, "above the camera"},
      {{-40, 13, 36}, 3.0F, false, "far off to the left"},
      {{80, 13, -900}, 5.0F, false, "beyond the far plane"},
      {{80, -354, -221}, 5.0F, true, "500 m along the view line, inside the far plane"},
      {{80, -478, -322}, 5.0F, false, "650 m along the view line, beyond the far plane"},
      {{80, 100, 66}, 60.0F, true, "a huge box around the camera"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.intersects(box_at(c.center, c.half)), c.seen) << c.what;
}

TEST(RenderBounds, SpheresAreTestedAgainstTheirReach) {
  const Frustum f = Frustum::from_matrix(rig_view_projection(390.0F / 844.0F));
  // A lamp 11 m in range just off the side of a narrow phone view still lights it.
  const glm::vec3 lamp(40.0F, 17.8F, 36.0F);
  // The lamp is 40 m left of the pivot, where the view is only about 8.7 m to each side (52 × tan
  // 20° × 0.462), so the radius decides.
  EXPECT_FALSE(f.intersects_sphere(lamp, 0.5F));
  EXPECT_TRUE(f.intersects_sphere(lamp, 40.0F));
  EXPECT_TRUE(f.intersects_sphere({80, 13, 36}, 0.1F));
}

TEST(RenderBounds, ADroppedNearSideKeepsCastersBetweenTheLightAndTheBox) {
  // A light view looking down −y from y = 50 over a box of ±10 m and 40 m of depth.
  const glm::mat4 light = glm::ortho(-10.0F, 10.0F, -10.0F, 10.0F, 0.0F, 40.0F) *
                          glm::lookAt(glm::vec3(0, 50, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
  Frustum f = Frustum::from_matrix(light);
  const Aabb high_caster = box_at({0, 70, 0}, 1.0F);  // above the light's near plane
  const Aabb beside = box_at({30, 30, 0}, 1.0F);
  EXPECT_FALSE(f.intersects(high_caster));
  // The light covers y from 50 down to 10, and a caster at 70 still throws its shadow into that
  // range. Dropping the near side removes that one test; the other sides go on rejecting.
  f.drop(Frustum::SIDE_NEAR);
  EXPECT_TRUE(f.intersects(high_caster));
  EXPECT_FALSE(f.intersects(beside));
  EXPECT_FALSE(f.intersects(box_at({0, 5, 0}, 1.0F)));  // beyond the far side
}

}  // namespace
