// Level generation: the whole of generate, and each stage on its own so the profile of a
// level is visible at a glance.
#include <benchmark/benchmark.h>

#include "level/level_generator.h"

namespace {

using namespace LevelGenerator;

// One level per iteration over a fixed cycle of seeds, so no single map's layout flatters it.
constexpr std::int64_t SEEDS[] = {1, 12345, 987654321, 4242, 600613, 31337, 77, 500000001};
constexpr int SEED_COUNT = sizeof SEEDS / sizeof SEEDS[0];

void BM_Generate(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    std::shared_ptr<LevelData> level = generate(SEEDS[i++ % SEED_COUNT]);
    benchmark::DoNotOptimize(level->props.data());
  }
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

// A level record with its road and works plan, ready for the grid stages.
std::unique_ptr<LevelData> planned(std::int64_t seed) {
  auto level = std::make_unique<LevelData>();
  level->seed_value = seed;
  Rng road_rng = _rng(seed, SALT_ROAD);
  level->road = RoadCurve(road_rng);
  Rng works_rng = _rng(seed, SALT_WORKS);
  _plan_works(*level, works_rng);
  return level;
}

void BM_NewLevelRecord(benchmark::State& state) {
  for (auto _ : state) {
    auto level = std::make_unique<LevelData>();
    benchmark::DoNotOptimize(level->grid.data.data());
  }
}
BENCHMARK(BM_NewLevelRecord)->Unit(benchmark::kMicrosecond);

void BM_Terrain(benchmark::State& state) {
  auto level = planned(12345);
  for (auto _ : state) {
    HeightMap heights = _terrain(*level, 12345);
    benchmark::DoNotOptimize(heights.data());
  }
}
BENCHMARK(BM_Terrain)->Unit(benchmark::kMicrosecond);

void BM_DigWorks(benchmark::State& state) {
  auto level = planned(12345);
  _terrain(*level, 12345);
  for (auto _ : state) {
    _dig_works(*level);  // idempotent: the same cells every time
    benchmark::DoNotOptimize(level->grid.data.data());
  }
}
BENCHMARK(BM_DigWorks)->Unit(benchmark::kMicrosecond);

void BM_Embankments(benchmark::State& state) {
  auto level = planned(12345);
  const HeightMap terrain = _terrain(*level, 12345);
  _dig_works(*level);
  for (auto _ : state) {
    HeightMap heights = terrain;  // raising an already raised bank would do nothing
    _embankments(*level, heights, 12345);
    benchmark::DoNotOptimize(heights.data());
  }
}
BENCHMARK(BM_Embankments)->Unit(benchmark::kMicrosecond);

void BM_Forest(benchmark::State& state) {
  auto level = planned(12345);
  HeightMap heights = _terrain(*level, 12345);
  _dig_works(*level);
  _embankments(*level, heights, 12345);
  const std::vector<std::uint8_t> bare = level->grid.data;
  for (auto _ : state) {
    state.PauseTiming();
    level->grid.data = bare;
    state.ResumeTiming();
    _forest(*level, heights, 12345);
    benchmark::DoNotOptimize(level->grid.data.data());
  }
}
BENCHMARK(BM_Forest)->Unit(benchmark::kMicrosecond);

void BM_RecalcColumns(benchmark::State& state) {
  const std::shared_ptr<LevelData> level = generate(12345);
  for (auto _ : state) {
    level->grid.recalc_columns();
    benchmark::DoNotOptimize(level->grid.column_top.data());
  }
}
BENCHMARK(BM_RecalcColumns)->Unit(benchmark::kMicrosecond);

void BM_LanesAndProps(benchmark::State& state) {
  const std::shared_ptr<LevelData> level = generate(12345);
  for (auto _ : state) {
    level->props.clear();
    _build_lanes(*level);
    _place_props(*level);
    benchmark::DoNotOptimize(level->props.data());
  }
}
BENCHMARK(BM_LanesAndProps)->Unit(benchmark::kMicrosecond);

}  // namespace
