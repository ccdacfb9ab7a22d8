// Building blocks of level generation: noise fields over a whole map, and the lane paths.
#include <benchmark/benchmark.h>

#include "core/game_config.h"
#include "core/noise.h"
#include "level/level_generator.h"

namespace {

// Times noise sampled over a whole MAP_LENGTH by MAP_WIDTH field, first point by point and then a
// row per call, with the same seed and frequency so the two rates compare directly. The lane
// benchmark instead draws its road and works plan once from fixed streams, then rebuilds the lanes
// from them on each pass.
void BM_NoiseField5Octaves(benchmark::State& state) {
  Noise noise;
  noise.set_seed(103);
  noise.set_frequency(0.035);
  for (auto _ : state) {
    double sum = 0.0;
    for (int x = 0; x < GameConfig::MAP_LENGTH; ++x) {
      for (int z = 0; z < GameConfig::MAP_WIDTH; ++z) sum += noise.get_noise_2d(x, z);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * GameConfig::MAP_LENGTH * GameConfig::MAP_WIDTH);
}
BENCHMARK(BM_NoiseField5Octaves);

// The same field a map row at a time through the batched call.
void BM_NoiseField5OctavesRows(benchmark::State& state) {
  Noise noise;
  noise.set_seed(103);
  noise.set_frequency(0.035);
  double xs[GameConfig::MAP_WIDTH];
  double zs[GameConfig::MAP_WIDTH];
  double values[GameConfig::MAP_WIDTH];
  // The z coordinates are the same for each row, so they are filled once outside the timing; xs
  // changes with the row, and refilling it is part of the measured cost.
  for (int z = 0; z < GameConfig::MAP_WIDTH; ++z) zs[z] = z;
  for (auto _ : state) {
    double sum = 0.0;
    for (int x = 0; x < GameConfig::MAP_LENGTH; ++x) {
      for (double& v : xs) v = x;
      noise.get_noise_2d_many(xs, zs, GameConfig::MAP_WIDTH, values);
      for (const double v : values) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * GameConfig::MAP_LENGTH * GameConfig::MAP_WIDTH);
}
BENCHMARK(BM_NoiseField5OctavesRows);

void BM_BuildLanes(benchmark::State& state) {
  LevelData level;
  Rng road_rng = LevelGenerator::_rng(12345, LevelGenerator::SALT_ROAD);
  level.road = RoadCurve(road_rng);
  Rng works_rng = LevelGenerator::_rng(12345, LevelGenerator::SALT_WORKS);
  LevelGenerator::_plan_works(level, works_rng);
  // The level is reused, so passes after the first rebuild lanes on a record that already has
  // them.
  for (auto _ : state) {
    LevelGenerator::_build_lanes(level);
    benchmark::DoNotOptimize(level.stop_s);
  }
}
BENCHMARK(BM_BuildLanes);

}  // namespace
