/*
 * Projects a billboard's anchor through the camera into a screen position, a size and a
 * depth-buffer value.
 */
#include "scene/billboard.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "scene/camera.h"

BillboardPlacement place_billboard(const Camera& camera, const glm::vec2& view_size, const glm::vec3& anchor,
                                   double pixel_size, bool fixed_size) {
  BillboardPlacement p;
  // Returns the defaults, with visible false, before any projection is done.
  if (camera.is_position_behind(anchor)) return p;
  const glm::vec3 forward = -camera.global_basis()[2];
  p.depth = glm::dot(forward, anchor - camera.global_position());
  p.visible = true;
  p.center = camera.world_to_screen(anchor, view_size);
  // A fixed size is measured as if the anchor were one metre away.
  const double metres_at = fixed_size ? 1.0 : static_cast<double>(p.depth);
  p.scale = static_cast<float>(pixel_size * camera.pixels_per_metre(metres_at, view_size));
  const glm::vec4 clip = camera.projection_matrix(view_size) * camera.view_matrix() * glm::vec4(anchor, 1.0F);
  // Maps normalised z from −1 … 1 to 0 … 1, so 0 becomes 0.5.
  p.window_depth = clip.w != 0.0F ? std::clamp(clip.z / clip.w * 0.5F + 0.5F, 0.0F, 1.0F) : 1.0F;
  return p;
}
