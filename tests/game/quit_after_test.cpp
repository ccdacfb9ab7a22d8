// --quit-after: the played game, driven through real frames of uneven length at various game
// speeds, prints after the given simulated seconds the same summary as the headless run of
// the level with the same flags (seed, result and jumpers lines alike; only the timings
// differ) and quits. Play runs the level through the same fixed steps however the frames fall,
// and keeping poses to draw between steps changes nothing of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_shell.h"
#include "game/options.h"
#include "scene/scene_tree.h"
#include "soak/shell_harness.h"
#include "traffic/simulation.h"

namespace {

std::vector<std::string> summary_of(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.rfind("SIMTEST ", 0) == 0) out.push_back(line);
  }
  return out;
}

// The headless run's four lines.
std::vector<std::string> headless(std::int64_t seed, double seconds, const std::vector<std::string>& flags) {
  std::vector<std::string> args{"--simtest=" + std::to_string(static_cast<int>(seconds)),
                                "--seed=" + std::to_string(seed)};
  args.insert(args.end(), flags.begin(), flags.end());
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(Options::parse_args(args));
  std::vector<std::string> lines;
  shell->set_print_line([&lines](std::string_view line) { lines.emplace_back(line); });
  shell->start();
  EXPECT_TRUE(shell->quit_requested());
  return summary_of(lines);
}

struct Played {
  std::vector<std::string> summary;
  bool quit = false;
  int exit_code = -1;
  int frames = 0;
  std::int64_t steps = 0;
  bool interpolated = false;
};

// The game played by the director with quit-after, on the made-up platform: frames of the
// given lengths (in milliseconds of the platform's clock) in turn, from the offset'th on.
Played played(std::int64_t seed, double seconds, int speed, const std::vector<std::string>& flags,
              const std::vector<std::uint64_t>& frame_ms, std::size_t offset) {
  // The headless run is endless unless a shift is asked for, and so is this game (flags given
  // after it win).
  std::vector<std::string> args{"--seed=" + std::to_string(seed), "--auto", "--skip-briefing",
                                "--quit-after=" + std::to_string(static_cast<int>(seconds)),
                                "--speed=" + std::to_string(speed), "--mute", "--shift=0"};
  args.insert(args.end(), flags.begin(), flags.end());
  soak::ShellRun run(args);
  std::vector<std::string> lines;
  run.shell->set_print_line([&lines](std::string_view line) { lines.emplace_back(line); });
  Played out;
  constexpr int MAX_FRAMES = 20000;
  for (int i = 0; i < MAX_FRAMES && !run.ended; ++i) {
    run.frame(frame_ms[(offset + static_cast<std::size_t>(i)) % frame_ms.size()]);
    ++out.frames;
    if (run.shell->simulation()) {
      out.steps = run.shell->simulation()->steps();
      out.interpolated = run.shell->simulation()->interpolated();
    }
  }
  out.summary = summary_of(lines);
  out.quit = run.shell->quit_requested();
  out.exit_code = run.shell->exit_code();
  EXPECT_TRUE(run.errors.empty()) << run.errors.front();
  return out;
}

// Plays 20 seeds with the flags through the frames and compares each summary with the headless
// run's; the numbers of cases whose headless run had crashes and queue jumpers.
struct Compared {
  int cases = 0;
  int crashed = 0;
  int jumped = 0;
};
Compared play_like_headless(const std::vector<std::string>& flags, std::size_t offset) {
  constexpr double SECONDS = 600.0;
  // A 60 Hz frame, a 30 Hz one, a slow one and a hitch (the frame loop's longest).
  const std::vector<std::uint64_t> frames{17, 33, 100, 250};
  // At the largest speeds one frame would run past the steps a frame may run: the rest is
  // dropped, which must not change what the level does either.
  const std::vector<int> speeds{12, 16, 40, 125};
  Compared out;
  for (std::int64_t seed = 1; seed <= 20; ++seed) {
    const int speed = speeds[(static_cast<std::size_t>(seed) + offset) % speeds.size()];
    SCOPED_TRACE("seed " + std::to_string(seed) + (flags.empty() ? "" : " " + flags[0]) + " speed " +
                 std::to_string(speed));
    const std::vector<std::string> want = headless(seed, SECONDS, flags);
    EXPECT_EQ(want.size(), 4U);
    if (want.size() != 4U) continue;
    const Played got = played(seed, SECONDS, speed, flags, frames, static_cast<std::size_t>(seed) + offset);
    EXPECT_TRUE(got.quit) << "still playing after " << got.frames << " frames, " << got.steps << " steps";
    EXPECT_EQ(got.exit_code, 0);
    EXPECT_TRUE(got.interpolated);
    EXPECT_EQ(got.steps, Simulation::steps_in(SECONDS));
    EXPECT_EQ(got.summary.size(), 4U);
    if (got.summary.size() != 4U) continue;
    EXPECT_EQ(got.summary[0], want[0]);
    EXPECT_EQ(got.summary[1].rfind("SIMTEST timings: ", 0), 0U) << got.summary[1];
    EXPECT_EQ(got.summary[2], want[2]);
    EXPECT_EQ(got.summary[3], want[3]);
    ++out.cases;
    out.crashed += want[2].find(" crashes=0 ") == std::string::npos ? 1 : 0;
    out.jumped += want[3].find(" jumpers=0 ") == std::string::npos ? 1 : 0;
  }
  return out;
}

TEST(QuitAfter, PlayedThroughUnevenFramesItPrintsTheHeadlessRunsSummary) {
  for (const std::vector<std::string>& flags : {std::vector<std::string>{}, std::vector<std::string>{"--no-rogues"}}) {
    EXPECT_EQ(play_like_headless(flags, flags.size()).cases, 20);
  }
}

// Queue jumpers turning out, wrecks spinning and cars toppling off a bank all move in the
// steps, so a played level with them is the headless one too.
TEST(QuitAfter, PlayedWithImpatientDriversItPrintsTheHeadlessRunsSummary) {
  const Compared c = play_like_headless({"--impatient"}, 2);
  EXPECT_EQ(c.cases, 20);
  // Not a quiet run: the comparison takes in queue jumpers and crashes.
  EXPECT_GT(c.crashed, 0);
  EXPECT_GT(c.jumped, 0);
}

// A shift's drivers grow impatient over it, in play as in the headless run of the same shift:
// the played shift ends on the step quit-after asks for, with the headless run's summary.
TEST(QuitAfter, PlayedAsAShiftItPrintsTheHeadlessShiftsSummary) {
  const Compared c = play_like_headless({"--shift=600"}, 3);
  EXPECT_EQ(c.cases, 20);
  EXPECT_GT(c.jumped, 0);
}

TEST(QuitAfter, PlayDrawsBetweenTheStepsTheSimulationHasRun) {
  soak::ShellRun run({"--seed=7", "--auto", "--skip-briefing", "--mute"});
  ASSERT_TRUE(run.settle());
  int checked = 0;
  for (const std::uint64_t ms : {17, 17, 33, 5, 100, 17, 250, 17}) {
    run.frame(ms);
    ASSERT_NE(run.shell->simulation(), nullptr);
    const Simulation& sim = *run.shell->simulation();
    EXPECT_TRUE(sim.interpolated());
    EXPECT_EQ(run.tree.blend_step(), sim.steps());
    EXPECT_EQ(run.tree.blend_alpha(), sim.alpha());
    ++checked;
  }
  EXPECT_GT(run.shell->simulation()->steps(), 0);
  EXPECT_EQ(checked, 8);
}

}  // namespace
