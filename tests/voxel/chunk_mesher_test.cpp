/*
 * Meshes small voxel grids and checks the result quad by quad: which faces exist, their corners,
 * textures, shading and triangle order. A typical test sets blocks, calls recalc_columns(), passes
 * the grid to ChunkMesher::build() and gives one of the three surfaces to quads(), from which
 * find_face() or of_cell() picks what to check. recalc_columns() has to follow the last block
 * change, because the mesher skips cells by the column summaries it fills. The last tests compare
 * whole meshes as sorted lists of numbers, so the order in which quads were built does not matter.
 */
#include "voxel/chunk_mesher.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/rng.h"
#include "mesh_quads.h"
#include "voxel/texture_atlas.h"
#include "voxel/voxel_grid.h"

namespace {

using namespace Blocks;
using ChunkMesher::AO_LEVELS;
using ChunkMesher::FACE_BOTTOM;
using ChunkMesher::FACE_NEG_X;
using ChunkMesher::FACE_NEG_Z;
using ChunkMesher::FACE_POS_X;
using ChunkMesher::FACE_POS_Z;
using ChunkMesher::FACE_TOP;
using ChunkMesher::UV_INSET;
using mesh_test::find_face;
using mesh_test::in_tile;
using mesh_test::occlusion;
using mesh_test::of_cell;
using mesh_test::Quad;
using mesh_test::quads;

// The two values an in-tile coordinate takes at a full face's corners: UV_INSET in from either
// edge of the tile.
constexpr float LO = UV_INSET;
constexpr float HI = 1.0F - UV_INSET;

// A grid of the whole map's size, all air. The caller adds blocks and then calls recalc_columns().
VoxelGrid level_grid() {
  return VoxelGrid(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH);
}

// A grid with a stone floor filling y = 0 .. top everywhere.
VoxelGrid floor_grid(int sx, int sy, int sz, int top, Block block = STONE) {
  // The top layer is included, so top = 2 makes a floor three blocks thick. The column summaries
  // are left to the caller, who usually adds more blocks first.
  VoxelGrid g(sx, sy, sz);
  for (int x = 0; x < sx; ++x) {
    for (int z = 0; z < sz; ++z) {
      for (int y = 0; y <= top; ++y) g.set_block(x, y, z, block);
    }
  }
  return g;
}

TEST(ChunkMesherFaces, TablesMakeCornersCounterClockwiseFromOutside) {
  for (int f = 0; f < ChunkMesher::FACE_COUNT; ++f) {
    const glm::ivec3 u = ChunkMesher::U[f];
    const glm::ivec3 v = ChunkMesher::V[f];
    // If U x V is the outward normal, the corners base, base + U, base + U + V, base + V run
    // counter-clockwise seen from outside. It is written out because glm::cross takes
    // floating-point vectors only. For the top, U is +z and V is +x, which gives +y.
    const glm::ivec3 cross(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    EXPECT_EQ(cross, ChunkMesher::NORMAL[f]) << "face " << f;
    // The face lies on the cell's side the normal points to.
    const glm::ivec3 b = ChunkMesher::BASE[f];
    const glm::ivec3 n = ChunkMesher::NORMAL[f];
    // A face on the positive side starts one step along its axis, so its base sums to 1; one on
    // the negative side starts at the cell's own corner, with sum 0.
    EXPECT_EQ(b.x + b.y + b.z, (n.x + n.y + n.z) > 0 ? 1 : 0) << "face " << f;
  }
  EXPECT_EQ(FACE_TOP, 2);
  EXPECT_EQ(FACE_BOTTOM, 3);
}

TEST(ChunkMesherSurface, QuadIndicesFollowTheTwoSplits) {
  ChunkMesher::Surface s;
  EXPECT_TRUE(s.is_empty());
  s.add_quad_indices(4, false);
  s.add_quad_indices(8, true);
  // Unflipped, from vertex 4, the offsets are 0 2 1 and 0 3 2, so the quad is cut from corner 0 to
  // corner 2. Flipped, from vertex 8, they are 1 0 3 and 1 3 2, cut from 1 to 3. Both list the
  // counter-clockwise corners backwards, so the triangles run clockwise.
  const std::vector<std::int32_t> expected = {4, 6, 5, 4, 7, 6, 9, 8, 11, 9, 11, 10};
  EXPECT_EQ(s.indices, expected);
  EXPECT_FALSE(s.is_empty());
}

TEST(ChunkMesherSurface, ToArraysMovesTheStorage) {
  ChunkMesher::Surface s;
  for (int i = 0; i < 4; ++i) {
    s.add_vertex({float(i), 0, 0}, {0, 1, 0}, {0.5F, 0.5F}, {1, 1, 1, 1});
  }
  s.add_quad_indices(0, false);
  // The addresses are noted before the move: a moved vector hands over its buffer, so finding the
  // same addresses afterwards proves that nothing was copied.
  const glm::vec3* positions = s.vertices.data();
  const std::int32_t* indices = s.indices.data();

  const MeshArrays copy = s.to_arrays();  // lvalue: copies, the surface keeps its data
  EXPECT_EQ(copy.positions.size(), 4U);
  EXPECT_EQ(s.vertices.size(), 4U);
  EXPECT_NE(copy.positions.data(), positions);

  // On an rvalue to_arrays() gives the storage away, so the surface is not read again after this
  // line.
  MeshArrays moved = std::move(s).to_arrays();
  EXPECT_EQ(moved.positions.data(), positions);
  EXPECT_EQ(moved.indices.data(), indices);
  EXPECT_TRUE(moved.is_valid());
  EXPECT_EQ(moved.triangle_count(), 2U);
}

TEST(ChunkMesherShade, HashExamplesAndEvenRoad) {
  struct Case {
    int x, y, z;
    Block block;
    float shade;
  };
  // The varied shades lie on 0.93 + 0.07 * n / 100: n = 93 gives 0.9951, 63 gives 0.9741, and the
  // highest, 99, gives 0.9993. Road blocks stay at exactly 1, so a road looks even.
  const Case cases[] = {
      {0, 0, 0, STONE, 0.93F},  {1, 0, 0, GRASS, 0.9951F},   {0, 1, 0, DIRT, 0.9741F},
      {1, 0, 0, ASPHALT, 1.0F}, {0, 0, 0, ASPHALT_LINE, 1.0F}, {57, 12, 33, KERB, 1.0F},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ChunkMesher::_shade(c.x, c.y, c.z, c.block), c.shade, 1e-6F)
        << c.x << "," << c.y << "," << c.z << " block " << int{c.block};
  }
  // Every other block stays within 0.93 .. 0.9993 over a sweep of cells.
  for (int x = 0; x < 160; x += 7) {
    for (int y = 0; y < 40; y += 3) {
      for (int z = 0; z < 72; z += 5) {
        const float s = ChunkMesher::_shade(x, y, z, GRASS);
        ASSERT_GE(s, 0.93F - 1e-6F);
        ASSERT_LE(s, 0.9993F + 1e-6F);
      }
    }
  }
}

TEST(ChunkMesher, SingleStoneAtTheGridCorner) {
  VoxelGrid g = level_grid();
  g.set_block(0, 0, 0, STONE);
  g.recalc_columns();
  const ChunkMesher::ChunkData d = ChunkMesher::build(g, 0, 0, GameConfig::CHUNK_SIZE);
  EXPECT_TRUE(d.plants.is_empty());
  EXPECT_TRUE(d.water.is_empty());
  // Five faces of 4 vertices and 6 indices each. The cells beside the grid count as open, so the
  // outer sides are drawn, but below it counts as solid, so there is no bottom face.
  EXPECT_EQ(d.opaque.vertices.size(), 20U);
  EXPECT_EQ(d.opaque.indices.size(), 30U);

  const std::vector<Quad> q = quads(d.opaque);
  ASSERT_EQ(q.size(), 5U);
  EXPECT_EQ(find_face(q, {0, 0, 0}, FACE_BOTTOM), nullptr);
  const Quad* top = find_face(q, {0, 0, 0}, FACE_TOP);
  ASSERT_NE(top, nullptr);
  for (const glm::vec4& c : top->colour) {
    // An open corner keeps the full light level of 1, so the colour is just the block's shade at
    // (0, 0, 0), in equal parts of red, green and blue.
    EXPECT_FLOAT_EQ(c.r, 0.93F);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.r, c.b);
    EXPECT_EQ(c.a, 1.0F);
  }
  for (int f : {FACE_POS_X, FACE_NEG_X, FACE_POS_Z, FACE_NEG_Z}) {
    const Quad* side = find_face(q, {0, 0, 0}, f);
    ASSERT_NE(side, nullptr) << "face " << f;
    for (int c = 0; c < 4; ++c) {
      // The rock below the grid darkens the lower corners.
      const int expected = side->pos[c].y == 0.0F ? 1 : 3;
      EXPECT_EQ(occlusion(side->colour[c], 0.93F), expected) << "face " << f << " corner " << c;
    }
    // The diagonals tie at 1 + 3 on both, and a tie is not flipped.
    EXPECT_FALSE(side->flipped) << "face " << f;
  }
}

TEST(ChunkMesher, FreeStoneHasSixOpenFacesWithMirroredSideTextures) {
  VoxelGrid g(16, 8, 16);
  // At y = 3 the stone is clear of the floor and of the grid's bottom, so nothing hides or darkens
  // a face.
  g.set_block(5, 3, 5, STONE);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);
  ASSERT_EQ(q.size(), 6U);
  const float shade = ChunkMesher::_shade(5, 3, 5, STONE);
  for (int f = 0; f < 6; ++f) {
    const Quad* face = find_face(q, {5, 3, 5}, f);
    ASSERT_NE(face, nullptr) << "face " << f;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(occlusion(face->colour[c], shade), 3);
  }

  // Hand-worked in-tile (s, t) of corners 0..3: side tiles stand upright and read left to
  // right seen from outside, so +x and -z run against their axis.
  struct Case {
    int face;
    glm::vec2 st[4];
  };
  // In the tile, t grows downwards: a side's foot has HI and its upper edge LO. On +x the first
  // two corners, at the low end of z, have s = HI, which is the axis running backwards.
  const Case cases[] = {
      {FACE_POS_X, {{HI, HI}, {HI, LO}, {LO, LO}, {LO, HI}}},
      {FACE_NEG_X, {{LO, HI}, {HI, HI}, {HI, LO}, {LO, LO}}},
      {FACE_TOP, {{LO, LO}, {LO, HI}, {HI, HI}, {HI, LO}}},
      {FACE_BOTTOM, {{LO, LO}, {HI, LO}, {HI, HI}, {LO, HI}}},
      {FACE_POS_Z, {{LO, HI}, {HI, HI}, {HI, LO}, {LO, LO}}},
      {FACE_NEG_Z, {{HI, HI}, {HI, LO}, {LO, LO}, {LO, HI}}},
  };
  for (const Case& c : cases) {
    const Quad* face = find_face(q, {5, 3, 5}, c.face);
    ASSERT_NE(face, nullptr);
    for (int k = 0; k < 4; ++k) {
      const glm::vec2 st = in_tile(face->uv[k], Tile::STONE);
      EXPECT_NEAR(st.x, c.st[k].x, 1e-5F) << "face " << c.face << " corner " << k;
      EXPECT_NEAR(st.y, c.st[k].y, 1e-5F) << "face " << c.face << " corner " << k;
    }
  }
}

TEST(ChunkMesher, EachFaceShowsItsBlocksTile) {
  VoxelGrid g(16, 8, 16);
  // The two blocks stand well apart, so neither hides a face of the other and all twelve can be
  // looked up.
  g.set_block(3, 4, 3, GRASS);
  g.set_block(8, 4, 8, OAK_LOG);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);
  const auto tile_of = [](const Quad& quad) {
    // Every corner of the quad lies inside one tile; take the tile under the quad's centre.
    glm::vec2 c = (quad.uv[0] + quad.uv[2]) * 0.5F;
    const glm::vec2 size = TextureAtlas::tile_uv_size();
    // Tiles are numbered row by row, so the row times COLUMNS plus the column gives the value of
    // the Tile enum.
    return static_cast<int>(c.y / size.y) * TextureAtlas::COLUMNS + static_cast<int>(c.x / size.x);
  };
  for (int f = 0; f < 6; ++f) {
    const Quad* grass = find_face(q, {3, 4, 3}, f);
    const Quad* log = find_face(q, {8, 4, 8}, f);
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(log, nullptr);
    // Grass has three tiles, with plain dirt underneath, while a log shows its cut end at both top
    // and bottom.
    const Tile want_grass = f == FACE_TOP ? Tile::GRASS_TOP : f == FACE_BOTTOM ? Tile::DIRT : Tile::GRASS_SIDE;
    const Tile want_log = (f == FACE_TOP || f == FACE_BOTTOM) ? Tile::OAK_TOP : Tile::OAK_SIDE;
    EXPECT_EQ(tile_of(*grass), static_cast<int>(want_grass)) << "face " << f;
    EXPECT_EQ(tile_of(*log), static_cast<int>(want_log)) << "face " << f;
  }
}

TEST(ChunkMesher, FloorWithOneExtraBlock) {
  VoxelGrid g = floor_grid(16, 8, 16, 2);
  g.set_block(5, 3, 5, STONE);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);

  struct Case {
    glm::ivec3 cell;
    int occ[4];
    bool flipped;
  };
  // A corner starts at 3 and loses one for a solid cell touching it in the layer above the face.
  // The quad is flipped when corners 0 and 2 add up to less than corners 1 and 3: 3 + 2 < 3 + 3
  // flips the first case, 3 + 2 = 3 + 2 leaves the second. The third cell is too far from the
  // block to be touched.
  const Case cases[] = {
      {{4, 2, 4}, {3, 3, 2, 3}, true},   // the block is diagonal to corner 2 only
      {{4, 2, 5}, {3, 3, 2, 2}, false},  // a tie splits from corner 0 to corner 2
      {{7, 2, 7}, {3, 3, 3, 3}, false},
  };
  for (const Case& c : cases) {
    const Quad* top = find_face(q, c.cell, FACE_TOP);
    ASSERT_NE(top, nullptr);
    const float shade = ChunkMesher::_shade(c.cell.x, c.cell.y, c.cell.z, STONE);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(occlusion(top->colour[k], shade), c.occ[k]) << "cell " << c.cell.x << "," << c.cell.z << " corner " << k;
    }
    EXPECT_EQ(top->flipped, c.flipped) << "cell " << c.cell.x << "," << c.cell.z;
  }

  const float extra = ChunkMesher::_shade(5, 3, 5, STONE);
  for (int f : {FACE_POS_X, FACE_NEG_X, FACE_POS_Z, FACE_NEG_Z}) {
    const Quad* side = find_face(q, {5, 3, 5}, f);
    ASSERT_NE(side, nullptr);
    for (int k = 0; k < 4; ++k) {
      // At the foot, y = 3, the floor fills two of the three touching cells, hence 1; the upper
      // corners stand free.
      EXPECT_EQ(occlusion(side->colour[k], extra), side->pos[k].y == 3.0F ? 1 : 3) << "face " << f;
    }
  }
  EXPECT_EQ(find_face(q, {5, 2, 5}, FACE_TOP), nullptr);  // covered by the extra block

  // Away from the border only the floor's top and the extra block show.
  for (const Quad& quad : q) {
    // The outermost cells have open sides toward the outside of the grid and are left out here;
    // the total below counts them.
    const bool border = quad.cell.x == 0 || quad.cell.x == 15 || quad.cell.z == 0 || quad.cell.z == 15;
    if (border || quad.cell == glm::ivec3(5, 3, 5)) continue;
    EXPECT_EQ(quad.cell.y, 2);
    EXPECT_EQ(quad.face, FACE_TOP);
  }
  // 256 floor tops - 1 covered + 5 faces of the extra block + 16 per border side x 3 rows x 4.
  EXPECT_EQ(q.size(), 256U - 1U + 5U + 4U * 16U * 3U);
}

TEST(ChunkMesher, TwoSideCellsCloseACornerWithoutTheDiagonal) {
  VoxelGrid g = floor_grid(16, 8, 16, 2);
  g.set_block(4, 3, 5, STONE);  // beside corner 2 of (4, 2, 4)'s top along u
  g.set_block(5, 3, 4, STONE);  // and along v; the diagonal (5, 3, 5) stays open
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);
  const Quad* top = find_face(q, {4, 2, 4}, FACE_TOP);
  ASSERT_NE(top, nullptr);
  const float shade = ChunkMesher::_shade(4, 2, 4, STONE);
  // Corner 2 has a block on both sides and drops to 0, not to 3 - 2 = 1, since the two hide the
  // diagonal cell whatever it holds. Corners 1 and 3 touch one block each. As 3 + 0 < 2 + 2, the
  // quad is flipped.
  const int want[4] = {3, 2, 0, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(occlusion(top->colour[k], shade), want[k]) << "corner " << k;
  EXPECT_TRUE(top->flipped);
}

TEST(ChunkMesher, RoadBlocksCarryExactOcclusionLevels) {
  VoxelGrid g = floor_grid(16, 8, 16, 1, ASPHALT);
  // The kerb is a raised row that darkens the road beside it, so the check sees more levels than
  // full light. The line at z = 9 replaces floor blocks and stays flush.
  for (int z = 0; z < 16; ++z) g.set_block(6, 2, z, KERB);
  for (int x = 0; x < 16; ++x) g.set_block(x, 1, 9, ASPHALT_LINE);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);
  ASSERT_FALSE(q.empty());
  for (const Quad& quad : q) {
    for (const glm::vec4& c : quad.colour) {
      // Road blocks have a shade of exactly 1, so the colour is the occlusion level times one and
      // can be compared without a tolerance. A shade that crept in on a single road block would
      // fail here.
      const bool exact = std::find(AO_LEVELS.begin(), AO_LEVELS.end(), c.r) != AO_LEVELS.end();
      ASSERT_TRUE(exact) << c.r;
    }
  }
}

TEST(ChunkMesher, GrassTopInTheOpenHasItsShade) {
  VoxelGrid g(16, 8, 16);
  // This cell has a known shade of 0.9951 in the table of examples above. With nothing around it
  // the corners have full light, so the shade must arrive in the vertex colour unchanged.
  g.set_block(1, 0, 0, GRASS);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).opaque);
  const Quad* top = find_face(q, {1, 0, 0}, FACE_TOP);
  ASSERT_NE(top, nullptr);
  for (const glm::vec4& c : top->colour) EXPECT_NEAR(c.r, 0.9951F, 1e-6F);
}

TEST(ChunkMesherWater, OpenSurfaceIsLoweredAndWhite) {
  VoxelGrid g = floor_grid(16, 8, 16, 2);
  // A 3 x 3 patch lying on top of the floor with no bank around it, so its outer sides are open
  // and its middle cell touches water on all four.
  for (int x = 4; x <= 6; ++x) {
    for (int z = 4; z <= 6; ++z) g.set_block(x, 3, z, WATER);
  }
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).water);
  const std::vector<Quad> mid = of_cell(q, {5, 3, 5});
  ASSERT_EQ(mid.size(), 1U);
  EXPECT_EQ(mid[0].face, FACE_TOP);
  EXPECT_FALSE(mid[0].flipped);
  for (int k = 0; k < 4; ++k) {
    // The open surface lies an eighth below the top of its cell: 4 - 0.125 = 3.875.
    EXPECT_EQ(mid[0].pos[k].y, 3.875F);
    // Water takes neither the per-cell shade nor occlusion, so its vertices stay white.
    EXPECT_EQ(mid[0].colour[k], glm::vec4(1.0F));
    // The top face uses (local x, local z) of the water tile.
    const glm::vec2 st = in_tile(mid[0].uv[k], Tile::WATER);
    const float lx = mid[0].pos[k].x - 5.0F;
    const float lz = mid[0].pos[k].z - 5.0F;
    EXPECT_NEAR(st.x, lx == 0.0F ? LO : HI, 1e-5F);
    EXPECT_NEAR(st.y, lz == 0.0F ? LO : HI, 1e-5F);
  }
  // 9 tops and 12 outer sides; nothing toward the stone floor or between water cells.
  EXPECT_EQ(q.size(), 9U + 12U);
}

TEST(ChunkMesherWater, SidesUnderMoreWaterReachTheFullHeight) {
  VoxelGrid g(16, 8, 16);
  // Two cells of water, one on the other, with air all around.
  g.set_block(5, 3, 5, WATER);
  g.set_block(5, 4, 5, WATER);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).water);
  const std::vector<Quad> lower = of_cell(q, {5, 3, 5});
  ASSERT_EQ(lower.size(), 4U);  // four sides: no top (water above), never a bottom
  for (const Quad& side : lower) {
    EXPECT_NE(side.face, FACE_TOP);
    float top = 0.0F;
    for (const glm::vec3& p : side.pos) top = std::max(top, p.y);
    // Lowering applies only where no water lies above. Were these sides lowered too, a gap of an
    // eighth would show below the upper cell.
    EXPECT_EQ(top, 4.0F);
    for (const glm::vec2& uv : side.uv) {
      const float t = in_tile(uv, Tile::WATER).y;
      // A full-height side uses the whole height of the tile, with no corner at the 0.125 of a
      // lowered one.
      EXPECT_TRUE(std::abs(t - LO) < 1e-5F || std::abs(t - HI) < 1e-5F) << t;
    }
  }
  const std::vector<Quad> upper = of_cell(q, {5, 4, 5});
  // The upper cell has its top and four sides, and no face toward the water below it.
  ASSERT_EQ(upper.size(), 5U);
}

TEST(ChunkMesherWater, SideTexturesAreNotMirrored) {
  VoxelGrid g(16, 8, 16);
  g.set_block(5, 3, 5, WATER);
  g.recalc_columns();
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 16).water);
  // Air lies below this cell as well, yet no bottom is drawn: one top and four sides.
  ASSERT_EQ(q.size(), 5U);
  // t = 1 - lowered height: 0.125 at the lowered corners.
  constexpr float T = 0.125F;
  struct Case {
    int face;
    glm::vec2 st[4];
  };
  // Here s grows along the axis on all four sides, so +x starts at LO where the stone's +x face
  // starts at HI.
  const Case cases[] = {
      {FACE_POS_X, {{LO, HI}, {LO, T}, {HI, T}, {HI, HI}}},
      {FACE_NEG_X, {{LO, HI}, {HI, HI}, {HI, T}, {LO, T}}},
      {FACE_POS_Z, {{LO, HI}, {HI, HI}, {HI, T}, {LO, T}}},
      {FACE_NEG_Z, {{LO, HI}, {LO, T}, {HI, T}, {HI, HI}}},
  };
  for (const Case& c : cases) {
    const Quad* face = find_face(q, {5, 3, 5}, c.face);
    ASSERT_NE(face, nullptr);
    for (int k = 0; k < 4; ++k) {
      const glm::vec2 st = in_tile(face->uv[k], Tile::WATER);
      EXPECT_NEAR(st.x, c.st[k].x, 1e-5F) << "face " << c.face << " corner " << k;
      EXPECT_NEAR(st.y, c.st[k].y, 1e-5F) << "face " << c.face << " corner " << k;
      // A corner with t = 0.125 is an upper one and sits at the lowered height; the others stand
      // on the cell's floor. Comparing with T exactly is fine, since the table holds that same
      // constant.
      const float expected_y = c.st[k].y == T ? 3.875F : 3.0F;
      EXPECT_EQ(face->pos[k].y, expected_y);
    }
  }
}

TEST(ChunkMesherWater, FacesPlantsButNotSand) {
  VoxelGrid g(16, 8, 16);
  g.set_block(5, 3, 5, WATER);
  g.set_block(6, 3, 5, TALL_GRASS);
  g.set_block(4, 3, 5, SAND);
  g.recalc_columns();
  const ChunkMesher::ChunkData d = ChunkMesher::build(g, 0, 0, 16);
  const std::vector<Quad> q = quads(d.water);
  EXPECT_NE(find_face(q, {5, 3, 5}, FACE_POS_X), nullptr);
  EXPECT_EQ(find_face(q, {5, 3, 5}, FACE_NEG_X), nullptr);
  // The top, +x, +z and -z: the sand closes one of the five faces, while the plant closes none.
  EXPECT_EQ(q.size(), 4U);
  // One plant is two crossed quads.
  EXPECT_EQ(quads(d.plants).size(), 2U);
  // The sand's +x face looks into water and is drawn; the plant hides nothing either.
  EXPECT_NE(find_face(quads(d.opaque), {4, 3, 5}, FACE_POS_X), nullptr);
}

TEST(ChunkMesher, BorderColumnIsMeshedFromTheBottom) {
  // Inner columns can start high up, as their lower cells are buried. A column on the grid's edge
  // shows its outer side all the way down, so it has to be meshed from y = 0, or the edge of the
  // map would be open below.
  VoxelGrid g = floor_grid(16, 12, 16, 5);
  g.set_block(0, 6, 5, WATER);
  g.set_block(1, 6, 5, STONE);  // keep the water's +x side closed
  g.recalc_columns();
  const ChunkMesher::ChunkData d = ChunkMesher::build(g, 0, 0, 16);
  const std::vector<Quad> q = quads(d.opaque);
  for (int y = 0; y <= 5; ++y) {
    EXPECT_NE(find_face(q, {0, y, 5}, FACE_NEG_X), nullptr) << "y " << y;
    EXPECT_NE(find_face(q, {0, y, 0}, FACE_NEG_Z), nullptr) << "y " << y;  // the corner column
    // An inner column beside the border has no -x face.
    EXPECT_EQ(find_face(q, {1, y, 5}, FACE_NEG_X), nullptr) << "y " << y;
  }
  const std::vector<Quad> water = quads(d.water);
  const Quad* side = find_face(water, {0, 6, 5}, FACE_NEG_X);
  ASSERT_NE(side, nullptr);
  float top = 0.0F;
  for (const glm::vec3& p : side->pos) top = std::max(top, p.y);
  // The water at the edge has nothing above it and is lowered as usual, 7 - 0.125 = 6.875.
  EXPECT_EQ(top, 6.875F);
}

TEST(ChunkMesherPlants, CrossExamples) {
  struct Case {
    int x, z;
    Block block;
    float jx, jz, height, tint;
  };
  // Cell (0, 0) gives the lowest values: an offset of -0.15, a height of 0.85 and a tint of 0.88.
  // Flowers share the offset and tint but have a fixed height of 0.8.
  const Case cases[] = {
      {1, 0, TALL_GRASS, -0.0214286F, -0.1071429F, 0.97F, 0.9907692F},
      {0, 0, TALL_GRASS, -0.15F, -0.15F, 0.85F, 0.88F},
      {0, 0, FLOWER_RED, -0.15F, -0.15F, 0.8F, 0.88F},
  };
  for (const Case& c : cases) {
    VoxelGrid g(16, 8, 16);
    const int y = 4;
    g.set_block(c.x, y, c.z, c.block);
    g.recalc_columns();
    const ChunkMesher::ChunkData d = ChunkMesher::build(g, 0, 0, 16);
    EXPECT_TRUE(d.opaque.is_empty());
    const std::vector<Quad> q = quads(d.plants);
    ASSERT_EQ(q.size(), 2U);
    const float cx = c.x + 0.5F + c.jx;
    const float cz = c.z + 0.5F + c.jz;
    // Half the width of a sprite along x and z. With an offset of -0.15 it reaches from 0.5 - 0.15
    // - 0.45 = -0.1, so a plant may stick out of its cell a little.
    const float r = 0.45F;
    // The two quads stand on the cell's diagonals, and both start at the low x end.
    const glm::vec3 ends[2][2] = {{{cx - r, y, cz - r}, {cx + r, y, cz + r}},
                                  {{cx - r, y, cz + r}, {cx + r, y, cz - r}}};
    for (int k = 0; k < 2; ++k) {
      const Quad& quad = q[k];
      const glm::vec3 up(0.0F, c.height, 0.0F);
      // Corners run along the foot and back along the top.
      const glm::vec3 want[4] = {ends[k][0], ends[k][1], ends[k][1] + up, ends[k][0] + up};
      for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(quad.pos[v].x, want[v].x, 1e-5F) << "quad " << k << " vertex " << v;
        EXPECT_NEAR(quad.pos[v].y, want[v].y, 1e-5F) << "quad " << k << " vertex " << v;
        EXPECT_NEAR(quad.pos[v].z, want[v].z, 1e-5F) << "quad " << k << " vertex " << v;
        EXPECT_NEAR(quad.colour[v].r, c.tint, 1e-5F);
        EXPECT_EQ(quad.colour[v].a, 1.0F);
      }
      // The normal points straight up although the quads stand upright, so plants are lit like the
      // ground around them.
      EXPECT_EQ(quad.normal, glm::vec3(0, 1, 0));
      EXPECT_FALSE(quad.flipped);
      // The sprite's bottom row stands on the floor.
      const Tile tile = tile_for(c.block, 0);
      const glm::vec2 st[4] = {{LO, HI}, {HI, HI}, {HI, LO}, {LO, LO}};
      for (int v = 0; v < 4; ++v) {
        const glm::vec2 got = in_tile(quad.uv[v], tile);
        EXPECT_NEAR(got.x, st[v].x, 1e-5F);
        EXPECT_NEAR(got.y, st[v].y, 1e-5F);
      }
    }
  }
}

TEST(ChunkMesherPlants, HeightsStayInTheirRanges) {
  VoxelGrid g(48, 4, 48);
  for (int x = 0; x < 48; ++x) {
    // Grass and flowers alternate like a chessboard, so x + z tells the two apart again below.
    for (int z = 0; z < 48; ++z) g.set_block(x, 1, z, (x + z) % 2 == 0 ? TALL_GRASS : FLOWER_BLUE);
  }
  g.recalc_columns();
  // With a chunk size of 48 the whole grid is one chunk.
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 0, 48).plants);
  ASSERT_EQ(q.size(), 48U * 48U * 2U);
  // Both start outside the possible range, so the first grass quad replaces them.
  float grass_lo = 9.0F;
  float grass_hi = 0.0F;
  for (const Quad& quad : q) {
    const float h = quad.pos[2].y - quad.pos[1].y;
    // Finds the cell again from the corners. Corner 0 is at cx - 0.45 in both quads, so adding
    // 0.45 gives the middle in x. In z the two quads start at opposite ends, so the mean of the
    // foot's corners is taken. The offset is too small to move the middle out of its cell, so
    // rounding down is right.
    const int x = static_cast<int>(std::floor(quad.pos[0].x + 0.45F));
    const int z = static_cast<int>(std::floor((quad.pos[0].z + quad.pos[1].z) * 0.5F));
    if ((x + z) % 2 == 0) {
      grass_lo = std::min(grass_lo, h);
      grass_hi = std::max(grass_hi, h);
    } else {
      ASSERT_NEAR(h, 0.8F, 1e-5F);
    }
  }
  // Over 1152 grass cells both ends of the range must be reached, not merely kept.
  EXPECT_NEAR(grass_lo, 0.85F, 1e-5F);
  EXPECT_NEAR(grass_hi, 1.09F, 1e-5F);
}

TEST(ChunkMesherChunks, CoverageAndEmptyChunks) {
  VoxelGrid g = floor_grid(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH, 0);
  g.recalc_columns();
  // Chunk row 4 would span z = 64 to 79, but the grid ends at 71, so this chunk is 8 deep instead
  // of 16.
  const std::vector<Quad> q = quads(ChunkMesher::build(g, 0, 4, GameConfig::CHUNK_SIZE).opaque);
  int tops = 0;
  for (const Quad& quad : q) {
    ASSERT_GE(quad.cell.x, 0);
    ASSERT_LE(quad.cell.x, 15);
    ASSERT_GE(quad.cell.z, 64);
    ASSERT_LE(quad.cell.z, 71);
    if (quad.face == FACE_TOP) ++tops;
  }
  EXPECT_EQ(tops, 16 * 8);
  // 128 + 16 + 8 = 152. The sides at x = 15 and z = 64 meet stone in the neighbouring chunks and
  // must stay closed.
  EXPECT_EQ(q.size(), 16U * 8U + 16U + 8U);  // tops, the z = 71 side and the x = 0 side

  struct Outside {
    int cx, cz;
  };
  // One past the end in x and in z, and negative positions: these return empty surfaces and must
  // not read outside the grid.
  for (const Outside o : {Outside{10, 0}, Outside{0, 5}, Outside{-1, 0}, Outside{3, -2}}) {
    const ChunkMesher::ChunkData d = ChunkMesher::build(g, o.cx, o.cz, GameConfig::CHUNK_SIZE);
    EXPECT_TRUE(d.opaque.is_empty() && d.plants.is_empty() && d.water.is_empty()) << o.cx << "," << o.cz;
  }
  // A chunk inside the map that holds nothing but air is empty as well.
  VoxelGrid air = level_grid();
  air.recalc_columns();
  EXPECT_TRUE(ChunkMesher::build(air, 2, 2, GameConfig::CHUNK_SIZE).opaque.is_empty());
}

// A rough little landscape: stone and dirt hills with grass, a pond, plants and a tree, so
// every kind of face meets a chunk border somewhere.
VoxelGrid landscape(int sx, int sy, int sz, std::uint64_t seed) {
  VoxelGrid g(sx, sy, sz);
  // A fixed seed gives the same land on each run. The draws are made in sequence, so adding or
  // removing one changes the columns after it.
  Rng rng(seed);
  for (int x = 0; x < sx; ++x) {
    for (int z = 0; z < sz; ++z) {
      const int h = 3 + static_cast<int>(rng.randi_range(0, 4)) + (x / 5 + z / 7) % 3;
      for (int y = 0; y < h; ++y) g.set_block(x, y, z, y < h - 2 ? STONE : DIRT);
      g.set_block(x, h, z, rng.randf() < 0.2 ? SAND : GRASS);
      if (h < 5) {
        // Low columns are filled up to y = 6 whatever their height, so the ponds share one level
        // surface.
        for (int y = h + 1; y <= 6; ++y) g.set_block(x, y, z, WATER);
      } else if (rng.randf() < 0.3) {
        g.set_block(x, h + 1, z, static_cast<Block>(rng.randi_range(TALL_GRASS, FLOWER_BLUE)));
      }
      if (rng.randf() < 0.03) {
        // The trunk may replace water or a plant set just above, and like the leaves it is kept
        // within the grid's height.
        for (int y = h + 1; y < h + 5 && y < sy; ++y) g.set_block(x, y, z, OAK_LOG);
        g.set_block(x, std::min(h + 5, sy - 1), z, OAK_LEAVES);
      }
      if (rng.randf() < 0.02) g.set_block(x, 1, z, AIR);  // a cave pocket under the floor
    }
  }
  // Done once at the end, after trees and pockets, so the summaries describe the finished land.
  g.recalc_columns();
  return g;
}

// A quad as a sortable list of numbers (positions, normals, uvs, colours).
std::vector<float> key(const Quad& q) {
  std::vector<float> k;
  for (int c = 0; c < 4; ++c) {
    k.insert(k.end(), {q.pos[c].x, q.pos[c].y, q.pos[c].z, q.uv[c].x, q.uv[c].y, q.colour[c].r,
                       q.colour[c].g, q.colour[c].b, q.colour[c].a});
  }
  k.insert(k.end(), {q.normal.x, q.normal.y, q.normal.z, q.flipped ? 1.0F : 0.0F});
  return k;
}

// Collects the quads of several surfaces into one sorted list. Floats are compared exactly, so a
// chunk must compute the very same numbers as the whole map does.
std::vector<std::vector<float>> sorted_keys(const std::vector<const ChunkMesher::Surface*>& parts) {
  std::vector<std::vector<float>> keys;
  for (const ChunkMesher::Surface* s : parts) {
    for (const Quad& q : quads(*s)) keys.push_back(key(q));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(ChunkMesherChunks, SeamsAddNothing) {
  const VoxelGrid g = landscape(40, 16, 36, 77);
  const ChunkMesher::ChunkData whole = ChunkMesher::build(g, 0, 0, 40);
  std::vector<ChunkMesher::ChunkData> parts;
  // The grid is 40 by 36, so nine chunks of 16 cover it and the last ones are 8 and 4 cells wide.
  // A chunk that took its border for open air would add faces along each seam, and the lists would
  // differ.
  for (int cx = 0; cx < 3; ++cx) {
    for (int cz = 0; cz < 3; ++cz) parts.push_back(ChunkMesher::build(g, cx, cz, 16));
  }
  // Picks the same surface out of each chunk by a pointer to member. The result points into parts,
  // which therefore must not grow or go away while it is used.
  const auto surfaces = [&parts](ChunkMesher::Surface ChunkMesher::ChunkData::*member) {
    std::vector<const ChunkMesher::Surface*> out;
    for (const auto& p : parts) out.push_back(&(p.*member));
    return out;
  };
  // Two empty lists would be equal too, so the land must really hold all three kinds.
  ASSERT_FALSE(whole.opaque.is_empty());
  ASSERT_FALSE(whole.water.is_empty());
  ASSERT_FALSE(whole.plants.is_empty());
  EXPECT_EQ(sorted_keys(surfaces(&ChunkMesher::ChunkData::opaque)), sorted_keys({&whole.opaque}));
  EXPECT_EQ(sorted_keys(surfaces(&ChunkMesher::ChunkData::water)), sorted_keys({&whole.water}));
  EXPECT_EQ(sorted_keys(surfaces(&ChunkMesher::ChunkData::plants)), sorted_keys({&whole.plants}));
}

// The column range skips only cells that cannot show a face: meshing from y = 0 in every
// column (a grid whose summaries claim no solid floor) must give the same quads.
TEST(ChunkMesherChunks, ColumnRangeSkipsOnlyHiddenCells) {
  const VoxelGrid g = landscape(32, 16, 32, 5);
  VoxelGrid no_floors = g;
  // Calling recalc_columns() after this would restore the real values and make both meshes take
  // the short way.
  std::fill(no_floors.solid_floor.begin(), no_floors.solid_floor.end(), -1);
  const ChunkMesher::ChunkData fast = ChunkMesher::build(g, 0, 0, 32);
  const ChunkMesher::ChunkData full = ChunkMesher::build(no_floors, 0, 0, 32);
  EXPECT_EQ(sorted_keys({&fast.opaque}), sorted_keys({&full.opaque}));
  EXPECT_EQ(sorted_keys({&fast.water}), sorted_keys({&full.water}));
}

// Every opaque and water triangle runs clockwise seen from the side its normal points to.
TEST(ChunkMesherChunks, TrianglesAreClockwiseFromOutside) {
  const VoxelGrid g = landscape(32, 16, 32, 9);
  const ChunkMesher::ChunkData d = ChunkMesher::build(g, 0, 0, 32);
  // Plants are left out: their quads stand upright while their normal points up, so the product
  // below would be 0 and fail.
  for (const ChunkMesher::Surface* s : {&d.opaque, &d.water}) {
    ASSERT_FALSE(s->is_empty());
    for (std::size_t i = 0; i < s->indices.size(); i += 3) {
      const glm::vec3 a = s->vertices[s->indices[i]];
      const glm::vec3 b = s->vertices[s->indices[i + 1]];
      const glm::vec3 c = s->vertices[s->indices[i + 2]];
      // This product points to the side from which a, b, c run counter-clockwise. For a clockwise
      // triangle it points against the stored normal, so the dot product is negative; a triangle
      // without area would give 0 and fail as well.
      const glm::vec3 ccw_normal = glm::cross(b - a, c - a);
      ASSERT_LT(glm::dot(ccw_normal, s->normals[s->indices[i]]), 0.0F) << "triangle " << i / 3;
    }
  }
}

}  // namespace
