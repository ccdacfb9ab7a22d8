// FrameLoop: the game's frame over the Platform and Renderer interfaces — events in, the
// tree's frame, the picture out:
//
//   1. the renderer starts its CPU clock; the platform's events are polled;
//   2. application notifications go to the shell (a close request ends the loop here);
//   3. input events go to the shell's input routing;
//   4. the tree runs one frame with the real time since the last one, then every shown
//      overlay lays itself out into its draw list (the renderer only reads those lists);
//   5. the renderer draws the current camera's view with the shell's environment;
//   6. only a frame that was really drawn counts as drawn: waiting tasks (the screenshot)
//      resume and may read it back before it is shown;
//   7. the platform shows it.
//
// A frame time is at most MAX_FRAME_SECONDS, so a stall (building a level, dragging the
// window) does not throw the traffic a long way in one step. At any frame rate above
// 1 / MAX_FRAME_SECONDS, real-time waits are exact; below it they only run longer.
// While nothing can be drawn (a minimised window, a 0 × 0 drawable) the game goes on without
// showing anything; pacing such frames is the platform's business (Platform::run), since a
// browser paces its frames itself and must never be made to sleep.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "game/frame_client.h"
#include "platform/platform.h"
#include "render/renderer.h"

class SceneTree;

class FrameLoop {
 public:
  static constexpr double MAX_FRAME_SECONDS = 0.25;

  // Points the tree's real-time clock at the platform's clock for its lifetime.
  FrameLoop(SceneTree& tree, FrameClient& shell, Platform& platform, Renderer& renderer);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // One frame; answers false once the shell has asked to quit.
  bool run_frame();
  // Hands run_frame to the platform's loop until the shell asks to quit; answers its exit
  // status (on a platform whose run returns at once, the status so far).
  int run();

  std::uint64_t frames() const { return _frames; }
  std::uint64_t frames_drawn() const { return _frames_drawn; }
  // The view in logical pixels as the game lays it out: the window's size, at least 1 × 1.
  static glm::vec2 view_size_of(const Platform& platform);

 private:
  SceneTree& _tree;
  FrameClient& _shell;
  Platform& _platform;
  Renderer& _renderer;
  PlatformEvents _events;
  std::uint64_t _last_ticks = 0;
  std::uint64_t _frames = 0;
  std::uint64_t _frames_drawn = 0;
};
