// The whole game shell on the made-up platform and renderer (no window, no GL), driven
// through the real frame loop: the platform's clock moves only when a frame is run, events are
// queued on the platform and reach the shell through its input route. The saved levels go to
// a private directory. Also the game-flow state checks that must hold after every frame.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/fake_window.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/shift_report.h"
#include "ui/site_briefing.h"

namespace soak {

struct ShellRun {
  test_support::TempDir data_dir{"hobrane_soak"};
  test_support::FakePlatform platform;
  test_support::FakeRenderer renderer;
  SceneTree tree;
  Main* shell = nullptr;
  std::unique_ptr<FrameLoop> loop;
  std::vector<std::string> errors;
  bool ended = false;  // the shell asked to quit

  explicit ShellRun(const std::vector<std::string>& args) {
    ::unsetenv(SavedLevels::DATA_DIR_ENV);
    SavedLevels::set_data_dir(data_dir.path());
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([this](std::string_view line) { errors.emplace_back(line); });
    shell->set_platform(&platform);
    loop = std::make_unique<FrameLoop>(tree, *shell, platform, renderer);
    shell->start();
  }
  ~ShellRun() {
    loop.reset();
    SavedLevels::set_data_dir({});
  }

  // One frame through the frame loop, after ms milliseconds of the platform's clock.
  void frame(std::uint64_t ms) {
    if (ended) return;
    platform.now_ms += ms;
    ended = !loop->run_frame();
  }
  // Frames of ms until no level start is under way (at most max_frames).
  bool settle(std::uint64_t ms = 33, int max_frames = 20) {
    for (int i = 0; i < max_frames && !ended; ++i) {
      if (shell->first_level_started() && !shell->level_starting()) return true;
      frame(ms);
    }
    return shell->first_level_started() && !shell->level_starting();
  }
};

inline bool finite3(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The game flow's states as the shell must show them after any frame; the first broken rule
// as a sentence, or empty.
inline std::string flow_fault(const Main& shell, const SceneTree& tree) {
  const CameraRig& rig = *shell.rig();
  const Camera& camera = rig.camera();
  if (!finite3(camera.global_position()) || !finite3(rig.pivot) || !std::isfinite(rig.distance) ||
      !std::isfinite(rig.view_yaw) || !std::isfinite(camera.h_offset) || !std::isfinite(camera.v_offset)) {
    return "the camera is not finite";
  }
  if (rig.distance < CameraRig::MIN_DISTANCE || rig.distance > CameraRig::MAX_DISTANCE) {
    return "the camera is " + std::to_string(rig.distance) + " m away";
  }
  const bool briefing = shell.briefing()->is_open();
  const bool pause_menu = shell.menu()->visible && shell.menu()->mode == MainMenu::Mode::PAUSE;
  const bool title_menu = shell.menu()->visible && shell.menu()->mode == MainMenu::Mode::TITLE;
  const bool report = shell.report()->is_open();
  if (tree.paused() && !briefing && !pause_menu && !report) {
    return "paused with neither the pause menu, the briefing nor the shift report open";
  }
  const bool loading = shell.menu()->visible && shell.menu()->loading_label()->visible;
  if (loading && shell.hud()->visible) return "the HUD shows over the loading view";
  if (shell.level_starting()) {
    // The loading view holds until the new level is built; then the start may wait a frame
    // for the briefing, the HUD already up.
    if (tree.paused() && !briefing) return "a level is starting under the pause";
    return {};
  }
  if (loading) return "the loading view stays after the level started";
  if (!shell.first_level_started()) return {};
  if (shell.hud()->visible != shell.playing()) return "the HUD's visibility is not 'playing'";
  if (shell.traffic() == nullptr || !shell.level()) return "a level runs without traffic";
  if (!shell.playing()) {
    if (!title_menu) return "attract mode without the title menu";
    if (shell.director() == nullptr) return "attract mode without the director";
    if (tree.paused()) return "attract mode paused";
    return {};
  }
  if (title_menu) return "the title menu over a level in play";
  if (briefing) {
    if (!tree.paused()) return "the briefing is open while the game runs";
    if (shell.traffic()->running) return "the traffic runs under the briefing";
    if (shell.hud()->pause_button()->visible || shell.hud()->speed_button()->visible) {
      return "the corner buttons show under the briefing";
    }
    return {};
  }
  if (pause_menu) {
    if (!tree.paused()) return "the pause menu is open while the game runs";
    return {};
  }
  if (report) {
    if (!tree.paused()) return "the shift report is open while the game runs";
    if (shell.shift() == nullptr || !shell.shift()->ended()) return "the shift report is open before the shift ended";
    return {};
  }
  if (tree.paused()) return "paused in play";
  if (!shell.traffic()->running) return "the traffic stands still in play";
  return {};
}

}  // namespace soak
