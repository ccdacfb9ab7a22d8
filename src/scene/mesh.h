// Mesh: triangle-list surfaces, each of vertex arrays and one shared Material. Every triangle
// is wound clockwise seen from the side its normal points to (the renderer declares clockwise
// front faces). Meshes are shared by pointer between the nodes that show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/material.h"

// The arrays of one surface. Vertex k is entry k of every non-empty array; normals, uvs and
// colours may be left empty (the renderer then uses +y, (0, 0) and white). Colours are sRGB.
struct MeshArrays {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colors;
  std::vector<std::int32_t> indices;  // three per triangle

  std::size_t vertex_count() const { return positions.size(); }
  std::size_t triangle_count() const { return indices.size() / 3; }
  // Array lengths agree, the index count is a multiple of 3 and every index is a vertex.
  bool is_valid() const;
};

class Mesh {
 public:
  struct Surface {
    MeshArrays arrays;
    std::shared_ptr<Material> material;
  };

  Mesh();

  // Moves the arrays in (no copy when given an rvalue).
  void add_surface(MeshArrays arrays, std::shared_ptr<Material> material);
  std::size_t surface_count() const { return _surfaces.size(); }
  const Surface& surface(std::size_t index) const { return _surfaces[index]; }
  void set_surface_material(std::size_t index, std::shared_ptr<Material> material);

  // Axis-aligned bounds of all positions (both zero for an empty mesh).
  const glm::vec3& aabb_min() const { return _min; }
  const glm::vec3& aabb_max() const { return _max; }

  std::uint64_t id() const { return _id; }
  std::uint64_t version() const { return _version; }  // grows when the surfaces change

 private:
  std::vector<Surface> _surfaces;
  glm::vec3 _min{0.0F};
  glm::vec3 _max{0.0F};
  bool _has_bounds = false;
  std::uint64_t _id;
  std::uint64_t _version = 1;
};
