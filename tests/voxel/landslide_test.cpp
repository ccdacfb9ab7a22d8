#include "voxel/landslide.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.h"
#include "level/road_curve.h"
#include "voxel/voxel_grid.h"

namespace {

using namespace Blocks;

// A straight road along x with its centre line at z = 36, so lateral(x, z) = z - 36: the
// 4.5 m band that never slides is z 31.5 to 40.5.
RoadCurve straight_road() { return RoadCurve(); }

// A grid with the level's height and a small footprint; all air.
VoxelGrid small_grid() { return VoxelGrid(64, 40, 48); }

// Fills the column: stone from y = 0 to stone_top, then `soft` up to soft_top, and an
// optional block on top of that. Leaves the summaries alone.
void column(VoxelGrid& g, int x, int z, int stone_top, Block soft = AIR, int soft_top = -1,
            Block cap = AIR) {
  for (int y = 0; y <= stone_top; ++y) g.set_block(x, y, z, STONE);
  for (int y = stone_top + 1; y <= soft_top; ++y) g.set_block(x, y, z, soft);
  const int cap_y = (soft_top > stone_top ? soft_top : stone_top) + 1;
  if (cap != AIR) g.set_block(x, cap_y, z, cap);
}

// The columns of the collapsing disc around a column centre, in visiting order (x outer,
// z inner): offsets -2..2 on both axes without the four corners (2.83 m away, beyond 2.6).
std::vector<std::pair<int, int>> disc_columns(int cx, int cz) {
  std::vector<std::pair<int, int>> out;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dz = -2; dz <= 2; ++dz) {
      if (std::abs(dx) == 2 && std::abs(dz) == 2) continue;
      out.emplace_back(cx + dx, cz + dz);
    }
  }
  return out;
}

TEST(Landslide, DiscOnTheCentreLineChangesAndDrawsNothing) {
  VoxelGrid g = small_grid();
  for (int x = 0; x < g.size_x; ++x) {
    for (int z = 0; z < g.size_z; ++z) column(g, x, z, 11, DIRT, 16, TALL_GRASS);
  }
  g.recalc_columns();
  const std::vector<std::uint8_t> before = g.data;
  Rng rng(7);
  const BlockRect area = Landslide::collapse(g, straight_road(), {20.3, 36.0}, {0.0, 1.0}, rng);
  EXPECT_EQ(area, BlockRect{});
  EXPECT_FALSE(area.has_area());
  EXPECT_EQ(rng.draw_count(), 0U);
  EXPECT_EQ(g.data, before);
}

TEST(Landslide, EveryDiscColumnOffTheRoadDrawsOnceEvenWhenNothingFalls) {
  // Stone tops, low soft tops (at or below the road layer) and air: nothing can fall.
  VoxelGrid g = small_grid();
  for (int x = 0; x < g.size_x; ++x) {
    for (int z = 0; z < g.size_z; ++z) {
      switch ((x + z) % 3) {
        case 0: column(g, x, z, 15); break;            // stone top, high
        case 1: column(g, x, z, 9, DIRT, 12); break;   // soft, but at the road layer
        default: break;                                // air
      }
    }
  }
  g.recalc_columns();
  const std::vector<std::uint8_t> before = g.data;

  struct Case {
    glm::dvec2 centre;
    std::uint64_t draws;
  };
  const Case cases[] = {
      {{20.5, 20.5}, 21},  // all of the disc lies off the road
      // Rows z 28..32: z = 31 (|lateral| exactly 4.5) still counts, the three columns of
      // z = 32 (3.5) lie in the stable band.
      {{20.5, 30.5}, 18},
  };
  for (const Case& c : cases) {
    Rng rng(99);
    const BlockRect area = Landslide::collapse(g, straight_road(), c.centre, {0.0, 1.0}, rng);
    EXPECT_EQ(rng.draw_count(), c.draws) << c.centre.x << ", " << c.centre.y;
    EXPECT_FALSE(area.has_area());
  }
  EXPECT_EQ(g.data, before);
}

TEST(Landslide, EachColumnLosesItsDrawnDepthOfSoftBlocks) {
  VoxelGrid g = small_grid();
  for (int x = 10; x < 30; ++x) {
    for (int z = 10; z < 30; ++z) column(g, x, z, 11, DIRT, 16, TALL_GRASS);
  }
  g.recalc_columns();
  Rng rng(12345);
  Rng oracle = rng;
  // toward +x: every spill lands two columns further on in visiting order, on bank that is
  // still whole and so too high to take it; only the removals show.
  Landslide::collapse(g, straight_road(), {20.5, 20.5}, {1.0, 0.0}, rng);
  int twos = 0;
  for (const auto& [x, z] : disc_columns(20, 20)) {
    const auto depth = static_cast<int>(oracle.randi_range(1, 2));
    twos += depth == 2;
    EXPECT_EQ(g.ground_below(x, z, 39), 16 - depth) << x << ", " << z;
    EXPECT_EQ(g.get_block(x, 17, z), AIR) << "the grass went with its block";
    EXPECT_EQ(g.top(x, z), 16 - depth) << "summaries are recomputed";
  }
  EXPECT_GT(twos, 0);
  EXPECT_LT(twos, 21);
  EXPECT_EQ(rng.draw_count(), 21U);
  // Outside the disc nothing moved.
  EXPECT_EQ(g.get_block(22, 17, 22), TALL_GRASS);
  EXPECT_EQ(g.get_block(23, 16, 20), DIRT);
}

TEST(Landslide, RoadLayerIsNeverDug) {
  // Top soft block at 13: only it can go, whatever the draw asks for.
  VoxelGrid g = small_grid();
  for (int x = 10; x < 30; ++x) {
    for (int z = 10; z < 30; ++z) column(g, x, z, 11, GRASS, 13);
  }
  g.recalc_columns();
  Rng rng(3);
  Rng oracle = rng;
  const BlockRect area = Landslide::collapse(g, straight_road(), {20.5, 20.5}, {0.0, -1.0}, rng);
  int twos = 0;
  for (const auto& [x, z] : disc_columns(20, 20)) {
    twos += oracle.randi_range(1, 2) == 2;
    EXPECT_EQ(g.get_block(x, 13, z), AIR);
    EXPECT_EQ(g.get_block(x, 12, z), GRASS);
  }
  EXPECT_GT(twos, 0) << "pick a seed that asks for two somewhere";
  EXPECT_EQ(area, (BlockRect{17, 17, 7, 7}));
}

TEST(Landslide, SpillTurnsWaterBelowIntoDirt) {
  VoxelGrid g = small_grid();
  column(g, 20, 14, 11, DIRT, 13);          // the slipping column, lateral -21.5
  column(g, 20, 16, 8, WATER, 10);          // water two blocks below, lateral -19.5
  g.recalc_columns();
  Rng rng(1);
  const BlockRect area = Landslide::collapse(g, straight_road(), {20.5, 14.5}, {0.0, 1.0}, rng);
  EXPECT_EQ(g.get_block(20, 13, 14), AIR);
  EXPECT_EQ(g.get_block(20, 9, 16), DIRT);   // over the bottom, in place of the water
  EXPECT_EQ(g.get_block(20, 10, 16), WATER);
  EXPECT_EQ(g.top(20, 16), 10);
  EXPECT_EQ(g.floor_of(20, 16), 9) << "the landing column's summaries are current";
  EXPECT_EQ(area, (BlockRect{19, 13, 3, 5}));
}

TEST(Landslide, RectangleCoversRemovalsAndSpillsGrownByOne) {
  // Only (50, 20) can lose blocks; its spill lands in (50, 22), which lies inside the disc
  // but is too low to slide itself. Everything else is dirt up to the road layer.
  VoxelGrid g = small_grid();
  for (int x = 46; x <= 54; ++x) {
    for (int z = 16; z <= 24; ++z) column(g, x, z, 5, DIRT, 12);
  }
  for (int y = 13; y < 20; ++y) g.set_block(50, y, 20, AIR);
  column(g, 50, 20, 11, DIRT, 14);
  for (int y = 11; y < 20; ++y) g.set_block(50, y, 22, AIR);  // ground at 10
  g.recalc_columns();
  // A stale summary in the middle column: written without recomputing.
  g.set_block(50, 13, 21, COBBLE);

  Rng rng(5);
  const BlockRect area = Landslide::collapse(g, straight_road(), {50.5, 20.5}, {0.0, 1.0}, rng);
  EXPECT_EQ(area, (BlockRect{49, 19, 3, 5}));
  EXPECT_EQ(g.get_block(50, 14, 20), AIR);
  EXPECT_EQ(g.get_block(50, 11, 22), DIRT);
  EXPECT_EQ(g.top(50, 20), g.ground_below(50, 20, 39));
  EXPECT_EQ(g.top(50, 22), g.ground_below(50, 22, 39));
  EXPECT_EQ(g.top(50, 21), 13) << "every column of the changed box is recomputed";
}

TEST(Landslide, SecondSpillLandsOnlyWhileTheLandingStaysTwoBelow) {
  // Two blocks fall from 16 and 15 onto ground at 13: the first lands at 14, then the
  // raised landing is only one below the second block and takes nothing more.
  VoxelGrid g = small_grid();
  for (int x = 18; x <= 22; ++x) {
    for (int z = 8; z <= 12; ++z) column(g, x, z, 12);
  }
  column(g, 20, 10, 11, DIRT, 16);
  column(g, 20, 8, 13);
  g.recalc_columns();
  // A generator whose draw for (20, 10) asks for two blocks: find one from the visiting order.
  std::uint64_t seed = 0;
  for (;; ++seed) {
    Rng probe(seed);
    int depth = 0;
    for (const auto& [x, z] : disc_columns(20, 10)) {
      const auto d = static_cast<int>(probe.randi_range(1, 2));
      if (x == 20 && z == 10) depth = d;
    }
    if (depth == 2) break;
  }
  Rng rng(seed);
  Landslide::collapse(g, straight_road(), {20.5, 10.5}, {0.0, -1.0}, rng);
  EXPECT_EQ(g.ground_below(20, 10, 39), 14);
  EXPECT_EQ(g.get_block(20, 14, 8), DIRT);
  EXPECT_EQ(g.get_block(20, 15, 8), AIR);
}

TEST(Landslide, SpillLandingRules) {
  VoxelGrid g = small_grid();
  column(g, 5, 10, 9);                           // ground 9, lateral -25.5
  column(g, 6, 10, 9, AIR, -1, FLOWER_RED);      // a flower on ground 9
  column(g, 7, 10, 12);                          // ground 12
  column(g, 8, 33, 5);                           // low, but lateral -2.5
  column(g, 9, 30, 5);                           // lateral -5.5: far enough
  g.recalc_columns();
  struct Case {
    glm::dvec2 at;
    int from_y;
    bool lands;
    int dirt_y;
  };
  const Case cases[] = {
      {{5.9, 10.2}, 13, true, 10},    // ground 9 < 12
      {{5.1, 10.9}, 11, false, -1},   // that raised the ground to 10, only one below 11
      {{5.5, 10.5}, 12, true, 11},    // two below 12 again
      {{6.5, 10.5}, 14, true, 10},    // the flower gives way to dirt
      {{7.5, 10.5}, 13, false, -1},   // 12 >= 12: not two below
      {{7.5, 10.5}, 14, true, 13},    // 12 < 13
      {{8.5, 33.5}, 14, false, -1},   // too near the road
      {{9.5, 30.5}, 14, true, 6},     // exactly 5.5 from the centre line
      {{30.5, 10.5}, 14, false, -1},  // no ground at all
      {{-0.5, 10.5}, 14, false, -1},  // off the grid
  };
  for (const Case& c : cases) {
    const auto landed = Landslide::_spill(g, straight_road(), c.at, c.from_y);
    ASSERT_EQ(landed.has_value(), c.lands) << c.at.x << ", " << c.at.y << " from " << c.from_y;
    if (!c.lands) continue;
    const int x = static_cast<int>(c.at.x);
    const int z = static_cast<int>(c.at.y);
    EXPECT_EQ(*landed, glm::ivec2(x, z));
    EXPECT_EQ(g.get_block(x, c.dirt_y, z), DIRT);
  }
}

}  // namespace
