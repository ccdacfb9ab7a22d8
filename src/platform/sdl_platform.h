// SdlPlatform: the desktop (and later handheld) platform on SDL2 — a resizable, high-DPI aware
// window titled "HOBRANE" with an OpenGL 3.3 core context loaded through libepoxy.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_events.h"

struct SDL_Window;
struct _SDL_Haptic;

class SdlPlatform final : public Platform {
 public:
  struct Options {
    glm::ivec2 size{1280, 720};  // logical pixels
    bool fullscreen = false;
    // Wait for the display's refresh at every swap. The environment variable
    // HOBRANE_NO_VSYNC (any value but "0") turns it off for measuring.
    bool vsync = true;
    // With no display SDL falls back to its invisible "offscreen" video driver: a game would
    // run where nobody can see or close it. This refuses that driver unless it was asked for
    // by name (SDL_VIDEODRIVER=offscreen, for unattended screenshots without an X server).
    bool refuse_unseen_window = false;
  };

  // Opens the window and its GL context. On failure answers nullptr and says why in error.
  static std::unique_ptr<SdlPlatform> create(const Options& options, std::string* error);
  ~SdlPlatform() override;

  bool has_window() const override { return true; }
  glm::ivec2 window_size() const override;
  glm::ivec2 drawable_size() const override;
  float display_scale() const override;
  bool is_minimized() const override;
  std::uint64_t ticks_ms() const override;
  // Blocks until frame answers false, resting after a frame that showed nothing.
  void run(std::function<bool()> frame) override;

  void poll_events(PlatformEvents& out) override;
  bool is_key_down(Key key) const override;
  void set_text_input(bool on) override;
  // A desktop: the keyboard is there.
  bool keyboard_first() const override { return true; }

  void set_clipboard_text(const std::string& text) override;
  std::string clipboard_text() const override;
  // The clipboard: COPIED, or FAILED when the system took nothing.
  ShareResult share(std::string_view text) override;
  void vibrate(int milliseconds) override;
  std::string user_data_dir() const override;

  void swap_buffers() override;
  bool save_frame_png(const std::string& path, std::string* why) override;

  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override;
  void set_window_size(const glm::ivec2& size) override;
  void minimize() override;
  void restore() override;

  // SDL's default audio device (see sdl_audio.h); the error of a failed open in
  // audio_error().
  bool open_audio(const AudioFormat& wanted, AudioPull pull, AudioFormat* got) override;
  void pause_audio(bool paused) override;
  void close_audio() override;
  const std::string& audio_error() const { return _audio_error; }

  // The GL context's version as the driver reports it ("4.5 (Core Profile) Mesa ...").
  const std::string& gl_version() const { return _gl_version; }
  const std::string& gl_renderer() const { return _gl_renderer; }

 private:
  SdlPlatform() = default;

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  std::uint64_t _start_ticks = 0;
  std::uint64_t _frames_shown = 0;
  SdlEvents _events;
  _SDL_Haptic* _haptic = nullptr;
  bool _haptic_tried = false;
  std::string _gl_version;
  std::string _gl_renderer;
  std::unique_ptr<SdlAudio> _audio;
  std::string _audio_error;
};
