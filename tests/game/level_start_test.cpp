// The shell's start-up outside the headless run: the presentation objects, the first level
// start over its frames, what the options do to every level start, the director and the
// pause, the per-frame duties, and a second level replacing the first. Frames are driven by
// hand; nothing here needs a window.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/game_feedback.h"
#include "game/game_shell.h"
#include "game/level_framing.h"
#include "game/options.h"
#include "level/level_data.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "world/day_night_cycle.h"

namespace {

// Whether the line is the level timing line for the seed, with two whole millisecond counts.
bool is_level_line(const std::string& line, long long seed) {
  long long got = -1;
  unsigned generate = 0, mesh = 0;
  int end = -1;
  const int n = std::sscanf(line.c_str(), "Level %lld: generate %u ms, mesh %u ms%n", &got, &generate, &mesh, &end);
  return n == 3 && got == seed && end == static_cast<int>(line.size()) && line.find('-') == std::string::npos;
}

// A shell in a tree with its lines caught and the saved levels in a private directory.
struct Game {
  test_support::TempDir data_dir{"hobrane_shell"};
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> lines;
  std::vector<std::string> errors;

  explicit Game(const std::vector<std::string>& args, bool start = true) {
    SavedLevels::set_data_dir(data_dir.path());
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([this](std::string_view line) { lines.emplace_back(line); });
    shell->set_print_error([this](std::string_view line) { errors.emplace_back(line); });
    if (start) shell->start();
  }
  ~Game() { SavedLevels::set_data_dir({}); }

  // Runs frames of dt until the first level has started (at most a few).
  void start_level() {
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) tree.frame(1.0 / 30.0);
    ASSERT_TRUE(shell->first_level_started());
  }
  int level_roots() const {
    int n = 0;
    for (std::size_t i = 0; i < shell->child_count(); ++i) n += shell->child(i)->name == "Level" ? 1 : 0;
    return n;
  }
  double works_middle() const { return 0.5 * (shell->level()->zone_start_x + shell->level()->zone_end_x); }
};

TEST(ShellStartUp, DayNightThenCameraRigInEveryMode) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--seed=3", "--skip-briefing"}, std::vector<std::string>{}}) {
    Game game(args);
    ASSERT_GE(game.shell->child_count(), 2U);
    EXPECT_EQ(game.shell->child(0)->name, "DayNight");
    EXPECT_EQ(game.shell->child(0), game.shell->day_night());
    EXPECT_EQ(game.shell->child(1)->name, "CameraRig");
    EXPECT_EQ(game.shell->child(1), game.shell->rig());
    EXPECT_EQ(game.tree.current_camera(), &game.shell->rig()->camera());
    // The cycle follows the pause; the rig (the player's view) and the shell do not.
    EXPECT_EQ(game.shell->day_night()->effective_process_mode(), ProcessMode::PAUSABLE);
    EXPECT_EQ(game.shell->rig()->effective_process_mode(), ProcessMode::ALWAYS);
  }
}

// The headless run shows nothing, so it builds nothing that shows: no day and night cycle (and
// with it no mist texture), no camera rig, no overlays; its level is the shell's one child.
TEST(ShellStartUp, TheHeadlessRunBuildsOnlyItsLevel) {
  for (const char* option : {"--simtest=0", "--simtest=2"}) {
    Game game({option});
    ASSERT_TRUE(game.shell->quit_requested()) << option;
    ASSERT_EQ(game.shell->child_count(), 1U) << option;
    EXPECT_EQ(game.shell->child(0), game.shell->level_root()) << option;
    EXPECT_EQ(game.shell->child(0)->name, "Level") << option;
    EXPECT_EQ(game.shell->day_night(), nullptr) << option;
    EXPECT_EQ(game.shell->rig(), nullptr) << option;
    EXPECT_EQ(game.shell->hud(), nullptr) << option;
    EXPECT_EQ(game.shell->menu(), nullptr) << option;
    EXPECT_EQ(game.shell->briefing(), nullptr) << option;
    EXPECT_EQ(game.shell->gui(), nullptr) << option;
    EXPECT_EQ(game.shell->feedback(), nullptr) << option;
    EXPECT_EQ(game.tree.current_camera(), nullptr) << option;
    // A frame after the run (a test, a page) neither fails nor wakes anything.
    game.tree.frame(1.0 / 30.0);
    EXPECT_EQ(game.shell->child_count(), 1U) << option;
  }
}

TEST(ShellStartUp, TheFirstLevelIsBuiltAfterTwoFrames) {
  Game game({"--seed=42", "--skip-briefing"});
  EXPECT_EQ(game.shell->level_root(), nullptr);
  EXPECT_TRUE(game.lines.empty());
  game.tree.frame(1.0 / 30.0);
  EXPECT_EQ(game.shell->level_root(), nullptr);
  EXPECT_FALSE(game.shell->first_level_started());
  game.tree.frame(1.0 / 30.0);
  ASSERT_NE(game.shell->level_root(), nullptr);
  EXPECT_TRUE(game.shell->first_level_started());

  ASSERT_EQ(game.lines.size(), 1U);
  EXPECT_TRUE(is_level_line(game.lines[0], 42)) << game.lines[0];
  EXPECT_EQ(game.shell->seed(), 42);
  EXPECT_EQ(game.shell->level()->seed_value, 42);
  EXPECT_EQ(game.shell->level_root()->name, "Level");
  EXPECT_EQ(game.shell->level_root()->parent(), game.shell);
  EXPECT_EQ(game.shell->level_root()->effective_process_mode(), ProcessMode::PAUSABLE);
  EXPECT_EQ(game.shell->find("Level/Traffic"), game.shell->traffic());
  EXPECT_NE(game.shell->find("Level/Terrain"), nullptr);
  ASSERT_NE(game.shell->traffic(), nullptr);
  EXPECT_TRUE(game.shell->traffic()->running);
  EXPECT_EQ(game.shell->traffic()->level, game.shell->level());

  // Play mode without --auto: the player switches the lights.
  EXPECT_TRUE(game.shell->playing());
  EXPECT_EQ(game.shell->director(), nullptr);
  EXPECT_FALSE(game.shell->rig()->attract);

  // The lamps of this level are the cycle's now, and the mist lies on its ground.
  int lamps = 0;
  for (const Prop& p : game.shell->level()->props) lamps += p.kind == PropKind::STREET_LAMP ? 1 : 0;
  ASSERT_GT(lamps, 0);
  EXPECT_EQ(game.shell->day_night()->lamp_lights.size(), static_cast<std::size_t>(lamps));
  for (const auto& light : game.shell->day_night()->lamp_lights) EXPECT_NE(light.get(), nullptr);
  EXPECT_NE(game.shell->day_night()->mist().ground_texture(), nullptr);

  // The camera looks at the middle of the works zone (slid a little where the HUD leaves the
  // lights no room there) from 52 m or, where the lights need it, farther; the clock starts
  // at 06:00.
  const double mid = game.works_middle();
  const double slide = std::hypot(LevelFraming::MAX_SLIDE, LevelFraming::SIDE_SLIDES.back());
  EXPECT_LE(std::hypot(game.shell->rig()->pivot.x - mid, game.shell->rig()->pivot.z - game.shell->level()->road.center_z(mid)),
            slide + 1e-3);
  EXPECT_GE(game.shell->rig()->distance, 52.0);
  EXPECT_LE(game.shell->rig()->distance, CameraRig::MAX_DISTANCE);
  EXPECT_DOUBLE_EQ(game.shell->day_night()->hour, 6.0);
  EXPECT_EQ(game.shell->day_night()->clock_text(), "06:00");
  EXPECT_DOUBLE_EQ(game.tree.time_scale(), 1.0);
  EXPECT_EQ(game.shell->speed_index(), 0);
}

TEST(ShellStartUp, PlayModeCountsAPlayAndAttractModeDoesNot) {
  {
    Game play({"--seed=4242", "--skip-briefing"});
    play.start_level();
    const std::vector<SavedLevels::Entry> saved = SavedLevels::load_all();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].seed_value, 4242);
    EXPECT_EQ(saved[0].plays, 1);
  }
  {
    Game attract({});
    attract.start_level();
    EXPECT_FALSE(attract.shell->playing());
    EXPECT_TRUE(attract.shell->rig()->attract);
    ASSERT_NE(attract.shell->director(), nullptr);
    ASSERT_EQ(attract.lines.size(), 1U);
    EXPECT_TRUE(is_level_line(attract.lines[0], attract.shell->seed())) << attract.lines[0];
    EXPECT_GE(attract.shell->seed(), 1);
    EXPECT_TRUE(SavedLevels::load_all().empty());
  }
}

TEST(ShellStartUp, OptionsShapeTheLevelStart) {
  struct Case {
    std::vector<std::string> args;
    double hour;
    double time_scale;
    bool director;
  };
  const Case cases[] = {
      {{"--seed=9", "--hour=22"}, 22.0, 1.0, false},
      {{"--seed=9", "--hour"}, 0.0, 1.0, false},
      {{"--seed=9", "--hour=13.5", "--speed=3"}, 13.5, 3.0, false},
      {{"--seed=9", "--speed"}, 6.0, 0.0, false},
      {{"--seed=9", "--auto", "--speed=5"}, 6.0, 5.0, true},
      {{"seed=9", "auto"}, 6.0, 1.0, true},
      // A time scale past the limit would hand a frame hours of scaled time (a smoking
      // wreck's particle emitter never caught up with them); negative time stands still.
      {{"--seed=9", "--speed=99999999999999"}, 6.0, static_cast<double>(Options::SPEED_OVERRIDE_MAX), false},
      {{"--seed=9", "--speed=-3"}, 6.0, 0.0, false},
      {{"--seed=9", "--hour=-1"}, 23.0, 1.0, false},
  };
  for (Case c : cases) {
    // The briefing's frame before its pause would move the clock on; this is about the start.
    c.args.emplace_back("--skip-briefing");
    Game game(c.args);
    game.start_level();
    EXPECT_EQ(game.shell->seed(), 9);
    EXPECT_DOUBLE_EQ(game.shell->day_night()->hour, c.hour) << c.args[1];
    EXPECT_DOUBLE_EQ(game.tree.time_scale(), c.time_scale) << c.args[1];
    EXPECT_EQ(game.shell->director() != nullptr, c.director) << c.args[1];
    EXPECT_TRUE(game.shell->playing());
  }
}

TEST(ShellStartUp, CamOptionFocusesElsewhereAndAShortOneIsIgnored) {
  // (Without the briefing, which looks at the site worker whatever cam says.)
  Game cam({"--seed=9", "--cam=100,40,30", "--skip-briefing"});
  cam.start_level();
  EXPECT_FLOAT_EQ(cam.shell->rig()->pivot.x, 100.0F);
  EXPECT_FLOAT_EQ(cam.shell->rig()->pivot.z, 40.0F);
  EXPECT_DOUBLE_EQ(cam.shell->rig()->distance, 30.0);

  // The rig clamps what it is given: 500 m away becomes its farthest distance.
  Game far({"--seed=9", "--cam=100,40,500", "--skip-briefing"});
  far.start_level();
  EXPECT_DOUBLE_EQ(far.shell->rig()->distance, CameraRig::MAX_DISTANCE);

  // Beyond the float range: the view goes to the edge of the ground, not nowhere, as far as
  // keeping the map filling the view allows: the ground a fifth in from the view's right edge
  // lies on the map's east edge.
  Game edge({"--seed=9", "--cam=1e300,-1e300,1e300", "--skip-briefing"});
  edge.start_level();
  const std::optional<glm::vec3> east = edge.shell->rig()->ground_point({1280.0F * 0.8F, 360.0F});
  ASSERT_TRUE(east.has_value());
  EXPECT_NEAR(east->x, static_cast<float>(edge.shell->rig()->bounds.max_x), 1e-2F);
  EXPECT_TRUE(std::isfinite(edge.shell->rig()->pivot.z));
  EXPECT_DOUBLE_EQ(edge.shell->rig()->distance, CameraRig::MAX_DISTANCE);

  Game short_cam({"--seed=9", "--cam=100,40", "--skip-briefing"});
  short_cam.start_level();
  const double mid = short_cam.works_middle();
  EXPECT_NEAR(short_cam.shell->rig()->pivot.x, mid, 1e-4);
  EXPECT_DOUBLE_EQ(short_cam.shell->rig()->distance, 52.0);
}

TEST(ShellStartUp, TrafficFlagsReachTheLevelsTrafficManager) {
  Game plain({"--seed=9"});
  plain.start_level();
  EXPECT_TRUE(plain.shell->traffic()->rogues_enabled);
  EXPECT_EQ(plain.shell->traffic()->rogue_patience, TrafficManager::ROGUE_PATIENCE_SECONDS);
  EXPECT_EQ(plain.shell->traffic()->rogue_chance, TrafficManager::ROGUE_CHANCE_PER_SECOND);

  Game flagged({"--seed=9", "--impatient", "--no-rogues"});
  flagged.start_level();
  EXPECT_FALSE(flagged.shell->traffic()->rogues_enabled);
  EXPECT_EQ(flagged.shell->traffic()->rogue_patience, 6.0);
  EXPECT_DOUBLE_EQ(flagged.shell->traffic()->rogue_chance, 0.4);
}

TEST(ShellStartUp, SimtestStartsNoLevelAndNoScreenshot) {
  Game game({"--simtest=0", "--screenshot=never.png", "--shot-delay=0"});
  EXPECT_TRUE(game.shell->quit_requested());
  EXPECT_EQ(game.tree.running_task_count(), 0U);
  EXPECT_FALSE(game.shell->first_level_started());
  for (int i = 0; i < 5; ++i) {
    game.tree.frame(0.1);
    game.tree.notify_frame_drawn();
  }
  EXPECT_EQ(game.level_roots(), 1);  // the headless run's own
  EXPECT_EQ(game.lines.size(), 4U);
  EXPECT_FALSE(game.shell->playing());
}

// --- every frame ---------------------------------------------------------------------------

TEST(ShellFrame, TheDirectorDecidesBeforeTheTrafficSteps) {
  Game game({"--seed=12345", "--auto", "--skip-briefing"});
  game.start_level();
  ASSERT_NE(game.shell->director(), nullptr);
  // One fixed step a frame. The director turns a green light amber after at most MAX_GREEN s;
  // in that very step the traffic then counts the amber down once: the director went first.
  const double dt = Simulation::STEP;
  for (int i = 0; i < 1200; ++i) {
    game.tree.frame(dt);
    for (TrafficLight* light : game.shell->traffic()->lights) {
      if (light->state == TrafficLight::AMBER) {
        EXPECT_NEAR(light->amber_left(), TrafficLight::AMBER_SECONDS - dt, 1e-9);
        return;
      }
    }
  }
  FAIL() << "no light went amber in 40 s";
}

TEST(ShellFrame, NothingOfTheLevelAdvancesWhilePausedButTheShadowsFollowTheCamera) {
  Game game({"--seed=12345", "--auto", "--skip-briefing"});
  game.start_level();
  for (int i = 0; i < 10; ++i) game.tree.frame(0.1);
  const double director_timer = game.shell->director()->timer();
  const double elapsed = game.shell->traffic()->elapsed;
  const double hour = game.shell->day_night()->hour;
  EXPECT_GT(elapsed, 0.9);

  game.tree.set_paused(true);
  game.shell->rig()->focus(game.shell->rig()->pivot, 10.0);
  for (int i = 0; i < 20; ++i) game.tree.frame(0.1);
  EXPECT_EQ(game.shell->director()->timer(), director_timer);
  EXPECT_EQ(game.shell->traffic()->elapsed, elapsed);
  EXPECT_EQ(game.shell->day_night()->hour, hour);
  EXPECT_DOUBLE_EQ(game.shell->day_night()->sun().shadow_max_distance, 40.0);

  game.tree.set_paused(false);
  game.tree.frame(0.1);
  EXPECT_GT(game.shell->traffic()->elapsed, elapsed);
  EXPECT_GT(game.shell->day_night()->hour, hour);
}

TEST(ShellFrame, ShadowDistanceFollowsTheCameraDistance) {
  Game game({"--seed=9"});
  game.start_level();
  const struct {
    double camera;
    double shadows;
  } cases[] = {{10.0, 40.0}, {52.0, 114.4}, {120.0, 220.0}, {30.0, 66.0}};
  for (const auto& c : cases) {
    game.shell->rig()->focus(game.shell->rig()->pivot, c.camera);
    game.tree.frame(1.0 / 60.0);
    EXPECT_NEAR(game.shell->day_night()->sun().shadow_max_distance, c.shadows, 1e-9) << c.camera;
    EXPECT_NEAR(game.shell->day_night()->moon().shadow_max_distance, c.shadows, 1e-9) << c.camera;
  }
}

TEST(ShellFrame, ACrashShakesTheViewOnlyInPlayAndTheShakeDiesOutIn0_4s) {
  Game game({"--seed=9", "--skip-briefing"});
  game.start_level();
  Camera& camera = game.shell->rig()->camera();
  game.shell->feedback()->on_crash(glm::vec3(0.0F));
  EXPECT_DOUBLE_EQ(game.shell->shake(), 1.0);
  bool moved = false;
  for (int i = 0; i < 3; ++i) {
    game.tree.frame(0.1);
    moved = moved || camera.h_offset != 0.0 || camera.v_offset != 0.0;
    EXPECT_LE(std::abs(camera.h_offset), 0.4 * game.shell->shake() + 1e-12);
    EXPECT_LE(std::abs(camera.v_offset), 0.4 * game.shell->shake() + 1e-12);
  }
  EXPECT_TRUE(moved);
  game.tree.frame(0.1);  // 0.4 s in all
  EXPECT_EQ(game.shell->shake(), 0.0);
  EXPECT_EQ(camera.h_offset, 0.0);
  EXPECT_EQ(camera.v_offset, 0.0);

  // A landslide replaces a shake in progress rather than adding to it.
  game.shell->feedback()->on_crash(glm::vec3(0.0F));
  game.shell->feedback()->on_landslide(glm::vec3(0.0F));
  EXPECT_DOUBLE_EQ(game.shell->shake(), 0.7);

  Game attract({});
  attract.start_level();
  attract.shell->feedback()->on_crash(glm::vec3(0.0F));
  attract.shell->feedback()->on_landslide(glm::vec3(0.0F));
  EXPECT_EQ(attract.shell->shake(), 0.0);
}

// --- a later level -------------------------------------------------------------------------

TEST(ShellLevels, ASecondLevelReplacesTheFirstAfterTwoFramesOfTheOld) {
  Game game({"--seed=12345", "--auto", "--hour=8"});
  game.start_level();
  TrafficManager* first_traffic = game.shell->traffic();
  game.shell->set_speed(2);
  game.shell->day_night()->set_hour(15.0);
  game.tree.set_paused(true);

  const TaskRef next = game.tree.start(game.shell->start_level(77, true), game.shell);
  // The level start lifts the pause at once, and the old level runs on for two frames.
  EXPECT_FALSE(game.tree.paused());
  const double elapsed = first_traffic->elapsed;
  game.tree.frame(0.1);
  EXPECT_EQ(game.shell->traffic(), first_traffic);
  EXPECT_GT(first_traffic->elapsed, elapsed);
  game.tree.frame(0.1);
  EXPECT_FALSE(next.is_running());

  EXPECT_EQ(game.level_roots(), 1);  // the old root went at the end of that frame
  EXPECT_EQ(game.shell->seed(), 77);
  ASSERT_NE(game.shell->traffic(), nullptr);
  EXPECT_EQ(game.shell->traffic()->level->seed_value, 77);
  EXPECT_EQ(game.shell->find("Level/Traffic"), game.shell->traffic());
  ASSERT_NE(game.shell->director(), nullptr);
  ASSERT_EQ(game.lines.size(), 2U);
  EXPECT_TRUE(is_level_line(game.lines[1], 77)) << game.lines[1];
  // The clock and the speed start again with every level.
  EXPECT_DOUBLE_EQ(game.shell->day_night()->hour, 8.0);
  EXPECT_EQ(game.shell->speed_index(), 0);
  EXPECT_DOUBLE_EQ(game.tree.time_scale(), 1.0);
  // The lamps the cycle drives are the new level's.
  for (const auto& light : game.shell->day_night()->lamp_lights) {
    ASSERT_NE(light.get(), nullptr);
    const Node* up = light.get();
    while (up != nullptr && up != game.shell->level_root()) up = up->parent();
    EXPECT_EQ(up, game.shell->level_root());
  }
  // The new level runs.
  const double new_elapsed = game.shell->traffic()->elapsed;
  game.tree.frame(0.1);
  EXPECT_GT(game.shell->traffic()->elapsed, new_elapsed);
}

TEST(ShellLevels, LeavingAPlayedLevelRecordsItsScore) {
  Game game({"--seed=31", "--skip-briefing"});
  game.start_level();
  const TaskRef next = game.tree.start(game.shell->start_level(32, true), game.shell);
  for (int i = 0; i < 2; ++i) game.tree.frame(0.1);
  EXPECT_FALSE(next.is_running());
  bool found = false;
  for (const SavedLevels::Entry& e : SavedLevels::load_all()) {
    if (e.seed_value == 31) {
      found = true;
      EXPECT_EQ(e.best_score, 0);
      EXPECT_EQ(e.plays, 1);
    }
  }
  EXPECT_TRUE(found);
}

TEST(ShellSpeed, TheSpeedButtonCyclesOneTwoThreeUnlessSpeedIsForced) {
  Game game({"--seed=9"});
  game.start_level();
  const double expected[] = {2.0, 3.0, 1.0, 2.0};
  for (const double scale : expected) {
    game.shell->cycle_speed();
    EXPECT_DOUBLE_EQ(game.tree.time_scale(), scale);
  }
  Game forced({"--seed=9", "--speed=5"});
  forced.start_level();
  for (int i = 0; i < 4; ++i) {
    forced.shell->cycle_speed();
    EXPECT_DOUBLE_EQ(forced.tree.time_scale(), 5.0);
  }
  EXPECT_EQ(forced.shell->speed_index(), 1);
}

}  // namespace
