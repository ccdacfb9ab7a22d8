// The whole game through real frames for simulated hours: the shell with --auto on the
// made-up platform and renderer, frames of 1/60 s to a quarter of a second, the time scale
// forced to 16 (up to four simulated seconds a frame, the traffic's limit), the level
// restarted every ten simulated minutes through the shell's own level request, taking
// turns between two seeds. Unlike the headless run this animates: the crew's lifts, the
// toasts, the particles and the labels all run. Flat means: after every start of the same
// level the scene holds the same nodes outside cars, the same tasks, and (outside the
// sanitizers) no more heap than after its second start (the first fills the caches), a
// little slack aside; during play no
// car holds more than a car's worth of nodes, the nodes outside cars stay near the start's,
// and the animations, particles and tasks stay within what the cars there can explain.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/rng.h"
#include "soak/shell_harness.h"
#include "soak/soak_support.h"

namespace {

constexpr std::size_t MAX_NODES_PER_CAR = 16;
constexpr std::size_t MAX_ANIMATIONS_PER_CAR = 4;
constexpr std::size_t OTHER_NODES_SLACK = 40;  // the crew's cable, toasts, knocked props
constexpr std::size_t ANIMATIONS_SLACK = 24;   // the HUD's hints and toasts, the crew
constexpr std::size_t TASKS_MAX = 12;

struct Start {
  soak::Census census;
  std::size_t tasks = 0;
  std::size_t heap = 0;
};

TEST(FrameSoak, LevelAfterLevelTheSceneStaysFlat) {
  const double seconds = soak::soak_seconds(3.0 * 3600.0);
  constexpr double LEVEL_SECONDS = 10.0 * 60.0;
  const std::int64_t seeds[] = {12345, 7};
  // Endless levels: each runs its ten minutes (a shift would stop at its report after five).
  soak::ShellRun run({"--seed=12345", "--auto", "--impatient", "--speed=16", "--shift=0"});
  ASSERT_TRUE(run.settle());
  Rng rng(4242);

  std::map<std::int64_t, Start> first_start;
  double simulated = 0.0;
  double level_time = 0.0;
  int levels = 1;
  std::size_t frames = 0;
  std::size_t most_cars = 0, most_animations = 0, most_particles = 0, most_tasks = 0;
  std::map<std::int64_t, std::size_t> warm_heap;  // at the level's second start
  std::size_t last_heap = 0;
  const auto take_start = [&](std::int64_t seed) {
    Start now;
    now.census.count(run.tree.root());
    now.tasks = run.tree.running_task_count();
    now.heap = soak::SANITIZED ? 0 : soak::heap_in_use();
    last_heap = now.heap;
    const auto [it, first] = first_start.emplace(seed, now);
    if (first) return;
    const Start& was = it->second;
    EXPECT_EQ(now.census.other_nodes(), was.census.other_nodes()) << "start " << levels << " of seed " << seed;
    EXPECT_EQ(now.tasks, was.tasks) << "start " << levels << " of seed " << seed;
    if (soak::SANITIZED) return;
    // The first run of a level fills the caches (car models, glyphs, the recent list): the
    // heap is measured against the level's second start.
    const auto [warm, second] = warm_heap.emplace(seed, now.heap);
    if (second) return;
    EXPECT_LE(now.heap, warm->second + warm->second / 4 + (4U << 20)) << "start " << levels << " of seed " << seed;
  };
  take_start(seeds[0]);

  while (simulated < seconds && !run.ended && !::testing::Test::HasFailure()) {
    const double scale_before = run.tree.time_scale();
    run.frame(static_cast<std::uint64_t>(rng.randi_range(16, 250)));
    ++frames;
    const double dt = run.tree.frame_dt();
    simulated += dt;
    level_time += dt;
    ASSERT_EQ(scale_before, 16.0);
    const std::string fault = soak::flow_fault(*run.shell, run.tree);
    ASSERT_TRUE(fault.empty()) << fault << " (frame " << frames << ")";

    if (frames % 50 == 0) {
      soak::Census census;
      census.count(run.tree.root());
      const std::size_t tasks = run.tree.running_task_count();
      most_cars = std::max(most_cars, census.cars);
      most_animations = std::max(most_animations, census.animations);
      most_particles = std::max(most_particles, census.particles);
      most_tasks = std::max(most_tasks, tasks);
      const Start& start = first_start.at(run.shell->seed());
      EXPECT_LE(census.car_nodes, census.cars * MAX_NODES_PER_CAR) << "frame " << frames;
      EXPECT_LE(census.other_nodes(), start.census.other_nodes() + OTHER_NODES_SLACK) << "frame " << frames;
      EXPECT_LE(census.animations, start.census.animations + ANIMATIONS_SLACK + census.cars * MAX_ANIMATIONS_PER_CAR)
          << "frame " << frames;
      EXPECT_LE(tasks, TASKS_MAX) << "frame " << frames;
      // Every emitter holds at most its amount; none is left behind by a car that has gone.
      EXPECT_LE(census.emitters, start.census.emitters + census.cars * 4) << "frame " << frames;
    }

    if (level_time >= LEVEL_SECONDS) {
      level_time = 0.0;
      const std::int64_t seed = seeds[levels % 2];
      run.shell->request_level(seed);
      ASSERT_TRUE(run.settle(static_cast<std::uint64_t>(rng.randi_range(16, 250)))) << "level " << levels;
      ++levels;
      ASSERT_EQ(run.shell->seed(), seed);
      take_start(seed);
    }
  }
  EXPECT_FALSE(run.ended) << "the game quit by itself";
  EXPECT_TRUE(run.errors.empty()) << run.errors.front();
  std::printf("frame soak: %.0f simulated s in %zu frames, %d levels; most cars %zu, animations %zu, particles %zu, "
              "tasks %zu; nodes outside cars at the starts: seed 12345 %zu, seed 7 %zu; heap at the starts of "
              "seed 12345: first %zu KB, second %zu KB, at the last start %zu KB\n",
              simulated, frames, levels, most_cars, most_animations, most_particles, most_tasks,
              first_start[12345].census.other_nodes(),
              first_start.count(7) ? first_start[7].census.other_nodes() : 0, first_start[12345].heap >> 10,
              warm_heap.count(12345) ? warm_heap[12345] >> 10 : 0, last_heap >> 10);
}

}  // namespace
