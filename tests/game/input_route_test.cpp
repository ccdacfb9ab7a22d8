// The shell's input route driven with injected events, as the unattended checks will: a touch
// goes to the camera rig, and the rig's tap reaches the traffic only in play, not paused.
#include <string>
#include <string_view>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "input/input_event.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"

namespace {

struct Game {
  test_support::TempDir data_dir{"hobrane_input"};
  SceneTree tree;
  Main* shell = nullptr;

  explicit Game(const std::vector<std::string>& args) {
    SavedLevels::set_data_dir(data_dir.path());
    tree.set_view_size({1280.0F, 720.0F});
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([](std::string_view) {});
    shell->start();
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) tree.frame(1.0 / 30.0);
  }
  ~Game() { SavedLevels::set_data_dir({}); }

  TrafficLight& light(Dir dir) const { return *shell->traffic()->lights[dir]; }
  glm::vec2 on_screen(const glm::vec3& world) const { return shell->rig()->camera().world_to_screen(world); }
  // A press and a release at the same place, through the shell's route.
  void tap(const glm::vec2& at) const {
    shell->handle_input(InputEvent::touch(0, true, at));
    shell->handle_input(InputEvent::touch(0, false, at));
  }
};

TEST(ShellInput, ATapOnTheEastLightTurnsItGreenAndItsCarsEnterTheWorks) {
  Game game({"--seed=12345", "--skip-briefing"});
  ASSERT_TRUE(game.shell->first_level_started());
  ASSERT_TRUE(game.shell->playing());
  TrafficLight& east = game.light(EAST);
  ASSERT_EQ(east.state, TrafficLight::RED);
  const TrafficLight::State west = game.light(WEST).state;
  const glm::vec2 at = game.on_screen(east.tap_point());
  ASSERT_GT(at.x, 0.0F);
  ASSERT_LT(at.x, 1280.0F);
  game.tap(at);
  EXPECT_EQ(east.state, TrafficLight::GREEN);
  EXPECT_EQ(game.light(WEST).state, west);
  int in_zone = 0;
  for (int i = 0; i < 1200 && in_zone == 0; ++i) {
    game.tree.frame(0.1);
    in_zone = game.shell->traffic()->zone_count(EAST);
  }
  EXPECT_GT(in_zone, 0) << "no eastbound car entered the works in 120 s";
}

TEST(ShellInput, TapsChangeNoLightWhereTheyShouldNot) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool paused;
    bool on_light;  // at the east light, else on empty ground
    bool dragged;   // the finger wanders 30 px on the way
    bool covered;   // an overlay lies over the view: the rig never sees the touch
  };
  const Case cases[] = {
      {"empty ground", {"--seed=12345", "--skip-briefing"}, false, false, false, false},
      {"attract mode, under the title menu", {"--skip-briefing"}, false, true, false, true},
      {"paused", {"--seed=12345", "--skip-briefing"}, true, true, false, false},
      {"a drag, not a tap", {"--seed=12345", "--skip-briefing"}, false, true, true, false},
  };
  for (const Case& c : cases) {
    Game game(c.args);
    ASSERT_TRUE(game.shell->first_level_started()) << c.what;
    if (c.paused) game.tree.set_paused(true);
    const TrafficLight::State before[2] = {game.light(EAST).state, game.light(WEST).state};
    const glm::vec2 east = game.on_screen(game.light(EAST).tap_point());
    const glm::vec2 west = game.on_screen(game.light(WEST).tap_point());
    glm::vec2 at = east;
    if (!c.on_light) {
      // The screen corner farthest from both lights, off the HUD.
      float best = -1.0F;
      for (const glm::vec2 corner : {glm::vec2(20, 20), glm::vec2(1260, 20), glm::vec2(20, 700), glm::vec2(1260, 700),
                                     glm::vec2(20, 360), glm::vec2(1260, 360), glm::vec2(640, 20), glm::vec2(640, 700)}) {
        if (game.shell->hud()->blocks(corner)) continue;
        const float d = std::min(glm::distance(corner, east), glm::distance(corner, west));
        if (d > best) {
          best = d;
          at = corner;
        }
      }
      ASSERT_GT(best, 200.0F) << c.what;
    }
    // Without the route the tap would land: the rig does report it (where nothing covers it).
    int taps = 0;
    game.shell->rig()->tapped.connect([&taps](glm::vec2) { ++taps; });
    if (c.dragged) {
      game.shell->handle_input(InputEvent::touch(0, true, at));
      InputEvent d;
      d.type = InputEvent::Type::DRAG;
      d.position = at + glm::vec2(30.0F, 0.0F);
      game.shell->handle_input(d);
      d.position = at;
      game.shell->handle_input(d);
      game.shell->handle_input(InputEvent::touch(0, false, at));
      EXPECT_EQ(taps, 0) << c.what;
    } else {
      game.tap(at);
      EXPECT_EQ(taps, c.covered ? 0 : 1) << c.what;
    }
    EXPECT_EQ(game.light(EAST).state, before[0]) << c.what;
    EXPECT_EQ(game.light(WEST).state, before[1]) << c.what;
  }
}

}  // namespace
