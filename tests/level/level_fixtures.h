// Shared fixtures of the level tests: a level run stage by stage with a snapshot of the grid
// after each stage, and small hand-made levels on a straight road.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/game_config.h"
#include "level/level_data.h"
#include "level/level_generator.h"

namespace level_fixtures {

using GameConfig::MAP_LENGTH;
using GameConfig::MAP_WIDTH;

// A level taken through the generation stages one at a time, as generate does, keeping what
// each stage left behind.
struct Staged {
  std::unique_ptr<LevelData> level = std::make_unique<LevelData>();
  LevelGenerator::HeightMap terrain_heights;  // as _terrain returned it
  LevelGenerator::HeightMap heights;          // after the banks raised it
  std::vector<std::uint8_t> after_terrain, after_dig, after_banks;
  std::uint64_t bank_draws = 0;
};

inline Staged staged(std::int64_t seed) {
  using namespace LevelGenerator;
  Staged s;
  LevelData& level = *s.level;
  level.seed_value = seed;
  Rng road_rng = _rng(seed, SALT_ROAD);
  level.road = RoadCurve(road_rng);
  Rng works_rng = _rng(seed, SALT_WORKS);
  _plan_works(level, works_rng);
  s.terrain_heights = _terrain(level, seed);
  s.after_terrain = level.grid.data;
  _dig_works(level);
  s.after_dig = level.grid.data;
  s.heights = s.terrain_heights;
  Rng bank_rng = _rng(seed, SALT_BANKS);
  _embankments(level, s.heights, seed, bank_rng);
  s.bank_draws = bank_rng.draw_count();
  s.after_banks = level.grid.data;
  _forest(level, s.heights, seed);
  level.grid.recalc_columns();
  _build_lanes(level);
  _place_props(level);
  return s;
}

inline std::uint8_t cell(const std::vector<std::uint8_t>& data, int x, int y, int z) {
  return data[(static_cast<std::size_t>(x) * MAP_WIDTH + z) * GameConfig::MAP_HEIGHT + y];
}

// |lateral| of a column, measured at its centre as every stage measures it.
inline double column_lateral(const LevelData& level, int x, int z) {
  return level.road.lateral(x + 0.5, z + 0.5);
}

// A level on the default straight road (centre line z = 36, normal +z), every column stone
// up to ground_y - 1 with `top` at ground_y; summaries current.
inline std::unique_ptr<LevelData> flat_level(int ground_y, Blocks::Block top) {
  auto level = std::make_unique<LevelData>();
  VoxelGrid& g = level->grid;
  for (int x = 0; x < MAP_LENGTH; ++x) {
    for (int z = 0; z < MAP_WIDTH; ++z) {
      for (int y = 0; y < ground_y; ++y) g.set_block(x, y, z, Blocks::STONE);
      g.set_block(x, ground_y, z, top);
    }
  }
  g.recalc_columns();
  return level;
}

// A works plan set by hand on a level, with the zone 10 m beyond each end.
inline void set_works(LevelData& level, double ws, double we, Dir closed) {
  level.works_start_x = ws;
  level.works_end_x = we;
  level.taper_length = 7.0;
  level.closed_dir = closed;
  level.zone_start_x = ws - 10.0;
  level.zone_end_x = we + 10.0;
}

// Seeds spread over the whole range of level seeds, both ends included.
inline std::vector<std::int64_t> spread_seeds(int count) {
  std::vector<std::int64_t> seeds{0, 999999999};
  for (int i = 1; static_cast<int>(seeds.size()) < count; ++i) {
    seeds.push_back((static_cast<std::int64_t>(i) * 7368787) % 1000000000);
  }
  return seeds;
}

}  // namespace level_fixtures
