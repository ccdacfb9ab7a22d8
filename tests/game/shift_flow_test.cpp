// A shift played in the game shell on the made-up platform, through the real frame loop: it
// ends on its step behind the shift report, keeps its bests and its replay, and the replay run
// headless prints the summary the played shift printed — for the director and for a player
// whose taps come in through the input route like a finger's.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/replay.h"
#include "game/replay_store.h"
#include "soak/shell_harness.h"
#include "traffic/simulation.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/shift_report.h"

namespace {

// The summary lines without the timings, which differ from run to run.
std::vector<std::string> comparable(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const bool summary = line.rfind("SIMTEST ", 0) == 0 || line.rfind("SHIFT ", 0) == 0;
    if (summary && line.rfind("SIMTEST timings:", 0) != 0) out.push_back(line);
  }
  return out;
}

std::vector<std::string> headless_replay(const std::filesystem::path& file, int* exit_code = nullptr) {
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(Options::parse_args(std::vector<std::string>{"--simtest", "--replay=" + file.string()}));
  std::vector<std::string> lines;
  shell->set_print_line([&lines](std::string_view line) { lines.emplace_back(line); });
  shell->set_print_error([](std::string_view) {});
  shell->start();
  EXPECT_TRUE(shell->quit_requested());
  if (exit_code != nullptr) *exit_code = shell->exit_code();
  return lines;
}

struct PlayedShift {
  std::vector<std::string> lines;
  bool report_open = false;
  bool paused = false;
  std::int64_t steps = 0;
  std::filesystem::path replay;
};

// Plays a shift to its end, tapping `taps` (simulated second, light) through the input route
// as a finger would, at a high game speed.
PlayedShift play_shift(soak::ShellRun& run, double seconds, const std::vector<std::pair<double, Dir>>& taps) {
  PlayedShift out;
  std::vector<std::string>& lines = out.lines;
  run.shell->set_print_line([&lines](std::string_view line) { lines.emplace_back(line); });
  EXPECT_TRUE(run.settle());
  std::size_t next = 0;
  for (int frame = 0; frame < 20000 && !run.ended; ++frame) {
    const Simulation* sim = run.shell->simulation();
    if (sim != nullptr && next < taps.size() && sim->seconds() >= taps[next].first) {
      glm::vec2 at{0.0F};
      const TrafficLight& light = *run.shell->traffic()->lights[taps[next].second];
      if (run.shell->on_view(light.tap_point(), &at)) {
        run.platform.pending.input.push_back(InputEvent::touch(0, true, at));
        run.platform.pending.input.push_back(InputEvent::touch(0, false, at));
      }
      ++next;
    }
    run.frame(sim != nullptr && next < taps.size() ? 17 : 100);
  }
  out.report_open = run.shell->report() != nullptr && run.shell->report()->is_open();
  out.paused = run.tree.paused();
  out.steps = run.shell->simulation() != nullptr ? run.shell->simulation()->steps() : -1;
  (void)seconds;
  return out;
}

TEST(ShiftFlow, TheDirectorsShiftEndsBehindTheReportAndItsReplayPrintsTheSameSummary) {
  for (const std::int64_t seed : {3, 12345, 777}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    soak::ShellRun probe({"--mute"});  // a private data folder for the file asked for below
    const std::filesystem::path file = probe.data_dir.path() / "shift.replay";
    soak::ShellRun run({"--seed=" + std::to_string(seed), "--auto", "--skip-briefing", "--shift=60", "--speed=40",
                        "--record=" + file.string(), "--quit-after-shift", "--mute"});
    const PlayedShift played = play_shift(run, 60.0, {});
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(played.report_open);
    EXPECT_TRUE(played.paused);
    EXPECT_EQ(played.steps, Simulation::steps_in(60.0));
    const std::vector<std::string> want = comparable(played.lines);
    ASSERT_EQ(want.size(), 4U);  // seed, result, rogues, shift
    EXPECT_EQ(want[3].rfind("SHIFT seconds=60 stars=3 ", 0), 0U) << want[3];
    int status = -1;
    EXPECT_EQ(comparable(headless_replay(file, &status)), want);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
  }
}

TEST(ShiftFlow, APlayersTappedShiftReplaysHeadlessToTheSameSummary) {
  for (const std::int64_t seed : {5, 4711, 90210}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    soak::ShellRun probe({"--mute"});
    const std::filesystem::path file = probe.data_dir.path() / "player.replay";
    soak::ShellRun run({"--seed=" + std::to_string(seed), "--skip-briefing", "--shift=60", "--speed=3",
                        "--record=" + file.string(), "--quit-after-shift", "--mute"});
    const PlayedShift played = play_shift(run, 60.0, {{1.0, EAST}, {14.0, EAST}, {19.0, WEST}, {33.0, WEST},
                                                      {38.0, EAST}, {50.0, EAST}, {55.0, WEST}});
    EXPECT_TRUE(played.report_open);
    const std::vector<std::string> want = comparable(played.lines);
    ASSERT_EQ(want.size(), 4U);
    std::string why;
    const std::optional<Replay> replay = ReplayStore::load(file, &why);
    ASSERT_TRUE(replay) << why;
    EXPECT_EQ(replay->taps.size(), 7U);  // every tap switched a light
    EXPECT_EQ(comparable(headless_replay(file)), want);
    // The shift is kept in the store too.
    EXPECT_FALSE(ReplayStore::list().empty());
    // And its bests beside the level.
    const std::vector<SavedLevels::Entry> saved = SavedLevels::load_all();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front().seed_value, seed);
    EXPECT_EQ(saved.front().shifts_played, 1);
    ASSERT_TRUE(saved.front().best_shift_score.has_value());
  }
}

// A replay whose taps no longer find what they switched plays otherwise: the headless run says
// so and fails rather than passing off another shift as the recorded one.
TEST(ShiftFlow, AReplayThatPlaysOtherwiseIsReportedAndFails) {
  soak::ShellRun probe({"--mute"});
  Replay replay;
  replay.build = "elsewhere";
  replay.seed = 12345;
  replay.shift_seconds = 30.0;
  replay.taps.push_back({.step = 10, .target = Replay::Tap::Target::EAST_LIGHT, .car = -1});
  replay.taps.push_back({.step = 20, .target = Replay::Tap::Target::CAR, .car = 999});  // no such car
  replay.result_line = "SIMTEST result: seconds=30 passed=1 crashes=0 anger=0.0 score=10 max_cars=3";
  replay.rogues_line = "SIMTEST rogues: jumpers=0 stuck=0 landslides=0 recovered=0 waiting_for_tow=0";
  const std::filesystem::path file = probe.data_dir.path() / "other.replay";
  std::ofstream(file) << replay.to_text();
  int status = 0;
  headless_replay(file, &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
