/*
 * Exercises a block grid and the block properties it relies on. Writes through set_block change
 * only the cells; the per-column summaries top, floor_of and solid_top keep their old values until
 * recalc_column or recalc_columns runs, while ground_below reads the cells themselves. In these
 * four queries -1 means that the column holds no such cell or lies outside the grid. The last test
 * compares the block predicates with the lookup tables, using one row per block id.
 */
#include "voxel/voxel_grid.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"

namespace {

using namespace Blocks;

VoxelGrid level_grid() { return VoxelGrid(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH); }

TEST(VoxelGrid, NewGridIsAirWithEmptySummaries) {
  VoxelGrid g = level_grid();
  EXPECT_EQ(g.data.size(), 460800U);
  EXPECT_EQ(g.column_top.size(), 11520U);
  // ASSERT ends the test at the first wrong cell; EXPECT could report up to 460800 failures here.
  for (const auto b : g.data) ASSERT_EQ(b, AIR);
  for (int x = 0; x < g.size_x; ++x) {
    for (int z = 0; z < g.size_z; ++z) {
      ASSERT_EQ(g.top(x, z), -1);
      ASSERT_EQ(g.floor_of(x, z), -1);
      ASSERT_EQ(g.solid_top(x, z), -1);
      ASSERT_EQ(g.ground_below(x, z, 39), -1);
    }
  }
  // Summaries stay -1 after recomputing an empty grid too.
  g.recalc_columns();
  EXPECT_EQ(g.top(80, 36), -1);
  EXPECT_EQ(g.floor_of(80, 36), -1);
}

TEST(VoxelGrid, ReadsOutsideTheGridAnswerFixedValues) {
  const VoxelGrid g = level_grid();
  EXPECT_EQ(g.get_block(-3, -1, 500), STONE);  // below the world first, whatever x and z
  EXPECT_EQ(g.get_block(0, 40, 0), AIR);
  EXPECT_EQ(g.get_block(-1, 5, 5), AIR);
  // x = 200 is outside as well, but y < 0 is decided first and gives opaque stone. Beside or above
  // the grid the answer is air.
  EXPECT_TRUE(g.is_opaque(200, -1, 0));
  EXPECT_FALSE(g.is_opaque(-1, 5, 5));
  EXPECT_FALSE(g.is_opaque(5, 40, 5));
  EXPECT_EQ(g.top(-1, 0), -1);
  EXPECT_EQ(g.floor_of(0, 72), -1);
  EXPECT_EQ(g.solid_top(160, 0), -1);
  EXPECT_EQ(g.ground_below(0, -1, 10), -1);
}

TEST(VoxelGrid, WritesOutsideAreDropped) {
  VoxelGrid g = level_grid();
  // Comparing the whole array also catches writes that land in another column. Unchecked, (0, 40,
  // 0) would be index 40, which is cell (0, 0, 1), and (0, 5, 72) would be index 2885, which is
  // cell (1, 5, 0).
  const std::vector<std::uint8_t> before = g.data;
  g.set_block(0, -1, 0, DIRT);
  g.set_block(160, 5, 0, DIRT);
  g.set_block(0, 40, 0, DIRT);
  g.set_block(0, 5, 72, DIRT);
  g.set_block(0, 5, 0, 200);  // not a block id: the tables are indexed unchecked
  EXPECT_EQ(g.data, before);
}

TEST(VoxelGrid, CellLayoutIsColumnMajorWithYFastest) {
  VoxelGrid g = level_grid();
  EXPECT_EQ(g.index_of(0, 1, 0), 1U);
  EXPECT_EQ(g.index_of(0, 0, 1), 40U);
  EXPECT_EQ(g.index_of(1, 0, 0), 40U * 72U);
  g.set_block(3, 7, 9, KERB);
  // The index is (x * size_z + z) * size_y + y, here 225 * 40 + 7 = 9007.
  EXPECT_EQ(g.data[(3 * 72 + 9) * 40 + 7], KERB);
}

// Expected summaries of one column. top is the highest cell that is not air, solid_top the highest
// opaque one, and floor the end of the unbroken opaque run from y = 0, so a cave at y = 9 leaves
// it at 8. ground_39 is the highest ground block at or below y = 39; logs and leaves are opaque
// but not ground, so under an oak it is 12 while solid_top is 18.
struct ColumnCase {
  const char* name;
  std::vector<std::pair<int, Block>> runs;  // (up to and including y, block) from y = 0
  int top, floor, solid_top, ground_39;
};

TEST(VoxelGrid, ColumnSummaries) {
  const std::vector<ColumnCase> cases = {
      {"stone under water", {{10, STONE}, {12, WATER}}, 12, 10, 10, 10},
      {"air at the bottom", {{0, AIR}, {5, STONE}}, 5, -1, 5, 5},
      {"cave below dirt", {{8, STONE}, {9, AIR}, {12, DIRT}}, 12, 8, 12, 12},
      {"tall grass on ground", {{12, GRASS}, {13, TALL_GRASS}}, 13, 12, 12, 12},
      {"oak on ground", {{12, DIRT}, {17, OAK_LOG}, {18, OAK_LEAVES}}, 18, 18, 18, 12},
      {"only water", {{10, WATER}}, 10, -1, -1, -1},
      // The top is found eight cells at a time from the sky: cells on and beside the edges
      // of those words, and a column full to the top.
      {"one block at the top", {{38, AIR}, {39, OAK_LEAVES}}, 39, -1, 39, -1},
      {"stone to the top", {{39, STONE}}, 39, 39, 39, 39},
      {"flower on the word's edge", {{30, DIRT}, {31, FLOWER_RED}}, 31, 30, 30, 30},
      {"stone just above a word", {{31, AIR}, {32, STONE}}, 32, -1, 32, 32},
      {"plant at the bottom only", {{0, TALL_GRASS}}, 0, -1, -1, -1},
  };
  for (const ColumnCase& c : cases) {
    VoxelGrid g = level_grid();
    int y = 0;
    for (const auto& [up_to, block] : c.runs) {
      // y carries over from run to run, so {10, STONE}, {12, WATER} fills 0 to 10 with stone and
      // 11 to 12 with water. Cells above the last run stay air.
      for (; y <= up_to; ++y) g.set_block(4, y, 6, block);
    }
    // Without this call the summaries would still read -1, since set_block does not refresh them.
    g.recalc_column(4, 6);
    EXPECT_EQ(g.top(4, 6), c.top) << c.name;
    EXPECT_EQ(g.floor_of(4, 6), c.floor) << c.name;
    EXPECT_EQ(g.solid_top(4, 6), c.solid_top) << c.name;
    EXPECT_EQ(g.ground_below(4, 6, 39), c.ground_39) << c.name;
    // Neighbouring columns are untouched.
    EXPECT_EQ(g.top(4, 7), -1) << c.name;
    EXPECT_EQ(g.top(5, 6), -1) << c.name;
  }
}

TEST(VoxelGrid, GroundBelowStartsInsideTheGridAndReadsCellsDirectly) {
  VoxelGrid g = level_grid();
  for (int y = 0; y <= 12; ++y) g.set_block(2, y, 2, DIRT);
  for (int y = 13; y <= 17; ++y) g.set_block(2, y, 2, OAK_LOG);
  g.set_block(2, 18, 2, OAK_LEAVES);
  g.recalc_column(2, 2);
  // A start above the grid is brought down to the top cell; the search then passes leaves at 18
  // and logs at 17 to 13 before it meets dirt at 12.
  EXPECT_EQ(g.ground_below(2, 2, 100), 12);
  // The start cell itself counts, so a start inside the dirt returns its own height.
  EXPECT_EQ(g.ground_below(2, 2, 5), 5);
  EXPECT_EQ(g.ground_below(2, 2, -1), -1);
  // A write is seen at once by ground_below, but not by the summaries until recomputed.
  g.set_block(2, 30, 2, STONE);
  EXPECT_EQ(g.ground_below(2, 2, 39), 30);
  EXPECT_EQ(g.top(2, 2), 18);
  EXPECT_EQ(g.solid_top(2, 2), 18);
  g.recalc_column(2, 2);
  EXPECT_EQ(g.top(2, 2), 30);
  EXPECT_EQ(g.solid_top(2, 2), 30);
}

TEST(VoxelGrid, RecalcColumnsCoversEveryColumn) {
  // The three sizes differ, so mixed-up axes would show. Heights x + z run from 0 to 3, and 3 is
  // the highest cell of a grid 4 high.
  VoxelGrid g(3, 4, 2);
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 2; ++z) {
      for (int y = 0; y <= x + z; ++y) g.set_block(x, y, z, STONE);
    }
  }
  g.recalc_columns();
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 2; ++z) {
      EXPECT_EQ(g.top(x, z), x + z);
      EXPECT_EQ(g.floor_of(x, z), x + z);
    }
  }
}

TEST(Blocks, TilesAndPredicates) {
  // Face 2 is the top, 3 the bottom and 0 a side; grass has a different tile on each.
  EXPECT_EQ(tile_for(GRASS, 2), Tile::GRASS_TOP);
  EXPECT_EQ(tile_for(GRASS, 3), Tile::DIRT);
  EXPECT_EQ(tile_for(GRASS, 0), Tile::GRASS_SIDE);
  EXPECT_EQ(tile_for(ASPHALT_LINE, 5), Tile::STONE);
  EXPECT_EQ(tile_for(OAK_LOG, FACE_BOTTOM), Tile::OAK_TOP);
  // FLOWER_BLUE has to stay the last tile: adding one after it, or changing TILE_COUNT alone,
  // fails here.
  EXPECT_EQ(static_cast<int>(Tile::FLOWER_BLUE), TILE_COUNT - 1);

  struct Row {
    Block b;
    bool opaque, ground, soft, plant;
  };
  const Row rows[] = {
      {AIR, false, false, false, false},        {GRASS, true, true, true, false},
      {DIRT, true, true, true, false},          {STONE, true, true, false, false},
      {SAND, true, true, true, false},          {WATER, false, false, false, false},
      {ASPHALT, true, true, false, false},      {ASPHALT_LINE, true, true, false, false},
      {KERB, true, true, false, false},         {GRAVEL, true, true, true, false},
      {OAK_LOG, true, false, false, false},     {OAK_LEAVES, true, false, false, false},
      {BIRCH_LOG, true, false, false, false},   {BIRCH_LEAVES, true, false, false, false},
      {PINE_LOG, true, false, false, false},    {PINE_LEAVES, true, false, false, false},
      {COBBLE, true, true, false, false},       {TALL_GRASS, false, false, false, true},
      {FLOWER_RED, false, false, false, true},  {FLOWER_YELLOW, false, false, false, true},
      {FLOWER_BLUE, false, false, false, true},
  };
  // A block id added without a row stops the test here, before the comparisons below.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(COUNT));
  const Table ground = ground_table();
  const Table opaque = opaque_table();
  for (const Row& r : rows) {
    EXPECT_EQ(is_opaque(r.b), r.opaque) << int(r.b);
    EXPECT_EQ(is_ground(r.b), r.ground) << int(r.b);
    EXPECT_EQ(is_soft(r.b), r.soft) << int(r.b);
    EXPECT_EQ(is_plant(r.b), r.plant) << int(r.b);
    // The tables hold 0 or 1 per block id and must agree with the predicates.
    EXPECT_EQ(ground[r.b], r.ground ? 1 : 0) << int(r.b);
    EXPECT_EQ(opaque[r.b], r.opaque ? 1 : 0) << int(r.b);
  }
}

}  // namespace
