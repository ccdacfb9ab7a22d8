// The scene tree's per-frame cost at the size of a level: props, chunks and cars with their
// labels, a few dozen running animations and the particle effects of several wrecks.
#include <benchmark/benchmark.h>

#include <glm/vec3.hpp>

#include "scene/animation.h"
#include "scene/mesh_node.h"
#include "scene/particle_emitter.h"
#include "scene/scene_tree.h"
#include "scene/text_label.h"

namespace {

void build_level(SceneTree& tree, int cars) {
  Node* level = tree.root().make_child<Node>("Level");
  Node* props = level->make_child<Node>("Props");
  for (int i = 0; i < 600; ++i) props->make_child<MeshNode>()->set_position({static_cast<float>(i % 160), 13, 20});
  Node* terrain = level->make_child<Node>("Terrain");
  for (int i = 0; i < 50; ++i) terrain->make_child<MeshNode>();
  Node* traffic = level->make_child<Node>("Traffic");
  for (int i = 0; i < cars; ++i) {
    Node* car = traffic->make_child<Node>();
    car->make_child<MeshNode>();
    car->make_child<TextLabel>()->top_level = true;
    car->make_child<TextLabel>()->top_level = true;
    // A very long animation keeps one running per car.
    car->animate().scale_to(*car, glm::vec3(1.0F), 1e9);
    if (i % 8 == 0) {
      auto* smoke = car->make_child<ParticleEmitter>();
      smoke->amount = 24;
      smoke->lifetime = 2.2;
      smoke->initial_velocity_min = 0.8;
      smoke->initial_velocity_max = 1.6;
    }
  }
}

void BM_FrameOfALevel(benchmark::State& state) {
  SceneTree tree;
  build_level(tree, static_cast<int>(state.range(0)));
  for (auto _ : state) tree.frame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameOfALevel)->Arg(20)->Arg(80);

Task frame_waiter(SceneTree* tree) {
  for (;;) co_await tree->next_frame();
}

void BM_FrameWithWaitingTasks(benchmark::State& state) {
  SceneTree tree;
  for (int i = 0; i < state.range(0); ++i) tree.start(frame_waiter(&tree), &tree.root());
  for (auto _ : state) tree.frame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithWaitingTasks)->Arg(4)->Arg(64);

}  // namespace
