// Axis-aligned boxes and view frusta for culling: a box is drawn in a view when it is not
// wholly outside one of the view's planes (a conservative test: it may keep a box that
// misses the view near a corner, never drops one that shows).
#pragma once

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct Aabb {
  glm::vec3 min{0.0F};
  glm::vec3 max{0.0F};

  glm::vec3 center() const { return (min + max) * 0.5F; }
  glm::vec3 extent() const { return (max - min) * 0.5F; }
  // The box holding this box after transforming it (each corner through m).
  Aabb transformed(const glm::mat4& m) const;
  void expand(const Aabb& other);
};

// A plane n·p + d = 0 with the inside where n·p + d ≥ 0; n has unit length.
struct Plane {
  glm::vec3 normal{0.0F, 1.0F, 0.0F};
  float d = 0.0F;
  float distance(const glm::vec3& p) const;
};

class Frustum {
 public:
  enum Side { SIDE_LEFT, SIDE_RIGHT, SIDE_BOTTOM, SIDE_TOP, SIDE_NEAR, SIDE_FAR, SIDE_COUNT };

  // The six planes of a GL clip-space matrix (projection × view): what lands in −w … w.
  static Frustum from_matrix(const glm::mat4& view_projection);

  // Stop testing against one side. A shadow cascade drops its near side: whatever lies
  // between the light and the cascade still throws shadow into it.
  void drop(Side side) { _active[side] = false; }

  bool intersects(const Aabb& box) const;
  bool intersects_sphere(const glm::vec3& center, float radius) const;
  const Plane& plane(Side side) const { return _planes[side]; }

 private:
  std::array<Plane, SIDE_COUNT> _planes{};
  std::array<bool, SIDE_COUNT> _active{true, true, true, true, true, true};
};
