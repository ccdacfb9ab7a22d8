// The whole game as a player meets it, on the made-up platform and driven through the shell's
// input route: the title menu, a level started from the menu, the briefing, pause and resume,
// restart, the speed button, the toasts, the back request, and what the saved levels file
// holds afterwards.
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "core/config_file.h"
#include "core/saved_levels.h"
#include "fake_window.h"
#include "game/game_feedback.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "gui/containers.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "scene/label_placement.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"
#include "world/day_night_cycle.h"

namespace {

// One running game with its own save folder, platform and clock. The platform is declared before
// the tree, so it outlives the shell that holds a pointer to it; members are destroyed in reverse
// order.
struct Game {
  test_support::TempDir data_dir{"hobrane_flow"};
  test_support::FakePlatform platform;
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> lines;
  // The time SavedLevels is told. It stands still unless a test moves it, so nothing saved depends
  // on the real clock.
  std::int64_t now = 1700000000;

  // The order matters: the folder and the clock are in place before a shell exists, and the line
  // printer is set before start(), so the first level's line is counted too. The closing settle()
  // means a test begins with a level already built.
  explicit Game(const std::vector<std::string>& args) {
    SavedLevels::set_data_dir(data_dir.path());
    SavedLevels::set_clock([this] { return now; });
    tree.set_view_size({1280.0F, 720.0F});
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([this](std::string_view line) { lines.emplace_back(line); });
    shell->set_print_error([](std::string_view) {});
    shell->set_platform(&platform);
    shell->start();
    settle();
  }
  // The folder and the clock are static settings of SavedLevels, and the clock's lambda holds this
  // object's address. Both are therefore put back before the members go away.
  ~Game() {
    SavedLevels::set_clock({});
    SavedLevels::set_data_dir({});
  }

  // The step is in seconds, so 30 frames at the default step make one second. Long runs pass a
  // larger step: 900 frames of 0.1 cover 90 seconds in far fewer calls.
  void frames(int n, double dt = 1.0 / 30.0) {
    for (int i = 0; i < n; ++i) tree.frame(dt);
  }
  // Frames until no level start is under way.
  void settle() {
    // The second condition covers the time before the first level, when no start may be under way
    // yet. Ten frames are the limit, so a start that hangs fails the assertion instead of looping
    // forever. A failed ASSERT returns from this helper alone, not from the test that called it.
    for (int i = 0; i < 10 && (shell->level_starting() || !shell->first_level_started()); ++i) frames(1);
    ASSERT_FALSE(shell->level_starting());
  }
  void send(const InputEvent& e) { shell->handle_input(e); }
  // A finger's tap at a view position, through the route, a frame apart.
  void tap(glm::vec2 at) {
    // The frame between press and release lets the game see the finger down, and the one after the
    // release lets it act on the tap. A tap therefore moves an unpaused game on by two frames.
    send(InputEvent::touch(0, true, at));
    frames(1);
    send(InputEvent::touch(0, false, at));
    frames(1);
  }
  void press(Control& c) {
    // The tap point is read from the control's rectangle, so the layout has to be up to date
    // first; a control that has just been shown or resized could otherwise be tapped at its old
    // place.
    c.layer()->ensure_layout();
    tap(c.screen_rect().center());
  }
  // Press and release go out with no frame between or after them, unlike a tap. Tests use this to
  // look at the state a key leaves before the next frame changes it.
  void key(Key k) {
    InputEvent e;
    e.type = InputEvent::Type::KEY;
    e.key = k;
    e.pressed = true;
    send(e);
    e.pressed = false;
    send(e);
  }
  // Taps through all six lines of the briefing.
  void read_briefing() {
    // Stops as soon as the briefing closes, so no spare tap falls through to the level behind it.
    for (int i = 0; i < 6 && shell->briefing()->is_open(); ++i) tap({640, 600});
  }
  std::string saved(const std::string& key, std::int64_t seed) const {
    ConfigFile f;
    if (f.load(SavedLevels::file_path()) != ConfigFile::LoadResult::Loaded) return "<no file>";
    return f.get_value(SavedLevels::section_name(seed), key).value_or("<none>");
  }
  int level_lines() const {
    int n = 0;
    // rfind with start position 0 can match at the very beginning only, which makes it a prefix
    // test: "Level 3" counts, "Next Level 3" does not.
    for (const std::string& l : lines) n += l.rfind("Level ", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST(GameFlow, ARunWithoutASeedOpensTheTitleMenuOverAnAttractLevel) {
  Game game({});
  EXPECT_FALSE(game.shell->playing());
  EXPECT_TRUE(game.shell->menu()->visible);
  EXPECT_TRUE(game.shell->menu()->panel()->visible);
  EXPECT_EQ(game.shell->menu()->mode, MainMenu::Mode::TITLE);
  EXPECT_EQ(game.shell->menu()->subtitle()->text(), MainMenu::TITLE_SUBTITLE);
  EXPECT_FALSE(game.shell->hud()->visible);
  EXPECT_TRUE(game.shell->rig()->attract);
  // No --auto was given, yet there is a director: the attract level has one of its own accord.
  EXPECT_NE(game.shell->director(), nullptr);
  EXPECT_EQ(game.level_lines(), 1);  // the timing line, attract mode included
  EXPECT_FALSE(std::filesystem::exists(SavedLevels::file_path())) << "attract mode writes nothing";
}

TEST(GameFlow, PlayWithASeedTypedStartsThatLevelWithTheBriefing) {
  Game game({});
  LineEdit& field = *game.shell->menu()->seed_field();
  // The field needs the focus before the text event is sent, because that event carries no
  // position that could choose a field.
  game.press(field);
  ASSERT_TRUE(field.has_focus());
  InputEvent typed;
  typed.type = InputEvent::Type::TEXT;
  typed.text = "42";
  game.send(typed);
  game.press(*game.shell->menu()->play_button());
  game.settle();
  // Text input (a phone's keyboard) only while the field had the focus.
  EXPECT_EQ(game.platform.text_input, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(game.shell->seed(), 42);
  EXPECT_TRUE(game.shell->playing());
  EXPECT_FALSE(game.shell->menu()->visible);
  EXPECT_TRUE(game.shell->hud()->visible);
  EXPECT_TRUE(game.shell->briefing()->is_open());
  EXPECT_TRUE(game.tree.paused());
  // Two separate things hold the level back during the briefing: the tree is paused, and the
  // traffic has not been set running.
  EXPECT_FALSE(game.shell->traffic()->running);
  EXPECT_FALSE(game.shell->hud()->speed_button()->visible);
  EXPECT_FALSE(game.shell->hud()->pause_button()->visible);
  EXPECT_EQ(game.shell->hud()->seed_button()->text(), "SEED 42");
  EXPECT_EQ(game.shell->hud()->score_label()->text(), "SCORE 0");
  // One line for the attract level behind the title menu and one for seed 42.
  EXPECT_EQ(game.level_lines(), 2);
  EXPECT_EQ(game.saved("plays", 42), "1");
}

TEST(GameFlow, EnterInTheSeedFieldStartsOneLevelOnly) {
  Game game({});
  game.press(*game.shell->menu()->seed_field());
  InputEvent typed;
  typed.type = InputEvent::Type::TEXT;
  typed.text = "77";
  game.send(typed);
  game.key(Key::RETURN);
  // Can be seen here because key() runs no frame, so the start that RETURN asked for is still
  // under way.
  EXPECT_TRUE(game.shell->level_starting());
  EXPECT_FALSE(game.shell->menu()->seed_field()->has_focus());  // the loading view took it away
  // RETURN is sent again both before and after a frame of the start. A second start would show as
  // a third level line or as two plays; the expected two lines are the attract level and seed 77.
  game.key(Key::RETURN);
  game.frames(1);
  game.key(Key::RETURN);
  game.settle();
  EXPECT_EQ(game.level_lines(), 2);
  EXPECT_EQ(game.shell->seed(), 77);
  EXPECT_EQ(game.saved("plays", 77), "1");
}

TEST(GameFlow, TheBriefingLooksAtTheWorkerNearestTheDiggerEvenWithCam) {
  Game game({"--seed=9", "--cam=100,40,30"});
  ASSERT_TRUE(game.shell->briefing()->is_open());
  const LevelData& level = *game.shell->level();
  glm::vec3 digger(0.0F);
  // The first digger in the level's own order is the reference point, so a level with several
  // still has one definite answer.
  for (const Prop& p : level.props) {
    if (p.kind == PropKind::DIGGER) {
      digger = p.position;
      break;
    }
  }
  // Larger than any squared distance expected in a level, so it doubles as the sign that no worker
  // was found; the assertion below tests for exactly that.
  float best = 1e30F;
  glm::vec3 worker(0.0F);
  for (const Prop& p : level.props) {
    // The dot product of the difference with itself is the squared distance. It orders the workers
    // just as the distance would, without a square root.
    const float d = glm::dot(p.position - digger, p.position - digger);
    if (p.kind == PropKind::WORKER && d < best) {
      best = d;
      worker = p.position;
    }
  }
  ASSERT_LT(best, 1e30F) << "the level has no worker";
  // The expected camera comes from the worker alone, so a --cam that still had a say during the
  // briefing would fail one of these three checks.
  EXPECT_DOUBLE_EQ(game.shell->rig()->distance, Main::WORKER_CAMERA_DISTANCE);
  EXPECT_FLOAT_EQ(game.shell->rig()->pivot.x, worker.x);
  EXPECT_FLOAT_EQ(game.shell->rig()->pivot.z, worker.z);
}

TEST(GameFlow, AfterTheLastLineTheTrafficRunsAndTheLastReleaseIsNoTap) {
  Game game({"--seed=12345"});
  ASSERT_TRUE(game.shell->briefing()->is_open());
  const double hour = game.shell->day_night()->hour;
  game.frames(30);
  EXPECT_DOUBLE_EQ(game.shell->day_night()->hour, hour) << "the clock stands still during the briefing";
  int taps = 0;
  // Connected before the briefing is read, so a release that leaked through to the camera on any
  // of the taps would be counted, the one that closes the briefing included.
  game.shell->rig()->tapped.connect([&taps](glm::vec2) { ++taps; });
  // The pause button is hidden and back requests do nothing while it is open.
  game.shell->handle_app_notification(AppNotification::BACK);
  game.shell->pause();
  EXPECT_FALSE(game.shell->menu()->visible);
  game.read_briefing();
  EXPECT_FALSE(game.shell->briefing()->is_open());
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(game.shell->traffic()->running);
  EXPECT_FALSE(game.tree.paused());
  EXPECT_TRUE(game.shell->hud()->speed_button()->visible);
  EXPECT_TRUE(game.shell->hud()->pause_button()->visible);
  EXPECT_EQ(game.shell->hud()->hint_label()->opacity, 1.0F);
  game.frames(30);
  EXPECT_GT(game.shell->day_night()->hour, hour);
}

TEST(GameFlow, PauseFreezesTheGameWhileTheMenuStillWorks) {
  Game game({"--seed=12345", "--skip-briefing"});
  game.frames(60);
  game.press(*game.shell->hud()->pause_button());
  ASSERT_TRUE(game.tree.paused());
  ASSERT_TRUE(game.shell->menu()->visible);
  EXPECT_EQ(game.shell->menu()->mode, MainMenu::Mode::PAUSE);
  EXPECT_EQ(game.shell->menu()->subtitle()->text(), "Paused  \u00B7  seed 12345");
  // Both readings are taken once the pause holds. The Roll tap and the 30 frames after it must
  // leave them unchanged to the last digit.
  const double hour = game.shell->day_night()->hour;
  const double elapsed = game.shell->traffic()->elapsed;
  game.press(*game.shell->menu()->roll_button());
  game.frames(30);
  EXPECT_FALSE(game.shell->menu()->seed_field()->text().empty()) << "Roll works while paused";
  EXPECT_DOUBLE_EQ(game.shell->day_night()->hour, hour);
  EXPECT_DOUBLE_EQ(game.shell->traffic()->elapsed, elapsed);
  // A tap on the view below the menu does nothing.
  const TrafficLight::State east = game.shell->traffic()->lights[EAST]->state;
  game.tap(game.shell->rig()->camera().world_to_screen(game.shell->traffic()->lights[EAST]->tap_point()));
  EXPECT_EQ(game.shell->traffic()->lights[EAST]->state, east);
  game.press(*game.shell->menu()->resume_button());
  EXPECT_FALSE(game.tree.paused());
  EXPECT_FALSE(game.shell->menu()->visible);
  // Shows that the same counter that stood still above moves again, so the earlier equality was
  // not due to a stopped level.
  game.frames(30);
  EXPECT_GT(game.shell->traffic()->elapsed, elapsed);
}

TEST(GameFlow, BackAndEscapePauseAndResumeInPlayButNotElsewhere) {
  Game game({"--seed=12345", "--skip-briefing"});
  game.key(Key::ESCAPE);
  EXPECT_TRUE(game.tree.paused());
  EXPECT_TRUE(game.shell->menu()->visible);
  game.shell->handle_app_notification(AppNotification::BACK);
  EXPECT_FALSE(game.tree.paused());
  EXPECT_FALSE(game.shell->menu()->visible);

  // Escape in the seed field only drops its focus.
  game.key(Key::ESCAPE);
  game.press(*game.shell->menu()->seed_field());
  ASSERT_TRUE(game.shell->menu()->seed_field()->has_focus());
  game.key(Key::ESCAPE);
  EXPECT_FALSE(game.shell->menu()->seed_field()->has_focus());
  EXPECT_TRUE(game.tree.paused());

  // The same two requests on the title menu: neither may pause the attract level or turn the menu
  // into the pause menu.
  Game attract({});
  attract.shell->handle_app_notification(AppNotification::BACK);
  attract.key(Key::ESCAPE);
  EXPECT_FALSE(attract.tree.paused());
  EXPECT_EQ(attract.shell->menu()->mode, MainMenu::Mode::TITLE);
}

TEST(GameFlow, BackAndEscapeWhileALevelIsBuiltChangeNothing) {
  Game game({"--seed=12345", "--skip-briefing"});
  game.press(*game.shell->hud()->pause_button());
  game.press(*game.shell->menu()->restart_button());
  // The restart is still being built after the two frames of the tap, and no frame runs before the
  // requests below, so both of them arrive during the start.
  ASSERT_TRUE(game.shell->level_starting());
  game.shell->handle_app_notification(AppNotification::BACK);
  game.key(Key::ESCAPE);
  EXPECT_FALSE(game.tree.paused());
  EXPECT_TRUE(game.shell->menu()->loading_label()->visible);
  game.settle();
  EXPECT_FALSE(game.tree.paused());
  EXPECT_FALSE(game.shell->menu()->visible);
  EXPECT_TRUE(game.shell->playing());
}

TEST(GameFlow, RestartRecordsTheScoreAndPlaysTheLevelAgain) {
  Game game({"--seed=12345", "--skip-briefing", "--auto"});
  game.frames(900, 0.1);  // a minute and a half with the director
  // Read before the restart, because the count is back at 0 once the level begins again.
  const int score = game.shell->traffic()->score();
  ASSERT_NE(score, 0);
  // Puts the restart at a later time than the first start, as it would be for a player.
  game.now += 100;
  game.press(*game.shell->hud()->pause_button());
  game.press(*game.shell->menu()->restart_button());
  game.settle();
  EXPECT_EQ(game.saved("plays", 12345), "2");
  EXPECT_EQ(game.saved("best_score", 12345), std::to_string(score));
  EXPECT_EQ(game.shell->traffic()->score(), 0);
  // Two lines for the same seed: the first start and the restart. With --seed there is no attract
  // level to add one.
  EXPECT_EQ(game.level_lines(), 2);
}

TEST(GameFlow, TheLastLevelsHintDoesNotLingerIntoTheNextBriefing) {
  Game game({"--seed=12345"});
  game.read_briefing();
  // The hint has to be showing before the restart; without this the check for opacity 0 at the end
  // would prove nothing.
  ASSERT_EQ(game.shell->hud()->hint_label()->opacity, 1.0F);
  game.press(*game.shell->hud()->pause_button());
  game.press(*game.shell->menu()->restart_button());
  game.settle();
  ASSERT_TRUE(game.shell->briefing()->is_open());
  EXPECT_EQ(game.shell->hud()->hint_label()->opacity, 0.0F);
}

TEST(GameFlow, ASpeedOptionHoldsAtEveryPress) {
  Game game({"--seed=12345", "--skip-briefing", "--speed=5"});
  // Label and time scale are read before each press, so the rounds cover the state after none,
  // one, two and three presses, enough to go once round the plain cycle of 1x, 2x and 3x.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game.shell->hud()->speed_button()->text(), "5x");
    EXPECT_DOUBLE_EQ(game.tree.time_scale(), 5.0);
    game.press(*game.shell->hud()->speed_button());
  }
  Game plain({"--seed=12345", "--skip-briefing"});
  // The first entry is the starting speed and the last is the wrap from 3x back to 1x.
  for (const char* shown : {"1x", "2x", "3x", "1x"}) {
    EXPECT_EQ(plain.shell->hud()->speed_button()->text(), shown);
    plain.press(*plain.shell->hud()->speed_button());
  }
}

// Each event is raised directly on the feedback object, once in play and once in attract mode, and
// judged by three effects: the toast, the shake and the device's vibration.
TEST(GameFlow, EventsRaiseToastsShakesAndVibrationsOnlyInPlay) {
  struct Case {
    const char* event;
    const char* text;
    Color colour;
    double shake;
    int vibration;
  };
  const Case cases[] = {
      {"crash", "CRASH!  -100", Hud::TOAST_COLOR, 1.0, 250},
      {"rogue", "QUEUE JUMPER!", UiKit::ACCENT, 0.0, 0},
      {"stuck", "BOGGED!  Tap it to tow", Color(1.0F, 0.6F, 0.2F), 0.0, 0},
      {"landslide", "LANDSLIDE!", Color(0.85F, 0.6F, 0.35F), 0.7, 150},
  };
  for (const bool play : {true, false}) {
    for (const Case& c : cases) {
      // A new game for each pair of mode and event. The made-up platform sums its vibrations and a
      // toast stays up for a while, so a shared game would let one case colour the next.
      Game game(play ? std::vector<std::string>{"--seed=12345", "--skip-briefing"} : std::vector<std::string>{});
      const std::string what = std::string(c.event) + (play ? " in play" : " in attract mode");
      Main& shell = *game.shell;
      const std::string event(c.event);
      if (event == "crash") shell.feedback()->on_crash(glm::vec3(80, 13, 36));
      if (event == "rogue") shell.feedback()->on_rogue(nullptr);
      // Passes only the first part of the toast; the expected "BOGGED!  Tap it to tow" shows that
      // the feedback adds the rest.
      if (event == "stuck") shell.feedback()->on_stuck(nullptr, "BOGGED!");
      if (event == "landslide") shell.feedback()->on_landslide(glm::vec3(80, 13, 36));
      const Label& toast = *shell.hud()->toast_label();
      if (play) {
        EXPECT_EQ(toast.text(), c.text) << what;
        EXPECT_EQ(toast.color(), c.colour) << what;
        EXPECT_EQ(toast.opacity, 1.0F) << what;
      } else {
        // Only the opacity counts here, since the label's text makes no difference while it cannot
        // be seen.
        EXPECT_EQ(toast.opacity, 0.0F) << what;
      }
      // No frame has run since the event, so the shake is compared at its starting strength, 0.7
      // for a landslide, before it has had time to change.
      EXPECT_DOUBLE_EQ(shell.shake(), play ? c.shake : 0.0) << what;
      EXPECT_EQ(game.platform.vibrated_ms, play ? c.vibration : 0) << what;
    }
  }
}

// With the screen shake switched off, a crash and a landslide still vibrate but leave the view still.
TEST(GameFlow, WithoutScreenShakeEventsVibrateButDoNotShake) {
  Game game({"--seed=12345", "--skip-briefing", "--no-shake"});
  Main& shell = *game.shell;
  shell.feedback()->on_crash(glm::vec3(80, 13, 36));
  EXPECT_EQ(shell.shake(), 0.0);
  EXPECT_EQ(game.platform.vibrated_ms, 250);
  shell.feedback()->on_landslide(glm::vec3(80, 13, 36));
  EXPECT_EQ(shell.shake(), 0.0);
  EXPECT_EQ(game.platform.vibrated_ms, 250 + 150);  // the made-up device adds them up
}

TEST(GameFlow, CloseAndBackgroundSaveTheScoreOfALevelInPlay) {
  Game game({"--seed=12345", "--skip-briefing", "--auto"});
  game.frames(900, 0.1);
  const int score = game.shell->traffic()->score();
  ASSERT_NE(score, 0);
  EXPECT_EQ(game.saved("best_score", 12345), "<none>");
  // Going to the background is enough to save. The score is checked before CLOSE is sent, so the
  // close cannot have written it.
  game.shell->handle_app_notification(AppNotification::BACKGROUND);
  EXPECT_EQ(game.saved("best_score", 12345), std::to_string(score));
  game.shell->handle_app_notification(AppNotification::CLOSE);
  EXPECT_TRUE(game.shell->quit_requested());

  // A check's own quit is no close: it records nothing.
  Game check({"--seed=12345", "--skip-briefing", "--auto"});
  check.frames(300, 0.1);
  check.shell->quit(0);
  EXPECT_EQ(check.saved("best_score", 12345), "<none>");
}

}  // namespace

namespace {

// A level played start to finish with nothing but input a player could give: the title
// menu, the briefing, the lights, a wreck, pause, resume and restart.
TEST(GameFlow, AShortLevelPlayedThroughInputOnly) {
  Game game({});
  Main& shell = *game.shell;
  game.press(*shell.menu()->seed_field());
  InputEvent typed;
  typed.type = InputEvent::Type::TEXT;
  typed.text = "2026";
  game.send(typed);
  game.key(Key::RETURN);
  game.settle();
  ASSERT_TRUE(shell.briefing()->is_open());
  game.read_briefing();
  ASSERT_FALSE(shell.briefing()->is_open());
  ASSERT_FALSE(game.tree.paused());

  // Zoom out with the wheel until both lights are in view.
  const auto on_view = [&](const glm::vec3& p) {
    glm::vec2 at(0.0F);
    return shell.on_view(p, &at) && !shell.hud()->blocks(at);
  };
  TrafficLight& east = *shell.traffic()->lights[EAST];
  TrafficLight& west = *shell.traffic()->lights[WEST];
  // Ends as soon as both lights can be tapped, and gives up after 30 rounds. Each round is one
  // wheel step, one drag to recentre and one frame.
  for (int i = 0; i < 30 && !(on_view(east.tap_point()) && on_view(west.tap_point())); ++i) {
    InputEvent wheel;
    wheel.type = InputEvent::Type::WHEEL;
    wheel.delta = {0.0F, -1.0F};
    // The point halfway between the two tap points; keeping it central leaves both lights about
    // the same room on either side.
    const glm::vec3 mid = 0.5F * (east.tap_point() + west.tap_point());
    wheel.position = shell.rig()->camera().world_to_screen(mid);
    game.send(wheel);
    // Keep the works in the middle with a drag from where they are to the centre.
    const glm::vec2 from = shell.rig()->camera().world_to_screen(mid);
    game.send(InputEvent::touch(0, true, from));
    InputEvent drag;
    drag.type = InputEvent::Type::DRAG;
    drag.position = glm::vec2(640.0F, 400.0F);
    game.send(drag);
    game.send(InputEvent::touch(0, false, drag.position));
    game.frames(1);
  }
  ASSERT_TRUE(on_view(east.tap_point()) && on_view(west.tap_point()));

  // Both lights green: sooner or later two cars meet in the gap.
  game.tap(shell.rig()->camera().world_to_screen(east.tap_point()));
  game.tap(shell.rig()->camera().world_to_screen(west.tap_point()));
  EXPECT_EQ(east.state, TrafficLight::GREEN);
  EXPECT_EQ(west.state, TrafficLight::GREEN);
  Car* wreck = nullptr;
  // At most 6000 frames of 0.05 seconds, which is 300 seconds or the five minutes named in the
  // failure message.
  for (int i = 0; i < 6000 && wreck == nullptr; ++i) {
    game.frames(1, 0.05);
    for (Car* car : shell.traffic()->all_cars()) {
      // A wreck counts only where it can be tapped. The point 1 above the car's position is the
      // same one the tow tap aims at below, so passing this check means the tap can reach it.
      if (car->needs_tow() && on_view(car->global_position() + glm::vec3(0.0F, 1.0F, 0.0F))) wreck = car;
    }
  }
  ASSERT_NE(wreck, nullptr) << "no crash in five minutes with both lights green";
  EXPECT_EQ(shell.hud()->toast_label()->text(), "CRASH!  -100");
  game.tap(shell.rig()->camera().world_to_screen(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F)));
  EXPECT_EQ(wreck->tow, Car::QUEUED);

  game.press(*shell.hud()->pause_button());
  ASSERT_TRUE(game.tree.paused());
  game.press(*shell.menu()->resume_button());
  ASSERT_FALSE(game.tree.paused());
  game.frames(10);
  const int score = shell.traffic()->score();
  game.press(*shell.hud()->pause_button());
  game.press(*shell.menu()->restart_button());
  game.settle();
  EXPECT_TRUE(shell.briefing()->is_open());
  EXPECT_EQ(game.saved("plays", 2026), "2");
  EXPECT_EQ(game.saved("best_score", 2026), std::to_string(score));
}

}  // namespace

namespace {

// Both lights' tap points in view and off the HUD when play begins, whatever the window's
// shape; upright views turn the road up the screen.
TEST(GameFlow, PlayStartsWithBothLightsInViewAtEveryWindowShape) {
  // Three wide windows and two upright ones, each played with and without a briefing, ten starts
  // in all. The shell is set up by hand because the Game helper fixes its view at 1280 by 720.
  const glm::vec2 views[] = {{844, 390}, {1280, 720}, {1920, 1080}, {390, 844}, {360, 640}};
  for (const glm::vec2 view : views) {
    for (const bool briefed : {false, true}) {
      test_support::TempDir dir("hobrane_frame");
      SavedLevels::set_data_dir(dir.path());
      SceneTree tree;
      // Set before the shell starts, so the opening camera is framed for this shape and not for a
      // default one.
      tree.set_view_size(view);
      Main* shell = tree.root().make_child<Main>(
          Options::parse_args(std::vector<std::string>{"--seed=12345", briefed ? "--brief" : "--skip-briefing"}));
      shell->set_print_line([](std::string_view) {});
      shell->start();
      for (int i = 0; i < 10 && (shell->level_starting() || !shell->first_level_started()); ++i) tree.frame(1.0 / 30.0);
      for (int i = 0; i < 6 && shell->briefing()->is_open(); ++i) {
        // Press and release in the middle of the view, whatever its size, with one frame per tap;
        // six rounds are enough for the briefing's lines.
        shell->handle_input(InputEvent::touch(0, true, view * 0.5F));
        shell->handle_input(InputEvent::touch(0, false, view * 0.5F));
        tree.frame(1.0 / 30.0);
      }
      const std::string what = std::to_string(static_cast<int>(view.x)) + "x" + std::to_string(static_cast<int>(view.y)) +
                               (briefed ? " after the briefing" : "");
      ASSERT_FALSE(shell->briefing()->is_open()) << what;
      for (TrafficLight* light : shell->traffic()->lights) {
        glm::vec2 at(0.0F);
        EXPECT_TRUE(shell->on_view(light->tap_point(), &at)) << what << ": light " << light->dir;
        EXPECT_FALSE(shell->hud()->blocks(at)) << what << ": light " << light->dir;
        // The TAP hint as it is drawn: on screen and clear of the HUD's panels and buttons.
        const LabelPlacement hint = place_label(shell->rig()->camera(), view, *light->hint(), light->hint()->global_position());
        ASSERT_TRUE(hint.visible) << what;
        // The placement gives two corners while UiRect takes a corner and a size, hence the
        // subtraction.
        const UiRect box(hint.min, hint.max - hint.min);
        // Stricter than the tap point check above: the whole box must fit, so a hint cut off at
        // the edge fails even if its light is in view.
        EXPECT_TRUE(UiRect(glm::vec2(0.0F), view).encloses(box)) << what << ": hint of light " << light->dir;
        for (const Control* area : shell->hud()->blocking()) {
          EXPECT_FALSE(box.overlaps(area->screen_rect())) << what << ": hint of light " << light->dir << " under " << area->name;
        }
      }
      // The turn must be there exactly when the view is taller than it is wide: expected for 390
      // by 844 and 360 by 640, and a yaw of 0 for the other three.
      EXPECT_EQ(shell->rig()->view_yaw != 0.0, view.y > view.x) << what;
      SavedLevels::set_data_dir({});
    }
  }
}

}  // namespace
