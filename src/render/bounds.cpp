/*
 * Culling works on boxes in centre and half-extent form, which reduces a box against a plane to
 * one distance and one projected radius. Frustum::from_matrix takes normalised planes out of a
 * matrix, and both intersects tests walk them, leaving as soon as one plane has the volume wholly
 * outside. Sides marked inactive are passed over.
 */
#include "render/bounds.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

Aabb Aabb::transformed(const glm::mat4& m) const {
  // Arvo's method: the new extent along each axis is the absolute matrix times the old one.
  const glm::vec3 c = center();
  const glm::vec3 e = extent();
  const glm::vec3 nc = glm::vec3(m * glm::vec4(c, 1.0F));
  glm::vec3 ne(0.0F);
  for (int row = 0; row < 3; ++row) {
    // GLM indexes columns first, so m[col][row] walks along one row. A 90 degree turn about y
    // swaps the x and z extents: (4, 1, 2) becomes (2, 1, 4).
    ne[row] = std::fabs(m[0][row]) * e.x + std::fabs(m[1][row]) * e.y + std::fabs(m[2][row]) * e.z;
  }
  return {nc - ne, nc + ne};
}

void Aabb::expand(const Aabb& other) {
  min = glm::min(min, other.min);
  max = glm::max(max, other.max);
}

float Plane::distance(const glm::vec3& p) const { return glm::dot(normal, p) + d; }

Frustum Frustum::from_matrix(const glm::mat4& m) {
  // Gribb and Hartmann: each plane is the fourth row of the matrix plus or minus another.
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  // The order must match the Side enum, since drop() and plane() index by it.
  const std::array<glm::vec4, SIDE_COUNT> raw = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int i = 0; i < SIDE_COUNT; ++i) {
    const glm::vec3 n(raw[i]);
    const float len = glm::length(n);
    if (len > 0.0F) {
      // Dividing w by the same length makes distance() a true length, which the sphere test needs
      // to compare with a radius.
      f._planes[i] = {n / len, raw[i].w / len};
    } else {
      f._planes[i] = {glm::vec3(0.0F, 1.0F, 0.0F), 1.0F};  // degenerate: everything inside
      f._active[i] = false;
    }
  }
  return f;
}

bool Frustum::intersects(const Aabb& box) const {
  const glm::vec3 c = box.center();
  const glm::vec3 e = box.extent();
  for (int i = 0; i < SIDE_COUNT; ++i) {
    if (!_active[i]) continue;
    const Plane& p = _planes[i];
    // How far the box extends from its centre along the normal. With normal (0, 1, 0) and half
    // height 2, a centre at distance -1.5 still reaches 0.5 inside and is kept.
    const float reach = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    if (p.distance(c) + reach < 0.0F) return false;
  }
  return true;
}

bool Frustum::intersects_sphere(const glm::vec3& center, float radius) const {
  for (int i = 0; i < SIDE_COUNT; ++i) {
    if (_active[i] && _planes[i].distance(center) < -radius) return false;
  }
  return true;
}
