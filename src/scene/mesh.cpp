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
    if (i < 0 || static_cast<std::size_t>(i) >= n) return false;
  }
  return true;
}

Mesh::Mesh() : _id(next_resource_id()) {}

void Mesh::add_surface(MeshArrays arrays, std::shared_ptr<Material> material) {
  for (const glm::vec3& p : arrays.positions) {
    if (!_has_bounds) {
      _min = p;
      _max = p;
      _has_bounds = true;
    } else {
      _min = glm::min(_min, p);
      _max = glm::max(_max, p);
    }
  }
  _surfaces.push_back({std::move(arrays), std::move(material)});
  ++_version;
}

void Mesh::set_surface_material(std::size_t index, std::shared_ptr<Material> material) {
  if (index < _surfaces.size()) _surfaces[index].material = std::move(material);
}

void Mesh::clear_surfaces() {
  _surfaces.clear();
  _has_bounds = false;
  _min = glm::vec3(0.0F);
  _max = glm::vec3(0.0F);
  ++_version;
}
