// Where a label or sprite lands on screen: the projection of its anchor, and how many logical
// pixels one of its own pixels (a text pixel, a texture pixel) covers. A fixed-size billboard
// keeps the size it would have one metre in front of the camera at any distance (text labels
// shrink a little on top of that: scene/label_placement.h).
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class Camera;

struct BillboardPlacement {
  bool visible = false;    // false for anchors not in front of the near plane
  glm::vec2 center{0.0F};  // logical pixels, origin top-left
  float scale = 0.0F;      // logical pixels per billboard pixel
  float depth = 0.0F;      // metres in front of the camera
  float window_depth = 0.0F;  // the anchor's depth-buffer value, 0 … 1
};

BillboardPlacement place_billboard(const Camera& camera, const glm::vec2& view_size, const glm::vec3& anchor,
                                   double pixel_size, bool fixed_size);
