/*
 * Opens an SDL2 window with an OpenGL 3.3 core context and answers the game's requests for input,
 * time, clipboard, vibration, frame capture and sound through them. create sets hints and
 * attributes in the order SDL needs and hands back a finished object or nothing; the destructor
 * undoes whatever part was built. While the game runs, poll_events feeds SDL's queue through
 * _events and puts the results on the clock that ticks_ms reads. swap_buffers counts shown frames,
 * and run passes that count to the blocking loop.
 */
#include "platform/sdl_platform.h"

#include <cstdio>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/blocking_loop.h"
#include "platform/frame_png.h"

namespace {

// Unset, empty and exactly "0" count as off; other values, even "false", count as on.
bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// Needs SDL's video to be started, since before that no driver has been chosen and the answer
// would be false.
bool offscreen_not_asked_for() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0 && (asked == nullptr || *asked == '\0');
}

// SDL turns SIGINT and SIGTERM into a quit event. A closed terminal (SIGHUP) is the same
// request to stop, so it closes the game the same way, saving the score first, instead of
// killing it.
volatile std::sig_atomic_t g_hang_up = 0;

// Only sets a flag, because little else may be done inside a signal handler; poll_events turns it
// into a CLOSE.
[[maybe_unused]] void on_hang_up(int) { g_hang_up = 1; }

}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::create(const Options& options, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<SdlPlatform> {
    if (error != nullptr) *error = why;
    return nullptr;
  };

  // Touches arrive as touch events only: no synthesised mouse clicks are acted on (they are
  // dropped below) and the mouse does not pretend to be a touch screen.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL reads hints such as these while it starts video or opens a window, so they come before
  // SDL_Init.
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return fail(std::string("cannot start SDL video: ") + SDL_GetError());
  }
#ifdef SIGHUP
  // A hang-up that is ignored (nohup) stays ignored.
  if (std::signal(SIGHUP, on_hang_up) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
#endif
  if (options.refuse_unseen_window && offscreen_not_asked_for()) {
    // No SdlPlatform exists yet whose destructor would shut SDL down, so this path does it itself.
    SDL_Quit();
    return fail("no display to open the window on (check DISPLAY or WAYLAND_DISPLAY)");
  }

  // The attributes shape the window's pixel format and the context, so they must be set before
  // SDL_CreateWindow and SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#ifdef __APPLE__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  // The constructor is private, which rules out std::make_unique. From here on p owns what gets
  // opened, and dropping it also quits SDL.
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  p->_window = SDL_CreateWindow("HOBRANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, options.size.x), std::max(1, options.size.y), flags);
  if (p->_window == nullptr) {
    // The message is copied before p.reset(), because the destructor makes further SDL calls that
    // could replace the error text.
    const std::string why = std::string("cannot open the window: ") + SDL_GetError();
    p.reset();
    return fail(why);
  }
  p->_context = SDL_GL_CreateContext(p->_window);
  if (p->_context == nullptr) {
    const std::string why = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    p.reset();
    return fail(why);
  }
  if (SDL_GL_MakeCurrent(p->_window, p->_context) != 0) {
    const std::string why = std::string("cannot make the OpenGL context current: ") + SDL_GetError();
    p.reset();
    return fail(why);
  }
  // epoxy packs the version as major times ten plus minor: 3.3 is 33, and a 2.1 context gives 21,
  // reported below as "2.1".
  if (epoxy_gl_version() < 33) {
    const int v = epoxy_gl_version();
    p.reset();
    return fail("the OpenGL context is version " + std::to_string(v / 10) + "." + std::to_string(v % 10) +
                ", 3.3 core is needed");
  }
  const bool vsync = options.vsync && !env_flag("HOBRANE_NO_VSYNC");
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);

  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // A null from glGetString becomes an empty text, since a std::string must not be built from a
  // null pointer.
  p->_gl_version = version != nullptr ? version : "";
  p->_gl_renderer = renderer != nullptr ? renderer : "";
  // Taken last, so the game's clock starts at zero once the window and context are ready.
  p->_start_ticks = SDL_GetTicks64();
  return p;
}

// Also runs for a half-built object from create, hence the null checks. The order matters: sound,
// haptics, context and window all go before SDL_Quit, and the context before its window.
SdlPlatform::~SdlPlatform() {
  _audio.reset();
  if (_haptic != nullptr) SDL_HapticClose(_haptic);
  if (_context != nullptr) SDL_GL_DeleteContext(_context);
  if (_window != nullptr) SDL_DestroyWindow(_window);
  SDL_Quit();
}

glm::ivec2 SdlPlatform::window_size() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  return {w, h};
}

glm::ivec2 SdlPlatform::drawable_size() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return {w, h};
}

// Drawable pixels per logical pixel, by width: 2560 over 1280 gives 2.0. A window without a width
// answers 1, which avoids a division by zero.
float SdlPlatform::display_scale() const {
  const glm::ivec2 logical = window_size();
  const glm::ivec2 pixels = drawable_size();
  if (logical.x <= 0 || pixels.x <= 0) return 1.0F;
  return static_cast<float>(pixels.x) / static_cast<float>(logical.x);
}

bool SdlPlatform::is_minimized() const {
  return (SDL_GetWindowFlags(_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

std::uint64_t SdlPlatform::ticks_ms() const { return SDL_GetTicks64() - _start_ticks; }

void SdlPlatform::run(std::function<bool()> frame) {
  BlockingLoop::run(frame, [this] { return _frames_shown; });
}

void SdlPlatform::poll_events(PlatformEvents& out) {
  // Clearing the flag makes one hang-up give one CLOSE; several that arrive between two polls
  // merge into one.
  if (g_hang_up != 0) {
    g_hang_up = 0;
    out.app.push_back(AppNotification::CLOSE);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // out may already hold input from before, so only entries from this index on belong to the
    // current event.
    const std::size_t before = out.input.size();
    _events.translate(event, glm::vec2(window_size()), out);
    // SDL stamps events with its own millisecond count, the one ticks_ms starts from.
    const std::uint64_t stamp = event.common.timestamp;
    for (std::size_t i = before; i < out.input.size(); ++i) {
      // With a start at 250, a stamp of 1000 becomes 750. A stamp at or before the start becomes
      // 1, as the unsigned subtraction would otherwise wrap to a huge time or give 0.
      out.input[i].time_ms = stamp > _start_ticks ? stamp - _start_ticks : 1;
    }
    // F11 toggles fullscreen here, and the game still hears the key.
    for (std::size_t i = before; i < out.input.size(); ++i) {
      const InputEvent& e = out.input[i];
      // Echoes are left out so that holding F11 does not flip the mode over and over.
      if (e.type == InputEvent::Type::KEY && e.key == Key::F11 && e.pressed && !e.echo) set_fullscreen(!is_fullscreen());
    }
  }
}

void SdlPlatform::set_text_input(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

bool SdlPlatform::is_key_down(Key key) const { return _events.is_key_down(key); }

void SdlPlatform::set_clipboard_text(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

ShareResult SdlPlatform::share(std::string_view text) {
  return SDL_SetClipboardText(std::string(text).c_str()) == 0 ? ShareResult::COPIED : ShareResult::FAILED;
}

std::string SdlPlatform::clipboard_text() const {
  char* text = SDL_GetClipboardText();
  std::string result = text != nullptr ? text : "";
  // SDL allocated the text, so SDL must free it, after the copy is made; a null is fine here.
  SDL_free(text);
  return result;
}

void SdlPlatform::vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
  if (!_haptic_tried) {
    // Set before the attempt, so a machine without a working haptic device is probed once and
    // later calls do nothing.
    _haptic_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
      _haptic = SDL_HapticOpen(0);
      if (_haptic != nullptr && SDL_HapticRumbleInit(_haptic) != 0) {
        SDL_HapticClose(_haptic);
        _haptic = nullptr;
      }
    }
  }
  if (_haptic != nullptr) SDL_HapticRumblePlay(_haptic, 1.0F, static_cast<Uint32>(milliseconds));
}

std::string SdlPlatform::user_data_dir() const {
  // SDL creates the directory if needed and ends the path with a separator; a failure gives an
  // empty string.
  char* path = SDL_GetPrefPath("", "hobrane");
  std::string result = path != nullptr ? path : "";
  SDL_free(path);
  return result;
}

void SdlPlatform::swap_buffers() {
  SDL_GL_SwapWindow(_window);
  ++_frames_shown;
}

// Reads the back buffer, so it must run after the frame is drawn and before swap_buffers, which
// leaves that buffer's content undefined.
bool SdlPlatform::save_frame_png(const std::string& path, std::string* why) {
  const glm::ivec2 size = drawable_size();
  if (size.x <= 0 || size.y <= 0 || is_minimized()) {
    if (why != nullptr) *why = "the window shows no frame";
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL_BACK is valid only for the window's own framebuffer, so the bind to 0 has to come first.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Four bytes per pixel with no row padding: 1280 by 720 takes 3,686,400 bytes. The casts widen
  // before multiplying, so the product is not computed in int.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4U);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const bool read_ok = glGetError() == GL_NO_ERROR;
  // The caller's read framebuffer is put back before the result is looked at, so a failed read
  // restores it too.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!read_ok) {
    if (why != nullptr) *why = "the frame could not be read back";
    return false;
  }
  return FramePng::write_bottom_up_rgba(path, size.x, size.y, rgba, why);
}

void SdlPlatform::set_fullscreen(bool on) {
  SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlPlatform::is_fullscreen() const {
  // SDL's desktop fullscreen flag contains the plain fullscreen bit, so either kind of fullscreen
  // answers true.
  return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlPlatform::set_window_size(const glm::ivec2& size) {
  SDL_SetWindowSize(_window, std::max(1, size.x), std::max(1, size.y));
}

void SdlPlatform::minimize() { SDL_MinimizeWindow(_window); }

void SdlPlatform::restore() { SDL_RestoreWindow(_window); }

bool SdlPlatform::open_audio(const AudioFormat& wanted, AudioPull pull, AudioFormat* got) {
  // The old device is closed before the new one opens; the assignment alone would keep both open
  // for a moment.
  _audio.reset();
  _audio = SdlAudio::open(wanted, std::move(pull), got, &_audio_error);
  // One line, and the game goes on without sound.
  if (!_audio) std::fprintf(stderr, "hobrane: no sound (%s); the game plays silently\n", _audio_error.c_str());
  return _audio != nullptr;
}

void SdlPlatform::pause_audio(bool paused) {
  if (_audio) _audio->pause(paused);
}

void SdlPlatform::close_audio() { _audio.reset(); }
