// A wreck's floating "TOW?" label through the whole game's input route: a tap on the label
// where it is drawn sends for the crew, a tap on the ground beside the wreck does nothing.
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
#include "scene/label_placement.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"

namespace {

constexpr glm::vec2 VIEW{1280.0F, 720.0F};

struct WreckGame {
  test_support::TempDir data_dir{"hobrane_tow_label"};
  SceneTree tree;
  Main* shell = nullptr;
  Car* wreck = nullptr;

  // Seed 12345 in play; the first car to come is crashed and the camera looks at it from
  // 30 m, as the tap check does.
  WreckGame() {
    SavedLevels::set_data_dir(data_dir.path());
    tree.set_view_size(VIEW);
    shell = tree.root().make_child<Main>(Options::parse_args(std::vector<std::string>{"--seed=12345", "--skip-briefing"}));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([](std::string_view) {});
    shell->start();
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) tree.frame(1.0 / 30.0);
    for (int i = 0; i < 600 && shell->traffic() != nullptr && shell->traffic()->all_car_count() == 0; ++i) {
      tree.frame(0.1);
    }
    if (shell->traffic() == nullptr || shell->traffic()->all_car_count() == 0) return;
    wreck = shell->traffic()->all_cars().front();
    wreck->crash(1.0);
    shell->rig()->focus(wreck->global_position(), 30.0);
    tree.frame(1.0 / 30.0);  // a step places the label over the wreck
  }
  ~WreckGame() { SavedLevels::set_data_dir({}); }

  const Camera& camera() const { return shell->rig()->camera(); }
  glm::vec2 car_point() const { return camera().world_to_screen(wreck->global_position() + glm::vec3(0, 1, 0), VIEW); }
  LabelPlacement label() const {
    return place_label(camera(), VIEW, *wreck->tow_label(), wreck->tow_label()->global_position());
  }
  void tap(const glm::vec2& at) const {
    shell->handle_input(InputEvent::touch(0, true, at));
    shell->handle_input(InputEvent::touch(0, false, at));
  }
};

TEST(TowLabelTap, ATapOnTheDrawnTowLabelRequestsATow) {
  WreckGame game;
  ASSERT_NE(game.wreck, nullptr) << "no car came";
  ASSERT_TRUE(game.shell->playing());
  ASSERT_TRUE(game.wreck->needs_tow());
  ASSERT_TRUE(game.wreck->tow_label()->is_visible_in_tree());
  ASSERT_EQ(game.wreck->tow_label()->text, "TOW?");
  const LabelPlacement p = game.label();
  ASSERT_TRUE(p.visible);
  const glm::vec2 at = 0.5F * (p.min + p.max);
  ASSERT_TRUE(at.x > 0.0F && at.x < VIEW.x && at.y > 0.0F && at.y < VIEW.y);
  ASSERT_FALSE(game.shell->hud()->blocks(at));
  // The label floats beyond the reach of the car itself: only the label can take this tap.
  ASSERT_GT(glm::distance(at, game.car_point()), TrafficManager::TAP_REACH_MIN);
  const TrafficLight::State lights[2] = {game.shell->traffic()->lights[EAST]->state,
                                         game.shell->traffic()->lights[WEST]->state};
  game.tap(at);
  EXPECT_EQ(game.wreck->tow, Car::QUEUED);
  EXPECT_EQ(game.shell->traffic()->lights[EAST]->state, lights[0]);
  EXPECT_EQ(game.shell->traffic()->lights[WEST]->state, lights[1]);
}

TEST(TowLabelTap, ATapOnTheGroundBesideTheWreckDoesNothing) {
  WreckGame game;
  ASSERT_NE(game.wreck, nullptr) << "no car came";
  const LabelPlacement p = game.label();
  ASSERT_TRUE(p.visible);
  // Level with the car, to the side, past the tap reach of the car and the label's margin.
  const double reach = TrafficManager::TAP_REACH_MIN;
  glm::vec2 at(0.0F);
  bool found = false;
  for (const float side : {1.0F, -1.0F}) {
    at = game.car_point() + glm::vec2(side * static_cast<float>(reach + 40.0), 0.0F);
    bool clear = at.x > 0.0F && at.x < VIEW.x && !game.shell->hud()->blocks(at) &&
                 label_rect_distance(p, at) > TrafficManager::LABEL_TAP_MARGIN + 20.0;
    for (const TrafficLight* light : game.shell->traffic()->lights) {
      clear = clear && glm::distance(at, game.camera().world_to_screen(light->tap_point(), VIEW)) > reach + 20.0 &&
              glm::distance(at, game.camera().world_to_screen(light->global_position(), VIEW)) > reach + 20.0;
    }
    if (clear) {
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found) << "no empty ground beside the wreck";
  const TrafficLight::State lights[2] = {game.shell->traffic()->lights[EAST]->state,
                                         game.shell->traffic()->lights[WEST]->state};
  game.tap(at);
  EXPECT_EQ(game.wreck->tow, Car::NONE);
  EXPECT_TRUE(game.wreck->needs_tow());
  EXPECT_EQ(game.shell->traffic()->lights[EAST]->state, lights[0]);
  EXPECT_EQ(game.shell->traffic()->lights[WEST]->state, lights[1]);
}

}  // namespace
