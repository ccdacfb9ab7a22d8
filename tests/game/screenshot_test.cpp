// The delayed screenshot and the frame loop, over a made-up window and renderer: the delay in
// real seconds whatever the pause and the game speed, the read-back of a drawn frame before it
// is shown, the printed line, quitting (or not, with keep-open), a save that fails, and the
// loop's own duties (close requests, frame times, the view size, undrawable frames).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "game/fake_window.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "platform/frame_png.h"
#include "scene/scene_tree.h"
#include "support/child_process.h"
#include "support/temp_files.h"
#include "traffic/traffic_manager.h"

namespace {

using test_support::FakePlatform;
using test_support::FakeRenderer;

struct Window {
  test_support::TempDir data_dir{"hobrane_window"};
  std::vector<std::string> log;
  FakePlatform platform;
  FakeRenderer renderer;
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  std::unique_ptr<FrameLoop> loop;

  explicit Window(const std::vector<std::string>& args) {
    SavedLevels::set_data_dir(data_dir.path());
    platform.log = &log;
    renderer.log = &log;
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([this](std::string_view line) { lines.emplace_back(line); });
    shell->set_print_error([this](std::string_view line) { errors.emplace_back(line); });
    shell->set_platform(&platform);
    loop = std::make_unique<FrameLoop>(tree, *shell, platform, renderer);
    shell->start();
  }
  ~Window() { SavedLevels::set_data_dir({}); }

  // One frame, ms milliseconds after the last one on the platform's clock.
  bool frame(std::uint64_t ms = 100) {
    platform.now_ms += ms;
    return loop->run_frame();
  }
  void until_level() {
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) frame();
    ASSERT_TRUE(shell->first_level_started());
  }
  bool saved() const { return !platform.saved_paths.empty(); }
  bool printed(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

TEST(Screenshot, TakenAfterTheDelayInRealSecondsWhilePausedAtAnySpeed) {
  Window w({"--seed=5", "--skip-briefing", "--speed=3", "--shot-delay=1.5", "--screenshot=out/day.png"});
  w.until_level();
  EXPECT_DOUBLE_EQ(w.tree.time_scale(), 3.0);
  w.tree.set_paused(true);
  // The delay counts from the frame after the level start: 1.5 s are 15 frames of 100 ms.
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(w.frame());
    ASSERT_FALSE(w.saved()) << "after " << (i + 1) * 100 << " ms";
  }
  EXPECT_FALSE(w.frame());  // saved, printed, quit
  ASSERT_EQ(w.platform.saved_paths, std::vector<std::string>{"out/day.png"});
  EXPECT_TRUE(w.printed("Saved screenshot to out/day.png"));
  EXPECT_TRUE(w.errors.empty());
  EXPECT_TRUE(w.shell->quit_requested());
  EXPECT_EQ(w.shell->exit_code(), 0);
  // The frame was read back after it had been drawn and before it was shown.
  ASSERT_GE(w.log.size(), 3U);
  EXPECT_EQ(w.log[w.log.size() - 3], "draw");
  EXPECT_EQ(w.log[w.log.size() - 2], "save out/day.png");
  EXPECT_EQ(w.log[w.log.size() - 1], "swap");
  // Nothing more happens once the shell has asked to quit.
  EXPECT_FALSE(w.frame());
  EXPECT_EQ(w.platform.saved_paths.size(), 1U);
}

TEST(Screenshot, DelayDefaultsToThreeSecondsAndABareOneIsNone) {
  struct Case {
    std::string delay_arg;
    int frames_before;  // frames of 100 ms after the level start without a save
  };
  const Case cases[] = {{"", 29}, {"--shot-delay", 0}, {"--shot-delay=0.25", 2}, {"--shot-delay=soon", 0}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"--seed=5", "--skip-briefing", "--screenshot=a.png"};
    if (!c.delay_arg.empty()) args.push_back(c.delay_arg);
    Window w(args);
    w.until_level();
    for (int i = 0; i < c.frames_before; ++i) {
      ASSERT_TRUE(w.frame()) << c.delay_arg;
      ASSERT_FALSE(w.saved()) << c.delay_arg << " after " << i + 1 << " frames";
    }
    EXPECT_FALSE(w.frame()) << c.delay_arg;
    EXPECT_TRUE(w.saved()) << c.delay_arg;
  }
}

TEST(Screenshot, KeepOpenSavesAndGoesOn) {
  Window w({"--seed=5", "--skip-briefing", "--shot-delay=0", "--screenshot=k.png", "--keep-open"});
  w.until_level();
  EXPECT_TRUE(w.frame());
  EXPECT_TRUE(w.saved());
  EXPECT_TRUE(w.printed("Saved screenshot to k.png"));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(w.frame());
  EXPECT_FALSE(w.shell->quit_requested());
  EXPECT_EQ(w.platform.saved_paths.size(), 1U);
}

TEST(Screenshot, AFailedSaveIsNotAnnouncedAsSavedAndEndsWithAFailure) {
  Window w({"--seed=5", "--skip-briefing", "--shot-delay=0", "--screenshot=/no/such/dir/x.png"});
  w.platform.save_succeeds = false;
  w.until_level();
  EXPECT_FALSE(w.frame());
  EXPECT_TRUE(w.saved());
  for (const std::string& line : w.lines) EXPECT_EQ(line.find("Saved screenshot"), std::string::npos) << line;
  ASSERT_EQ(w.errors.size(), 1U);
  // The path and the platform's reason, in one line.
  EXPECT_EQ(w.errors[0], "hobrane: could not save the screenshot to /no/such/dir/x.png: No space left on device");
  EXPECT_EQ(w.shell->exit_code(), Main::SCREENSHOT_FAILED);

  // With keep-open the failure is reported and the game goes on.
  Window kept({"--seed=5", "--skip-briefing", "--shot-delay=0", "--screenshot=x.png", "--keep-open"});
  kept.platform.save_succeeds = false;
  kept.until_level();
  EXPECT_TRUE(kept.frame());
  EXPECT_EQ(kept.errors.size(), 1U);
  EXPECT_TRUE(kept.frame());
}

TEST(Screenshot, AnEmptyFileNameIsRefusedWithoutTryingToSave) {
  for (const char* arg : {"--screenshot=", "--screenshot"}) {
    Window w({"--seed=5", "--skip-briefing", "--shot-delay=0", arg});
    w.until_level();
    EXPECT_FALSE(w.frame()) << arg;
    EXPECT_TRUE(w.platform.saved_paths.empty()) << arg;
    for (const std::string& line : w.lines) EXPECT_EQ(line.find("Saved screenshot"), std::string::npos) << line;
    ASSERT_EQ(w.errors.size(), 1U) << arg;
    EXPECT_EQ(w.errors[0], "hobrane: could not save the screenshot: no file name given (--screenshot=FILE.png)");
    EXPECT_EQ(w.shell->exit_code(), Main::SCREENSHOT_FAILED) << arg;
  }
}

TEST(Screenshot, WaitsForAFrameThatIsReallyDrawn) {
  Window w({"--seed=5", "--skip-briefing", "--shot-delay=0.2", "--screenshot=m.png"});
  w.until_level();
  w.platform.minimized = true;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.frame());
  EXPECT_FALSE(w.saved());
  w.platform.minimized = false;
  EXPECT_FALSE(w.frame());
  EXPECT_TRUE(w.saved());
}

TEST(Screenshot, WithoutAWindowNothingCanBeSaved) {
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(
      Options::parse_args(std::vector<std::string>{"--seed=5", "--skip-briefing", "--shot-delay=0", "--screenshot=z.png"}));
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  shell->set_print_line([&](std::string_view l) { lines.emplace_back(l); });
  shell->set_print_error([&](std::string_view l) { errors.emplace_back(l); });
  test_support::TempDir dir{"hobrane_nowin"};
  SavedLevels::set_data_dir(dir.path());
  shell->start();
  for (int i = 0; i < 4 && !shell->quit_requested(); ++i) {
    tree.frame(0.1);
    tree.notify_frame_drawn();
  }
  SavedLevels::set_data_dir({});
  EXPECT_TRUE(shell->quit_requested());
  EXPECT_EQ(shell->exit_code(), Main::SCREENSHOT_FAILED);
  EXPECT_EQ(errors.size(), 1U);
  ASSERT_EQ(lines.size(), 1U);  // the level line only
}

// A screenshot that fails part-way over an earlier picture (a full disk) leaves the earlier
// picture (it used to be deleted); one that succeeds replaces it.
TEST(Screenshot, AFailedSaveKeepsTheEarlierPicture) {
  test_support::TempDir dir{"hobrane_shot"};
  const std::filesystem::path shot = dir.path() / "shot.png";
  const std::vector<std::uint8_t> rgba(64U * 64U * 4U, 200);
  test_support::write_bytes(shot, "the earlier picture");
  ASSERT_TRUE(test_support::with_file_size_limit(40, [&] {
    std::string why;
    EXPECT_FALSE(FramePng::write_bottom_up_rgba(shot.string(), 64, 64, rgba, &why));
    EXPECT_EQ(why, std::strerror(EFBIG));
  }));
  EXPECT_EQ(test_support::read_bytes(shot), "the earlier picture");
  EXPECT_EQ(test_support::directory_listing(dir.path()), std::vector<std::string>{"shot.png"});

  ASSERT_TRUE(FramePng::write_bottom_up_rgba(shot.string(), 64, 64, rgba));
  EXPECT_EQ(test_support::read_bytes(shot).substr(0, 4), "\x89PNG");
  EXPECT_EQ(test_support::directory_listing(dir.path()), std::vector<std::string>{"shot.png"});
}

// --- the frame loop ------------------------------------------------------------------------

TEST(FrameLoop, ACloseRequestRecordsThePlayedScoreAndEndsTheLoop) {
  Window w({"--seed=61", "--skip-briefing"});
  w.until_level();
  w.shell->traffic()->passed = 3;  // a score to keep
  const int score = w.shell->traffic()->score();
  const int draws = w.renderer.draws;
  w.platform.pending.app.push_back(AppNotification::CLOSE);
  EXPECT_FALSE(w.frame());
  EXPECT_EQ(w.renderer.draws, draws);  // no frame after the close
  EXPECT_EQ(w.shell->exit_code(), 0);
  const std::vector<SavedLevels::Entry> saved = SavedLevels::load_all();
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved[0].seed_value, 61);
  EXPECT_EQ(saved[0].best_score, score);
}

TEST(FrameLoop, BackgroundRecordsTheScoreAndTheGameGoesOn) {
  Window w({"--seed=62", "--skip-briefing"});
  w.until_level();
  w.platform.pending.app.push_back(AppNotification::BACKGROUND);
  EXPECT_TRUE(w.frame());
  const std::vector<SavedLevels::Entry> saved = SavedLevels::load_all();
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved[0].best_score, w.shell->traffic()->score());

  // In attract mode nothing is recorded.
  Window attract({});
  attract.until_level();
  attract.platform.pending.app.push_back(AppNotification::CLOSE);
  EXPECT_FALSE(attract.frame());
  EXPECT_TRUE(SavedLevels::load_all().empty());
}

TEST(FrameLoop, RunHandsItsFramesToThePlatformUntilTheShellQuits) {
  struct Case {
    std::vector<std::string> args;
    bool save_succeeds;
    bool close_first;       // a close request waiting before the loop starts
    int platform_frames;    // frames the platform ran, the last one answering false
    bool runs_on;           // the game never asks to quit: the platform's loop gives up
    int status;
  };
  const Case cases[] = {
      {{"--shot-delay=0.25", "--screenshot=r.png"}, true, false, 3, false, 0},
      {{"--shot-delay=0.25", "--screenshot=r.png"}, false, false, 3, false, Main::SCREENSHOT_FAILED},
      {{"--shot-delay=0.25", "--screenshot=r.png"}, true, true, 1, false, 0},
      {{"--shot-delay=0", "--screenshot=r.png", "--keep-open"}, true, false, 50, true, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--seed=5", "--skip-briefing"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string what = (c.save_succeeds ? "" : "failing ") + c.args.back() + (c.close_first ? " closed" : "");
    Window w(args);
    w.platform.save_succeeds = c.save_succeeds;
    w.until_level();
    if (c.close_first) w.platform.pending.app.push_back(AppNotification::CLOSE);
    w.platform.max_run_frames = 50;
    const std::uint64_t loop_frames = w.loop->frames();
    const std::uint64_t start_ms = w.platform.now_ms;
    w.log.clear();
    EXPECT_EQ(w.loop->run(), c.status) << what;
    EXPECT_EQ(w.platform.run_gave_up, c.runs_on) << what;
    EXPECT_EQ(w.platform.run_frames, c.platform_frames) << what;
    // Every frame of the platform's loop is one frame of the game, on the platform's clock;
    // a close request ends the loop before the tree runs.
    EXPECT_EQ(w.loop->frames() - loop_frames, static_cast<std::uint64_t>(c.platform_frames - (c.close_first ? 1 : 0)))
        << what;
    EXPECT_EQ(w.platform.now_ms - start_ms, 100U * static_cast<std::uint64_t>(c.platform_frames)) << what;
    if (c.close_first) {
      EXPECT_TRUE(w.log.empty()) << what;
    } else if (!c.runs_on) {
      // The loop ended on the frame that was saved: nothing drawn or shown after it.
      ASSERT_GE(w.log.size(), 3U) << what;
      EXPECT_EQ(w.log[w.log.size() - 2], "save r.png") << what;
      EXPECT_EQ(w.log.back(), "swap") << what;
    }
    EXPECT_EQ(w.platform.saved_paths.size(), c.close_first ? 0U : 1U) << what;
  }
}

TEST(FrameLoop, FrameTimesAreRealButAStallCountsAtMostAQuarterSecond) {
  Window w({"--seed=5", "--skip-briefing", "--speed=2"});
  w.until_level();
  w.frame(40);
  EXPECT_DOUBLE_EQ(w.tree.frame_dt(), 0.08);
  w.frame(5000);
  EXPECT_DOUBLE_EQ(w.tree.frame_dt(), FrameLoop::MAX_FRAME_SECONDS * 2.0);
  w.frame(0);
  EXPECT_DOUBLE_EQ(w.tree.frame_dt(), 0.0);
}

TEST(FrameLoop, TheViewFollowsTheWindowAndAnUndrawableFrameIsNotShown) {
  Window w({"--seed=5", "--skip-briefing"});
  w.until_level();
  w.platform.size = {390, 844};
  w.frame();
  EXPECT_EQ(w.tree.view_size(), glm::vec2(390.0F, 844.0F));
  EXPECT_EQ(w.renderer.last_view.drawable_size, glm::ivec2(390, 844));
  EXPECT_EQ(w.renderer.last_view.view_size, glm::vec2(390.0F, 844.0F));
  EXPECT_DOUBLE_EQ(w.renderer.last_view.time, static_cast<double>(w.platform.now_ms) / 1000.0);

  w.platform.size = {1, 1};
  EXPECT_TRUE(w.frame());
  EXPECT_EQ(w.tree.view_size(), glm::vec2(1.0F, 1.0F));

  // Minimised: the game goes on, nothing is drawn or shown, the view stays at least 1 x 1.
  w.platform.minimized = true;
  w.log.clear();
  const double elapsed = w.shell->traffic()->elapsed;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(w.frame());
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(w.tree.view_size(), glm::vec2(1.0F, 1.0F));
  EXPECT_GT(w.shell->traffic()->elapsed, elapsed);

  w.platform.minimized = false;
  w.platform.size = {1280, 720};
  EXPECT_TRUE(w.frame());
  EXPECT_EQ(w.log, (std::vector<std::string>{"draw", "swap"}));
}

}  // namespace
