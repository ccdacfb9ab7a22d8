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

#include "core/daily_shift.h"
#include "core/saved_levels.h"
#include "core/shift_rules.h"
#include "game/game_shell.h"
#include "game/replay.h"
#include "game/replay_store.h"
#include "soak/shell_harness.h"
#include "traffic/simulation.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/shift_report.h"
#include "ui/site_briefing.h"
#include "gui/containers.h"
#include "gui/widgets.h"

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

// Runs frames until the shift report opens (or the run ends).
bool until_report(soak::ShellRun& run, int max_frames = 20000) {
  for (int i = 0; i < max_frames && !run.ended; ++i) {
    if (run.shell->report()->is_open()) return true;
    run.frame(100);
  }
  return run.shell->report()->is_open();
}

const SavedLevels::Entry* saved(std::int64_t seed, std::vector<SavedLevels::Entry>& all) {
  all = SavedLevels::load_all();
  for (const SavedLevels::Entry& e : all) {
    if (e.seed_value == seed) return &e;
  }
  return nullptr;
}

TEST(ShiftFlow, KeepGoingPlaysOnPastTheShiftWithNoEnd) {
  soak::ShellRun run({"--seed=7", "--auto", "--skip-briefing", "--shift=20", "--speed=40", "--mute"});
  ASSERT_TRUE(run.settle());
  ASSERT_TRUE(until_report(run));
  const std::int64_t end = Simulation::steps_in(20.0);
  EXPECT_EQ(run.shell->simulation()->steps(), end);
  // Held there: pause and resume (Back, Escape) do not leave the report.
  run.shell->resume();
  EXPECT_TRUE(run.tree.paused());
  run.frame(100);
  EXPECT_EQ(run.shell->simulation()->steps(), end);

  run.shell->report()->keep_going_button()->pressed.emit();
  EXPECT_FALSE(run.shell->report()->is_open());
  EXPECT_FALSE(run.tree.paused());
  for (int i = 0; i < 20; ++i) run.frame(100);
  EXPECT_GT(run.shell->simulation()->steps(), end + 300);
  EXPECT_FALSE(run.shell->report()->is_open());  // no second end
  EXPECT_FALSE(run.shell->hud()->shift_panel()->visible);
  EXPECT_TRUE(run.errors.empty()) << run.errors.front();
}

TEST(ShiftFlow, RetryPlaysTheSameLevelAndNextShiftAnother) {
  soak::ShellRun run({"--seed=7", "--auto", "--skip-briefing", "--shift=10", "--speed=40", "--mute"});
  ASSERT_TRUE(run.settle());
  ASSERT_TRUE(until_report(run));
  run.shell->report()->retry_button()->pressed.emit();
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(run.shell->seed(), 7);
  EXPECT_FALSE(run.shell->report()->is_open());
  ASSERT_NE(run.shell->shift(), nullptr);
  EXPECT_FALSE(run.shell->shift()->ended());
  ASSERT_TRUE(until_report(run));
  run.shell->report()->next_button()->pressed.emit();
  ASSERT_TRUE(run.settle());
  EXPECT_NE(run.shell->seed(), 7);
  EXPECT_TRUE(run.shell->playing());
  std::vector<SavedLevels::Entry> all;
  const SavedLevels::Entry* seven = saved(7, all);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->plays, 2);
  EXPECT_EQ(seven->shifts_played, 2);
}

// However short a shift is asked to be, it lasts a step, and not while the briefing holds play.
TEST(ShiftFlow, AShiftShorterThanAStepEndsAfterOneStepOnceTheBriefingIsThrough) {
  soak::ShellRun run({"--seed=9", "--brief=5", "--shift=0.001", "--mute"});
  ASSERT_TRUE(run.settle());
  for (int i = 0; i < 5; ++i) run.frame(100);
  EXPECT_TRUE(run.shell->briefing()->is_open());
  EXPECT_FALSE(run.shell->report()->is_open());
  run.platform.pending.input.push_back(InputEvent::touch(0, true, {600.0F, 400.0F}));
  run.platform.pending.input.push_back(InputEvent::touch(0, false, {600.0F, 400.0F}));
  ASSERT_TRUE(until_report(run, 50));
  EXPECT_EQ(run.shell->simulation()->steps(), 1);
}

// A level left before its shift ends counts as played, with its score, but sets no shift best.
TEST(ShiftFlow, ALevelLeftBeforeItsShiftEndsRecordsThePlayButNoShiftBest) {
  soak::ShellRun run({"--seed=31337", "--auto", "--skip-briefing", "--shift=120", "--speed=20", "--mute"});
  ASSERT_TRUE(run.settle());
  for (int i = 0; i < 20; ++i) run.frame(100);
  ASSERT_FALSE(run.shell->shift()->ended());
  run.shell->request_level(4);
  ASSERT_TRUE(run.settle());
  std::vector<SavedLevels::Entry> all;
  const SavedLevels::Entry* left = saved(31337, all);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->plays, 1);
  EXPECT_EQ(left->shifts_played, 0);
  EXPECT_FALSE(left->best_shift_score.has_value());
  EXPECT_EQ(left->best_stars, 0);
}

TEST(ShiftFlow, TodaysShiftPlaysTheDaysLevelKeepsTheStreakAndSharesTheDate) {
  soak::ShellRun run({"--daily=2027-01-04", "--auto", "--skip-briefing", "--shift=20", "--speed=40", "--mute"});
  run.platform.address = "https://example.org/hobrane/";
  ASSERT_TRUE(run.settle());
  const DailyShift::Date day{2027, 1, 4};
  EXPECT_EQ(run.shell->seed(), DailyShift::seed_for(day));
  ASSERT_TRUE(until_report(run));
  const int stars = run.shell->shift()->result()->stars;
  ASSERT_GE(stars, 1);  // the director on its own par
  const DailyShift::Streak streak = SavedLevels::load_streak();
  EXPECT_EQ(streak.days, 1);
  EXPECT_EQ(streak.last_day, DailyShift::day_number(day));

  run.shell->report()->share_button()->pressed.emit();
  const std::string& line = run.platform.shared;
  EXPECT_EQ(line.rfind("HOBRANE 2027-01-04 " + ShiftRules::stars_text(stars) + " ", 0), 0U) << line;
  const std::string address = " https://example.org/hobrane/?daily=2027-01-04&shift=20&replay=";
  const std::size_t at = line.find(address);
  ASSERT_NE(at, std::string::npos) << line;
  // The address carries the shift's replay: a friend following it watches this shift.
  std::string why;
  const std::optional<Replay> replay = Replay::from_url(line.substr(at + address.size()), &why);
  ASSERT_TRUE(replay) << why;
  EXPECT_EQ(replay->seed, DailyShift::seed_for(day));
  EXPECT_EQ(replay->daily_date, "2027-01-04");
  EXPECT_TRUE(replay->director);
  EXPECT_EQ(replay->outcome_hash(), ReplayStore::load(ReplayStore::list().front(), &why)->outcome_hash());
}

// Watching a recorded shift: its lights are the recording's, the watcher's taps do nothing,
// nothing is recorded as played, and its report offers no KEEP GOING.
TEST(ShiftFlow, AWatchedReplayPlaysTheRecordedShiftAndTakesNoTaps) {
  soak::ShellRun probe({"--mute"});
  const std::filesystem::path file = probe.data_dir.path() / "watch.replay";
  std::vector<std::string> recorded;
  {
    soak::ShellRun run({"--seed=12", "--skip-briefing", "--shift=30", "--speed=3", "--record=" + file.string(),
                        "--quit-after-shift", "--mute"});
    recorded = comparable(play_shift(run, 30.0, {{1.0, WEST}, {12.0, WEST}, {16.0, EAST}}).lines);
  }
  ASSERT_EQ(recorded.size(), 4U);

  soak::ShellRun watch({"--replay=" + file.string(), "--speed=3", "--quit-after-shift", "--mute"});
  const PlayedShift watched = play_shift(watch, 30.0, {{2.0, EAST}, {5.0, WEST}, {9.0, EAST}});
  EXPECT_TRUE(watch.shell->watching());
  EXPECT_TRUE(watched.report_open);
  EXPECT_FALSE(watch.shell->report()->keep_going_button()->visible);
  EXPECT_EQ(comparable(watched.lines), recorded);  // the watcher's taps changed nothing
  std::vector<SavedLevels::Entry> all;
  EXPECT_EQ(saved(12, all), nullptr);
  EXPECT_TRUE(watch.errors.empty()) << watch.errors.front();

  // The same shift from a shared address's replay text.
  std::string why;
  const std::optional<Replay> replay = ReplayStore::load(file, &why);
  ASSERT_TRUE(replay) << why;
  soak::ShellRun linked({"--replay-url=" + replay->to_url(), "--speed=3", "--quit-after-shift", "--mute"});
  EXPECT_EQ(comparable(play_shift(linked, 30.0, {}).lines), recorded);
  EXPECT_TRUE(linked.shell->watching());
}

// A replay that cannot be read leaves the game on its title menu, saying why.
TEST(ShiftFlow, AReplayThatCannotBeReadOpensTheTitleMenuWithALine) {
  soak::ShellRun probe({"--mute"});
  const std::filesystem::path file = probe.data_dir.path() / "bad.replay";
  std::ofstream(file) << "not a replay\n";
  soak::ShellRun run({"--replay=" + file.string(), "--mute"});
  ASSERT_TRUE(run.settle());
  EXPECT_FALSE(run.shell->playing());
  EXPECT_TRUE(run.shell->menu()->visible);
  ASSERT_EQ(run.errors.size(), 1U);
  EXPECT_NE(run.errors[0].find("cannot watch that replay"), std::string::npos) << run.errors[0];
}

}  // namespace
