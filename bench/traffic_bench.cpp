// The traffic simulation of a real level (seed 12345): one step with both queues full (both
// lights held red until no more cars fit), one step of free-flowing opposing traffic (both
// lights green, no crashes on the approach roads), the crash pass alone over full queues, and
// a whole simulated minute under the automatic director as the headless run makes it.
#include <memory>

#include <benchmark/benchmark.h>

#include "core/rng.h"
#include "core/seed_util.h"
#include "level/level_generator.h"
#include "scene/scene_tree.h"
#include "traffic/auto_director.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "traffic/traffic_seam.h"
#include "voxel/landslide.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/world_builder.h"

namespace {

constexpr double DT = 1.0 / 30.0;

// One level and its world, built once for every benchmark.
struct World {
  std::shared_ptr<LevelData> level;
  SceneTree tree;
  WorldBuilder builder;
  Node* root = nullptr;

  World() {
    if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
    level = LevelGenerator::generate(12345);
    root = tree.root().make_child<Node>("Level");
    builder.build(level, *root);
  }
};

World& world() {
  static World w;
  return w;
}

TrafficManager* new_traffic() {
  World& w = world();
  auto* traffic = w.root->make_child<TrafficManager>("Traffic");
  traffic->setup(w.level, {w.builder.digger, w.builder.prop_nodes, [&w](const BlockRect& area) { w.builder.remesh(area); }});
  traffic->running = false;
  return traffic;
}

// Both lights red for three simulated minutes: the queues reach back to the lane mouths.
TrafficManager* full_queues() {
  TrafficManager* traffic = new_traffic();
  for (int i = 0; i < 30 * 180; ++i) traffic->step(DT);
  return traffic;
}

void BM_StepFullQueues(benchmark::State& state) {
  TrafficManager* traffic = full_queues();
  for (auto _ : state) traffic->step(DT);
  state.counters["cars"] = static_cast<double>(traffic->all_car_count());
  traffic->queue_free();
}
BENCHMARK(BM_StepFullQueues);

void BM_StepFlowing(benchmark::State& state) {
  TrafficManager* traffic = new_traffic();
  traffic->rogues_enabled = false;
  traffic->lights[EAST]->force_state(TrafficLight::GREEN);
  traffic->lights[WEST]->force_state(TrafficLight::GREEN);
  // Only the east-bound traffic, so nothing ever meets in the shared lane.
  TrafficSeam::set_spawn_timer(*traffic, WEST, 1e18);
  for (int i = 0; i < 30 * 120; ++i) traffic->step(DT);
  for (auto _ : state) traffic->step(DT);
  state.counters["cars"] = static_cast<double>(traffic->all_car_count());
  traffic->queue_free();
}
BENCHMARK(BM_StepFlowing);

void BM_DetectCrashesFullQueues(benchmark::State& state) {
  TrafficManager* traffic = full_queues();
  for (auto _ : state) TrafficSeam::detect_crashes(*traffic);
  state.counters["pairs"] = static_cast<double>(traffic->cars(EAST).size() * traffic->cars(WEST).size());
  traffic->queue_free();
}
BENCHMARK(BM_DetectCrashesFullQueues);

// What the headless run does for one minute, from set-up on: the director decides, the
// traffic steps, 1800 times.
void BM_DirectedMinute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TrafficManager* traffic = new_traffic();
    state.ResumeTiming();
    AutoDirector director(*traffic);
    for (int i = 0; i < 1800; ++i) {
      director.update(DT);
      traffic->step(DT);
    }
    benchmark::DoNotOptimize(traffic->passed);
    state.PauseTiming();
    traffic->queue_free();
    world().tree.frame(0.0);  // destroys it
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DirectedMinute)->Unit(benchmark::kMillisecond);

// ---- landslides ---------------------------------------------------------------------------

// The landslides of one impatient hour on seed 12345 (as `--simtest=3600 --impatient` runs
// it), found by running that hour on a level of its own, then brought down again on a fresh
// copy of the level so the benchmark can remesh exactly those areas. The replayed collapses
// draw their depths from a fresh queue-jumper stream, so the areas are the run's slides at the
// run's places, not necessarily block for block.
struct SlideReplay {
  SceneTree tree;
  std::shared_ptr<LevelData> level;
  WorldBuilder builder;
  std::vector<BlockRect> areas;
  int chunks = 0;

  SlideReplay() {
    if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
    std::vector<glm::vec3> slides;
    {
      auto run_level = LevelGenerator::generate(12345);
      Node* root = tree.root().make_child<Node>("Run");
      WorldBuilder run_world;
      run_world.build(run_level, *root);
      auto* traffic = root->make_child<TrafficManager>("Traffic");
      traffic->rogue_patience = 6.0;
      traffic->rogue_chance = TrafficManager::ROGUE_CHANCE_PER_SECOND * 10.0;
      traffic->setup(run_level, {run_world.digger, run_world.prop_nodes,
                                  [&run_world](const BlockRect& area) { run_world.remesh(area); }});
      traffic->running = false;
      traffic->landslide.connect([&slides](glm::vec3 where) { slides.push_back(where); });
      AutoDirector director(*traffic);
      for (int i = 0; i < 30 * 3600; ++i) {
        director.update(DT);
        traffic->step(DT);
      }
      root->queue_free();
      tree.frame(0.0);
    }
    level = LevelGenerator::generate(12345);
    builder.build(level, *tree.root().make_child<Node>("Level"));
    Rng rng(static_cast<std::uint64_t>(SeedUtil::stream(12345, TrafficManager::SALT_ROGUES)));
    constexpr int cs = GameConfig::CHUNK_SIZE;
    for (const glm::vec3& p : slides) {
      // The bank the car was on, and from there toward the road.
      const double side = level->road.lateral(p.x, p.z) < 0.0 ? -1.0 : 1.0;
      const glm::vec3 toward = -level->road.normal(p.x) * static_cast<float>(side);
      const BlockRect area = Landslide::collapse(level->grid, level->road, {p.x, p.z}, {toward.x, toward.z}, rng);
      if (!area.has_area()) continue;
      areas.push_back(area);
      const int nx = (area.x + area.size_x - 1) / cs - area.x / cs + 1;
      const int nz = (area.z + area.size_z - 1) / cs - area.z / cs + 1;
      chunks += nx * nz;
    }
  }
};

// Remeshing every area of the hour's landslides once, on this thread as the game does.
void BM_RemeshAfterAnImpatientHoursLandslides(benchmark::State& state) {
  static SlideReplay replay;
  for (auto _ : state) {
    for (const BlockRect& area : replay.areas) replay.builder.remesh(area);
  }
  state.counters["slides"] = static_cast<double>(replay.areas.size());
  state.counters["chunks"] = replay.chunks;
}
BENCHMARK(BM_RemeshAfterAnImpatientHoursLandslides)->Unit(benchmark::kMillisecond);

// One landslide's remesh: a 7 × 7 area (a slide's usual size) inside one chunk, across a
// chunk border in x, and across the corner of four chunks, at x 29 to 42, z 20 to 35.
void BM_RemeshLandslideChunks(benchmark::State& state) {
  World& w = world();
  const int chunks = static_cast<int>(state.range(0));
  const BlockRect area = chunks == 1 ? BlockRect{36, 20, 7, 7} : chunks == 2 ? BlockRect{29, 20, 7, 7} : BlockRect{29, 29, 7, 7};
  for (auto _ : state) w.builder.remesh(area);
}
BENCHMARK(BM_RemeshLandslideChunks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
