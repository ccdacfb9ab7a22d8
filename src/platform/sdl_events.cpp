#include "platform/sdl_events.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <utility>

namespace {

Key key_of(const SDL_Keysym& sym) {
  const SDL_Keycode k = sym.sym;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::NUM_0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (sym.scancode) {
    case SDL_SCANCODE_LEFT: return Key::LEFT;
    case SDL_SCANCODE_RIGHT: return Key::RIGHT;
    case SDL_SCANCODE_UP: return Key::UP;
    case SDL_SCANCODE_DOWN: return Key::DOWN;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return Key::SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return Key::CTRL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return Key::ALT;
    case SDL_SCANCODE_KP_PLUS: return Key::PLUS;
    case SDL_SCANCODE_KP_MINUS: return Key::MINUS;
    case SDL_SCANCODE_KP_ENTER: return Key::RETURN;
    default: break;
  }
  switch (k) {
    case SDLK_SPACE: return Key::SPACE;
    case SDLK_RETURN: return Key::RETURN;
    case SDLK_ESCAPE: return Key::ESCAPE;
    case SDLK_BACKSPACE: return Key::BACKSPACE;
    case SDLK_TAB: return Key::TAB;
    case SDLK_DELETE: return Key::DELETE;
    case SDLK_HOME: return Key::HOME;
    case SDLK_END: return Key::END;
    case SDLK_PAGEUP: return Key::PAGE_UP;
    case SDLK_PAGEDOWN: return Key::PAGE_DOWN;
    case SDLK_MINUS: return Key::MINUS;
    case SDLK_EQUALS: return Key::EQUALS;
    case SDLK_PLUS: return Key::PLUS;
    default: return Key::UNKNOWN;
  }
}

}  // namespace

namespace {

// The left button of a mouse (not a finger SDL also reports as one) is pointer MOUSE_POINTER's
// touch. mouse_down is whether its press was seen.
void mouse_button(const SDL_MouseButtonEvent& button, bool down, PointerSlots& slots, bool& mouse_down,
                  PlatformEvents& out) {
  if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return;
  if (down == mouse_down) return;  // a lost release (focus change) is made up for in mouse_motion
  mouse_down = down;
  InputEvent e;
  e.type = InputEvent::Type::TOUCH;
  e.pointer = InputEvent::MOUSE_POINTER;
  e.index = down ? slots.press(e.pointer) : slots.release(e.pointer);
  e.pressed = down;
  e.position = {static_cast<float>(button.x), static_cast<float>(button.y)};
  if (e.index >= 0) out.input.push_back(std::move(e));
}

void mouse_motion(const SDL_MouseMotionEvent& motion, PointerSlots& slots, bool& mouse_down, PlatformEvents& out) {
  if (motion.which == SDL_TOUCH_MOUSEID) return;  // a finger hovers nothing
  if (!mouse_down) {
    // With the left button down but its press never seen here (pressed outside the
    // window, then moved in), the mouse is neither hovering nor a finger.
    if ((motion.state & SDL_BUTTON_LMASK) != 0) return;
    InputEvent e;
    e.type = InputEvent::Type::HOVER;
    e.pointer = InputEvent::MOUSE_POINTER;
    e.position = {static_cast<float>(motion.x), static_cast<float>(motion.y)};
    out.input.push_back(std::move(e));
    return;
  }
  if ((motion.state & SDL_BUTTON_LMASK) == 0) {
    // The button went up outside the window: end the press where the pointer is.
    mouse_down = false;
    InputEvent e;
    e.type = InputEvent::Type::TOUCH;
    e.pointer = InputEvent::MOUSE_POINTER;
    e.index = slots.release(e.pointer);
    e.position = {static_cast<float>(motion.x), static_cast<float>(motion.y)};
    if (e.index >= 0) out.input.push_back(std::move(e));
    return;
  }
  InputEvent e;
  e.type = InputEvent::Type::DRAG;
  e.pointer = InputEvent::MOUSE_POINTER;
  e.index = slots.index_of(e.pointer);
  e.pressed = true;
  e.position = {static_cast<float>(motion.x), static_cast<float>(motion.y)};
  e.relative = {static_cast<float>(motion.xrel), static_cast<float>(motion.yrel)};
  if (e.index >= 0) out.input.push_back(std::move(e));
}

void mouse_wheel(const SDL_MouseWheelEvent& wheel, PlatformEvents& out) {
  if (wheel.which == SDL_TOUCH_MOUSEID) return;
  InputEvent e;
  e.type = InputEvent::Type::WHEEL;
  const float flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0F : 1.0F;
  e.delta = {wheel.preciseX * flip, wheel.preciseY * flip};
  e.position = {static_cast<float>(wheel.mouseX), static_cast<float>(wheel.mouseY)};
  out.input.push_back(std::move(e));
}

// A finger's press, release or move; SDL gives its place as a fraction of the window.
void finger(const SDL_TouchFingerEvent& touch, std::uint32_t type, const glm::vec2& logical, PointerSlots& slots,
            PlatformEvents& out) {
  const std::int64_t id = touch.fingerId;
  InputEvent e;
  e.pointer = id;
  e.position = {touch.x * logical.x, touch.y * logical.y};
  if (type == SDL_FINGERMOTION) {
    e.type = InputEvent::Type::DRAG;
    e.index = slots.index_of(id);
    e.pressed = true;
    e.relative = {touch.dx * logical.x, touch.dy * logical.y};
  } else {
    e.type = InputEvent::Type::TOUCH;
    e.pressed = type == SDL_FINGERDOWN;
    e.index = e.pressed ? slots.press(id) : slots.release(id);
  }
  if (e.index >= 0) out.input.push_back(std::move(e));
}

}  // namespace

void SdlEvents::_set_key(Key key, bool down) {
  if (key != Key::UNKNOWN && key != Key::COUNT) _keys[static_cast<std::size_t>(key)] = down;
}

// A minimised or hidden window cannot be seen: that is going to the background, and showing it
// again coming back. Focus goes to notifications of its own (the game decides whether losing it
// pauses); a window given back the focus or restored does not resume play, the player does.
void SdlEvents::_window_event(std::uint8_t what, PlatformEvents& out) {
  switch (what) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      out.app.push_back(AppNotification::BACKGROUND);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      out.app.push_back(AppNotification::FOREGROUND);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      _keys.fill(false);  // their releases go to the window that has the focus now
      out.app.push_back(AppNotification::FOCUS_LOST);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.app.push_back(AppNotification::FOCUS_GAINED);
      break;
    case SDL_WINDOWEVENT_LEAVE: {
      InputEvent e;
      e.type = InputEvent::Type::POINTER_LEFT;
      e.pointer = InputEvent::MOUSE_POINTER;
      out.input.push_back(std::move(e));
      break;
    }
    default:
      break;
  }
}

void SdlEvents::translate(const SDL_Event& event, const glm::vec2& logical, PlatformEvents& out) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      out.app.push_back(AppNotification::CLOSE);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      out.app.push_back(AppNotification::BACKGROUND);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      out.app.push_back(AppNotification::FOREGROUND);
      break;
    case SDL_WINDOWEVENT:
      _window_event(event.window.event, out);
      break;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      if (event.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        if (down && event.key.repeat == 0) out.app.push_back(AppNotification::BACK);
        break;
      }
      const Key key = key_of(event.key.keysym);
      _set_key(key, down);
      InputEvent e;
      e.type = InputEvent::Type::KEY;
      e.key = key;
      e.pressed = down;
      e.echo = event.key.repeat != 0;
      out.input.push_back(std::move(e));
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent e;
      e.type = InputEvent::Type::TEXT;
      e.text = event.text.text;
      out.input.push_back(std::move(e));
      break;
    }
    case SDL_TEXTEDITING: {
      // What an input method is still composing: shown in the field, not yet typed.
      InputEvent e;
      e.type = InputEvent::Type::TEXT;
      e.composing = true;
      e.text = event.edit.text;
      out.input.push_back(std::move(e));
      break;
    }

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_button(event.button, event.type == SDL_MOUSEBUTTONDOWN, _slots, _mouse_down, out);
      break;
    case SDL_MOUSEMOTION:
      mouse_motion(event.motion, _slots, _mouse_down, out);
      break;
    case SDL_MOUSEWHEEL:
      mouse_wheel(event.wheel, out);
      break;

    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      finger(event.tfinger, event.type, logical, _slots, out);
      break;
    default:
      break;
  }
}

bool SdlEvents::is_key_down(Key key) const {
  if (key == Key::UNKNOWN || key == Key::COUNT) return false;
  return _keys[static_cast<std::size_t>(key)];
}
