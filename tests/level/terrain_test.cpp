// Terrain, dug works and verge banks, checked column by column on real seeds.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/det_math.h"
#include "core/noise.h"
#include "core/seed_util.h"
#include "level/level_generator.h"
#include "level/stage_support.h"
#include "level_fixtures.h"

namespace {

using namespace Blocks;
using namespace level_fixtures;
using GameConfig::MAP_HEIGHT;

// Counters declared inside a loop over these seeds must be satisfied by every seed, those declared
// outside only by all of them together. A seed added here has to meet the first kind on its own.
const std::int64_t SEEDS[] = {1, 12345, 600613, 999999999};

TEST(RoadColumns, BitIdenticalToRoadLateral) {
  for (const std::int64_t seed : SEEDS) {
    Rng rng = LevelGenerator::_rng(seed, LevelGenerator::SALT_ROAD);
    const RoadCurve road(rng);
    const LevelGenerator::RoadColumns columns(road);
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        // Exact equality on purpose: columns are sorted into road, kerb and verge by comparing the
        // lateral with fixed limits, and a difference in the last bit could move a column across
        // one. Both sides measure at the column's centre, hence the added 0.5.
        ASSERT_EQ(columns.lateral(x, z), road.lateral(x + 0.5, z + 0.5))
            << "seed " << seed << " column " << x << "," << z;
      }
    }
  }
}

TEST(Terrain, RoadBedWithDashedCentreLine) {
  int centre_columns = 0;
  for (const std::int64_t seed : SEEDS) {
    const Staged s = staged(seed);
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const double ad = std::fabs(column_lateral(*s.level, x, z));
        if (ad >= 4.0) continue;
        // Height is the index of the top solid layer, so the road surface is layer 12, with gravel
        // at 11, stone from 10 down and air from 13 up.
        ASSERT_EQ(s.terrain_heights[LevelGenerator::height_index(x, z)], 12);
        for (int y = 0; y <= 10; ++y) ASSERT_EQ(cell(s.after_terrain, x, y, z), STONE);
        ASSERT_EQ(cell(s.after_terrain, x, 11, z), GRAVEL);
        for (int y = 13; y < MAP_HEIGHT; ++y) ASSERT_EQ(cell(s.after_terrain, x, y, z), AIR);
        const std::uint8_t surface = cell(s.after_terrain, x, 12, z);
        // By distance from the centre line: painted line below 0.5, asphalt from there to 3, kerb
        // from 3 up to 4.
        if (ad >= 3.0) {
          ASSERT_EQ(surface, KERB) << x << "," << z;
        } else if (ad < 0.5) {
          ++centre_columns;
          // 3 m of paint, 3 m of gap: dashes at x = 0..2, 6..8, ...
          const bool dash = (x % 6) < 3;
          ASSERT_EQ(surface, dash ? ASPHALT_LINE : ASPHALT) << "seed " << seed << " x " << x;
        } else {
          ASSERT_EQ(surface, ASPHALT) << x << "," << z;
        }
      }
    }
    // The two columns the dash pattern is usually remembered by.
    for (const auto& [x, want] : {std::pair{4, ASPHALT}, std::pair{7, ASPHALT_LINE}}) {
      // Finds the column nearest the centre line at this x. The check below skips the x if even
      // that column is not strictly within 0.5, as when the line runs midway between two column
      // centres.
      int z = 0;
      for (int c = 0; c < MAP_WIDTH; ++c) {
        if (std::fabs(column_lateral(*s.level, x, c)) < std::fabs(column_lateral(*s.level, x, z))) z = c;
      }
      if (std::fabs(column_lateral(*s.level, x, z)) < 0.5) {
        EXPECT_EQ(cell(s.after_terrain, x, 12, z), want) << "seed " << seed << " x " << x;
      }
    }
  }
  EXPECT_GT(centre_columns, 400);  // nearly every x has a column within 0.5 m of the line
}

TEST(Terrain, NaturalColumnsHaveRockDirtSurfaceAndWater) {
  bool saw_h8 = false;
  bool saw_h11 = false;
  for (const std::int64_t seed : SEEDS) {
    const Staged s = staged(seed);
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const double ad = std::fabs(column_lateral(*s.level, x, z));
        if (ad < 4.0) continue;
        const int h = s.terrain_heights[LevelGenerator::height_index(x, z)];
        ASSERT_GE(h, 3);
        ASSERT_LE(h, 26);
        if (ad <= 4.5) {
          ASSERT_EQ(h, 12) << "the verge next to the kerb is flat";
        }
        // The order of the branches carries the rule. For h = 8, layers 0 to 4 are stone, 5 to 7
        // dirt, 8 sand, 9 and 10 water, and the rest air. For h = 11 the top is grass and no water
        // follows, since 11 is already above the water level. At h = 3 there is no stone at all.
        for (int y = 0; y < MAP_HEIGHT; ++y) {
          std::uint8_t want = AIR;
          if (y <= h - 4) want = STONE;
          else if (y < h) want = DIRT;
          else if (y == h) want = h <= 10 ? SAND : GRASS;
          else if (y <= 10) want = WATER;
          ASSERT_EQ(cell(s.after_terrain, x, y, z), want)
              << "seed " << seed << " column " << x << "," << z << " h " << h << " y " << y;
        }
        saw_h8 = saw_h8 || h == 8;
        saw_h11 = saw_h11 || h == 11;
      }
    }
  }
  // The two cases worth seeing: sand under two blocks of water, and grass just above it.
  EXPECT_TRUE(saw_h8);
  EXPECT_TRUE(saw_h11);
}

// The height of every column written out plainly, with pow for the valley everywhere: the
// terrain stage, which takes the valley from a table where that cannot change the rounding,
// must give exactly these heights.
TEST(Terrain, HeightsMatchThePlainFormula) {
  int near_half = 0;
  for (std::int64_t seed = 100; seed < 140; ++seed) {
    LevelData level;
    Rng road_rng = LevelGenerator::_rng(seed, LevelGenerator::SALT_ROAD);
    level.road = RoadCurve(road_rng);
    const LevelGenerator::HeightMap heights = LevelGenerator::_terrain(level, seed);
    Noise hills;
    // The noise must be set up just as the terrain stage does it, with the same stream, octaves
    // and frequency, or every height away from the road would differ.
    hills.set_seed(SeedUtil::stream(seed, LevelGenerator::SALT_TERRAIN));
    hills.set_octaves(4);
    hills.set_frequency(0.025);
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const double ad = std::fabs(level.road.lateral(x + 0.5, z + 0.5));
        int want = 12;
        if (ad >= 4.0) {
          // The noise is sampled at the column's whole-number corner, while the lateral is taken
          // at its centre. Mixing the two up shifts the hills by half a metre.
          const double n = hills.get_noise_2d(x, z);
          // The valley side climbs from 0 at 4 m to 9 at 36 m and stays there. At 20 m it is 0.5
          // to the power 1.6, times 9, or about 2.97.
          const double valley = detmath::pow(std::clamp((ad - 4.0) / 32.0, 0.0, 1.0), 1.6) * 9.0;
          const double natural = 12.0 + 6.0 * n + valley - 1.0;
          // Blends from the flat verge to the natural height: t is 0 up to 4.5 m and 1 from 13 m.
          // With n = 0 at 20 m, natural is 12 + 2.97 - 1 = 13.97 and t is 1, so the column rounds
          // to 14.
          const double t = LevelGenerator::smoothstep(4.5, 13.0, ad);
          const double h = 12.0 + (natural - 12.0) * t;
          // Counts heights within 0.0002 of a half, where a tiny error in the valley could tip the
          // rounding to another layer. Without such columns the comparison would prove little.
          near_half += std::fabs(h - std::floor(h) - 0.5) < 2e-4 ? 1 : 0;
          want = std::clamp(static_cast<int>(std::round(h)), 3, 26);
        }
        ASSERT_EQ(heights[LevelGenerator::height_index(x, z)], want)
            << "seed " << seed << " column " << x << "," << z;
      }
    }
  }
  EXPECT_GT(near_half, 0) << "the seeds should include columns that round on a knife edge";
}

TEST(Terrain, NoWaterOnARoadColumnAfterEveryStage) {
  for (const std::int64_t seed : SEEDS) {
    const Staged s = staged(seed);
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        if (std::fabs(column_lateral(*s.level, x, z)) >= 4.0) continue;
        // Reads the finished grid rather than a snapshot, so water brought in by a later stage is
        // caught as well.
        for (int y = 0; y < MAP_HEIGHT; ++y) ASSERT_NE(s.level->grid.get_block(x, y, z), WATER);
      }
    }
  }
}

TEST(DigWorks, TrenchHeapAndGravelOnlyInTheClosedLane) {
  int heap_tops = 0;
  for (const std::int64_t seed : SEEDS) {
    const Staged s = staged(seed);
    const LevelData& level = *s.level;
    // Multiplying by the sign folds both cases onto one side: the closed lane has positive d
    // whether it is the east-bound one (lateral -1.5) or the west-bound one (+1.5).
    const double cs = LevelGenerator::_closed_sign(level);
    const double mid = (level.works_start_x + level.works_end_x) / 2.0;
    int trench = 0, heap = 0, gravel = 0;
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const double d = column_lateral(level, x, z) * cs;
        // x is a column's lower edge, so these limits leave one metre untouched at each end. Works
        // from 60 to 84 are dug in columns 61 to 82, and the last of those ends at 83.
        const bool dug = x >= level.works_start_x + 1 && x <= level.works_end_x - 2 &&
                         d >= 0.4 && d <= 3.0;
        for (int y = 0; y < MAP_HEIGHT; ++y) {
          const std::uint8_t before = cell(s.after_terrain, x, y, z);
          const std::uint8_t after = cell(s.after_dig, x, y, z);
          if (!dug) {
            ASSERT_EQ(after, before) << "changed outside the dug lane: " << x << "," << y << "," << z;
          }
        }
        if (!dug) continue;
        const bool band = d >= 1.0 && d <= 2.6;
        // Centred on the works: with mid = 72 the trench covers x = 69 to 75. It is two layers
        // deep, and the stone left beneath it at layer 10 becomes dirt. The continue keeps trench
        // columns out of the gravel and heap checks, which expect a surface at layer 12.
        if (band && x >= mid - 3 && x <= mid + 3) {
          ++trench;
          EXPECT_EQ(cell(s.after_dig, x, 12, z), AIR);
          EXPECT_EQ(cell(s.after_dig, x, 11, z), AIR);
          EXPECT_EQ(cell(s.after_dig, x, 10, z), DIRT);
          EXPECT_EQ(cell(s.after_dig, x, 13, z), AIR);
          continue;
        }
        const std::uint8_t surface = cell(s.after_dig, x, 12, z);
        // Gravel covers only part of the lane, so a column may also keep its old surface; which
        // ones change is left open, and the count below only asks for some.
        EXPECT_TRUE(surface == GRAVEL || surface == cell(s.after_terrain, x, 12, z));
        gravel += surface == GRAVEL ? 1 : 0;
        const bool on_heap = band && x >= mid - 9 && x <= mid - 6;
        // The heap has two steps: one layer over the whole band, and a second on its inner part.
        // With mid = 72 the base is x = 63 to 66 and the top x = 64 to 65.
        const bool heap_middle = on_heap && x >= mid - 8 && x <= mid - 7 && d >= 1.4 && d <= 2.2;
        EXPECT_EQ(cell(s.after_dig, x, 13, z), on_heap ? DIRT : AIR) << x << "," << z;
        EXPECT_EQ(cell(s.after_dig, x, 14, z), heap_middle ? DIRT : AIR) << x << "," << z;
        heap += on_heap ? 1 : 0;
        heap_tops += heap_middle ? 1 : 0;
      }
    }
    // The 1.6 m band is at least one column wide at every x: seven x of trench, four of heap.
    EXPECT_GE(trench, 7) << "seed " << seed;
    EXPECT_GE(heap, 4) << "seed " << seed;
    EXPECT_GT(gravel, 0) << "seed " << seed;
  }
  // The heap's 0.8 m wide middle can fall between column centres, but not on every seed.
  EXPECT_GT(heap_tops, 0);
}

TEST(Embankments, DirtBanksOnEachApproachsOwnSide) {
  for (const std::int64_t seed : SEEDS) {
    const Staged s = staged(seed);
    const LevelData& level = *s.level;
    // The banks take two random draws on each of these seeds.
    EXPECT_EQ(s.bank_draws, 2U);
    const double mid = (level.zone_start_x + level.zone_end_x) / 2.0;
    int raised[2] = {0, 0};
    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const std::size_t i = LevelGenerator::height_index(x, z);
        const int before = s.terrain_heights[i];
        const int after = s.heights[i];
        ASSERT_GE(after, before);
        // Heights and blocks must agree: a column whose height did not change may not have had any
        // block changed either.
        if (after == before) {
          for (int y = 0; y < MAP_HEIGHT; ++y) ASSERT_EQ(cell(s.after_banks, x, y, z), cell(s.after_dig, x, y, z));
          continue;
        }
        // East-bound traffic waits west of the zone on the lateral -1 side, west-bound east of
        // it on +1; each bank lies 5 to 10.5 m out on that side, from 4 m inside the zone.
        const Dir dir = x < mid ? EAST : WEST;
        // Folds both approaches onto positive distances, so one pair of limits serves the two
        // sides of the road.
        const double dd = column_lateral(level, x, z) * (dir == EAST ? -1.0 : 1.0);
        EXPECT_GE(dd, 5.0);
        EXPECT_LE(dd, 10.5);
        if (dir == EAST) {
          EXPECT_LE(x, level.zone_start_x + 4.0);
          // The outer limits, 41 here and 40 on the other side, look uneven only because x is a
          // column's lower edge. Measured at column centres, both reach 40.5 m from the zone.
          EXPECT_GE(x, level.zone_start_x - 41.0);
        } else {
          EXPECT_GE(x, level.zone_end_x - 4.0);
          EXPECT_LE(x, level.zone_end_x + 40.0);
        }
        EXPECT_LE(after, 15) << "crest at most 3.4 above the road layer";
        // Starts at the old top layer, not above it, so the former surface has to become dirt too
        // and no grass is left buried in the bank.
        for (int y = before; y <= after; ++y) ASSERT_EQ(cell(s.after_banks, x, y, z), DIRT);
        // Nothing may remain above the new top, water included.
        for (int y = after + 1; y < MAP_HEIGHT; ++y) ASSERT_EQ(cell(s.after_banks, x, y, z), AIR);
        ++raised[dir];
      }
    }
    // Both approaches need a bank of their own on every seed; a large one on one side does not
    // make up for the other.
    EXPECT_GT(raised[EAST], 20) << "seed " << seed;
    EXPECT_GT(raised[WEST], 20) << "seed " << seed;
  }
}

}  // namespace
