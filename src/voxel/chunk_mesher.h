// ChunkMesher: turns one square chunk of the voxel grid into triangle arrays — opaque cube
// faces with per-corner ambient occlusion and a faint per-block brightness jitter, water faces
// with a lowered surface, and plants as pairs of crossed quads. It also owns the face tables
// and the Surface accumulator that the voxel models reuse.
//
// Stateless: build only reads the grid and writes the ChunkData it returns, so chunks can be
// meshed on several threads at once (the grid must not change meanwhile).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/mesh.h"
#include "voxel/blocks.h"

class VoxelGrid;

namespace ChunkMesher {

// Face numbers: the order of every face loop and the index of the tables below.
inline constexpr int FACE_POS_X = 0;
inline constexpr int FACE_NEG_X = 1;
inline constexpr int FACE_TOP = Blocks::FACE_TOP;        // 2, +y
inline constexpr int FACE_BOTTOM = Blocks::FACE_BOTTOM;  // 3, -y
inline constexpr int FACE_POS_Z = 4;
inline constexpr int FACE_NEG_Z = 5;
inline constexpr int FACE_COUNT = 6;

// Corners of face f of cell c: 0 = c + BASE[f], 1 = 0 + U[f], 2 = 0 + U[f] + V[f], 3 = 0 + V[f].
// U × V = NORMAL for every face, so corners 0..3 run counter-clockwise seen from outside.
inline constexpr std::array<glm::ivec3, FACE_COUNT> NORMAL = {{
    {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
inline constexpr std::array<glm::ivec3, FACE_COUNT> U = {{
    {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
inline constexpr std::array<glm::ivec3, FACE_COUNT> V = {{
    {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
inline constexpr std::array<glm::ivec3, FACE_COUNT> BASE = {{
    {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}}};

// Vertex brightness for corner occlusion 0, 1, 2, 3 (3 = open corner).
inline constexpr std::array<float, 4> AO_LEVELS = {0.48F, 0.66F, 0.83F, 1.0F};
// Half a texel of a 16-pixel tile: in-tile coordinates stay within [UV_INSET, 1 - UV_INSET]
// so sampling never bleeds into the neighbouring tile.
inline constexpr float UV_INSET = 0.5F / 16.0F;

// One triangle-list surface being accumulated. Vertex k is entry k of the first four arrays;
// every quad appends four vertices, then six indices.
struct Surface {
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colors;
  std::vector<std::int32_t> indices;

  bool is_empty() const { return indices.empty(); }
  std::size_t vertex_count() const { return vertices.size(); }

  void add_vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv,
                  const glm::vec4& color) {
    vertices.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    colors.push_back(color);
  }

  // The six indices of the quad on vertices start..start+3, clockwise seen from the side the
  // normal points to. Split along corner 0-2 (0-2-1, 0-3-2), or with flip along corner 1-3
  // (1-0-3, 1-3-2).
  void add_quad_indices(std::int32_t start, bool flip) {
    // One append at a time: a range insert of six costs a call to memmove for each quad.
    const std::int32_t a = flip ? start + 1 : start;
    const std::int32_t b = flip ? start : start + 2;
    const std::int32_t c = flip ? start + 3 : start + 1;
    const std::int32_t d = flip ? start + 1 : start;
    for (const std::int32_t i : {a, b, c, d, start + 3, start + 2}) indices.push_back(i);
  }

  // The arrays in the form a Mesh surface takes: moved out of an rvalue Surface, copied from
  // an lvalue one.
  MeshArrays to_arrays() &&;
  MeshArrays to_arrays() const&;
};

// The three surfaces of one chunk, created empty.
struct ChunkData {
  Surface opaque;  // cube faces
  Surface plants;  // plant crosses
  Surface water;   // water faces
};

// Meshes the columns x in [chunk_x * chunk_size, min(+chunk_size, size_x)) and likewise z,
// over the whole height. Needs current column summaries; a chunk outside the grid gives three
// empty surfaces.
ChunkData build(const VoxelGrid& grid, int chunk_x, int chunk_z, int chunk_size);

// Brightness factor of a cell (the same on all its faces): 1.0 for road blocks, else
// 0.93 ... 0.9993 from a hash of the cell position.
float _shade(int x, int y, int z, Blocks::Block block);

}  // namespace ChunkMesher
