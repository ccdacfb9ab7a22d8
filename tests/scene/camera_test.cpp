/*
 * Tests the camera's projection: world points go to pixels and back to rays, and both directions
 * must agree with each other, with the projection matrix and with the pixels-per-metre figure. The
 * view tests share one placement helper, which sets the lens and the position first and aims last,
 * and then vary only the offsets, the distance or the viewport. Expected values come from geometry
 * or from a second camera placed the same way, not from stored numbers. The last test leaves
 * projection for ownership and follows which camera a scene tree reports as current while nodes
 * are added, replaced and freed.
 */
#include "scene/camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "scene/scene_tree.h"

namespace {

constexpr double PI = 3.14159265358979323846;
const glm::vec3 PIVOT(80.0F, 13.0F, 36.0F);
const glm::vec2 DESKTOP(1280.0F, 720.0F);
const glm::vec2 PHONE(390.0F, 844.0F);

// The player's view: 55° down onto the pivot from 48 m, fov 40°.
void place_like_the_rig(Camera& cam, float distance = 48.0F) {
  cam.fov = 40.0;
  cam.near_clip = 0.3;
  cam.far_clip = 600.0;
  const double p = 55.0 * PI / 180.0;
  // The eye sits on a circle around the pivot in the y-z plane. At 48 m that is 48 × sin 55° ≈
  // 39.3 m up and 48 × cos 55° ≈ 27.5 m towards +z. The position has to be set before look_at,
  // because the aim depends on where the eye stands.
  cam.set_position(PIVOT + glm::vec3(0.0F, static_cast<float>(std::sin(p)), static_cast<float>(std::cos(p))) * distance);
  cam.look_at(PIVOT);
}

// The cross product's length is the distance from p to the ray's line only while r.direction has
// length one; a longer direction would scale the result up. The round-trip test therefore checks
// the direction's length before it relies on this.
float distance_to_ray(const glm::vec3& p, const Ray& r) { return glm::length(glm::cross(p - r.origin, r.direction)); }

TEST(SceneCamera, ProjectingAndCastingBackReturnsToThePoint) {
  const glm::vec3 points[] = {PIVOT,           {40, 17.9F, 30}, {120, 13, 50}, {80, 0, 10},
                              {5, 25, 60},     {150, 13, 2},    {80.5F, 13, 70}};
  // A wide and a tall viewport are both tried, so a mix-up of width and height in the aspect ratio
  // would show.
  for (const glm::vec2& viewport : {DESKTOP, PHONE}) {
    for (const double h : {0.0, 0.3}) {
      Camera cam;
      place_like_the_rig(cam);
      // Opposite signs on the two offsets make a swapped or wrongly signed axis visible. The pass
      // with h = 0 covers the plain view.
      cam.h_offset = h;
      cam.v_offset = -h;
      cam.offset_depth = 48.0;
      for (const glm::vec3& p : points) {
        ASSERT_FALSE(cam.is_position_behind(p));
        const glm::vec2 s = cam.world_to_screen(p, viewport);
        const Ray ray = cam.screen_to_ray(s, viewport);
        EXPECT_NEAR(glm::length(ray.direction), 1.0F, 1e-5F);
        EXPECT_LT(distance_to_ray(p, ray), 2e-3F) << "point " << p.x << "," << p.y << "," << p.z;
        // As the rig's ground picking does: meet the drive-surface plane again.
        if (p.y == 13.0F) {
          // Solves origin.y + t × direction.y = 13 for t. The division needs a ray that is not
          // level, which holds here because the eye is above the plane and the points lie on it.
          const float t = (13.0F - ray.origin.y) / ray.direction.y;
          const glm::vec3 hit = ray.origin + ray.direction * t;
          EXPECT_NEAR(hit.x, p.x, 2e-3F);
          EXPECT_NEAR(hit.z, p.z, 2e-3F);
        }
      }
    }
  }
}

TEST(SceneCamera, ScreenCentreLooksAlongTheViewAxis) {
  Camera cam;
  place_like_the_rig(cam);
  const glm::vec2 s = cam.world_to_screen(PIVOT, DESKTOP);
  EXPECT_NEAR(s.x, 640.0F, 1e-3F);
  EXPECT_NEAR(s.y, 360.0F, 1e-3F);
  const Ray r = cam.screen_to_ray(DESKTOP * 0.5F, DESKTOP);
  const glm::vec3 axis = glm::normalize(PIVOT - cam.position());
  // Both vectors have length one, so their dot product is the cosine of the angle between them,
  // and 1 means the same direction.
  EXPECT_NEAR(glm::dot(r.direction, axis), 1.0F, 1e-6F);
  // Top of the screen is up and away (−z), the right side is +x.
  EXPECT_LT(cam.world_to_screen(PIVOT + glm::vec3(0, 0, -5), DESKTOP).y, 360.0F);
  EXPECT_GT(cam.world_to_screen(PIVOT + glm::vec3(5, 0, 0), DESKTOP).x, 640.0F);
}

TEST(SceneCamera, PointsBehindOrInsideTheNearPlaneAreBehind) {
  Camera cam;
  place_like_the_rig(cam);
  const glm::vec3 eye = cam.position();
  // The third basis column points backwards out of the camera, so forward is its negative.
  const glm::vec3 fwd = -cam.basis()[2];
  const glm::vec3 side = cam.basis()[0];
  struct Case {
    glm::vec3 p;
    bool behind;
  };
  // The near plane is at 0.3 m, so 0.1 m ahead counts as behind and 0.5 m ahead does not. The
  // cases 30 m to the side show that only depth along the view axis decides, not whether the point
  // is on screen.
  const Case cases[] = {
      {eye - fwd * 5.0F, true},
      {eye - fwd * 1.0F + side * 30.0F, true},  // far to the side but behind
      {eye + fwd * 0.1F, true},                 // in front but nearer than the near plane
      {eye + fwd * 0.5F, false},
      {eye + fwd * 1.0F + side * 30.0F, false},  // off screen, but in front
      {PIVOT, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cam.is_position_behind(c.p), c.behind) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(SceneCamera, ViewOffsetMovesEveryPointByTheSameAmount) {
  const glm::vec3 points[] = {PIVOT, {60, 13, 20}, {100, 20, 55}, {80, 13, 60}, {30, 0, 0}};
  Camera still;
  place_like_the_rig(still);
  Camera shaken;
  place_like_the_rig(shaken);
  shaken.offset_depth = 48.0;
  shaken.h_offset = 0.4;
  shaken.v_offset = -0.25;
  // The first point's shift is the yardstick for the others. The points lie at different depths,
  // so a shift that depended on depth, as a real camera move gives, would fail the loop below.
  const glm::vec2 first = shaken.world_to_screen(points[0], DESKTOP) - still.world_to_screen(points[0], DESKTOP);
  EXPECT_LT(first.x, 0.0F) << "the view moves right, the picture left";
  EXPECT_LT(first.y, 0.0F) << "the view moves down, the picture up";
  for (const glm::vec3& p : points) {
    const glm::vec2 delta = shaken.world_to_screen(p, DESKTOP) - still.world_to_screen(p, DESKTOP);
    EXPECT_NEAR(delta.x, first.x, 1e-3F);
    EXPECT_NEAR(delta.y, first.y, 1e-3F);
  }
  // At offset_depth the picture moves as if the camera itself had moved by the offsets.
  Camera moved;
  place_like_the_rig(moved);
  // The same offsets as the shaken camera, 0.4 m right and 0.25 m down, made by moving the eye.
  // The pivot is 48 m away, which equals offset_depth, so the two pictures should match there.
  moved.set_position(moved.position() + moved.basis()[0] * 0.4F - moved.basis()[1] * 0.25F);
  const glm::vec2 moved_delta = moved.world_to_screen(PIVOT, DESKTOP) - still.world_to_screen(PIVOT, DESKTOP);
  EXPECT_NEAR(moved_delta.x, first.x, 1e-2F);
  EXPECT_NEAR(moved_delta.y, first.y, 1e-2F);
}

TEST(SceneCamera, ProjectionMatrixAgreesWithWorldToScreen) {
  Camera cam;
  place_like_the_rig(cam, 30.0F);
  cam.h_offset = -0.2;
  cam.v_offset = 0.35;
  cam.offset_depth = 30.0;
  const glm::mat4 pv = cam.projection_matrix(PHONE) * cam.view_matrix();
  for (const glm::vec3& p : {PIVOT, glm::vec3(70, 14, 30), glm::vec3(90, 10, 45)}) {
    // Dividing by w turns clip coordinates into the −1 to 1 range. In the pixel formulas below y
    // is flipped, because it grows upwards there but downwards on screen: ndc.y = 1 gives row 0.
    const glm::vec4 clip = pv * glm::vec4(p, 1.0F);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    EXPECT_GT(ndc.z, -1.0F);
    EXPECT_LT(ndc.z, 1.0F);
    const glm::vec2 s = cam.world_to_screen(p, PHONE);
    EXPECT_NEAR((ndc.x + 1.0F) * 0.5F * PHONE.x, s.x, 1e-2F);
    EXPECT_NEAR((1.0F - ndc.y) * 0.5F * PHONE.y, s.y, 1e-2F);
  }
}

TEST(SceneCamera, PixelsPerMetreMatchesTheProjection) {
  Camera cam;
  place_like_the_rig(cam);
  const double depth = 48.0;
  // Two points half a metre either side of the view axis span exactly one metre at this depth.
  // With a 720-pixel-high view that is 720 / (2 × 48 × tan 20°) ≈ 20.6 pixels.
  const glm::vec3 centre = cam.position() - cam.basis()[2] * static_cast<float>(depth);
  const float span = cam.world_to_screen(centre + cam.basis()[0] * 0.5F, DESKTOP).x -
                     cam.world_to_screen(centre - cam.basis()[0] * 0.5F, DESKTOP).x;
  EXPECT_NEAR(span, cam.pixels_per_metre(depth, DESKTOP), 1e-3);
}

TEST(SceneCamera, CurrentCameraIsTheLatestMadeCurrentWhileItLives) {
  SceneTree tree;
  auto rig = std::make_unique<Node>("CameraRig");
  Camera* player = rig->make_child<Camera>();
  player->make_current();  // before the rig is in the tree
  EXPECT_EQ(tree.current_camera(), nullptr);
  // Ownership of the rig moves into the tree here, and the request made earlier by make_current
  // takes effect. The raw player pointer stays usable because the node itself is not copied.
  Node* rig_node = tree.root().add_child(std::move(rig));
  EXPECT_EQ(tree.current_camera(), player);
  EXPECT_TRUE(player->is_current());
  Camera* other = tree.root().make_child<Camera>();
  other->make_current();
  EXPECT_FALSE(player->is_current());
  // Without a viewport the tree's visible view is used.
  tree.set_view_size(PHONE);
  place_like_the_rig(*other);
  EXPECT_EQ(other->world_to_screen(PIVOT + glm::vec3(3, 0, 0)), other->world_to_screen(PIVOT + glm::vec3(3, 0, 0), PHONE));
  EXPECT_NEAR(other->world_to_screen(PIVOT).x, PHONE.x * 0.5F, 1e-3F);
  // The camera leaves with the next frame, so other must not be used after it. The tree then
  // reports no current camera and does not fall back to player, although that one is still in the
  // tree.
  other->queue_free();
  tree.frame(0.016);
  EXPECT_EQ(tree.current_camera(), nullptr);
  rig_node->queue_free();
  tree.frame(0.016);
}

}  // namespace
