// Trees and ground cover: the draw order on single-column fixtures, the tree shapes, and the
// spacing and clearances on real seeds.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "core/noise.h"
#include "core/seed_util.h"
#include "level/level_generator.h"
#include "level_fixtures.h"

namespace {

using namespace Blocks;
using namespace level_fixtures;
using LevelGenerator::HeightMap;
using LevelGenerator::height_index;

// Sand everywhere at y = 12 (nothing grows on it) but one grass column at (x, z) of height h.
struct OneColumn {
  // _forest() takes the grid and the heights separately and they have to agree, so whoever changes
  // a column here changes both.
  std::unique_ptr<LevelData> level = flat_level(12, SAND);
  HeightMap heights = HeightMap(static_cast<std::size_t>(MAP_LENGTH) * MAP_WIDTH, 12);
};

// Stone fills y = 0 to h - 1 and the surface goes on top at h. Nothing above h is cleared, so h
// must be at least 12 or the fixture's sand would stay over the column.
OneColumn one_grass_column(int x, int z, int h, Block surface = GRASS) {
  OneColumn c;
  for (int y = 0; y < h; ++y) c.level->grid.set_block(x, y, z, STONE);
  c.level->grid.set_block(x, h, z, surface);
  c.heights[height_index(x, z)] = h;
  return c;
}

// The first generator seed whose draws satisfy `pred`, which replays the draws it looks at.
std::uint64_t find_rng_seed(const std::function<bool(Rng&)>& pred) {
  // Each candidate starts from a fresh generator, so the draws that pred uses up are not lost to
  // the caller, who builds a new Rng from the returned seed and gets the same ones again.
  for (std::uint64_t s = 0; s < 2000000; ++s) {
    Rng probe(s);
    if (pred(probe)) return s;
  }
  // This marks the test as failed but does not stop it; the 0 only gives the caller something to
  // go on with.
  ADD_FAILURE() << "no generator seed found";
  return 0;
}

// On the straight fixture road the centre line is z = 36: column z lies at lateral z - 35.5.
TEST(Forest, SkippedColumnsMakeNoDraw) {
  struct Case {
    int x, z;
    Block surface;
    bool considered;
  };
  // Columns x = 2 to 157 and z = 2 to 69 are open to growth. Around the road z = 41 lies at 41 -
  // 35.5 = 5.5 and is skipped, while z = 42 at 6.5 is the first one considered.
  const Case cases[] = {
      {50, 41, GRASS, false},  // 5.5 m from the centre line
      {50, 42, GRASS, true},   // exactly 6.5 m: considered
      {50, 29, GRASS, true},   // 6.5 m on the other side
      {50, 30, GRASS, false},
      {1, 10, GRASS, false},   {2, 10, GRASS, true},   // two columns inside the edge
      {158, 10, GRASS, false}, {157, 10, GRASS, true},
      {50, 1, GRASS, false},   {50, 2, GRASS, true},
      {50, 70, GRASS, false},  {50, 69, GRASS, true},
      {50, 50, SAND, false},   {50, 50, DIRT, false},  {50, 50, GRAVEL, false},
  };
  for (const Case& c : cases) {
    OneColumn f = one_grass_column(c.x, c.z, 12, c.surface);
    const std::vector<std::uint8_t> before = f.level->grid.data;
    Rng rng(7);
    LevelGenerator::_forest(*f.level, f.heights, 12345, rng);
    if (c.considered) {
      // A considered column rolls for a tree and then draws again, either for the tree itself or
      // for the ground cover. As all the other columns are sand, the count belongs to this one
      // alone.
      EXPECT_GE(rng.draw_count(), 2U) << c.x << "," << c.z;
    } else {
      // All columns share one generator, so a single draw for a skipped column would shift the
      // numbers of every column after it and change the rest of the forest.
      EXPECT_EQ(rng.draw_count(), 0U) << c.x << "," << c.z;
      EXPECT_EQ(f.level->grid.data, before) << c.x << "," << c.z;
    }
  }
}

TEST(Forest, GroundCoverByTheSecondRoll) {
  // At 7.5 m from the centre line no tree can grow, so the column rolls twice and only a
  // cobble (its stone companion) or a flower (its colour) draws once more.
  constexpr int X = 50, Z = 43;
  struct Case {
    const char* name;
    std::function<bool(Rng&)> pick;  // replays the draws after the tree roll
    Block here;
    Block beside;  // on the sand at x + 1
    std::uint64_t draws;
  };
  // Uses up the tree roll and returns the cover roll. Separate statements fix the order of the two
  // draws.
  const auto second = [](Rng& r) { r.randf(); return r.randf(); };
  // The cover roll picks by bands: below 0.006 cobble, below 0.02 a bush, below 0.25 tall grass,
  // below 0.28 a flower, and nothing from there up, so a roll of 0.1 gives tall grass. The &&
  // stops a predicate from making the third draw outside its band.
  const Case cases[] = {
      {"cobble with stone", [&](Rng& r) { return second(r) < 0.006 && r.randf() < 0.5; }, COBBLE, STONE, 3},
      {"cobble alone", [&](Rng& r) { return second(r) < 0.006 && r.randf() >= 0.5; }, COBBLE, AIR, 3},
      {"bush", [&](Rng& r) { const double v = second(r); return v >= 0.006 && v < 0.02; }, OAK_LEAVES, AIR, 2},
      {"tall grass", [&](Rng& r) { const double v = second(r); return v >= 0.02 && v < 0.25; }, TALL_GRASS, AIR, 2},
      {"red", [&](Rng& r) { const double v = second(r); return v >= 0.25 && v < 0.28 && r.randi_range(0, 2) == 0; }, FLOWER_RED, AIR, 3},
      {"yellow", [&](Rng& r) { const double v = second(r); return v >= 0.25 && v < 0.28 && r.randi_range(0, 2) == 1; }, FLOWER_YELLOW, AIR, 3},
      {"blue", [&](Rng& r) { const double v = second(r); return v >= 0.25 && v < 0.28 && r.randi_range(0, 2) == 2; }, FLOWER_BLUE, AIR, 3},
      {"nothing", [&](Rng& r) { return second(r) >= 0.28; }, AIR, AIR, 2},
  };
  for (const Case& c : cases) {
    OneColumn f = one_grass_column(X, Z, 12);
    Rng rng(find_rng_seed(c.pick));
    LevelGenerator::_forest(*f.level, f.heights, 12345, rng);
    EXPECT_EQ(rng.draw_count(), c.draws) << c.name;
    EXPECT_EQ(f.level->grid.get_block(X, 13, Z), c.here) << c.name;
    // The stone companion has to stand on the neighbouring sand at y = 13 and not replace it.
    EXPECT_EQ(f.level->grid.get_block(X + 1, 12, Z), SAND) << c.name;
    EXPECT_EQ(f.level->grid.get_block(X + 1, 13, Z), c.beside) << c.name;
    EXPECT_EQ(f.level->grid.get_block(X, 12, Z), GRASS) << c.name;
  }
}

// Rebuilds the noise that chooses the species, so the tests can look for a level seed with the
// value they need. Salt, offset and frequency have to match those in _forest(), or the seeds found
// would stand for the wrong species.
double species_at(std::int64_t level_seed, int x, int z) {
  Noise species;
  species.set_seed(SeedUtil::stream(level_seed, LevelGenerator::SALT_TREES + 200));
  species.set_frequency(0.02);
  return species.get_noise_2d(x, z);
}

// Returns the first level seed whose species noise at this one column satisfies pred; the same
// seed may give another species elsewhere.
std::int64_t find_level_seed(int x, int z, const std::function<bool(double)>& pred) {
  for (std::int64_t s = 1; s < 100000; ++s) {
    if (pred(species_at(s, x, z))) return s;
  }
  ADD_FAILURE() << "no level seed found";
  return 0;
}

TEST(Forest, SpeciesByNoiseAndPinesOnHighGround) {
  constexpr int X = 50, Z = 46;  // 10.5 m out: trees may grow
  // Below the least tree chance (0.003) the first roll always grows a tree here.
  const std::uint64_t tree_roll = find_rng_seed([](Rng& r) { return r.randf() < 0.003; });
  // On low ground noise above 0.3 gives a pine, below -0.25 a birch and between -0.2 and 0.25 an
  // oak. The narrow gaps between these ranges are not tested.
  const std::int64_t pine_seed = find_level_seed(X, Z, [](double s) { return s > 0.3; });
  const std::int64_t birch_seed = find_level_seed(X, Z, [](double s) { return s < -0.25; });
  const std::int64_t oak_seed = find_level_seed(X, Z, [](double s) { return s > -0.2 && s < 0.25; });
  struct Case {
    std::int64_t level_seed;
    int h;
    Block log;
    int min_trunk, max_trunk;
  };
  // Height decides before the noise does: the birch seed still gives a birch with a trunk of 5 to
  // 7 at h = 16, but a pine of 6 to 9 at h = 17.
  const Case cases[] = {
      {pine_seed, 12, PINE_LOG, 6, 9},   {birch_seed, 12, BIRCH_LOG, 5, 7},
      {oak_seed, 12, OAK_LOG, 4, 6},     {birch_seed, 16, BIRCH_LOG, 5, 7},
      {oak_seed, 16, OAK_LOG, 4, 6},     {birch_seed, 17, PINE_LOG, 6, 9},  // above 16: pine
      {oak_seed, 17, PINE_LOG, 6, 9},    {pine_seed, 20, PINE_LOG, 6, 9},
  };
  for (const Case& c : cases) {
    OneColumn f = one_grass_column(X, Z, c.h);
    Rng rng(tree_roll);
    LevelGenerator::_forest(*f.level, f.heights, c.level_seed, rng);
    // The roll, then the tree's own draws: one for a pine, nine for a broadleaf.
    EXPECT_EQ(rng.draw_count(), c.log == PINE_LOG ? 2U : 10U) << "seed " << c.level_seed << " h " << c.h;
    // Counts the expected log upwards from just above the ground. A tree of another species gives
    // 0 and fails the lower bound.
    int trunk = 0;
    while (f.level->grid.get_block(X, c.h + 1 + trunk, Z) == c.log) ++trunk;
    EXPECT_GE(trunk, c.min_trunk) << "seed " << c.level_seed << " h " << c.h;
    EXPECT_LE(trunk, c.max_trunk) << "seed " << c.level_seed << " h " << c.h;
  }
}

TEST(Forest, SoftSetOnlyOverAirAndPlants) {
  const std::pair<Block, bool> cases[] = {
      {AIR, true},       {TALL_GRASS, true}, {FLOWER_RED, true}, {FLOWER_BLUE, true},
      {GRASS, false},    {DIRT, false},      {WATER, false},     {OAK_LOG, false},
      {BIRCH_LEAVES, false}, {COBBLE, false},
  };
  for (const auto& [there, written] : cases) {
    VoxelGrid grid(4, 4, 4);
    grid.set_block(1, 2, 1, there);
    LevelGenerator::_soft_set(grid, 1, 2, 1, PINE_LEAVES);
    EXPECT_EQ(grid.get_block(1, 2, 1), written ? PINE_LEAVES : there) << int(there);
  }
  VoxelGrid grid(4, 4, 4);
  // x = 4 is one past the end. In the flat array an unchecked write could land in some other valid
  // cell, which is why the whole grid is scanned afterwards.
  LevelGenerator::_soft_set(grid, 4, 0, 0, PINE_LEAVES);  // outside: ignored
  LevelGenerator::_soft_set(grid, 0, -1, 0, PINE_LEAVES);
  EXPECT_TRUE(std::all_of(grid.data.begin(), grid.data.end(), [](std::uint8_t b) { return b == AIR; }));
}

TEST(Forest, ClearAroundLooksTwoColumnsEachWay) {
  std::vector<std::uint8_t> occ(static_cast<std::size_t>(MAP_LENGTH) * MAP_WIDTH, 0);
  occ[height_index(10, 10)] = 1;
  occ[height_index(0, 0)] = 1;
  // The distance is taken per axis, so a column is blocked only when both differences from a trunk
  // are 2 or less: (12, 12) is blocked by (10, 10), while (13, 10) is three away in x and clear.
  // The last two sit in map corners, where the search has to stop at the edge.
  const std::tuple<int, int, bool> cases[] = {
      {12, 12, false}, {8, 12, false}, {12, 10, false}, {13, 10, true}, {10, 13, true},
      {13, 13, true},  {2, 2, false},  {3, 0, true},    {159, 71, true}, {0, 71, true},
  };
  for (const auto& [x, z, clear] : cases) {
    EXPECT_EQ(LevelGenerator::_clear_around(occ, x, z, 2), clear) << x << "," << z;
  }
}

TEST(Forest, BroadleafCrownCornersInDrawOrder) {
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    // The tree stands at (6, 2, 6). Its crown reaches 2 sideways and at most y = 2 + 7 + 1 = 10,
    // so nothing is cut off by the grid and each block can be checked.
    VoxelGrid grid(13, 20, 13);
    Rng rng(seed);
    // A second generator with the same seed yields the same numbers, so the expected tree is
    // worked out from the very draws that _broadleaf() made. The draws have to be repeated in the
    // same order.
    Rng replay(seed);
    LevelGenerator::_broadleaf(grid, 6, 2, 6, rng, BIRCH_LOG, BIRCH_LEAVES, 5, 7);
    EXPECT_EQ(rng.draw_count(), 9U);

    const int trunk = static_cast<int>(replay.randi_range(5, 7));
    // The first y above the logs. With a trunk of 5 the logs fill y = 2 to 6, the wide leaf layers
    // are at 5 and 6 and the small ones at 7 and 8.
    const int top = 2 + trunk;
    // Corner draws: layer top - 2 first, then top - 1, each in (dx, dz) order
    // (-2,-2), (-2,+2), (+2,-2), (+2,+2). A corner stays when its draw is 0.5 or more.
    std::set<std::tuple<int, int, int>> kept;
    for (const int ly : {top - 2, top - 1}) {
      for (const auto& [dx, dz] : {std::pair{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}) {
        if (replay.randf() >= 0.5) kept.insert({dx, ly, dz});
      }
    }
    for (int x = 0; x < 13; ++x) {
      for (int y = 0; y < 20; ++y) {
        for (int z = 0; z < 13; ++z) {
          const int dx = x - 6, dz = z - 6;
          Block want = AIR;
          // The log is tested first because the trunk runs through the middle of both wide leaf
          // layers.
          if (dx == 0 && dz == 0 && y >= 2 && y < top) {
            want = BIRCH_LOG;
          } else if (y == top - 2 || y == top - 1) {
            const bool corner = std::abs(dx) == 2 && std::abs(dz) == 2;
            if (std::abs(dx) <= 2 && std::abs(dz) <= 2 && (!corner || kept.count({dx, y, dz})))
              want = BIRCH_LEAVES;
          } else if (y == top || y == top + 1) {
            if (std::abs(dx) + std::abs(dz) <= 1) want = BIRCH_LEAVES;  // a plus of five
          }
          ASSERT_EQ(grid.get_block(x, y, z), want)
              << "seed " << seed << " at " << dx << "," << y << "," << dz;
        }
      }
    }
  }
}

// Extent of the pine's layer (logs and leaves) at height k above the trunk base: 2, 1 or 0,
// or -1 for an empty layer.
int layer_radius(const VoxelGrid& grid, int k) {
  // The result is the largest offset along either axis from a trunk at (6, 6) whose base is at y =
  // 2, so it fits only grids planted that way. It cannot tell a full square from one without
  // corners; the caller checks single blocks for that.
  int r = -1;
  for (int x = 0; x < grid.size_x; ++x) {
    for (int z = 0; z < grid.size_z; ++z) {
      if (grid.get_block(x, 2 + k, z) != AIR) r = std::max({r, std::abs(x - 6), std::abs(z - 6)});
    }
  }
  return r;
}

TEST(Forest, PineRadiiByTrunkHeight) {
  // Radius of each layer from 2 above the base up to the trunk's height, then the tip.
  const std::vector<std::vector<int>> table = {
      {2, 1, 1, 0, 1}, {2, 1, 1, 1, 1, 0}, {2, 1, 2, 1, 1, 0, 1}, {2, 1, 2, 1, 1, 1, 1, 0}};
  for (int trunk = 6; trunk <= 9; ++trunk) {
    // The trunk height is the pine's first and only draw, so one matching call in the predicate is
    // enough to force it.
    const std::uint64_t seed =
        find_rng_seed([trunk](Rng& r) { return r.randi_range(6, 9) == trunk; });
    VoxelGrid grid(13, 24, 13);
    Rng rng(seed);
    LevelGenerator::_pine(grid, 6, 2, 6, rng);
    EXPECT_EQ(rng.draw_count(), 1U);
    for (int i = 0; i < trunk; ++i) EXPECT_EQ(grid.get_block(6, 2 + i, 6), PINE_LOG);
    EXPECT_EQ(layer_radius(grid, 0), 0) << "the bare trunk";
    EXPECT_EQ(layer_radius(grid, 1), 0) << "the bare trunk";
    // A row holds trunk - 1 radii, for heights 2 to trunk: five for a trunk of 6 and eight for a
    // trunk of 9.
    const std::vector<int>& radii = table[trunk - 6];
    for (int k = 2; k <= trunk; ++k) {
      EXPECT_EQ(layer_radius(grid, k), radii[k - 2]) << "trunk " << trunk << " height " << k;
      if (radii[k - 2] == 2) {
        EXPECT_EQ(grid.get_block(4, 2 + k, 4), AIR) << "radius 2 has no corners";
        EXPECT_EQ(grid.get_block(4, 2 + k, 5), PINE_LEAVES);
      }
      if (radii[k - 2] == 1) {
        EXPECT_EQ(grid.get_block(5, 2 + k, 5), PINE_LEAVES) << "full 3 x 3";
      }
    }
    // The logs end at height trunk - 1, so the axis is already leaves here, with one more leaf
    // above as the tip.
    EXPECT_EQ(grid.get_block(6, 2 + trunk, 6), PINE_LEAVES);
    EXPECT_EQ(grid.get_block(6, 3 + trunk, 6), PINE_LEAVES);  // the tip, trunk + 1 up
    EXPECT_EQ(layer_radius(grid, trunk + 1), 0);
    EXPECT_EQ(layer_radius(grid, trunk + 2), -1);
  }
}

// Real levels: where trunks and ground cover may and may not be.
TEST(Forest, SpacingClearancesAndEdgesOnRealSeeds) {
  for (const std::int64_t seed : {7, 12345, 31337, 500000001}) {
    // Besides the finished level this holds data from earlier stages, which lets a plant be
    // checked against the ground it was placed on.
    const Staged s = staged(seed);
    const VoxelGrid& g = s.level->grid;
    std::vector<std::pair<int, int>> trunks;
    int cover = 0;
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const int h = s.heights[height_index(x, z)];
        // The lateral is signed, so its absolute value covers both sides of the road with one
        // limit.
        const double ad = std::fabs(column_lateral(*s.level, x, z));
        const bool inside = x >= 2 && x <= 157 && z >= 2 && z <= 69;
        // Starts at 1 because the block below is read too.
        for (int y = 1; y < GameConfig::MAP_HEIGHT; ++y) {
          const Block b = g.get_block(x, y, z);
          const bool log = b == OAK_LOG || b == BIRCH_LOG || b == PINE_LOG;
          const Block below = g.get_block(x, y - 1, z);
          // A log that does not stand on another log is the foot of a trunk, so each trunk is
          // recorded once however tall it is.
          if (log && below != OAK_LOG && below != BIRCH_LOG && below != PINE_LOG) {
            trunks.emplace_back(x, z);
            EXPECT_TRUE(inside) << "trunk at the edge " << x << "," << z;
            // Trunks keep farther from the centre line than ground cover does: more than 8.5
            // against 6.5 or more.
            EXPECT_GT(ad, 8.5) << "trunk near the road " << x << "," << z;
            EXPECT_EQ(y, h + 1);
            EXPECT_EQ(cell(s.after_banks, x, h, z), GRASS);
            if (h > 16) {
              EXPECT_EQ(b, PINE_LOG) << "high ground grows pines";
            }
          }
          if (is_plant(b) || b == COBBLE) {
            ++cover;
            EXPECT_TRUE(inside) << "ground cover at the edge " << x << "," << z;
            EXPECT_GE(ad, 6.5) << "ground cover near the road " << x << "," << z;
            EXPECT_EQ(y, h + 1);
            EXPECT_EQ(cell(s.after_banks, x, h, z), GRASS);
          }
        }
      }
    }
    // Without these lower limits a level with no trees or plants would pass every check above.
    EXPECT_GT(trunks.size(), 20U) << "seed " << seed;
    EXPECT_GT(cover, 1000) << "seed " << seed;
    for (std::size_t i = 0; i < trunks.size(); ++i) {
      for (std::size_t j = i + 1; j < trunks.size(); ++j) {
        const int dx = std::abs(trunks[i].first - trunks[j].first);
        const int dz = std::abs(trunks[i].second - trunks[j].second);
        // Three columns apart on at least one axis is what _clear_around() with a reach of 2
        // allows. Trunks at (10, 10) and (12, 12) would be too close, while (10, 10) and (13, 10)
        // are fine.
        EXPECT_GE(std::max(dx, dz), 3) << "trunks " << trunks[i].first << "," << trunks[i].second
                                       << " and " << trunks[j].first << "," << trunks[j].second;
      }
    }
  }
}

TEST(Forest, BankSurfacesStayBare) {
  for (const std::int64_t seed : {7, 12345, 31337}) {
    const Staged s = staged(seed);
    int bank_columns = 0;
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const std::size_t i = height_index(x, z);
        // A column whose height differs from the bare terrain was raised or cut by the banks; all
        // others are of no interest here.
        if (s.heights[i] == s.terrain_heights[i]) continue;
        ++bank_columns;
        const int h = s.heights[i];
        // The bank's surface is dirt, one of the surfaces that _forest() passes over without a
        // draw, and this is what keeps trunks and cover off it.
        EXPECT_EQ(s.level->grid.get_block(x, h, z), DIRT);
        const Block above = s.level->grid.get_block(x, h + 1, z);
        EXPECT_FALSE(is_plant(above) || above == COBBLE || above == OAK_LOG ||
                     above == BIRCH_LOG || above == PINE_LOG)
            << "seed " << seed << " bank column " << x << "," << z << " has " << int(above);
      }
    }
    // Makes sure that the loop met real banks and did not pass by skipping every column.
    EXPECT_GT(bank_columns, 40);
  }
}

}  // namespace
