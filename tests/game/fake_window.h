// A made-up window and renderer for driving the game shell and its frame loop without a
// display: the clock moves only when told, events are queued by hand, and every call that
// matters (draw, save, swap) is written to one log so tests can check their order. Its run
// loop moves the clock by run_step_ms before each frame and gives up after max_run_frames, so
// a loop that never ends fails its test instead of hanging it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "render/renderer.h"
#include "scene/scene_tree.h"

namespace test_support {

class FakePlatform final : public Platform {
 public:
  std::uint64_t now_ms = 0;
  glm::ivec2 size{1280, 720};
  bool minimized = false;
  bool save_succeeds = true;
  std::string save_failure = "No space left on device";  // the reason a failing save gives
  std::vector<std::string> saved_paths;  // every save asked for
  int vibrated_ms = 0;
  std::vector<std::string>* log = nullptr;
  PlatformEvents pending;
  std::set<Key> keys_down;  // the keys held
  std::uint64_t run_step_ms = 100;
  int max_run_frames = 1000;
  int run_frames = 0;  // frames run has called, over all its calls
  bool run_gave_up = false;

  bool has_window() const override { return true; }
  glm::ivec2 window_size() const override { return minimized ? glm::ivec2(0) : size; }
  glm::ivec2 drawable_size() const override { return minimized ? glm::ivec2(0) : size; }
  float display_scale() const override { return 1.0F; }
  bool is_minimized() const override { return minimized; }
  std::uint64_t ticks_ms() const override { return now_ms; }
  void run(std::function<bool()> frame) override {
    for (int i = 0;; ++i) {
      if (i == max_run_frames) {
        run_gave_up = true;
        return;
      }
      now_ms += run_step_ms;
      ++run_frames;
      if (!frame()) return;
    }
  }
  void poll_events(PlatformEvents& out) override {
    out.input.insert(out.input.end(), pending.input.begin(), pending.input.end());
    out.app.insert(out.app.end(), pending.app.begin(), pending.app.end());
    pending.clear();
  }
  bool is_key_down(Key key) const override { return keys_down.count(key) > 0; }
  bool keyboard = false;  // what keyboard_first answers
  bool keyboard_first() const override { return keyboard; }
  std::vector<bool> text_input;  // every request, in order
  void set_text_input(bool on) override { text_input.push_back(on); }
  std::string shared;        // the last text given to share
  std::string address;       // what page_address answers
  ShareResult share(std::string_view text) override {
    shared = std::string(text);
    return ShareResult::COPIED;
  }
  std::string page_address() const override { return address; }
  void set_clipboard_text(const std::string&) override {}
  std::string clipboard_text() const override { return {}; }
  void vibrate(int milliseconds) override { vibrated_ms += milliseconds; }
  std::string user_data_dir() const override { return {}; }
  void swap_buffers() override { note("swap"); }
  bool save_frame_png(const std::string& path, std::string* why) override {
    note("save " + path);
    saved_paths.push_back(path);
    if (!save_succeeds && why != nullptr) *why = save_failure;
    return save_succeeds;
  }
  void set_fullscreen(bool) override {}
  bool is_fullscreen() const override { return false; }
  void set_window_size(const glm::ivec2& s) override { size = s; }
  void minimize() override { minimized = true; }
  void restore() override { minimized = false; }

 private:
  void note(const std::string& what) {
    if (log != nullptr) log->push_back(what);
  }
};

class FakeRenderer final : public Renderer {
 public:
  std::vector<std::string>* log = nullptr;
  int draws = 0;
  RenderView last_view;

  void begin_frame() override {}
  // Draws only what a real renderer could: a camera and a drawable with pixels.
  bool draw(SceneTree& tree, const Environment&, const RenderView& view) override {
    last_view = view;
    if (tree.current_camera() == nullptr || view.drawable_size.x <= 0 || view.drawable_size.y <= 0) return false;
    ++draws;
    if (log != nullptr) log->push_back("draw");
    return true;
  }
  const FrameStats& last_stats() const override { return _stats; }
  std::string stats_summary() const override { return {}; }

 private:
  FrameStats _stats;
};

}  // namespace test_support
