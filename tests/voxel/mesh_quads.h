// Test helpers for the chunk mesher: a surface read back as quads, each with the cell it
// belongs to, and small grids built from block lists.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "voxel/chunk_mesher.h"
#include "voxel/texture_atlas.h"
#include "voxel/voxel_grid.h"

namespace mesh_test {

struct Quad {
  std::array<glm::vec3, 4> pos;
  std::array<glm::vec2, 4> uv;
  std::array<glm::vec4, 4> colour;
  glm::vec3 normal;
  glm::ivec3 cell;  // the cell whose face this is (floor of the centre pushed inward)
  bool flipped;     // split along corners 1-3
  int face;         // index into the face tables, -1 for a normal outside them
};

inline int face_of(const glm::vec3& n) {
  for (int f = 0; f < ChunkMesher::FACE_COUNT; ++f) {
    const glm::ivec3 t = ChunkMesher::NORMAL[f];
    if (n == glm::vec3(t)) return f;
  }
  return -1;
}

// Every quad of a surface, checking on the way that the arrays agree and each quad's indices
// are one of the two split patterns.
inline std::vector<Quad> quads(const ChunkMesher::Surface& s) {
  std::vector<Quad> out;
  const std::size_t n = s.vertices.size();
  if (s.normals.size() != n || s.uvs.size() != n || s.colors.size() != n || n % 4 != 0 ||
      s.indices.size() != n / 4 * 6) {
    ADD_FAILURE() << "inconsistent surface arrays";
    return out;
  }
  for (std::size_t q = 0; q < n / 4; ++q) {
    Quad quad{};
    const auto v0 = static_cast<std::int32_t>(q * 4);
    glm::vec3 centre(0.0F);
    for (int c = 0; c < 4; ++c) {
      quad.pos[c] = s.vertices[v0 + c];
      quad.uv[c] = s.uvs[v0 + c];
      quad.colour[c] = s.colors[v0 + c];
      centre += quad.pos[c] * 0.25F;
    }
    quad.normal = s.normals[v0];
    quad.face = face_of(quad.normal);
    const glm::vec3 inside = centre - quad.normal * 0.25F;
    quad.cell = glm::ivec3(static_cast<int>(std::floor(inside.x)), static_cast<int>(std::floor(inside.y)),
                           static_cast<int>(std::floor(inside.z)));
    const std::int32_t* idx = &s.indices[q * 6];
    const std::array<std::int32_t, 6> plain = {v0, v0 + 2, v0 + 1, v0, v0 + 3, v0 + 2};
    const std::array<std::int32_t, 6> flip = {v0 + 1, v0, v0 + 3, v0 + 1, v0 + 3, v0 + 2};
    quad.flipped = std::equal(flip.begin(), flip.end(), idx);
    if (!quad.flipped && !std::equal(plain.begin(), plain.end(), idx)) {
      ADD_FAILURE() << "quad " << q << " has an unknown index pattern";
    }
    out.push_back(quad);
  }
  return out;
}

inline std::vector<Quad> of_cell(const std::vector<Quad>& all, glm::ivec3 cell) {
  std::vector<Quad> out;
  for (const Quad& q : all) {
    if (q.cell == cell) out.push_back(q);
  }
  return out;
}

inline const Quad* find_face(const std::vector<Quad>& all, glm::ivec3 cell, int face) {
  for (const Quad& q : all) {
    if (q.cell == cell && q.face == face) return &q;
  }
  return nullptr;
}

// The occlusion level (0..3) of a corner colour, given the cell's shade; -1 if none matches.
inline int occlusion(const glm::vec4& colour, float shade) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(colour.r - ChunkMesher::AO_LEVELS[i] * shade) < 1e-5F) return i;
  }
  return -1;
}

// In-tile (s, t) of a texture coordinate, for the given tile.
inline glm::vec2 in_tile(const glm::vec2& uv, Blocks::Tile tile) {
  const glm::vec2 o = TextureAtlas::tile_uv_origin(tile);
  const glm::vec2 size = TextureAtlas::tile_uv_size();
  return {(uv.x - o.x) / size.x, (uv.y - o.y) / size.y};
}

}  // namespace mesh_test
