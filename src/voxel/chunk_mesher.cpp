#include "voxel/chunk_mesher.h"

#include <algorithm>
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

float _shade(int x, int y, int z, Blocks::Block block) {
  if (block == Blocks::ASPHALT || block == Blocks::ASPHALT_LINE || block == Blocks::KERB) {
    return 1.0F;  // the road surface stays even
  }
  // Wrapping 32-bit products keep the same low 31 bits as 64-bit ones.
  const std::uint32_t h = ((static_cast<std::uint32_t>(x) * 73856093U) ^
                           (static_cast<std::uint32_t>(y) * 19349663U) ^
                           (static_cast<std::uint32_t>(z) * 83492791U)) &
                          0x7FFFFFFFU;
  return static_cast<float>(0.93 + static_cast<double>(h % 100U) / 100.0 * 0.07);
}

namespace {

constexpr float UV_HI = 1.0F - UV_INSET;

glm::vec2 tile_uv(Blocks::Tile tile, float s, float t) {
  const glm::vec2 origin = TextureAtlas::tile_uv_origin(tile);
  const glm::vec2 size = TextureAtlas::tile_uv_size();
  return {origin.x + std::clamp(s, UV_INSET, UV_HI) * size.x,
          origin.y + std::clamp(t, UV_INSET, UV_HI) * size.y};
}

glm::vec3 to_vec(const glm::ivec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// In-tile (s, t) of an opaque face corner: the tile's top row at the block's top edge, read
// left to right seen from outside (faces 0 and 5 run against their axis, so they mirror).
glm::vec2 opaque_st(int f, const glm::ivec3& local) {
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

void add_face(const VoxelGrid& grid, Surface& surface, int x, int y, int z, Blocks::Block block,
              int f) {
  const glm::ivec3 cell{x, y, z};
  const glm::ivec3 n = NORMAL[f];
  const glm::ivec3 u = U[f];
  const glm::ivec3 v = V[f];
  const glm::ivec3 front = cell + n;
  const auto opaque = [&grid](const glm::ivec3& p) { return grid.is_opaque(p.x, p.y, p.z); };

  // Each corner looks at the three cells in front of the face that touch it.
  int occ[4];
  for (int c = 0; c < 4; ++c) {
    const glm::ivec3 du = (c == 1 || c == 2) ? u : -u;
    const glm::ivec3 dv = (c == 2 || c == 3) ? v : -v;
    const bool s1 = opaque(front + du);
    const bool s2 = opaque(front + dv);
    const bool diagonal = opaque(front + du + dv);
    occ[c] = (s1 && s2) ? 0 : 3 - (int{s1} + int{s2} + int{diagonal});
  }

  const Blocks::Tile tile = Blocks::tile_for(block, f);
  const float shade = _shade(x, y, z, block);
  const glm::vec3 normal = to_vec(n);
  const glm::ivec3 base = BASE[f];
  const glm::ivec3 locals[4] = {base, base + u, base + u + v, base + v};
  const auto first = static_cast<std::int32_t>(surface.vertex_count());
  for (int c = 0; c < 4; ++c) {
    const float l = AO_LEVELS[occ[c]] * shade;
    const glm::vec2 st = opaque_st(f, locals[c]);
    surface.add_vertex(to_vec(cell + locals[c]), normal, tile_uv(tile, st.x, st.y),
                       glm::vec4(l, l, l, 1.0F));
  }
  // Split along the brighter diagonal so occlusion does not smear across the quad.
  surface.add_quad_indices(first, occ[0] + occ[2] < occ[1] + occ[3]);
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
  const Blocks::Table& opaque_table = grid.opaque_lookup();

  for (int x = x0; x < x1; ++x) {
    for (int z = z0; z < z1; ++z) {
      const int top = grid.top(x, z);
      // Below the lowest solid floor of the column and its four neighbours every face is
      // buried; border columns see -1 outside the grid and start at the bottom.
      const int start = std::min({grid.floor_of(x, z), grid.floor_of(x + 1, z),
                                  grid.floor_of(x - 1, z), grid.floor_of(x, z + 1),
                                  grid.floor_of(x, z - 1)});
      const std::uint8_t* column = &grid.data[grid.index_of(x, 0, z)];
      for (int y = std::max(start, 0); y <= top; ++y) {
        const Blocks::Block b = column[y];
        if (b == Blocks::AIR) continue;
        if (Blocks::is_plant(b)) {
          add_cross(out.plants, x, y, z, b);
        } else if (b == Blocks::WATER) {
          add_water(grid, out.water, x, y, z);
        } else if (opaque_table[b] != 0) {
          for (int f = 0; f < FACE_COUNT; ++f) {
            if (f == FACE_BOTTOM && y == 0) continue;
            const glm::ivec3& n = NORMAL[f];
            if (grid.is_opaque(x + n.x, y + n.y, z + n.z)) continue;
            add_face(grid, out.opaque, x, y, z, b, f);
          }
        }
      }
    }
  }
  return out;
}

}  // namespace ChunkMesher
