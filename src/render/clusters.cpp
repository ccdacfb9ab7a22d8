/*
 * Groups triangles by ground column and answers which way they face, so that callers can skip
 * groups. cluster_triangles gives each triangle a column key, sorts indices rather than the mesh
 * itself, then makes one pass that starts a cluster wherever the key changes. facing_of and
 * can_face work as a pair: the first classifies a triangle, the second tests that class against a
 * box and an eye position.
 */
#include "render/clusters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

ClusteredTriangles cluster_triangles(const MeshArrays& arrays, float cell) {
  ClusteredTriangles out;
  const std::size_t count = arrays.triangle_count();
  if (count == 0) return out;
  const float size = cell > 0.0F ? cell : 1.0F;
  std::vector<std::pair<std::int64_t, std::int64_t>> keys(count);
  for (std::size_t t = 0; t < count; ++t) {
    glm::vec3 c(0.0F);
    for (int k = 0; k < 3; ++k) c += arrays.positions[static_cast<std::size_t>(arrays.indices[t * 3 + k])];
    c /= 3.0F;
    // floor keeps columns equally wide across zero: with 16 m cells, x = -3 falls in column -1,
    // while a plain cast would put it in column 0 beside x = 3.
    keys[t] = {static_cast<std::int64_t>(std::floor(c.z / size)), static_cast<std::int64_t>(std::floor(c.x / size))};
  }
  out.order.resize(count);
  std::iota(out.order.begin(), out.order.end(), 0U);
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t t = out.order[i];
    Aabb box;
    // Starts from a real vertex, as a default box would stretch the bounds to the origin.
    box.min = box.max = arrays.positions[static_cast<std::size_t>(arrays.indices[t * 3])];
    for (int k = 1; k < 3; ++k) {
      const glm::vec3& p = arrays.positions[static_cast<std::size_t>(arrays.indices[t * 3 + k])];
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
    // The count starts at 0 because the increment below also covers the triangle that opens the
    // cluster.
    if (i == 0 || keys[t] != keys[out.order[i - 1]]) {
      out.clusters.push_back({i, 0, box});
    } else {
      out.clusters.back().bounds.expand(box);
    }
    ++out.clusters.back().triangle_count;
  }
  return out;
}

int facing_of(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  // Clockwise from the front: the counter-clockwise cross product points behind.
  const glm::vec3 n = -glm::cross(b - a, c - a);
  const glm::vec3 m = glm::abs(n);
  const float largest = std::max({m.x, m.y, m.z});
  // A triangle without area has no direction, so it is reported as one that must not be culled by
  // facing.
  if (!(largest > 0.0F)) return FACING_ANY;
  const float rest = m.x + m.y + m.z - largest;
  // The two smaller components may add up to 1/10000 of the largest, which absorbs rounding: (0,
  // 5, 0.0004) still counts as +y.
  if (rest > largest * 1e-4F) return FACING_ANY;
  if (m.x == largest) return n.x > 0.0F ? FACING_POS_X : FACING_NEG_X;
  if (m.y == largest) return n.y > 0.0F ? FACING_POS_Y : FACING_NEG_Y;
  return n.z > 0.0F ? FACING_POS_Z : FACING_NEG_Z;
}

bool can_face(int facing, const Aabb& box, const glm::vec3& eye) {
  // A +x face at plane x = p shows its front when the eye is beyond p, and the lowest p in the box
  // is min.x. For a box from 2 to 6, an eye at x = 1 rules out +x faces, while one at x = 4 may
  // see both +x and -x faces.
  switch (facing) {
    case FACING_POS_X: return eye.x > box.min.x;
    case FACING_NEG_X: return eye.x < box.max.x;
    case FACING_POS_Y: return eye.y > box.min.y;
    case FACING_NEG_Y: return eye.y < box.max.y;
    case FACING_POS_Z: return eye.z > box.min.z;
    case FACING_NEG_Z: return eye.z < box.max.z;
    default: return true;
  }
}

