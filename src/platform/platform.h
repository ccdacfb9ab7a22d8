// Platform: everything the game needs from the operating system, behind one interface — the
// window and its GL context, the frame clock, input turned into neutral events, application
// notifications, the clipboard and sharing, vibration, the per-user data directory, the web
// page's address, reading the finished frame back into a PNG file, and the sound output.
// SdlPlatform is the desktop one; NullPlatform runs without any window (tests, the headless
// run).
//
// Every screen position is in logical pixels: drawable pixels divided by the display scale,
// so 14 pixels are the same finger distance on a 3× phone as on a desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "input/input_event.h"

// The sound output's format: interleaved float frames, `channels` samples each.
struct AudioFormat {
  int sample_rate = 48000;
  int channels = 2;
  int buffer_frames = 512;  // frames per pull: about 10 ms at 48 kHz
};

// Fills out with frames × channels interleaved samples in [−1, 1]. Called on the platform's
// audio thread (or the page's audio callback), so it must neither block nor touch the scene.
using AudioPull = std::function<void(float* out, int frames)>;

// What the application itself is asked to do.
enum class AppNotification : std::uint8_t {
  CLOSE,       // the window was closed or the system is ending the program
  BACKGROUND,  // the game cannot be seen: gone to the background (handhelds), its window
               // minimised or hidden, its page hidden
  FOREGROUND,  // it can be seen again
  BACK,        // the back button of a handheld
  FOCUS_LOST,    // it shows but another window (or the browser's own interface) has the keys
  FOCUS_GAINED,  // it has the keys again
};

// How a text given to share went out: into the clipboard, to the system's share sheet (the
// player picks where), or nowhere.
enum class ShareResult : std::uint8_t { COPIED, SHARED, FAILED };

struct PlatformEvents {
  std::vector<InputEvent> input;
  std::vector<AppNotification> app;
  void clear() {
    input.clear();
    app.clear();
  }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Whether there is a window with a GL context to draw into.
  virtual bool has_window() const = 0;
  // Window size in logical pixels (0 × 0 while minimised on some systems).
  virtual glm::ivec2 window_size() const = 0;
  // Size of the GL drawable in physical pixels.
  virtual glm::ivec2 drawable_size() const = 0;
  // Drawable pixels per logical pixel (1 on most desktops, 2 or 3 on phones and retina).
  virtual float display_scale() const = 0;
  // The view as the game lays it out: logical width and height, never below 1 × 1.
  glm::vec2 view_size() const;
  // True while the window is minimised or hidden: there is nothing to draw into.
  virtual bool is_minimized() const = 0;

  // Calls frame once per display frame until it answers false. The desktop blocks here; a
  // browser cannot, so a web platform hands frame to the page's own main loop, and run may
  // return before the last frame (or never): whatever must happen when the game ends belongs
  // in the frame that answers false, not after run.
  virtual void run(std::function<bool()> frame) = 0;

  // Milliseconds since the platform was created.
  virtual std::uint64_t ticks_ms() const = 0;

  // Appends the events that arrived since the last call. F11 toggles fullscreen here and is
  // also reported.
  virtual void poll_events(PlatformEvents& out) = 0;
  virtual bool is_key_down(Key key) const = 0;
  // Asks for typed text (TEXT events; the on-screen keyboard on handhelds) while a text field
  // has focus.
  virtual void set_text_input(bool on) = 0;
  // Whether a hardware keyboard is the player's first input (a desktop, a browser with a mouse),
  // so that a text field may take the keys without being tapped: on a touch screen that would
  // pop the on-screen keyboard up over the game.
  virtual bool keyboard_first() const { return false; }

  virtual void set_clipboard_text(const std::string& text) = 0;
  virtual std::string clipboard_text() const = 0;
  // Offers text (a shift's share line) to the player to send on: here, the clipboard, and
  // COPIED. A page opens the browser's share sheet where there is one (SHARED), else copies.
  // Call it while handling the press that asked for it: a browser opens the sheet only then.
  virtual ShareResult share(std::string_view text);
  // The web page's address without its query or fragment ("https://example.org/hobrane/"),
  // for links to a level or a replay; empty where the game is no page.
  virtual std::string page_address() const { return {}; }
  // A short vibration; does nothing where the device has none.
  virtual void vibrate(int milliseconds) = 0;
  // The per-user data directory (created if missing), with a trailing separator; empty when
  // the system gives none.
  virtual std::string user_data_dir() const = 0;

  // Shows the finished frame.
  virtual void swap_buffers() = 0;
  // Reads the frame drawn so far (call after drawing, before swap_buffers) and writes it to
  // path as a PNG of the drawable's size. False when there is no frame or writing failed; then
  // why (if given) says what went wrong.
  virtual bool save_frame_png(const std::string& path, std::string* why) = 0;
  // Where a picture saved for path ends up, in words for the line that announces it: the
  // path itself where the platform writes files.
  virtual std::string saved_frame_place(const std::string& path) const { return path; }

  // --- window control ---
  virtual void set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  // Logical size of the window when not fullscreen.
  virtual void set_window_size(const glm::ivec2& size) = 0;
  virtual void minimize() = 0;
  virtual void restore() = 0;

  // --- sound ---
  // Starts the sound output in the format wanted (as near as the device allows; got, when
  // given, receives the one it took), pulling frames from pull at the device's own pace until
  // close_audio. False when there is no sound device: the game then plays silently. The base
  // platform has none. A browser may only start sound after a first touch or key; its
  // platform starts pulling then.
  virtual bool open_audio(const AudioFormat& wanted, AudioPull pull, AudioFormat* got) {
    (void)wanted, (void)pull, (void)got;
    return false;
  }
  // Holds the output (silence, no pulls) while paused, e.g. in the background.
  virtual void pause_audio(bool paused) { (void)paused; }
  // Stops the output for good: pull is not called once this returns.
  virtual void close_audio() {}
};
