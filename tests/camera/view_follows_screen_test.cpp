// The whole shell on the made-up platform, through the real frame loop: when the window
// changes size or the phone is turned mid-level, the view frames the level again (both lights
// in view, off the HUD), keeps the player's zoom where both lights still fit at it, re-frames
// the briefing's close-up instead while the briefing is open; Home and a double tap on empty
// ground bring back the start view.
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "game/level_framing.h"
#include "soak/shell_harness.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/site_briefing.h"

namespace {

std::string size_name(const glm::ivec2& s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }

// Both lights' tap points inside the view and off the HUD's panels and buttons.
void expect_lights_in_view(const Main& shell, const glm::ivec2& size, const std::string& what) {
  const Camera& camera = shell.rig()->camera();
  const glm::vec2 view(size);
  for (const Dir dir : {EAST, WEST}) {
    const glm::vec3 tap = shell.traffic()->lights[dir]->tap_point();
    ASSERT_FALSE(camera.is_position_behind(tap)) << what;
    const glm::vec2 p = camera.world_to_screen(tap, view);
    EXPECT_TRUE(p.x > 0.0F && p.y > 0.0F && p.x < view.x && p.y < view.y) << what << ": light " << dir << " at "
                                                                           << p.x << "," << p.y;
    EXPECT_FALSE(shell.hud()->blocks(p)) << what << ": light " << dir << " under the HUD";
  }
}

void wheel(soak::ShellRun& run, float steps, glm::vec2 at) {
  InputEvent w;
  w.type = InputEvent::Type::WHEEL;
  w.delta = {0.0F, steps};
  w.position = at;
  run.platform.pending.input.push_back(w);
  run.frame(33);
}

TEST(ViewFollowsScreen, ATurnMidLevelFramesBothLightsForTheNewScreen) {
  struct Turn {
    glm::ivec2 from;
    glm::ivec2 to;
  };
  const Turn turns[] = {{{1280, 720}, {390, 844}}, {{844, 390}, {390, 844}}, {{390, 844}, {844, 390}},
                        {{390, 844}, {1280, 720}}, {{1280, 720}, {1920, 1080}}};
  for (const std::int64_t seed : {1, 12345, 4242}) {
    for (const Turn& t : turns) {
      const std::string what = "seed " + std::to_string(seed) + " " + size_name(t.from) + " to " + size_name(t.to);
      soak::ShellRun run({"--seed=" + std::to_string(seed), "--skip-briefing"});
      run.platform.size = t.from;
      ASSERT_TRUE(run.settle()) << what;
      for (int i = 0; i < 30; ++i) run.frame(33);  // a second of play
      expect_lights_in_view(*run.shell, t.from, what + " (before)");
      run.platform.size = t.to;
      run.frame(33);
      run.frame(33);
      expect_lights_in_view(*run.shell, t.to, what);
      EXPECT_EQ(run.shell->rig()->view_yaw, LevelFraming::yaw_for_view(glm::vec2(t.to))) << what;
    }
  }
}

// Zoomed out a little, the turn keeps that zoom; zoomed right in, where the lights cannot
// both show, the turn frames them as at the start.
TEST(ViewFollowsScreen, TheTurnKeepsThePlayersZoomWhereBothLightsStillFit) {
  soak::ShellRun run({"--seed=12345", "--skip-briefing"});
  run.platform.size = {1280, 720};
  ASSERT_TRUE(run.settle());
  run.frame(33);
  const double framed = run.shell->rig()->distance;
  wheel(run, -1.0F, {640.0F, 360.0F});  // one step out
  const double zoomed = run.shell->rig()->distance;
  ASSERT_GT(zoomed, framed);
  run.platform.size = {1920, 1080};
  run.frame(33);
  run.frame(33);
  EXPECT_DOUBLE_EQ(run.shell->rig()->distance, zoomed);
  expect_lights_in_view(*run.shell, {1920, 1080}, "zoom kept");
  // And again after a second turn: still the player's.
  run.platform.size = {1366, 768};
  run.frame(33);
  run.frame(33);
  EXPECT_DOUBLE_EQ(run.shell->rig()->distance, zoomed);

  for (int i = 0; i < 30; ++i) wheel(run, 1.0F, {683.0F, 384.0F});  // all the way in
  ASSERT_LT(run.shell->rig()->distance, 15.0);
  run.platform.size = {390, 844};
  run.frame(33);
  run.frame(33);
  EXPECT_GE(run.shell->rig()->distance, LevelFraming::START_DISTANCE);
  expect_lights_in_view(*run.shell, {390, 844}, "zoom given up");
}

TEST(ViewFollowsScreen, DuringTheBriefingTheTurnReframesTheForemansCloseUp) {
  soak::ShellRun run({"--seed=4242"});
  run.platform.size = {1280, 720};
  ASSERT_TRUE(run.settle());
  run.frame(33);
  ASSERT_TRUE(run.shell->briefing()->is_open());
  run.platform.size = {390, 844};
  run.frame(33);
  run.frame(33);
  const glm::vec3 worker = LevelFraming::briefing_worker(*run.shell->level());
  const CameraRig& rig = *run.shell->rig();
  EXPECT_NEAR(rig.pivot.x, worker.x, 1.0F);
  EXPECT_NEAR(rig.pivot.z, worker.z, 1.0F);
  EXPECT_DOUBLE_EQ(rig.distance, Main::WORKER_CAMERA_DISTANCE);
  EXPECT_EQ(rig.view_yaw, LevelFraming::PORTRAIT_YAW);
}

// Panned away and zoomed in, Home or a double tap on empty ground brings the start view back.
TEST(ViewFollowsScreen, HomeAndADoubleTapOnEmptyGroundGoBackToTheStartView) {
  for (const bool by_key : {true, false}) {
    soak::ShellRun run({"--seed=12345", "--skip-briefing"});
    run.platform.size = {390, 844};
    ASSERT_TRUE(run.settle());
    run.frame(33);
    const glm::vec3 start_pivot = run.shell->rig()->pivot;
    const double start_distance = run.shell->rig()->distance;
    for (int i = 0; i < 8; ++i) wheel(run, 1.0F, {60.0F, 420.0F});
    ASSERT_GT(glm::distance(run.shell->rig()->pivot, start_pivot), 3.0F);
    if (by_key) {
      InputEvent home;
      home.type = InputEvent::Type::KEY;
      home.key = Key::HOME;
      home.pressed = true;
      run.platform.pending.input.push_back(home);
      run.frame(33);
    } else {
      // A spot on the ground with nothing to tap.
      const glm::vec2 empty(195.0F, 300.0F);
      ASSERT_EQ(run.shell->traffic()->pick_tap(empty, run.shell->rig()->camera()).kind, TapTarget::NONE);
      for (int i = 0; i < 2; ++i) {
        run.platform.pending.input.push_back(InputEvent::touch(0, true, empty));
        run.frame(40);
        run.platform.pending.input.push_back(InputEvent::touch(0, false, empty));
        run.frame(40);
      }
    }
    const std::string what = by_key ? "Home" : "double tap";
    EXPECT_LT(glm::distance(run.shell->rig()->pivot, start_pivot), 1e-3F) << what;
    EXPECT_DOUBLE_EQ(run.shell->rig()->distance, start_distance) << what;
  }
}

}  // namespace
