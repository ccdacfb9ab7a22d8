// The renderer's CPU work for one frame of a busy level, without a GPU: seed 12345 with full
// queues (80 cars and more), at night with the street lamps lit, the camera zoomed out
// over the whole map. What is timed is what the renderer does before its first GL command:
// the scene walk (SceneSnapshot), the surface and shadow runs of every mesh, culling the main
// view and each shadow cascade against its own light-space box, batching every view, fitting
// the cascades and choosing the lamps that light the view. The cascades take their casters
// at the full picture's settings (two cascades, small casters skipped in the far one).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "camera/camera_rig.h"
#include "level/level_generator.h"
#include "render/batches.h"
#include "render/bounds.h"
#include "render/cascades.h"
#include "render/scene_snapshot.h"
#include "render/surface_runs.h"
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
constexpr int SHADOW_MAP = 2048;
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

struct FrameWork {
  SceneSnapshot snapshot;
  std::size_t requests = 0;
  std::size_t batches = 0;
  std::size_t lights = 0;
};

// One frame's preparation, as the renderer does it.
void prepare(SceneTree& tree, FrameWork& w) {
  w.snapshot.collect(tree);
  const Camera& camera = *w.snapshot.camera;
  const glm::vec2 viewport(1280.0F, 720.0F);
  const glm::mat4 view = camera.view_matrix();
  const glm::mat4 proj = camera.projection_matrix(viewport);
  const Frustum frustum = Frustum::from_matrix(proj * view);
  const glm::vec3 eye = camera.global_position();
  const glm::vec3 forward = -camera.global_basis()[2];

  std::vector<std::vector<SurfaceRun>> runs(w.snapshot.meshes.size());
  std::vector<std::vector<SurfaceRun>> casters(w.snapshot.meshes.size());
  std::vector<DrawRequest> unordered;
  std::vector<DrawRequest> ordered;
  float near = 1e30F;
  float far = 0.0F;
  float low = 1e30F;
  float high = -1e30F;
  for (std::size_t i = 0; i < w.snapshot.meshes.size(); ++i) {
    const MeshInstance& m = w.snapshot.meshes[i];
    const Mesh& mesh = **m.mesh;
    runs[i] = surface_runs(mesh);
    casters[i] = shadow_runs(mesh);
    if (!frustum.intersects(m.bounds)) continue;
    const float depth = glm::dot(forward, m.bounds.center() - eye);
    const glm::vec3 ext = m.bounds.extent();
    const float reach = std::fabs(forward.x) * ext.x + std::fabs(forward.y) * ext.y + std::fabs(forward.z) * ext.z;
    near = std::min(near, depth - reach);
    far = std::max(far, depth + reach);
    low = std::min(low, m.bounds.min.y);
    high = std::max(high, m.bounds.max.y);
    for (std::uint32_t r = 0; r < runs[i].size(); ++r) {
      DrawRequest q;
      q.geometry = static_cast<std::uint32_t>(i);
      q.run = r;
      q.key = runs[i][r].key;
      q.instance = static_cast<std::uint32_t>(i);
      q.depth = depth;
      q.identity = m.identity;
      (q.key.pass == RenderPass::ALPHA || q.key.pass == RenderPass::MIST ? ordered : unordered).push_back(q);
    }
  }
  w.requests = unordered.size() + ordered.size();
  w.batches = build_batches(std::move(unordered), false).batches.size() + build_batches(std::move(ordered), true).batches.size();

  const SunLight* sun = nullptr;
  for (const SunLight& s : w.snapshot.suns) {
    if (s.shadow && (sun == nullptr || s.radiance.x > sun->radiance.x)) sun = &s;
  }
  if (sun != nullptr && far > near) {
    const float z0 = std::max(static_cast<float>(camera.near_clip), near);
    const float z1 = std::min(sun->shadow_max_distance, far);
    const std::vector<float> splits = Cascades::splits(z0, z1, 2, 0.5F);
    for (int c = 0; c < 2; ++c) {
      const auto corners = Cascades::slice_corners(view, proj, splits[static_cast<std::size_t>(c)],
                                                   splits[static_cast<std::size_t>(c) + 1]);
      const Cascades::Fit fit = Cascades::fit(Cascades::clip_to_heights(corners, low, high), sun->direction, SHADOW_MAP);
      Frustum box = Frustum::from_matrix(fit.view_projection);
      box.drop(Frustum::SIDE_NEAR);
      const float speck = c == 0 ? 0.0F : 2.0F * std::max(fit.texel.x, fit.texel.y);
      std::vector<DrawRequest> requests;
      for (std::size_t i = 0; i < w.snapshot.meshes.size(); ++i) {
        const MeshInstance& m = w.snapshot.meshes[i];
        if (!m.cast_shadow || casters[i].empty() || !box.intersects(m.bounds)) continue;
        const glm::vec3 ext = m.bounds.extent();
        if (!m.identity && 2.0F * std::max({ext.x, ext.y, ext.z}) < speck) continue;
        for (std::uint32_t r = 0; r < casters[i].size(); ++r) {
          DrawRequest q;
          q.geometry = static_cast<std::uint32_t>(i);
          q.run = r;
          q.key = casters[i][r].key;
          q.instance = static_cast<std::uint32_t>(i);
          q.identity = m.identity;
          requests.push_back(q);
        }
      }
      w.requests += requests.size();
      w.batches += build_batches(std::move(requests), false).batches.size();
    }
  }
  w.lights = select_omni_lights(w.snapshot.omnis, frustum, eye + forward * (0.5F * (near + far)), 8).size();
}

void BM_RenderPrepareBusyNight(benchmark::State& state) {
  BusyLevel& b = busy();
  FrameWork w;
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
