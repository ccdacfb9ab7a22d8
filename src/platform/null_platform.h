// NullPlatform: a platform without a window, for tests and the headless run. Its view has a
// fixed logical size, time is the steady clock, the clipboard lives in memory, vibration does
// nothing and there is no frame to save. Nothing can be shared from it: share answers FAILED
// unless a test chose another answer (set_share_result), and keeps the text for the test. Tests feed it events with push. It asks the system
// for nothing: its data directory is whatever it was given.
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "platform/platform.h"

class NullPlatform final : public Platform {
 public:
  // data_dir empty: there is no data directory.
  explicit NullPlatform(glm::ivec2 size = {1280, 720}, float scale = 1.0F, std::string data_dir = {});

  bool has_window() const override { return false; }
  glm::ivec2 window_size() const override { return _minimized ? glm::ivec2(0) : _size; }
  glm::ivec2 drawable_size() const override;
  float display_scale() const override { return _scale; }
  bool is_minimized() const override { return _minimized; }
  std::uint64_t ticks_ms() const override;
  // Calls frame until it answers false, with no pause: there is no display to wait for.
  void run(std::function<bool()> frame) override;

  void poll_events(PlatformEvents& out) override;
  bool is_key_down(Key key) const override;
  void set_text_input(bool on) override { _text_input = on; }
  bool text_input() const { return _text_input; }
  // Queues an event for the next poll_events; key events also set the key's polled state.
  void push(const InputEvent& event);
  void push(AppNotification note) { _pending.app.push_back(note); }

  void set_clipboard_text(const std::string& text) override { _clipboard = text; }
  std::string clipboard_text() const override { return _clipboard; }
  // Keeps the text (shared_text) and answers as set: FAILED at first; COPIED also puts the
  // text in the clipboard, as a desktop would.
  ShareResult share(std::string_view text) override;
  void set_share_result(ShareResult result) { _share_result = result; }
  const std::string& shared_text() const { return _shared; }
  void vibrate(int milliseconds) override { _vibrated_ms += milliseconds > 0 ? milliseconds : 0; }
  int vibrated_ms() const { return _vibrated_ms; }  // total asked for, for tests
  std::string user_data_dir() const override { return _data_dir; }

  void swap_buffers() override {}
  bool save_frame_png(const std::string&, std::string* why) override {
    if (why != nullptr) *why = "there is no window to take a picture of";
    return false;
  }

  void set_fullscreen(bool on) override { _fullscreen = on; }
  bool is_fullscreen() const override { return _fullscreen; }
  void set_window_size(const glm::ivec2& size) override;
  void minimize() override { _minimized = true; }
  void restore() override { _minimized = false; }

 private:
  glm::ivec2 _size;
  float _scale;
  std::string _data_dir;
  std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
  PlatformEvents _pending;
  std::array<bool, static_cast<std::size_t>(Key::COUNT)> _keys{};
  std::string _clipboard;
  std::string _shared;
  ShareResult _share_result = ShareResult::FAILED;
  int _vibrated_ms = 0;
  bool _fullscreen = false;
  bool _minimized = false;
  bool _text_input = false;
};
