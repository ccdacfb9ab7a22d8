// The HUD's aids in play, fed by the shell from the level each frame: the cars waiting by each
// light as the traffic counts them, the lane-clear sign while nothing is in the works, and an
// edge arrow toward a wreck out of view.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/play_aids.h"
#include "gui/widgets.h"
#include "camera/camera_rig.h"
#include "scene/camera.h"
#include "soak/shell_harness.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"

namespace {

TEST(PlayAids, TheHudShowsTheQueuesAndTheLaneAsTheTrafficCountsThem) {
  soak::ShellRun run({"--seed=42", "--skip-briefing", "--shift=0", "--speed=3", "--mute"});
  ASSERT_TRUE(run.settle());
  int queued_frames = 0;
  int clear_frames = 0;
  int busy_frames = 0;
  for (int i = 0; i < 300; ++i) {
    // Now and then the player lets one side through, so the lane is busy at times.
    if (i == 100 || i == 200) run.shell->traffic()->lights[EAST]->tap();
    run.frame(50);
    const TrafficManager& traffic = *run.shell->traffic();
    const Hud& hud = *run.shell->hud();
    ASSERT_EQ(hud.aid_labels().size(), 2U);
    for (const Dir dir : {EAST, WEST}) {
      const int waiting = traffic.queue_count(dir);
      const Label& badge = *hud.aid_labels()[dir];
      if (waiting > 0) {
        EXPECT_TRUE(badge.visible) << "frame " << i;
        EXPECT_NE(badge.text().find(std::to_string(waiting)), std::string::npos) << badge.text();
        ++queued_frames;
      }
    }
    const bool clear = traffic.zone_count(EAST) == 0 && traffic.zone_count(WEST) == 0;
    EXPECT_EQ(hud.lane_label()->visible, clear) << "frame " << i;
    (clear ? clear_frames : busy_frames) += 1;
  }
  EXPECT_GT(queued_frames, 0);
  EXPECT_GT(clear_frames, 0);
  EXPECT_GT(busy_frames, 0);
}

TEST(PlayAids, AWreckIsMarkedWhereItLiesAndAPointBehindTheCameraLiesOutOfView) {
  soak::ShellRun run({"--seed=42", "--skip-briefing", "--shift=0", "--mute"});
  ASSERT_TRUE(run.settle());
  TrafficManager& traffic = *run.shell->traffic();
  // Let the cars come until one is in view, then wreck it by hand where it stands.
  const glm::vec2 view = run.tree.view_size();
  const auto on_screen = [&view](glm::vec2 p) { return p.x >= 0.0F && p.y >= 0.0F && p.x < view.x && p.y < view.y; };
  Car* car = nullptr;
  for (int i = 0; i < 600 && car == nullptr; ++i) {
    run.frame(50);
    for (Car* c : traffic.all_cars()) {
      if (on_screen(PlayAids::screen_point(run.shell->rig()->camera(), view, c->global_position()))) car = c;
    }
  }
  ASSERT_NE(car, nullptr);
  car->crashed = true;
  const Camera& camera = run.shell->rig()->camera();
  // In view, the wreck needs no arrow; looked away from, it gets one where it lies.
  const glm::vec2 where = PlayAids::screen_point(camera, view, car->global_position());
  ASSERT_TRUE(on_screen(where));
  const auto crash_marks = [](const PlayAids::Frame& f) {
    return std::count_if(f.markers.begin(), f.markers.end(), [](const Hud::EdgeMarker& m) { return m.kind == Hud::MarkKind::CRASH; });
  };
  EXPECT_EQ(crash_marks(PlayAids::read(traffic, camera, view)), 0);
  run.shell->rig()->focus(glm::vec3(car->global_position().x < 80.0F ? 150.0F : 10.0F, 0.0F, 36.0F), 15.0);
  run.frame(50);
  const PlayAids::Frame away = PlayAids::read(traffic, run.shell->rig()->camera(), view);
  ASSERT_EQ(crash_marks(away), 1);
  const auto it = std::find_if(away.markers.begin(), away.markers.end(), [](const Hud::EdgeMarker& m) { return m.kind == Hud::MarkKind::CRASH; });
  EXPECT_EQ(it->screen, PlayAids::screen_point(run.shell->rig()->camera(), view, car->global_position()));

  // A point behind the camera lies far outside the view, never mirrored into it (the camera
  // looks along its local -z).
  const glm::vec3 behind = camera.to_global(glm::vec3(0.0F, 0.0F, 50.0F));
  ASSERT_TRUE(camera.is_position_behind(behind));
  const glm::vec2 pushed = PlayAids::screen_point(camera, view, behind);
  EXPECT_TRUE(pushed.x < 0.0F || pushed.y < 0.0F || pushed.x > view.x || pushed.y > view.y) << pushed.x << ", " << pushed.y;
}

// In the first seconds of play on the levels and screens players use, no badge or arrow lies
// over a light (where a light sits by the corner buttons and the view's edge, its badge is left
// out rather than laid over it, where it would hide the light's TAP).
TEST(PlayAids, NoBadgeOrArrowLiesOverALight) {
  for (const std::int64_t seed : {1, 4242, 12345, 42}) {
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(390, 844), glm::ivec2(844, 390)}) {
      soak::ShellRun run({"--seed=" + std::to_string(seed), "--skip-briefing", "--shift=0", "--mute",
                          "--window=" + std::to_string(size.x) + "x" + std::to_string(size.y)});
      run.platform.size = size;
      ASSERT_TRUE(run.settle());
      for (int i = 0; i < 40; ++i) run.frame(100);
      // Each light as the player sees it: its foot, its lamp and its state disc, a fingertip round.
      std::vector<UiRect> lights;
      const Camera& camera = run.shell->rig()->camera();
      for (const TrafficLight* light : run.shell->traffic()->lights) {
        const glm::vec3 foot = light->global_position();
        for (const glm::vec3 p : {foot, light->tap_point(),
                                  foot + glm::vec3(0.0F, static_cast<float>(TrafficLight::INDICATOR_HEIGHT), 0.0F)}) {
          if (camera.is_position_behind(p)) continue;
          lights.push_back(UiRect(PlayAids::screen_point(camera, run.tree.view_size(), p) - glm::vec2(12.0F), glm::vec2(24.0F)));
        }
      }
      const Hud& hud = *run.shell->hud();
      std::vector<const Label*> marks(hud.aid_labels().begin(), hud.aid_labels().end());
      marks.insert(marks.end(), hud.marker_labels().begin(), hud.marker_labels().end());
      for (const Label* mark : marks) {
        if (!mark->visible) continue;
        for (const UiRect& light : lights) {
          EXPECT_FALSE(mark->screen_rect().overlaps(light))
              << "seed " << seed << " at " << size.x << "x" << size.y << ": \"" << mark->text() << "\"";
        }
      }
    }
  }
}

}  // namespace
