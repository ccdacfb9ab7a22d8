/*
 * Drives the game one frame at a time, from the platform's events to the picture on screen.
 * Notifications and input reach the shell before the tree advances, and the overlays' draw lists
 * are built before the renderer draws, so a frame can already show the effect of the input polled
 * in it. A quit request is tested at the start, after the notifications and at the end, and stops
 * the loop through run_frame's false result.
 */
#include "game/frame_loop.h"

#include <algorithm>

#include "gui/layer.h"
#include "scene/scene_tree.h"

FrameLoop::FrameLoop(SceneTree& tree, FrameClient& shell, Platform& platform, Renderer& renderer)
    : _tree(tree), _shell(shell), _platform(platform), _renderer(renderer), _last_ticks(platform.ticks_ms()) {
  // The tree keeps this callback until the destructor clears it, so the platform must outlive the
  // loop.
  Platform* clock = &_platform;
  _tree.set_real_time_source([clock] { return clock->ticks_ms(); });
}

FrameLoop::~FrameLoop() { _tree.set_real_time_source({}); }

glm::vec2 FrameLoop::view_size_of(const Platform& platform) {
  const glm::ivec2 size = platform.window_size();
  return {static_cast<float>(std::max(1, size.x)), static_cast<float>(std::max(1, size.y))};
}

bool FrameLoop::run_frame() {
  if (_shell.quit_requested()) return false;
  _renderer.begin_frame();
  _events.clear();
  _platform.poll_events(_events);
  for (const AppNotification note : _events.app) _shell.handle_app_notification(note);
  if (_shell.quit_requested()) return false;
  for (const InputEvent& event : _events.input) _shell.handle_input(event);

  const std::uint64_t now = _platform.ticks_ms();
  // Ticks are unsigned: if the clock stepped back, the subtraction would wrap to a huge gap, so
  // that case counts as 0 s.
  const double elapsed = now >= _last_ticks ? static_cast<double>(now - _last_ticks) / 1000.0 : 0.0;
  _last_ticks = now;
  const glm::vec2 view_size = view_size_of(_platform);
  _tree.set_view_size(view_size);
  // After a 3 s stall the tree advances 0.25 s; the other 2.75 s are dropped, since _last_ticks
  // has already moved to now.
  _tree.frame(std::min(elapsed, MAX_FRAME_SECONDS));
  Layer::build_draw_lists(_tree.root());
  ++_frames;

  RenderView view;
  view.drawable_size = _platform.drawable_size();
  view.view_size = view_size;
  view.time = static_cast<double>(now) / 1000.0;
  const bool can_draw = !_platform.is_minimized() && view.drawable_size.x > 0 && view.drawable_size.y > 0;
  const bool drawn = can_draw && _renderer.draw(_tree, _shell.environment(), view);
  if (drawn) {
    ++_frames_drawn;
    _tree.notify_frame_drawn();
    _platform.swap_buffers();
  }
  return !_shell.quit_requested();
}

int FrameLoop::run() {
  _platform.run([this] { return run_frame(); });
  return _shell.exit_code();
}
