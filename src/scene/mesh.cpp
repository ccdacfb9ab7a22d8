/*
 * Checks vertex arrays and collects them as surfaces, widening the mesh's bounds and raising its
 * version with each one added. Adding does not call is_valid, so checking is up to the caller.
 */
#include "scene/mesh.h"

#include <glm/common.hpp>

#include "scene/resource_id.h"

bool MeshArrays::is_valid() const {
  const std::size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return false;
  if (!uvs.empty() && uvs.size() != n) return false;
  if (!colors.empty() && colors.size() != n) return false;
  if (indices.size() % 3 != 0) return false;
  for (const std::int32_t i : indices) {
    // The sign is tested first, because a negative index cast to size_t would turn into a huge
    // number.
    if (i < 0 || static_cast<std::size_t>(i) >= n) return false;
  }
  return true;
}

Mesh::Mesh() : _id(next_resource_id()) {}

void Mesh::add_surface(MeshArrays arrays, std::shared_ptr<Material> material) {
  if (!arrays.positions.empty()) {
    // The surface's own box first, in locals the compiler keeps in registers, then merged.
    glm::vec3 lo = arrays.positions.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& p : arrays.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // The first box replaces the zero defaults; merging with them would stretch the bounds to the
    // origin.
    _min = _has_bounds ? glm::min(_min, lo) : lo;
    _max = _has_bounds ? glm::max(_max, hi) : hi;
    _has_bounds = true;
  }
  _surfaces.push_back({std::move(arrays), std::move(material)});
  ++_version;
}

void Mesh::set_surface_material(std::size_t index, std::shared_ptr<Material> material) {
  if (index < _surfaces.size()) _surfaces[index].material = std::move(material);
}
