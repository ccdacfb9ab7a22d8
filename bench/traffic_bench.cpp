// The traffic simulation of a real level (seed 12345): one step with both queues full (both
// lights held red until no more cars fit), one step of free-flowing opposing traffic (both
// lights green, no crashes on the approach roads), the crash pass alone over full queues, and
// a whole simulated minute under the automatic director as the headless run makes it.
#include <memory>

#include <benchmark/benchmark.h>

#include "level/level_generator.h"
#include "scene/scene_tree.h"
#include "traffic/auto_director.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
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
  traffic->setup(w.level, w.builder);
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
  traffic->_spawn_timer[WEST] = 1e18;
  for (int i = 0; i < 30 * 120; ++i) traffic->step(DT);
  for (auto _ : state) traffic->step(DT);
  state.counters["cars"] = static_cast<double>(traffic->all_car_count());
  traffic->queue_free();
}
BENCHMARK(BM_StepFlowing);

void BM_DetectCrashesFullQueues(benchmark::State& state) {
  TrafficManager* traffic = full_queues();
  for (auto _ : state) traffic->_detect_crashes();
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

}  // namespace
