// Input from the window through the frame loop: events queued on the platform reach the
// camera rig in the next frame, taps are timed on the platform's millisecond clock, and held
// keys pan the view at the same pace at any game speed.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/fake_window.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"

namespace {

struct Window {
  test_support::TempDir data_dir{"hobrane_window_input"};
  test_support::FakePlatform platform;
  test_support::FakeRenderer renderer;
  SceneTree tree;
  Main* shell = nullptr;
  std::unique_ptr<FrameLoop> loop;

  explicit Window(const std::vector<std::string>& args) {
    SavedLevels::set_data_dir(data_dir.path());
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([](std::string_view) {});
    shell->set_platform(&platform);
    loop = std::make_unique<FrameLoop>(tree, *shell, platform, renderer);
    shell->start();
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) frame(100);
  }
  ~Window() { SavedLevels::set_data_dir({}); }

  void frame(std::uint64_t ms) {
    platform.now_ms += ms;
    loop->run_frame();
  }
};

TEST(WindowInput, ATapIsTimedOnThePlatformClock) {
  struct Case {
    std::uint64_t held_ms;
    bool green;
  };
  const Case cases[] = {{100, true}, {400, true}, {449, true}, {450, false}, {1000, false}};
  for (const Case& c : cases) {
    Window w({"--seed=12345", "--skip-briefing"});
    ASSERT_TRUE(w.shell->first_level_started());
    TrafficLight& east = *w.shell->traffic()->lights[EAST];
    ASSERT_EQ(east.state, TrafficLight::RED);
    const glm::vec2 at = w.shell->rig()->camera().world_to_screen(east.tap_point());
    w.platform.pending.input.push_back(InputEvent::touch(0, true, at));
    w.frame(16);
    // The release arrives with the frame held_ms after the press was read.
    w.platform.now_ms += c.held_ms;
    w.platform.pending.input.push_back(InputEvent::touch(0, false, at));
    w.frame(0);
    EXPECT_EQ(east.state == TrafficLight::GREEN, c.green) << c.held_ms << " ms";
  }
}

TEST(WindowInput, HeldKeysPanAtTheSamePaceAtGameSpeedsOneAndThree) {
  for (const char* speed : {"--speed=1", "--speed=3"}) {
    Window w({"--seed=12345", "--skip-briefing", speed});
    ASSERT_TRUE(w.shell->first_level_started());
    CameraRig& rig = *w.shell->rig();
    const glm::vec3 start = rig.pivot;
    const double distance = rig.distance;
    w.platform.keys_down = {Key::RIGHT};
    for (int i = 0; i < 5; ++i) w.frame(100);  // half a real second
    // 0.9 distances a second, capped at 30 m/s.
    EXPECT_NEAR(rig.pivot.x, start.x + std::min(distance * 0.9, 30.0) * 0.5, 1e-3) << speed;
    EXPECT_FLOAT_EQ(rig.pivot.z, start.z) << speed;
    w.platform.keys_down = {Key::E};
    w.frame(100);
    EXPECT_NEAR(rig.distance, distance * 0.9, 1e-9) << speed;
  }
}

}  // namespace
