#include "voxel/chunk_mesher.h"

#include <algorithm>
#include <span>
#include <utility>

#include "voxel/texture_atlas.h"
#include "voxel/voxel_grid.h"

namespace ChunkMesher {

MeshArrays Surface::to_arrays() && {
  MeshArrays a;
  a.positions = std::move(vertices);
  a.normals = std::move(normals);
  a.uvs = std::move(uvs);
  a.colors = std::move(colors);
  a.indices = std::move(indices);
  return a;
}

MeshArrays Surface::to_arrays() const& {
  MeshArrays a;
  a.positions = vertices;
  a.normals = normals;
  a.uvs = uvs;
  a.colors = colors;
  a.indices = indices;
  return a;
}

namespace {

// The hundred brightness steps of the jitter, each worked out as written once.
const std::array<float, 100>& shade_steps() {
  static const std::array<float, 100> steps = [] {
    std::array<float, 100> out{};
    for (std::uint32_t k = 0; k < 100U; ++k) {
      out[k] = static_cast<float>(0.93 + static_cast<double>(k) / 100.0 * 0.07);
    }
    return out;
  }();
  return steps;
}

}  // namespace

float _shade(int x, int y, int z, Blocks::Block block) {
  if (block == Blocks::ASPHALT || block == Blocks::ASPHALT_LINE || block == Blocks::KERB) {
    return 1.0F;  // the road surface stays even
  }
  // Wrapping 32-bit products keep the same low 31 bits as 64-bit ones.
  const std::uint32_t h = ((static_cast<std::uint32_t>(x) * 73856093U) ^
                           (static_cast<std::uint32_t>(y) * 19349663U) ^
                           (static_cast<std::uint32_t>(z) * 83492791U)) &
                          0x7FFFFFFFU;
  return shade_steps()[h % 100U];  // 0.93 + (h % 100) / 100 * 0.07
}

namespace {

constexpr float UV_HI = 1.0F - UV_INSET;

struct TexCoord {
  float u = 0.0F;
  float v = 0.0F;
};

constexpr float clamp_in_tile(float c) { return c < UV_INSET ? UV_INSET : (c > UV_HI ? UV_HI : c); }

// In-tile (s, t), clamped half a texel inside, mapped into the tile's place in the atlas.
constexpr TexCoord in_atlas(int tile, float s, float t) {
  const glm::vec2 origin = TextureAtlas::tile_uv_origin(tile);
  const glm::vec2 size = TextureAtlas::tile_uv_size();
  return {origin.x + clamp_in_tile(s) * size.x, origin.y + clamp_in_tile(t) * size.y};
}

glm::vec2 tile_uv(Blocks::Tile tile, float s, float t) {
  const TexCoord c = in_atlas(static_cast<int>(tile), s, t);
  return {c.u, c.v};
}

glm::vec3 to_vec(const glm::ivec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// In-tile (s, t) of an opaque face corner: the tile's top row at the block's top edge, read
// left to right seen from outside (faces 0 and 5 run against their axis, so they mirror).
constexpr TexCoord opaque_st(int f, const glm::ivec3& local) {
  const auto lx = static_cast<float>(local.x);
  const auto ly = static_cast<float>(local.y);
  const auto lz = static_cast<float>(local.z);
  switch (f) {
    case FACE_POS_X: return {1.0F - lz, 1.0F - ly};
    case FACE_NEG_X: return {lz, 1.0F - ly};
    case FACE_POS_Z: return {lx, 1.0F - ly};
    case FACE_NEG_Z: return {1.0F - lx, 1.0F - ly};
    default: return {lx, lz};  // top and bottom
  }
}

// In-tile (s, t) of the four corners of each opaque face, clamped, for the face order.
constexpr std::array<std::array<TexCoord, 4>, FACE_COUNT> make_face_st() {
  std::array<std::array<TexCoord, 4>, FACE_COUNT> st{};
  for (int f = 0; f < FACE_COUNT; ++f) {
    const glm::ivec3 b = BASE[f];
    const glm::ivec3 locals[4] = {b, b + U[f], b + U[f] + V[f], b + V[f]};
    for (int c = 0; c < 4; ++c) st[f][c] = opaque_st(f, locals[c]);
  }
  return st;
}

// Atlas coordinates of every corner of every face of every tile: opaque faces only ever use
// whole-cell corners, so the texture coordinate depends on nothing else.
constexpr std::array<std::array<std::array<TexCoord, 4>, FACE_COUNT>, Blocks::TILE_COUNT> make_face_uv() {
  constexpr auto face_st = make_face_st();
  std::array<std::array<std::array<TexCoord, 4>, FACE_COUNT>, Blocks::TILE_COUNT> uv{};
  for (int t = 0; t < Blocks::TILE_COUNT; ++t) {
    for (int f = 0; f < FACE_COUNT; ++f) {
      for (int c = 0; c < 4; ++c) uv[t][f][c] = in_atlas(t, face_st[f][c].u, face_st[f][c].v);
    }
  }
  return uv;
}
constexpr auto FACE_UV = make_face_uv();

// Opaque flags of a chunk's columns and the ring of columns around it, from y = -1 (rock,
// opaque) to size_y (open sky), so every neighbour test is one load with no bounds checks.
struct OpaqueBox {
  int x0 = 0, z0 = 0;  // grid column of box column 0
  int nz = 0, ny = 0;  // columns along z, cells per column
  std::vector<std::uint8_t> cells;

  OpaqueBox(const VoxelGrid& grid, int cx0, int cz0, int cx1, int cz1)
      : x0(cx0 - 1), z0(cz0 - 1), nz(cz1 - cz0 + 2), ny(grid.size_y + 2) {
    const int nx = cx1 - cx0 + 2;
    cells.assign(static_cast<std::size_t>(nx) * nz * ny, 0);
    const Blocks::Table& table = grid.opaque_lookup();
    for (int i = 0; i < nx; ++i) {
      for (int k = 0; k < nz; ++k) {
        std::uint8_t* column = &cells[(static_cast<std::size_t>(i) * nz + k) * ny];
        column[0] = 1;  // below the world
        const int gx = x0 + i;
        const int gz = z0 + k;
        if (!grid.column_in_bounds(gx, gz)) continue;  // open air beside the map
        // Above the column's top there is only air, already zero (the summaries are current,
        // as the column range needs them to be).
        const std::uint8_t* src = &grid.data[grid.index_of(gx, 0, gz)];
        const int top = std::min(grid.top(gx, gz), grid.size_y - 1);
        for (int y = 0; y <= top; ++y) column[y + 1] = table[src[y]];
      }
    }
  }
  int index(int x, int y, int z) const { return ((x - x0) * nz + (z - z0)) * ny + y + 1; }
  int offset(const glm::ivec3& d) const { return (d.x * nz + d.z) * ny + d.y; }
};

// Box offsets of the cells an opaque face looks at: the front cell, and for each corner the
// two side cells and the diagonal one touching it.
struct FaceProbe {
  int front;
  int side1[4], side2[4], diagonal[4];
};

std::array<FaceProbe, FACE_COUNT> face_probes(const OpaqueBox& box) {
  std::array<FaceProbe, FACE_COUNT> probes{};
  for (int f = 0; f < FACE_COUNT; ++f) {
    FaceProbe& p = probes[f];
    p.front = box.offset(NORMAL[f]);
    for (int c = 0; c < 4; ++c) {
      const glm::ivec3 du = (c == 1 || c == 2) ? U[f] : -U[f];
      const glm::ivec3 dv = (c == 2 || c == 3) ? V[f] : -V[f];
      p.side1[c] = p.front + box.offset(du);
      p.side2[c] = p.front + box.offset(dv);
      p.diagonal[c] = p.front + box.offset(du + dv);
    }
  }
  return probes;
}

// Corner offsets of each face from its cell, as floats.
constexpr std::array<std::array<std::array<float, 3>, 4>, FACE_COUNT> make_face_corners() {
  std::array<std::array<std::array<float, 3>, 4>, FACE_COUNT> out{};
  for (int f = 0; f < FACE_COUNT; ++f) {
    const glm::ivec3 b = BASE[f];
    const glm::ivec3 locals[4] = {b, b + U[f], b + U[f] + V[f], b + V[f]};
    for (int c = 0; c < 4; ++c) {
      out[f][c] = {static_cast<float>(locals[c].x), static_cast<float>(locals[c].y),
                   static_cast<float>(locals[c].z)};
    }
  }
  return out;
}
constexpr auto FACE_CORNERS = make_face_corners();

// Number of set bits of a six-bit face mask.
constexpr std::array<std::uint8_t, 64> FACE_BITS = [] {
  std::array<std::uint8_t, 64> bits{};
  for (unsigned m = 0; m < 64; ++m) {
    for (unsigned b = 0; b < 6; ++b) bits[m] = static_cast<std::uint8_t>(bits[m] + ((m >> b) & 1U));
  }
  return bits;
}();

// An opaque cell with the faces it shows (bit f for face f).
struct VisibleCell {
  int x, y, z;
  Blocks::Block block;
  std::uint8_t faces;
};

// Appends the faces of the visible cells to the surface, whose arrays have room reserved for
// exactly those faces (appending into reserved room writes each vertex once, where sizing the
// arrays first would write them all twice).
void emit_opaque(const OpaqueBox& box, std::span<const VisibleCell> visible, Surface& s) {
  const std::array<FaceProbe, FACE_COUNT> probes = face_probes(box);
  const std::uint8_t* opaque = box.cells.data();
  auto v = static_cast<std::int32_t>(s.vertices.size());
  for (const VisibleCell& cell : visible) {
    const int at = box.index(cell.x, cell.y, cell.z);
    const float shade = _shade(cell.x, cell.y, cell.z, cell.block);
    const glm::vec3 origin(cell.x, cell.y, cell.z);
    for (int f = 0; f < FACE_COUNT; ++f) {
      if ((cell.faces & (1U << f)) == 0) continue;
      const FaceProbe& p = probes[f];
      int occ[4];
      for (int c = 0; c < 4; ++c) {
        const int s1 = opaque[at + p.side1[c]];
        const int s2 = opaque[at + p.side2[c]];
        const int diagonal = opaque[at + p.diagonal[c]];
        occ[c] = (s1 & s2) != 0 ? 0 : 3 - (s1 + s2 + diagonal);
      }
      const auto& uv = FACE_UV[static_cast<int>(Blocks::tile_for(cell.block, f))][f];
      const glm::vec3 normal(NORMAL[f]);
      for (int c = 0; c < 4; ++c) {
        const float l = AO_LEVELS[occ[c]] * shade;
        const auto& k = FACE_CORNERS[f][c];
        s.vertices.emplace_back(origin + glm::vec3(k[0], k[1], k[2]));
        s.normals.emplace_back(normal);
        s.uvs.emplace_back(uv[c].u, uv[c].v);
        s.colors.emplace_back(l, l, l, 1.0F);
      }
      // Split along the brighter diagonal so occlusion does not smear across the quad.
      s.add_quad_indices(v, occ[0] + occ[2] < occ[1] + occ[3]);
      v += 4;
    }
  }
}

void add_water(const VoxelGrid& grid, Surface& surface, int x, int y, int z) {
  const float h = grid.get_block(x, y + 1, z) == Blocks::WATER ? 1.0F : 0.875F;
  const glm::ivec3 cell{x, y, z};
  for (int f = 0; f < FACE_COUNT; ++f) {
    if (f == FACE_BOTTOM) continue;  // water never shows a bottom face
    const glm::ivec3 nb_cell = cell + NORMAL[f];
    const Blocks::Block nb = grid.get_block(nb_cell.x, nb_cell.y, nb_cell.z);
    if (nb == Blocks::WATER || Blocks::is_opaque(nb)) continue;

    const glm::ivec3 base = BASE[f];
    const glm::ivec3 locals[4] = {base, base + U[f], base + U[f] + V[f], base + V[f]};
    const glm::vec3 normal = to_vec(NORMAL[f]);
    const auto first = static_cast<std::int32_t>(surface.vertex_count());
    for (const glm::ivec3& local : locals) {
      const float ly = local.y > 0 ? h : 0.0F;  // the surface sits below the cell's ceiling
      const auto lx = static_cast<float>(local.x);
      const auto lz = static_cast<float>(local.z);
      glm::vec2 st;
      if (f == FACE_TOP) {
        st = {lx, lz};
      } else if (f == FACE_POS_X || f == FACE_NEG_X) {
        st = {lz, 1.0F - ly};
      } else {
        st = {lx, 1.0F - ly};
      }
      surface.add_vertex({static_cast<float>(x) + lx, static_cast<float>(y) + ly,
                          static_cast<float>(z) + lz},
                         normal, tile_uv(Blocks::Tile::WATER, st.x, st.y), glm::vec4(1.0F));
    }
    surface.add_quad_indices(first, false);
  }
}

void add_cross(Surface& surface, int x, int y, int z, Blocks::Block block) {
  const Blocks::Tile tile = Blocks::tile_for(block, 0);
  const std::uint32_t h = ((static_cast<std::uint32_t>(x) * 73856093U) ^
                           (static_cast<std::uint32_t>(z) * 83492791U)) &
                          0x7FFFFFFFU;
  const double jx = static_cast<double>(h % 7U) / 7.0 * 0.3 - 0.15;
  const double jz = static_cast<double>((h / 7U) % 7U) / 7.0 * 0.3 - 0.15;
  const double height =
      block == Blocks::TALL_GRASS ? 0.85 + static_cast<double>((h / 49U) % 5U) * 0.06 : 0.8;
  const double tint = 0.88 + static_cast<double>(h % 13U) / 13.0 * 0.12;
  const double cx = x + 0.5 + jx;
  const double cz = z + 0.5 + jz;
  constexpr double R = 0.45;

  const auto fy = static_cast<float>(y);
  const auto top = static_cast<float>(y + height);
  const glm::vec3 normal{0.0F, 1.0F, 0.0F};  // lit like the ground they stand on
  const glm::vec4 colour(static_cast<float>(tint), static_cast<float>(tint),
                         static_cast<float>(tint), 1.0F);
  const glm::vec2 uv0 = tile_uv(tile, UV_INSET, UV_HI);
  const glm::vec2 uv1 = tile_uv(tile, UV_HI, UV_HI);
  const glm::vec2 uv2 = tile_uv(tile, UV_HI, UV_INSET);
  const glm::vec2 uv3 = tile_uv(tile, UV_INSET, UV_INSET);
  // Two diagonals of the cell: (-r, -r) to (r, r), then (-r, r) to (r, -r).
  const double ends[2][4] = {{cx - R, cz - R, cx + R, cz + R}, {cx - R, cz + R, cx + R, cz - R}};
  for (const auto& e : ends) {
    const auto ax = static_cast<float>(e[0]);
    const auto az = static_cast<float>(e[1]);
    const auto bx = static_cast<float>(e[2]);
    const auto bz = static_cast<float>(e[3]);
    const auto first = static_cast<std::int32_t>(surface.vertex_count());
    surface.add_vertex({ax, fy, az}, normal, uv0, colour);
    surface.add_vertex({bx, fy, bz}, normal, uv1, colour);
    surface.add_vertex({bx, top, bz}, normal, uv2, colour);
    surface.add_vertex({ax, top, az}, normal, uv3, colour);
    surface.add_quad_indices(first, false);
  }
}

}  // namespace

ChunkData build(const VoxelGrid& grid, int chunk_x, int chunk_z, int chunk_size) {
  ChunkData out;
  if (chunk_size <= 0 || chunk_x < 0 || chunk_z < 0) return out;
  const int x0 = chunk_x * chunk_size;
  const int z0 = chunk_z * chunk_size;
  const int x1 = std::min(x0 + chunk_size, grid.size_x);
  const int z1 = std::min(z0 + chunk_size, grid.size_z);
  if (x0 >= x1 || z0 >= z1) return out;

  const OpaqueBox box(grid, x0, z0, x1, z1);
  const std::uint8_t* opaque = box.cells.data();
  std::array<int, FACE_COUNT> front{};
  for (int f = 0; f < FACE_COUNT; ++f) front[f] = box.offset(NORMAL[f]);

  // First pass: which opaque cells show which faces, so the arrays are sized exactly once.
  // Every opaque cell is written to the next slot and kept only if it shows a face: whether
  // a cell is buried is too irregular to branch on.
  // The slots are each thread's own and kept from chunk to chunk: growing them zeroes the new
  // ones, which then happens only for the first chunks a thread meshes.
  thread_local std::vector<VisibleCell> visible;
  std::size_t visible_count = 0;
  std::size_t opaque_faces = 0;
  for (int x = x0; x < x1; ++x) {
    for (int z = z0; z < z1; ++z) {
      const int top = grid.top(x, z);
      // Below the lowest solid floor of the column and its four neighbours every face is
      // buried; border columns see -1 outside the grid and start at the bottom.
      const int start = std::min({grid.floor_of(x, z), grid.floor_of(x + 1, z),
                                  grid.floor_of(x - 1, z), grid.floor_of(x, z + 1),
                                  grid.floor_of(x, z - 1)});
      const std::uint8_t* column = &grid.data[grid.index_of(x, 0, z)];
      const std::size_t room = visible_count + static_cast<std::size_t>(std::max(top - start + 1, 0));
      if (visible.size() < room) visible.resize(std::max(room, visible.size() * 2));
      for (int y = std::max(start, 0); y <= top; ++y) {
        const Blocks::Block b = column[y];
        if (b == Blocks::AIR) continue;
        if (Blocks::is_plant(b)) {
          add_cross(out.plants, x, y, z, b);
        } else if (b == Blocks::WATER) {
          add_water(grid, out.water, x, y, z);
        } else {
          // Faces toward air, water, plants and the open space around the grid; the rock
          // under the world (and so any bottom face at y = 0) stays hidden.
          const int at = box.index(x, y, z);
          unsigned faces = 0;
          for (int f = 0; f < FACE_COUNT; ++f) {
            if (opaque[at + front[f]] == 0) faces |= 1U << f;
          }
          visible[visible_count] = {x, y, z, b, static_cast<std::uint8_t>(faces)};
          visible_count += faces != 0 ? 1 : 0;
          opaque_faces += FACE_BITS[faces];
        }
      }
    }
  }

  Surface& s = out.opaque;
  s.vertices.reserve(opaque_faces * 4);
  s.normals.reserve(opaque_faces * 4);
  s.uvs.reserve(opaque_faces * 4);
  s.colors.reserve(opaque_faces * 4);
  s.indices.reserve(opaque_faces * 6);
  emit_opaque(box, std::span<const VisibleCell>(visible.data(), visible_count), s);
  return out;
}

}  // namespace ChunkMesher
