// SdlPlatform: the desktop (and later handheld) platform on SDL2 — a resizable, high-DPI aware
// window titled "HOBRANE" with an OpenGL 3.3 core context loaded through libepoxy.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/pointer_slots.h"

struct SDL_Window;
union SDL_Event;
struct _SDL_Haptic;

class SdlPlatform final : public Platform {
 public:
  struct Options {
    glm::ivec2 size{1280, 720};  // logical pixels
    bool fullscreen = false;
    // Wait for the display's refresh at every swap. The environment variable
    // HOBRANE_NO_VSYNC (any value but "0") turns it off for measuring.
    bool vsync = true;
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

  void poll_events(PlatformEvents& out) override;
  bool is_key_down(Key key) const override;

  void set_clipboard_text(const std::string& text) override;
  std::string clipboard_text() const override;
  void vibrate(int milliseconds) override;
  std::string user_data_dir() const override;

  void swap_buffers() override;
  bool save_frame_png(const std::string& path) override;

  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override;
  void set_window_size(const glm::ivec2& size) override;
  void minimize() override;
  void restore() override;

  // The GL context's version as the driver reports it ("4.5 (Core Profile) Mesa ...").
  const std::string& gl_version() const { return _gl_version; }
  const std::string& gl_renderer() const { return _gl_renderer; }

 private:
  SdlPlatform() = default;
  void _translate(const SDL_Event& event, PlatformEvents& out);
  void _set_key(Key key, bool down);

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  std::uint64_t _start_ticks = 0;
  PointerSlots _slots;
  bool _mouse_down = false;
  std::array<bool, static_cast<std::size_t>(Key::COUNT)> _keys{};
  _SDL_Haptic* _haptic = nullptr;
  bool _haptic_tried = false;
  std::string _gl_version;
  std::string _gl_renderer;
};
