/*
 * Generates vertex arrays for a box and a flat quad, and wraps them in a new one-surface Mesh on
 * request. Both shapes list each face's corners counter-clockwise seen from the front and leave it
 * to add_quad_indices to turn them into clockwise triangles, so corner order and index order must
 * change together.
 */
#include "scene/mesh_builders.h"

#include <array>

namespace {

struct Face {
  glm::vec3 normal;
  glm::vec3 u;  // u × v = normal, so corners 0-1-2-3 run counter-clockwise from outside
  glm::vec3 v;
};

// Swapping u and v in a row would reverse u × v and turn that face inside out.
constexpr std::array<Face, 6> BOX_FACES = {{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
}};

constexpr std::array<glm::vec2, 4> CORNER_SIGNS = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
constexpr std::array<glm::vec2, 4> CORNER_UVS = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

}  // namespace

namespace MeshBuilders {

void add_quad_indices(MeshArrays& arrays, std::int32_t start) {
  // Both triangles share the diagonal from start to start + 2; a start of 4 gives 4, 6, 5 and 4,
  // 7, 6.
  arrays.indices.insert(arrays.indices.end(),
                        {start, start + 2, start + 1, start, start + 3, start + 2});
}

MeshArrays box_arrays(const glm::vec3& size) {
  const glm::vec3 half = size * 0.5F;
  MeshArrays a;
  // Corners are not shared between faces, since each face needs its own normal and texture
  // coordinates: 6 × 4 vertices and 6 × 6 indices.
  a.positions.reserve(24);
  a.normals.reserve(24);
  a.uvs.reserve(24);
  a.colors.reserve(24);
  a.indices.reserve(36);
  for (const Face& f : BOX_FACES) {
    const auto start = static_cast<std::int32_t>(a.positions.size());
    for (std::size_t c = 0; c < 4; ++c) {
      // Each component of dir is 1 or -1, so scaling by half reaches a corner. For size (2, 4, 6)
      // the first corner of the +x face is (1, -1, -1) × (1, 2, 3) = (1, -2, -3).
      const glm::vec3 dir = f.normal + CORNER_SIGNS[c].x * f.u + CORNER_SIGNS[c].y * f.v;
      a.positions.push_back(dir * half);
      a.normals.push_back(f.normal);
      a.uvs.push_back(CORNER_UVS[c]);
      a.colors.emplace_back(1.0F);
    }
    add_quad_indices(a, start);
  }
  return a;
}

std::shared_ptr<Mesh> box(const glm::vec3& size, std::shared_ptr<Material> material) {
  auto mesh = std::make_shared<Mesh>();
  mesh->add_surface(box_arrays(size), std::move(material));
  return mesh;
}

MeshArrays flat_quad_arrays(const glm::vec2& size) {
  const float hx = size.x * 0.5F;
  const float hz = size.y * 0.5F;
  MeshArrays a;
  // Corners counter-clockwise seen from above (+y): along +z first, then +x.
  a.positions = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
  a.normals.assign(4, glm::vec3(0, 1, 0));
  a.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  a.colors.assign(4, glm::vec4(1.0F));
  add_quad_indices(a, 0);
  return a;
}

std::shared_ptr<Mesh> flat_quad(const glm::vec2& size, std::shared_ptr<Material> material) {
  auto mesh = std::make_shared<Mesh>();
  mesh->add_surface(flat_quad_arrays(size), std::move(material));
  return mesh;
}

}  // namespace MeshBuilders
