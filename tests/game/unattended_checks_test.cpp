// The unattended checks (--taptest, --brief-test) run in-process on a view of a given size,
// their lines caught: the exit status says whether every printed result was the expected
// one, and a window too small for a check says so instead of printing a wrong result. The
// same checks run in a real window under Xvfb in tests/integration.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/shell_seam.h"
#include "game/options.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_manager.h"
#include "ui/site_briefing.h"

namespace {

// One run of the shell with the options on a view of the given size, up to its own end.
struct CheckRun {
  test_support::TempDir data_dir{"hobrane_checks"};
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> lines;  // what it printed, without the level's timing line

  CheckRun(const std::vector<std::string>& args, glm::vec2 view) {
    SavedLevels::set_data_dir(data_dir.path());
    tree.set_view_size(view);
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([this](std::string_view line) {
      if (!line.starts_with("Level ")) lines.emplace_back(line);
    });
    shell->set_print_error([](std::string_view) {});
    shell->start();
    for (int i = 0; i < 10 && !shell->first_level_started(); ++i) tree.frame(1.0 / 30.0);
  }
  ~CheckRun() { SavedLevels::set_data_dir({}); }

  // Frames until the check ends the run (each frame first hands the test a look), or false
  // when it never does.
  bool finish(const std::function<void()>& each_frame = {}) {
    for (int i = 0; i < 2 * Main::CHECK_MAX_FRAMES && !shell->quit_requested(); ++i) {
      if (each_frame) each_frame();
      tree.frame(1.0 / 30.0);
    }
    return shell->quit_requested();
  }
};

const std::vector<std::string> TAPTEST_PASSED = {
    "TAPTEST light 0: RED -> GREEN",
    "TAPTEST light 1: RED -> GREEN",
    "TAPTEST empty-map tap changed lights: false",
    "TAPTEST wreck tap: tow=QUEUED",
};

// The smallest windows used to print a light that did not switch ("RED -> RED", its tap
// point under the HUD) or an empty-ground tap that switched one (the usual spot within a
// light's reach), and exit 0. Now each passes, or fails on a last line that says why.
TEST(TapCheck, EveryWindowSizePassesOrSaysWhyNot) {
  struct Case {
    glm::vec2 view;
    bool passes;
    std::string why;  // the end of the last line of a run that cannot be checked
    std::string what = "TAPTEST light 0: cannot tap its tap point (";  // and its start
    std::size_t passed_before = 0;  // the checks of TAPTEST_PASSED that passed before it
  };
  const Case cases[] = {
      // The compact HUD leaves both lights of a 200-pixel-wide or -tall window to tap, and the
      // start view frames them clear of its panels even in a 200-pixel square.
      {{200, 200}, true, ""},
      {{400, 200}, true, ""},
      {{200, 400}, true, ""},
      {{390, 844}, true, ""},
      {{844, 390}, true, ""},
      {{1280, 720}, true, ""},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(static_cast<int>(c.view.x)) + "x" + std::to_string(static_cast<int>(c.view.y));
    CheckRun run({"--taptest"}, c.view);
    ASSERT_TRUE(run.finish()) << size;
    if (c.passes) {
      EXPECT_EQ(run.lines, TAPTEST_PASSED) << size;
      EXPECT_EQ(run.shell->exit_code(), 0) << size;
    } else {
      ASSERT_EQ(run.lines.size(), c.passed_before + 1) << size;
      for (std::size_t i = 0; i < c.passed_before; ++i) EXPECT_EQ(run.lines[i], TAPTEST_PASSED[i]) << size;
      const std::string& last = run.lines.back();
      EXPECT_TRUE(last.starts_with(c.what)) << last;
      EXPECT_TRUE(last.ends_with(c.why)) << last;
      EXPECT_EQ(run.shell->exit_code(), Main::CHECK_FAILED) << size;
    }
  }
}

// A result other than the expected one is printed with what was expected, and fails the run
// (it used to exit 0 after printing it).
TEST(TapCheck, AResultOtherThanTheExpectedOneFails) {
  struct Case {
    const char* what;
    std::function<void(Main&)> spoil;  // done to the level before the check's first tap
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"taps that reach no light: the level is not in play",
       [](Main& shell) { ShellSeam::set_playing(shell, false); },
       {"TAPTEST light 0: RED -> RED (expected GREEN)", "TAPTEST light 1: RED -> RED (expected GREEN)",
        "TAPTEST empty-map tap changed lights: false", "TAPTEST wreck tap: tow=NONE (expected QUEUED)"}},
      {"a site without its crew: nobody takes the tow",
       [](Main& shell) { shell.traffic()->crew = nullptr; },
       {"TAPTEST light 0: RED -> GREEN", "TAPTEST light 1: RED -> GREEN", "TAPTEST empty-map tap changed lights: false",
        "TAPTEST wreck tap: tow=NONE (expected QUEUED)"}},
  };
  for (const Case& c : cases) {
    CheckRun run({"--taptest"}, {1280, 720});
    ASSERT_TRUE(run.shell->first_level_started()) << c.what;
    c.spoil(*run.shell);
    ASSERT_TRUE(run.finish()) << c.what;
    EXPECT_EQ(run.lines, c.lines) << c.what;
    EXPECT_EQ(run.shell->exit_code(), Main::CHECK_FAILED) << c.what;
  }
}

TEST(BriefingCheck, PassesWithTheLevelRunningAfterwards) {
  CheckRun run({"--brief-test"}, {1280, 720});
  ASSERT_TRUE(run.finish());
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "BRIEFING done open=false running=true paused=false");
  EXPECT_EQ(run.shell->exit_code(), 0);
}

// Paused again once the briefing has closed, the game is not what the check expects after it.
TEST(BriefingCheck, AStateOtherThanTheExpectedOneFails) {
  CheckRun run({"--brief-test"}, {1280, 720});
  ASSERT_TRUE(run.shell->briefing()->is_open());
  ASSERT_TRUE(run.finish([&run] {
    if (!run.shell->briefing()->is_open()) run.tree.set_paused(true);
  }));
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(),
            "BRIEFING done open=false running=true paused=true (expected open=false running=true paused=false)");
  EXPECT_EQ(run.shell->exit_code(), Main::CHECK_FAILED);
}

}  // namespace
