// The renderer's CPU work for one frame of a busy level, without a GPU: seed 12345 with full
// queues (80 cars and more), at night with the street lamps lit, the camera zoomed out
// over the whole map. What is timed is what the renderer does before its first GL command,
// by the renderer's own code (SceneSnapshot, then FramePlan over a GeometryStore without GL):
// the scene walk, the surface and shadow runs of every mesh, culling the main view (cluster by
// cluster for the terrain, far models as stand-in boxes) and each shadow cascade against its
// own light-space box, batching every view, fitting the cascades and choosing the lamps that
// light the view, at the full picture's quality level (two cascades, small casters skipped in
// the far one).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "camera/camera_rig.h"
#include "level/level_generator.h"
#include "render/frame_plan.h"
#include "render/geometry_store.h"
#include "render/material_slots.h"
#include "render/quality.h"
#include "render/renderer.h"
#include "render/scene_snapshot.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/day_night_cycle.h"
#include "world/world_builder.h"

namespace {

constexpr double DT = 1.0 / 30.0;
constexpr int SHADOW_MAP = 2048;  // the full picture's cascades (RenderSettings)
constexpr glm::ivec2 VIEW{1280, 720};
constexpr std::size_t CARS = 80;

struct BusyLevel {
  std::shared_ptr<LevelData> level;
  SceneTree tree;
  WorldBuilder builder;
  DayNightCycle* day_night = nullptr;
  CameraRig* rig = nullptr;
  std::vector<TrafficManager*> traffic;  // more than one: one road's queues hold fewer than 80 cars

  BusyLevel() {
    if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
    tree.set_view_size({1280.0F, 720.0F});
    day_night = tree.root().make_child<DayNightCycle>("DayNight");
    rig = tree.root().make_child<CameraRig>("CameraRig");
    level = LevelGenerator::generate(12345);
    Node* root = tree.root().make_child<Node>("Level");
    builder.build(level, *root);
    day_night->set_lamp_lights(builder.lamp_lights);
    day_night->set_hour(22.0);
    // Both lights red until the queues reach back to the lane mouths, then twenty seconds of
    // both lights green: cars queued, moving and arriving at once. Traffic managers side by
    // side on the one road until there are 80 cars.
    while (car_count() < CARS) {
      TrafficManager* t = root->make_child<TrafficManager>("Traffic");
      t->setup(level, {builder.digger, builder.prop_nodes, [this](const BlockRect& area) { builder.remesh(area); }});
      t->running = false;
      for (int i = 0; i < 30 * 240; ++i) t->step(DT);
      for (TrafficLight* light : t->lights) light->state = TrafficLight::GREEN;
      for (int i = 0; i < 30 * 20; ++i) t->step(DT);
      traffic.push_back(t);
    }
    rig->focus({80.0F, 13.0F, 36.0F}, 140.0);
    day_night->set_shadow_distance(DayNightCycle::shadow_distance_for(140.0));
    tree.frame(0.0);
  }

  std::size_t car_count() const {
    std::size_t n = 0;
    for (const TrafficManager* t : traffic) n += t->all_car_count();
    return n;
  }
};

BusyLevel& busy() {
  static BusyLevel b;
  return b;
}

// The renderer's own preparation of a frame (render/frame_plan.h) at the full picture, into a
// geometry store without GL: the same code the GL renderer runs before its first GL command.
struct FrameWork {
  SceneSnapshot snapshot;
  GeometryStore geometry;
  MaterialSlots slots;
  FramePlan plan;
  std::uint64_t frame = 0;
  std::size_t requests = 0;
  std::size_t batches = 0;
  std::size_t lights = 0;
};

void count(const BatchList& list, FrameWork& w) {
  w.batches += list.batches.size();
  for (const Batch& b : list.batches) w.requests += static_cast<std::size_t>(b.part_count) * b.instance_count;
}

void prepare(SceneTree& tree, FrameWork& w) {
  w.snapshot.collect(tree);
  const Camera& camera = *w.snapshot.camera;
  w.plan.begin(w.snapshot, camera, glm::vec2(VIEW), VIEW);
  w.plan.prepare_geometry(w.geometry, w.slots, ++w.frame);
  const Quality::Level& full = Quality::levels()[static_cast<std::size_t>(Quality::HIGH)];
  w.plan.cull(camera, full, RenderSettings{}.cascade_split_mix, SHADOW_MAP);
  w.requests = 0;
  w.batches = 0;
  for (const BatchList* list : {&w.plan.main_unordered, &w.plan.main_alpha, &w.plan.main_mist}) count(*list, w);
  for (int c = 0; c < w.plan.cascade_count; ++c) count(w.plan.cascade_lists[static_cast<std::size_t>(c)], w);
  w.lights = w.plan.omnis.size();
}

void BM_RenderPrepareBusyNight(benchmark::State& state) {
  BusyLevel& b = busy();
  FrameWork w;
  // The first frame builds every mesh's geometry, as a level's first frame does; the frames
  // timed only refresh what each mesh draws, as every later frame does.
  prepare(b.tree, w);
  for (auto _ : state) {
    prepare(b.tree, w);
    benchmark::DoNotOptimize(w.batches);
  }
  state.counters["cars"] = static_cast<double>(b.car_count());
  state.counters["meshes"] = static_cast<double>(w.snapshot.meshes.size());
  state.counters["lamps"] = static_cast<double>(w.snapshot.omnis.size());
  state.counters["lights_used"] = static_cast<double>(w.lights);
  state.counters["requests"] = static_cast<double>(w.requests);
  state.counters["batches"] = static_cast<double>(w.batches);
  state.counters["cascades"] = static_cast<double>(w.plan.cascade_count);
  state.counters["proxies"] = static_cast<double>(w.plan.proxies);
}
BENCHMARK(BM_RenderPrepareBusyNight)->Unit(benchmark::kMicrosecond);

// The scene walk alone, the part that grows with every car.
void BM_RenderSnapshotBusyNight(benchmark::State& state) {
  BusyLevel& b = busy();
  SceneSnapshot snapshot;
  for (auto _ : state) {
    snapshot.collect(b.tree);
    benchmark::DoNotOptimize(snapshot.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(snapshot.meshes.size());
}
BENCHMARK(BM_RenderSnapshotBusyNight)->Unit(benchmark::kMicrosecond);

}  // namespace
