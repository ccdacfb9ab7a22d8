/*
 * Drives the game from a browser page. The page's callbacks, from html5.h with the platform as
 * user pointer or from the page's JavaScript through g_platform, turn DOM events into entries of
 * _pending, which the game's frame function collects with poll_events. create() must come first:
 * it makes the GL context, publishes g_platform and registers the callbacks; run() then hands the
 * frame function to the browser's loop, and the destructor undoes these steps. After a frame, a
 * changed data folder is written back to IndexedDB. Hiding the page forces a frame outside that
 * loop, so run_frame guards against running inside itself.
 */
#include "platform/web_platform.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/frame_png.h"
#include "platform/page_input.h"
#include "platform/web_page_glue.h"

namespace {

// The one platform of the page, for the page's event handlers.
WebPlatform* g_platform = nullptr;

// An event's own time (the DOM's timeStamp, on the clock emscripten_get_now reads) on the
// platform's clock: a tap is timed by when the finger went down and up, not by when a slow
// frame let the page hand the events on.
std::uint64_t stamp(double event_ms, double start_ms) {
  // Casting a negative double to an unsigned type is undefined, so the result is held at 1 or
  // more. With a start at 5000 ms, an event at 5250.7 gives 250, and one at 4999, before the
  // platform's start, gives 1.
  const double t = event_ms - start_ms;
  return t >= 1.0 ? static_cast<std::uint64_t>(t) : 1U;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
  auto* p = static_cast<WebPlatform*>(user);
  p->handle_mouse(type, static_cast<float>(e->targetX), static_cast<float>(e->targetY),
                  static_cast<float>(e->movementX), static_cast<float>(e->movementY), e->button, e->buttons,
                  e->timestamp);
  // Answering true cancels the browser's default action. For a press that would move the focus to
  // what was clicked, away from the hidden text field, and could start a text selection.
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* user) {
  static_cast<WebPlatform*>(user)->handle_wheel(static_cast<float>(e->mouse.targetX), static_cast<float>(e->mouse.targetY),
                                                static_cast<float>(e->deltaX), static_cast<float>(e->deltaY),
                                                static_cast<int>(e->deltaMode), e->mouse.ctrlKey != 0,
                                                e->mouse.timestamp);
  return EM_TRUE;  // no page scroll, no page zoom
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto* p = static_cast<WebPlatform*>(user);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list holds the fingers still on the page as well as those the event is about. With two
    // fingers down and one moving, both are listed and only the moving one is passed on.
    if (!t.isChanged) continue;
    p->handle_touch(type, static_cast<std::int64_t>(t.identifier), static_cast<float>(t.targetX),
                    static_cast<float>(t.targetY), e->timestamp);
  }
  return EM_TRUE;  // no emulated mouse events, no scrolling, no double-tap zoom
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
  return static_cast<WebPlatform*>(user)->handle_key(type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat != 0, e->key, e->code,
                                                     e->ctrlKey != 0, e->metaKey != 0, e->timestamp)
             ? EM_TRUE
             : EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  static_cast<WebPlatform*>(user)->handle_visibility(e->hidden != 0);
  return EM_FALSE;
}

EM_BOOL on_context(int type, const void*, void* user) {
  static_cast<WebPlatform*>(user)->handle_context(type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST);
  return EM_TRUE;  // a lost context the page does not give up on is restored
}

void main_loop(void* user) { static_cast<WebPlatform*>(user)->run_frame(); }

}  // namespace

extern "C" {
// The page's JavaScript calls these exports by name, and KEEPALIVE stops the linker from dropping
// them as unused. A call can come before create() or after the destructor, hence the check of
// g_platform in each.
EMSCRIPTEN_KEEPALIVE void hobrane_web_text(const char* text) {
  if (g_platform != nullptr && text != nullptr) g_platform->handle_text(text);
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_composition(const char* text) {
  if (g_platform != nullptr && text != nullptr) g_platform->handle_composition(text);
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_paste(const char* text) {
  if (g_platform != nullptr && text != nullptr) g_platform->handle_paste(text);
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_visibility(int hidden) {
  if (g_platform != nullptr) g_platform->handle_visibility(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE float* hobrane_web_audio(int frames) {
  return g_platform != nullptr ? g_platform->pull_audio(frames) : nullptr;
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_blur() {
  if (g_platform != nullptr) g_platform->handle_blur();
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_focus() {
  if (g_platform != nullptr) g_platform->handle_focus();
}
EMSCRIPTEN_KEEPALIVE void hobrane_web_back() {
  if (g_platform != nullptr) g_platform->handle_back();
}
// For the browser test: share and the page's address as the game asks for them. share answers
// the ShareResult as its number, or -1 before the platform exists.
EMSCRIPTEN_KEEPALIVE int hobrane_web_share(const char* text) {
  if (g_platform == nullptr || text == nullptr) return -1;
  return static_cast<int>(g_platform->share(text));
}
EMSCRIPTEN_KEEPALIVE const char* hobrane_web_page_address() {
  // Static, so that the pointer handed to the page outlives the call. The next call overwrites the
  // text, so the caller has to read it before asking again.
  static std::string address;
  address = g_platform != nullptr ? g_platform->page_address() : std::string();
  return address.c_str();
}
}

std::unique_ptr<WebPlatform> WebPlatform::create(const Options& options, std::string* error) {
  std::unique_ptr<WebPlatform> p(new WebPlatform());
  p->_options = options;
  // Points into the platform's own copy of the options, not the caller's, so it holds for all the
  // registrations below.
  const char* canvas = p->_options.canvas.c_str();

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;  // the renderer smooths edges itself
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  attributes.enableExtensionsByDefault = options.extensions_by_default ? EM_TRUE : EM_FALSE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
  // A valid handle is positive. Returning here destroys p, whose _context is still 0, so the
  // destructor has no context to destroy, and g_platform has not been touched.
  if (context <= 0) {
    if (error != nullptr) *error = "this browser gives the page no WebGL 2 context";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  p->_context = context;
  p->_start_ms = emscripten_get_now();
  // Set before WebPageGlue::setup(), whose page handlers reach the platform through this pointer;
  // an event that found it null would be dropped.
  g_platform = p.get();

  WebPageGlue::setup();
  // The callbacks keep this raw pointer. Moving the unique_ptr to the caller does not move the
  // object, so it stays good until the destructor unregisters them.
  void* self = p.get();
  emscripten_set_mousedown_callback(canvas, self, EM_TRUE, on_mouse);
  emscripten_set_mouseup_callback(canvas, self, EM_TRUE, on_mouse);
  emscripten_set_mousemove_callback(canvas, self, EM_TRUE, on_mouse);
  emscripten_set_mouseleave_callback(canvas, self, EM_TRUE, on_mouse);
  emscripten_set_wheel_callback(canvas, self, EM_FALSE, on_wheel);
  emscripten_set_touchstart_callback(canvas, self, EM_FALSE, on_touch);
  emscripten_set_touchend_callback(canvas, self, EM_FALSE, on_touch);
  emscripten_set_touchmove_callback(canvas, self, EM_FALSE, on_touch);
  emscripten_set_touchcancel_callback(canvas, self, EM_FALSE, on_touch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, on_key);
  // The page's own pagehide and pageshow handlers lead to handle_visibility too, so one change may
  // be reported twice; the second report finds _hidden already set and is dropped.
  emscripten_set_visibilitychange_callback(self, EM_FALSE, on_visibility);
  emscripten_set_webglcontextlost_callback(canvas, self, EM_FALSE, on_context);
  emscripten_set_webglcontextrestored_callback(canvas, self, EM_FALSE, on_context);

  EmscriptenVisibilityChangeEvent visibility;
  // Written straight to _hidden, without a notification: a page opened in a background tab starts
  // out minimized, and the game first hears FOREGROUND when it is shown.
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) p->_hidden = visibility.hidden != 0;
  // Gives the game valid sizes before its first poll_events.
  p->_update_size();
  return p;
}

WebPlatform::~WebPlatform() {
  close_audio();
  // The loop holds this as its argument, so it must be stopped before the object goes. _running is
  // already false when the last frame answered false and run_frame cancelled the loop itself.
  if (_running) emscripten_cancel_main_loop();
  const char* canvas = _options.canvas.c_str();
  // A null callback unregisters the handler. Each one set in create() needs its line here, or the
  // browser would call into a destroyed platform.
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseleave_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_FALSE, nullptr);
  if (_context > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_context));
  if (g_platform == this) g_platform = nullptr;
}

// Drawable pixels per CSS pixel: 1200 over 400 gives 3. It is taken from the real sizes and not
// from the device pixel ratio, because the cap on the drawable can make it smaller. Without a size
// it answers 1, which also avoids a division by zero.
float WebPlatform::display_scale() const {
  if (_css.x <= 0 || _drawable.x <= 0) return 1.0F;
  return static_cast<float>(_drawable.x) / static_cast<float>(_css.x);
}

std::uint64_t WebPlatform::ticks_ms() const {
  const double t = emscripten_get_now() - _start_ms;
  return t > 0.0 ? static_cast<std::uint64_t>(t) : 0U;
}

void WebPlatform::_update_size() {
  double w = 0.0;
  double h = 0.0;
  emscripten_get_element_css_size(_options.canvas.c_str(), &w, &h);
  _css = {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
  // The drawable is worked out from the unrounded CSS size; _css is rounded for the game, so a
  // width of 411.43 is reported as 411 while the drawable still counts the fraction.
  _drawable = PageInput::drawable_size(glm::vec2(static_cast<float>(w), static_cast<float>(h)),
                                       emscripten_get_device_pixel_ratio());
  int cw = 0;
  int ch = 0;
  emscripten_get_canvas_element_size(_options.canvas.c_str(), &cw, &ch);
  // Setting a canvas's size clears it and makes its buffer anew, even when the numbers are the
  // same, so it is done only on a change. A drawable with an empty side leaves the canvas as it
  // was.
  if (_drawable.x > 0 && _drawable.y > 0 && (cw != _drawable.x || ch != _drawable.y)) {
    emscripten_set_canvas_element_size(_options.canvas.c_str(), _drawable.x, _drawable.y);
  }
}

void WebPlatform::run(std::function<bool()> frame) {
  _frame_fn = std::move(frame);
  _running = true;
  _sync_data_if_changed();  // whatever the start-up saved
  // Frame rate 0: the browser's own display pacing (requestAnimationFrame).
  emscripten_set_main_loop_arg(main_loop, this, 0, EM_FALSE);
}

void WebPlatform::run_frame() {
  // _in_frame is set while the game's function runs. A visibility change reported during that time
  // asks for a frame too, and must not enter the game a second time.
  if (!_running || _in_frame) return;
  _in_frame = true;
  const bool go_on = _frame_fn();
  _in_frame = false;
  // Comes before the stop below, so what the last frame saved is written back as well.
  _sync_data_if_changed();
  if (!go_on && _running) {
    _running = false;
    emscripten_cancel_main_loop();
  }
}

// Before run(), or from inside a frame, this does nothing; the queued notification then waits in
// _pending for the next poll_events.
void WebPlatform::_run_frame_now() {
  if (_running && !_in_frame) run_frame();
}

// One "name:size:time;" piece for each entry directly in the folder: a 12-byte a.sav with a time
// count of 500 gives "a.sav:12:500;". A subfolder counts with size 0 and its own time. If the
// folder cannot be opened the result is empty.
std::string WebPlatform::_data_dir_signature() const {
  // Names, sizes and modification times: any save shows in it.
  std::string signature;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(_options.data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Separate from ec, which the loop tests: an entry whose size or time cannot be read must not
    // end the walk over the rest.
    std::error_code size_ec;
    std::error_code time_ec;
    const auto size = it->is_regular_file(size_ec) ? it->file_size(size_ec) : 0U;
    const auto time = it->last_write_time(time_ec);
    signature += it->path().filename().string();
    signature += ':' + std::to_string(static_cast<unsigned long long>(size));
    signature += ':' + std::to_string(static_cast<long long>(time.time_since_epoch().count())) + ';';
  }
  return signature;
}

void WebPlatform::_sync_data_if_changed() {
  std::string signature = _data_dir_signature();
  if (signature == _data_signature) return;
  // Remembered before the write is asked for, so one change leads to one write and not to one
  // after every frame.
  _data_signature = std::move(signature);
  WebPageGlue::sync_data();  // the page writes the folder back to IndexedDB
}

void WebPlatform::_push(InputEvent e) { _pending.input.push_back(std::move(e)); }

void WebPlatform::poll_events(PlatformEvents& out) {
  // Measured before the events go out, so the game handles them with the page's current size.
  _update_size();
  // Appends to what out already holds. The entries are moved from, so clear() below must follow;
  // it also makes sure that an event is delivered once. Input and app notifications are separate
  // lists, so their order relative to each other is not kept.
  out.input.insert(out.input.end(), std::make_move_iterator(_pending.input.begin()),
                   std::make_move_iterator(_pending.input.end()));
  out.app.insert(out.app.end(), _pending.app.begin(), _pending.app.end());
  _pending.clear();
}

// Treats the main button as a finger: _mouse_down says whether a press is open, and _slots gives
// the finger's index from press to release. Here button is the one that changed (0 is the main
// one), while buttons is a bit set of those held, with bit 1 for the main one.
void WebPlatform::handle_mouse(int type, float x, float y, float dx, float dy, int button, int buttons, double at_ms) {
  InputEvent e;
  e.pointer = InputEvent::MOUSE_POINTER;
  e.position = {x, y};
  e.time_ms = stamp(at_ms, _start_ms);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      // Other buttons are ignored, and so is a second press while one is open, so presses and
      // releases reach the game in pairs.
      if (button != 0 || _mouse_down) return;
      _mouse_down = true;
      e.type = InputEvent::Type::TOUCH;
      e.pressed = true;
      e.index = _slots.press(e.pointer);
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (button != 0 || !_mouse_down) return;
      _mouse_down = false;
      e.type = InputEvent::Type::TOUCH;
      e.pressed = false;
      e.index = _slots.release(e.pointer);
      break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (!_mouse_down) {
        if ((buttons & 1) != 0) return;  // pressed outside the page, moved in: neither hover nor finger
        e.type = InputEvent::Type::HOVER;
        break;
      }
      // The release happened where the canvas could not hear it, so this move ends the press. With
      // buttons at 3 (main and right) the drag goes on; at 2 (right alone) the main button is up
      // and the slot is freed.
      if ((buttons & 1) == 0) {  // released outside the page
        _mouse_down = false;
        e.type = InputEvent::Type::TOUCH;
        e.index = _slots.release(e.pointer);
        break;
      }
      e.type = InputEvent::Type::DRAG;
      e.pressed = true;
      e.index = _slots.index_of(e.pointer);
      e.relative = {dx, dy};
      break;
    case EMSCRIPTEN_EVENT_MOUSELEAVE: {
      // Leaving the canvas ends an open press before POINTER_LEFT is queued. If the button is
      // still held when the mouse comes back, _mouse_down is false, so those moves and the later
      // release are ignored until a new press.
      if (_mouse_down) {
        _mouse_down = false;
        InputEvent up = e;
        up.type = InputEvent::Type::TOUCH;
        up.index = _slots.release(up.pointer);
        if (up.index >= 0) _push(up);
      }
      e.type = InputEvent::Type::POINTER_LEFT;
      _push(e);
      return;
    }
    default:
      return;
  }
  // A press, drag or release for which _slots gave a negative index is dropped. Hover asks for no
  // slot and passes.
  if (e.type == InputEvent::Type::HOVER || e.index >= 0) _push(std::move(e));
}

void WebPlatform::handle_touch(int type, std::int64_t id, float x, float y, double at_ms) {
  InputEvent e;
  e.pointer = id;
  e.position = {x, y};
  e.time_ms = stamp(at_ms, _start_ms);
  if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
    // Touch events carry no movement, so the last position is kept per finger: from (100, 200) to
    // (110, 195) gives a relative of (10, -5). A move of a finger whose start was not seen is
    // dropped.
    const auto it = _finger_at.find(id);
    if (it == _finger_at.end()) return;
    e.type = InputEvent::Type::DRAG;
    e.pressed = true;
    e.index = _slots.index_of(id);
    e.relative = e.position - it->second;
    it->second = e.position;
  } else if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
    e.type = InputEvent::Type::TOUCH;
    e.pressed = true;
    e.index = _slots.press(id);
    _finger_at[id] = e.position;
    // The touch is a user gesture: where the game asked for typed text in the meantime, the
    // focus given now is the one that opens a handheld's keyboard.
    if (_text_input) WebPageGlue::focus_text(1);
  } else {
    e.type = InputEvent::Type::TOUCH;
    e.pressed = false;
    e.index = _slots.release(id);
    _finger_at.erase(id);
    // Asked again at the lift, since a frame between press and lift may have turned text input on.
    if (_text_input) WebPageGlue::focus_text(1);
  }
  if (e.index >= 0) _push(std::move(e));
}

void WebPlatform::handle_wheel(float x, float y, float dx, float dy, int mode, bool ctrl, double at_ms) {
  InputEvent e;
  e.position = {x, y};
  e.time_ms = stamp(at_ms, _start_ms);
  if (ctrl) {
    // A trackpad pinch reaches the page as a wheel with the control key.
    e.type = InputEvent::Type::MAGNIFY;
    // The exponential keeps the factor positive and makes opposite movements cancel: a dy of -10
    // gives about 1.105, a dy of 10 about 0.905, and their product is 1.
    e.factor = std::exp(-dy * 0.01F);
  } else {
    e.type = InputEvent::Type::WHEEL;
    // The mode says whether the deltas are pixels, lines or pages, so the raw numbers mean nothing
    // without it.
    e.delta = PageInput::wheel_steps({dx, dy}, mode);
  }
  _push(std::move(e));
}

// The game hears every key event, unknown keys and browser shortcuts included; the result only
// decides whether the browser acts on the key too.
bool WebPlatform::handle_key(bool down, bool repeat, const char* key, const char* code, bool ctrl, bool meta,
                          double at_ms) {
  const std::string_view key_text = key != nullptr ? key : "";
  const Key k = PageInput::key_of(key_text, code != nullptr ? code : "");
  // Unknown keys share one value, so a held state for them would mix different keys; is_key_down
  // answers false for it.
  if (k != Key::UNKNOWN) _keys[static_cast<std::size_t>(k)] = down;
  InputEvent e;
  e.type = InputEvent::Type::KEY;
  e.key = k;
  e.pressed = down;
  e.echo = repeat;
  e.time_ms = stamp(at_ms, _start_ms);
  _push(std::move(e));
  // F11 toggles fullscreen here, inside the key's own handler (a browser grants fullscreen
  // only there), and the game still hears the key.
  if (k == Key::F11 && down && !repeat) {
    WebPageGlue::fullscreen(WebPageGlue::is_fullscreen() == 0 ? 1 : 0);
    return true;
  }
  // The browser keeps its own shortcuts (copy and paste among them: a paste event brings the
  // text) and, while the game takes text, the keys that type it.
  if (ctrl || meta) return false;
  // The DOM's key is either the typed character or a name. "a" is one byte, and "é" is two bytes
  // starting with 0xC3, so both count as text; "Enter" has five bytes and starts with plain ASCII,
  // so it does not. Blocking a typing key would keep its character out of the hidden field.
  const bool types_text = key_text.size() == 1 || (key_text.size() > 1 && static_cast<unsigned char>(key_text[0]) >= 0x80);
  if (_text_input && types_text) return false;
  // Function keys stay with the browser, such as F5 for reload. The range test needs F1 to F12 to
  // stand in a row in Key.
  const bool function_key = k >= Key::F1 && k <= Key::F12;
  return k != Key::UNKNOWN && !function_key;  // no page scrolling, no focus moving
}

void WebPlatform::handle_text(const std::string& text) {
  if (!_text_input) return;
  InputEvent e;
  e.type = InputEvent::Type::TEXT;
  e.text = text;
  // The page passes no event time with the text, so the moment of arrival is used, on the same
  // clock as the other events.
  e.time_ms = stamp(emscripten_get_now(), _start_ms);
  _push(std::move(e));
}

// Composed text travels as TEXT with composing set, so the game can tell it from finished text.
// Empty text is passed on too, since it tells the game that nothing is being composed any more.
void WebPlatform::handle_composition(const std::string& text) {
  if (!_text_input) return;
  InputEvent e;
  e.type = InputEvent::Type::TEXT;
  e.composing = true;
  e.text = text;
  e.time_ms = stamp(emscripten_get_now(), _start_ms);
  _push(std::move(e));
}

void WebPlatform::handle_visibility(bool hidden) {
  if (hidden == _hidden) return;
  // Set before the forced frame below, so that is_minimized() is already true in it: the game can
  // poll BACKGROUND and save, but has nothing to draw into.
  _hidden = hidden;
  _pending.app.push_back(hidden ? AppNotification::BACKGROUND : AppNotification::FOREGROUND);
  // A hidden page gets no more frames (and may be closed without one): the game hears it now,
  // and what it saves goes to IndexedDB at once.
  if (hidden) _run_frame_now();
}

void WebPlatform::handle_context(bool lost) {
  if (lost) {
    _context_lost = true;
    return;
  }
  _context_lost = false;
  _context_restored = true;
  // The browser restores the same context under the same handle, but the objects in it are gone.
  // The tables are emptied before _context_restored can lead the renderer to make new ones.
  WebPageGlue::forget_gl_objects();
  emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_context));
}

bool WebPlatform::take_context_restored() { return std::exchange(_context_restored, false); }

void WebPlatform::drop_gl_errors() {
  // One call takes one recorded error, so it is repeated until none is left; the limit of 64 ends
  // the loop even if errors keep coming.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void WebPlatform::handle_blur() {
  // A key released while another window has the focus sends no keyup here and would seem held for
  // good. No release events are queued, so the game has to let go of its keys on FOCUS_LOST.
  _keys.fill(false);
  _pending.app.push_back(AppNotification::FOCUS_LOST);
}

void WebPlatform::handle_focus() { _pending.app.push_back(AppNotification::FOCUS_GAINED); }

bool WebPlatform::keyboard_first() const { return WebPageGlue::fine_pointer() != 0; }

void WebPlatform::handle_back() { _pending.app.push_back(AppNotification::BACK); }

void WebPlatform::set_back_wanted(bool wanted) {
  // Asked after every frame, so only a change is sent to the page. The initial -1 equals neither 0
  // nor 1, which lets the first call through.
  if (static_cast<int>(wanted) == _back_wanted) return;
  _back_wanted = static_cast<int>(wanted);
  WebPageGlue::back_wanted(_back_wanted);
}

bool WebPlatform::is_key_down(Key key) const {
  // COUNT is the size of _keys, so as an index it would lie one past the end.
  if (key == Key::UNKNOWN || key == Key::COUNT) return false;
  return _keys[static_cast<std::size_t>(key)];
}

void WebPlatform::set_text_input(bool on) {
  _text_input = on;
  WebPageGlue::mark_text_wanted(on ? 1 : 0);
  // Outside a user gesture the browser may give the focus without opening a handheld's keyboard;
  // handle_touch repeats the call from the next touch while _text_input is on.
  WebPageGlue::focus_text(on ? 1 : 0);
}

void WebPlatform::set_clipboard_text(const std::string& text) {
  _clipboard = text;
  WebPageGlue::copy(text.c_str());
}

// The game's own copy, since a page cannot simply read the browser's clipboard on demand. Text
// copied elsewhere gets here when a paste event brings it to handle_paste.
std::string WebPlatform::clipboard_text() const { return _clipboard; }

ShareResult WebPlatform::share(std::string_view text) {
  // A string_view need not end in a zero byte, which the page's C string needs.
  const std::string copy(text);
  if (WebPageGlue::share(copy.c_str()) != 0) return ShareResult::SHARED;
  _clipboard = copy;  // what a paste into the game gives, as after set_clipboard_text
  return ShareResult::COPIED;
}

std::string WebPlatform::page_address() const { return WebPageGlue::address(); }

void WebPlatform::vibrate(int milliseconds) {
  // To the browser a vibration of 0 means stop, so zero and negative lengths are not passed on.
  if (milliseconds > 0) emscripten_vibrate(milliseconds);
}

void WebPlatform::swap_buffers() {
  // The browser shows the frame when the frame callback returns.
}

namespace {

// Where the picture is written before it becomes a download: the page's memory, never a path
// from the address.
constexpr const char* SCREENSHOT_SCRATCH = "/tmp/hobrane-screenshot.png";

// The download's name: the path's last part.
std::string download_name(const std::string& path) {
  // Cuts at either kind of slash. "shots/" leaves an empty name, which falls back to hobrane.png,
  // as do "." and "..", since none of these can name a file.
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") name = "hobrane.png";
  return name;
}

}  // namespace

// Call it in the frame that drew the picture: the context does not ask to preserve its drawing
// buffer, so the browser may clear it once the frame has been shown.
bool WebPlatform::save_frame_png(const std::string& path, std::string* why) {
  if (is_minimized() || _drawable.x <= 0 || _drawable.y <= 0) {
    if (why != nullptr) *why = "the page shows no frame";
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Rows must follow each other without padding, as the vector has room for none. At an alignment
  // of 8, a width of 3 would take 16 bytes a row instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(_drawable.x) * static_cast<std::size_t>(_drawable.y) * 4U);
  glReadPixels(0, 0, _drawable.x, _drawable.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const bool read_ok = glGetError() == GL_NO_ERROR;
  // Put back before the result is looked at, so the renderer finds its own binding after a failed
  // read as well.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!read_ok) {
    if (why != nullptr) *why = "the frame could not be read back";
    return false;
  }
  // glReadPixels delivers the bottom row first, hence the bottom-up writer. It gets why as well,
  // to give its own reason for a failure.
  if (!FramePng::write_bottom_up_rgba(SCREENSHOT_SCRATCH, _drawable.x, _drawable.y, rgba, why)) return false;
  const std::string name = download_name(path);
  if (WebPageGlue::offer_download(SCREENSHOT_SCRATCH, name.c_str()) == 0) {
    if (why != nullptr) *why = "the browser took no download";
    return false;
  }
  return true;
}

std::string WebPlatform::saved_frame_place(const std::string& path) const {
  return "the browser's downloads as " + download_name(path) + " (a web page writes no files)";
}

void WebPlatform::set_fullscreen(bool on) { WebPageGlue::fullscreen(on ? 1 : 0); }

// Asked of the page each time and not kept as a flag, because the player can leave fullscreen with
// the browser's own keys.
bool WebPlatform::is_fullscreen() const { return WebPageGlue::is_fullscreen() != 0; }
