// The shell's start-up up to the headless simulation run, driven in-process with its lines
// caught. The whole-program runs with golden text are in tests/integration.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_shell.h"
#include "traffic/simulation.h"
#include "game/options.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "voxel/shared_materials.h"

namespace {

// Whether the line is the timing line: three whole numbers of milliseconds and nothing else.
bool is_timing_line(const std::string& line) {
  unsigned a = 0, b = 0, c = 0;
  int end = -1;
  const int n = std::sscanf(line.c_str(), "SIMTEST timings: generate=%ums mesh=%ums sim=%ums%n", &a, &b, &c, &end);
  return n == 3 && end == static_cast<int>(line.size()) && line.find('-') == std::string::npos;
}

// Whether the line is the first line for the seed, with whole-metre works ends and a direction.
bool is_seed_line(const std::string& line, long long seed) {
  long long got = -1;
  int from = 0, to = 0, end = -1;
  char closed[8] = {};
  const int n = std::sscanf(line.c_str(), "SIMTEST seed=%lld works=%d..%d closed=%7s%n", &got, &from, &to, closed, &end);
  const std::string dir(closed);
  return n == 4 && end == static_cast<int>(line.size()) && got == seed && from < to && (dir == "EAST" || dir == "WEST");
}

struct ShellRun {
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> lines;

  explicit ShellRun(const std::vector<std::string>& args) {
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([this](std::string_view line) { lines.emplace_back(line); });
    shell->start();
  }
  TrafficManager& traffic() const { return *shell->traffic(); }
};

TEST(SimtestSteps, WholeStepsOfAThirtiethOfASecond) {
  struct Case {
    double seconds;
    std::int64_t steps;
  };
  const Case cases[] = {{60.0, 1800}, {3600.0, 108000}, {0.0, 0}, {1.0, 30}, {0.1, 3}, {0.7, 21}, {0.05, 1},
                        {0.0333, 0},  {0.0334, 1},      {-5.0, 0}, {600.0, 18000}, {1e-9, 0}};
  for (const Case& c : cases) EXPECT_EQ(Simulation::steps_in(c.seconds), c.steps) << c.seconds;
  // Every whole second and every tenth up to an hour lands on its exact count.
  for (int tenths = 0; tenths <= 36000; ++tenths) {
    const double seconds = tenths / 10.0;
    ASSERT_EQ(Simulation::steps_in(seconds), tenths * 3) << seconds;
  }
  // Absurd lengths are clamped instead of overflowing.
  EXPECT_GT(Simulation::steps_in(1e300), 0);
}

TEST(Simtest, ZeroSecondsPrintsTheFourLinesWithNothingSimulated) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--simtest=0"},
                                               std::vector<std::string>{"--simtest"}}) {
    ShellRun run(args);
    ASSERT_EQ(run.lines.size(), 4U) << args[0];
    EXPECT_TRUE(is_seed_line(run.lines[0], 12345)) << run.lines[0];
    EXPECT_TRUE(is_timing_line(run.lines[1])) << run.lines[1];
    EXPECT_EQ(run.lines[2], "SIMTEST result: seconds=0 passed=0 crashes=0 anger=0.0 score=0 max_cars=0");
    EXPECT_EQ(run.lines[3], "SIMTEST rogues: jumpers=0 stuck=0 landslides=0 recovered=0 waiting_for_tow=0");
    EXPECT_TRUE(run.shell->quit_requested());
    EXPECT_EQ(run.shell->exit_code(), 0);
    EXPECT_EQ(run.traffic().elapsed, 0.0);
    EXPECT_TRUE(SharedMaterials::is_initialised());
  }
}

TEST(Simtest, BuildsTheLevelUnderTheShellAndStepsOnlyItself) {
  ShellRun run({"--simtest=2", "--seed=777"});
  const std::string works = std::to_string(static_cast<int>(run.shell->level()->works_start_x));
  EXPECT_EQ(run.lines[0].rfind("SIMTEST seed=777 works=" + works + "..", 0), 0U) << run.lines[0];
  EXPECT_EQ(run.shell->find("Level/Traffic"), run.shell->traffic());
  EXPECT_NE(run.shell->find("Level/Terrain"), nullptr);
  EXPECT_NE(run.shell->find("Level/Traffic/RecoveryCrew"), nullptr);
  EXPECT_FALSE(run.traffic().running);
  EXPECT_NEAR(run.traffic().elapsed, 2.0, 1e-9);
  ASSERT_NE(run.shell->director(), nullptr);
  // The director's construction forced both lights red; after 2 s west has been given green.
  EXPECT_EQ(run.traffic().lights[WEST]->state, TrafficLight::GREEN);
  EXPECT_EQ(run.traffic().lights[EAST]->state, TrafficLight::RED);
  // A frame now would step the traffic again only if it were running.
  run.tree.frame(0.5);
  EXPECT_NEAR(run.traffic().elapsed, 2.0, 1e-9);
}

TEST(Simtest, TrafficFlagsReachTheManager) {
  ShellRun plain({"--simtest=0"});
  EXPECT_TRUE(plain.traffic().rogues_enabled);
  EXPECT_EQ(plain.traffic().rogue_patience, TrafficManager::ROGUE_PATIENCE_SECONDS);
  EXPECT_EQ(plain.traffic().rogue_chance, TrafficManager::ROGUE_CHANCE_PER_SECOND);

  ShellRun flagged({"--simtest=0", "--impatient", "--no-rogues"});
  EXPECT_FALSE(flagged.traffic().rogues_enabled);
  EXPECT_EQ(flagged.traffic().rogue_patience, 6.0);
  EXPECT_DOUBLE_EQ(flagged.traffic().rogue_chance, 0.4);
  EXPECT_EQ(flagged.lines[3].rfind("SIMTEST rogues: jumpers=0 ", 0), 0U);
}

TEST(Simtest, ChaosKeepsBothLightsGreenAndWrecksWaitForATow) {
  ShellRun run({"--simtest=300", "--seed=12345", "--chaos"});
  EXPECT_EQ(run.shell->director(), nullptr);
  EXPECT_EQ(run.traffic().lights[EAST]->state, TrafficLight::GREEN);
  EXPECT_EQ(run.traffic().lights[WEST]->state, TrafficLight::GREEN);
  EXPECT_GT(run.traffic().crashes, 0);
  int wrecks = 0;
  for (const Car* car : run.traffic().all_cars()) {
    wrecks += car->crashed || car->stuck ? 1 : 0;
    EXPECT_EQ(car->tow, Car::NONE) << "nobody asks for a tow";
  }
  EXPECT_GE(wrecks, 2);
  EXPECT_EQ(run.lines[3], "SIMTEST rogues: jumpers=0 stuck=0 landslides=0 recovered=0 waiting_for_tow=" +
                              std::to_string(wrecks));
  const std::string result = "SIMTEST result: seconds=300 passed=" + std::to_string(run.traffic().passed) +
                             " crashes=" + std::to_string(run.traffic().crashes);
  EXPECT_EQ(run.lines[2].rfind(result, 0), 0U) << run.lines[2];
}

TEST(Simtest, TheResultLineReportsTheManagersCounters) {
  ShellRun run({"--simtest=90.5", "--seed=99"});
  const TrafficManager& t = run.traffic();
  EXPECT_NEAR(t.elapsed, 2715 / 30.0, 1e-9);  // 90.5 s are 2715 steps
  char expected[200];
  std::snprintf(expected, sizeof expected, "SIMTEST result: seconds=90 passed=%d crashes=%d anger=%.1f score=%d ", t.passed,
                t.crashes, t.anger, t.score());
  EXPECT_EQ(run.lines[2].rfind(expected, 0), 0U) << run.lines[2] << "\n" << expected;
  EXPECT_GT(t.passed, 0);
}

}  // namespace

namespace {

int count_cars(const Node& node) {
  int n = dynamic_cast<const Car*>(&node) != nullptr ? 1 : 0;
  for (std::size_t i = 0; i < node.child_count(); ++i) n += count_cars(*node.child(i));
  return n;
}

// The headless run has no frames, yet cars that left are freed as it goes: only the cars
// still on the map are in the tree.
TEST(SimtestMemory, CarsThatLeftAreFreedAsTheRunGoes) {
  ShellRun run({"--simtest=900", "--seed=12345"});
  ASSERT_GT(run.traffic().passed, 100);
  EXPECT_EQ(count_cars(*run.shell->level_root()), static_cast<int>(run.traffic().all_car_count()));
}

// Towed cars are freed in a run without frames too, not left in the tree out of every list:
// the crew frees each in the step its lift ends, so at most the one it is lifting remains.
TEST(SimtestMemory, TowedCarsAreFreedAsTheRunGoes) {
  ShellRun run({"--simtest=900", "--seed=12345", "--impatient"});
  ASSERT_GT(run.traffic().recovered, 3) << "the run must tow cars to say anything";
  const int lifting = run.traffic().crew->state == RecoveryCrew::LIFT && run.traffic().crew->target() != nullptr ? 1 : 0;
  EXPECT_EQ(count_cars(*run.shell->level_root()), static_cast<int>(run.traffic().all_car_count()) + lifting);
}

}  // namespace
