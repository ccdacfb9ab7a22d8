#include "render/clusters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/common.hpp>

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
    keys[t] = {static_cast<std::int64_t>(std::floor(c.z / size)), static_cast<std::int64_t>(std::floor(c.x / size))};
  }
  out.order.resize(count);
  std::iota(out.order.begin(), out.order.end(), 0U);
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t t = out.order[i];
    Aabb box;
    box.min = box.max = arrays.positions[static_cast<std::size_t>(arrays.indices[t * 3])];
    for (int k = 1; k < 3; ++k) {
      const glm::vec3& p = arrays.positions[static_cast<std::size_t>(arrays.indices[t * 3 + k])];
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
    if (i == 0 || keys[t] != keys[out.order[i - 1]]) {
      out.clusters.push_back({i, 0, box});
    } else {
      out.clusters.back().bounds.expand(box);
    }
    ++out.clusters.back().triangle_count;
  }
  return out;
}
