// WebPlatform: the browser page (Emscripten, html5.h) — a WebGL 2 context on the page's canvas,
// which fills the page; the browser's main loop; touches with their finger ids, the mouse as
// finger 0 plus hover, the wheel, keys, typed text through a hidden text field (so a handheld
// opens its on-screen keyboard), the clipboard, vibration, page visibility as background and
// foreground, WebGL context loss and restore, and the data directory on IndexedDB.
//
// Logical pixels are CSS pixels. The drawable is the CSS size times the device pixel ratio,
// capped at about two megapixels (PageInput::drawable_size), and follows resizes and
// orientation changes at every frame. A hidden page is in the background; a page that loses
// the keys (window blur) tells the game FOCUS_LOST.
//
// The data directory is an IDBFS folder the page mounted and read before the program started
// (web/pre.js); after any frame that changed a file in it the page copies it to localStorage
// at once and writes it back to IndexedDB, so every save is kept however the page is left.
//
// The browser's Back: while the game wants it (a level in play), the page owns a history entry
// above its own, and Back pops it and reaches the game as AppNotification::BACK (pause, and
// a second Back resumes). The entry is put back only after the player has touched the page
// since it was last put there (a tap, a click, a key), as Chromium itself skips entries a page
// adds without one: Backs in a row with no touch between leave the page, so Back never traps
// the player.
//
// A screenshot cannot be a file of the player's: it is offered to the browser as a download.
//
// Sharing opens the browser's share sheet (navigator.share) where it has one, else copies. A
// browser opens the sheet only shortly after a touch, a click or a key; the page's handlers
// only queue the press, and the game acts on it in the next frame, so the sheet is asked for a
// frame after the SHARE button's press, not inside its handler. Browsers allow the sheet for
// seconds after a press (Chromium and Firefox: five), so it opens; where the page is told that
// time has run out the text goes to the clipboard at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/pointer_slots.h"

class WebPlatform final : public Platform {
 public:
  struct Options {
    std::string canvas = "#canvas";  // CSS selector of the canvas
    // Every WebGL extension the browser offers switched on at creation; off, the renderer
    // switches on only those it asks for (its fallbacks are tested so).
    bool extensions_by_default = true;
    std::string data_dir = "/hobrane/";  // the IDBFS mount of web/pre.js
  };

  static std::unique_ptr<WebPlatform> create(const Options& options, std::string* error);
  ~WebPlatform() override;

  bool has_window() const override { return true; }
  glm::ivec2 window_size() const override { return _css; }
  glm::ivec2 drawable_size() const override { return _drawable; }
  float display_scale() const override;
  // While the page is hidden or the GL context is lost there is nothing to draw into.
  bool is_minimized() const override { return _hidden || _context_lost || _css.x <= 0 || _css.y <= 0; }
  std::uint64_t ticks_ms() const override;
  // Hands frame to the browser's main loop and returns at once; the loop stops after the
  // frame that answers false.
  void run(std::function<bool()> frame) override;

  void poll_events(PlatformEvents& out) override;
  bool is_key_down(Key key) const override;
  void set_text_input(bool on) override;
  // A page on a device whose main pointer is a mouse or a trackpad (not a finger).
  bool keyboard_first() const override;

  void set_clipboard_text(const std::string& text) override;
  std::string clipboard_text() const override;
  // SHARED when the share sheet was asked for (should it fail, the page copies the text
  // then), else COPIED.
  ShareResult share(std::string_view text) override;
  // location's origin and path: "https://example.org/hobrane/index.html".
  std::string page_address() const override;
  void vibrate(int milliseconds) override;
  std::string user_data_dir() const override { return _options.data_dir; }

  void swap_buffers() override;
  // The frame as a PNG download named after the path's last part ("shots/x.png" gives x.png);
  // the path names no file of the page's, whatever the address gave.
  bool save_frame_png(const std::string& path, std::string* why) override;
  std::string saved_frame_place(const std::string& path) const override;

  // Whether the browser's Back should come to the game (see above); asked after every frame.
  void set_back_wanted(bool wanted);

  // Web Audio: a script processor node the browser's audio thread of control pulls from (on
  // the page's main thread, between frames). The page may sound only after a user gesture,
  // so the output starts on the first touch, click or key.
  bool open_audio(const AudioFormat& wanted, AudioPull pull, AudioFormat* got) override;
  void pause_audio(bool paused) override;
  void close_audio() override;

  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override;
  void set_window_size(const glm::ivec2&) override {}  // the page decides
  void minimize() override {}
  void restore() override {}

  // True once after the GL context came back from a loss: every GL object is gone, so the
  // renderer must make its own again (Renderer::restart_after_context_loss).
  bool take_context_restored();
  // Forgets the GL errors recorded so far (WebGL reports the loss itself as one): the
  // renderer checks that its set-up in the restored context made none.
  void drop_gl_errors();

  // --- from the page's event handlers (html5.h callbacks and web/pre.js) ---
  // at_ms: the event's DOM timeStamp.
  void handle_mouse(int type, float x, float y, float dx, float dy, int button, int buttons, double at_ms);
  void handle_touch(int type, std::int64_t id, float x, float y, double at_ms);
  void handle_wheel(float x, float y, float dx, float dy, int mode, bool ctrl, double at_ms);
  // True when the page should not act on the key itself.
  bool handle_key(bool down, bool repeat, const char* key, const char* code, bool ctrl, bool meta, double at_ms);
  void handle_text(const std::string& text);
  // What the player's input method is composing in the hidden text field (empty: nothing).
  void handle_composition(const std::string& text);
  void handle_paste(const std::string& text) { _clipboard = text; }
  void handle_visibility(bool hidden);
  void handle_context(bool lost);
  // The page lost the keys to another window or the browser's own interface (FOCUS_LOST),
  // and got them back.
  void handle_blur();
  void handle_focus();
  // The page's history entry was popped by the browser's Back.
  void handle_back();
  void run_frame();
  // Fills the audio buffer with frames from the game's pull; answers the buffer.
  float* pull_audio(int frames);

 private:
  WebPlatform() = default;
  void _update_size();
  void _push(InputEvent e);
  // Runs one frame now, outside the browser's frame callback: the page is being hidden and
  // may never draw again, so the game must hear it before the page goes.
  void _run_frame_now();
  std::string _data_dir_signature() const;
  void _sync_data_if_changed();

  Options _options;
  std::intptr_t _context = 0;
  glm::ivec2 _css{0};
  glm::ivec2 _drawable{0};
  double _start_ms = 0.0;
  std::function<bool()> _frame_fn;
  bool _running = false;
  bool _in_frame = false;
  bool _hidden = false;
  bool _context_lost = false;
  bool _context_restored = false;
  bool _text_input = false;
  bool _mouse_down = false;
  int _back_wanted = -1;  // as last told to the page; -1 before the first frame
  PlatformEvents _pending;
  PointerSlots _slots;
  std::map<std::int64_t, glm::vec2> _finger_at;
  std::array<bool, static_cast<std::size_t>(Key::COUNT)> _keys{};
  std::string _clipboard;
  std::string _data_signature;
  AudioPull _audio_pull;
  std::vector<float> _audio_buffer;
  int _audio_channels = 2;
};

// The page's own words (web/index.html), for what the canvas cannot show: why the game ended
// or could not start, and notes while it plays. Plain text; the page shows it as text.
namespace WebPage {

enum class Ending : std::uint8_t { INFO, PROBLEM };

// Covers the page with a panel that scrolls when long: the title, what to do, and what the
// game printed (the page's log, without its closing EXIT line).
void show_ending(Ending kind, const std::string& title, const std::string& advice);
// A note over the game, which the player can dismiss; play goes on.
void show_notice(const std::string& text);

}  // namespace WebPage
