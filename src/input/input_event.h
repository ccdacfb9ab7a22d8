// Input in the game's own terms: the keys it reads and one event of a finger, the mouse, the
// wheel, a key or typed text. Every platform turns its system's events into these; everything
// that only reacts to input (the camera rig, the widgets, the overlays) includes this header,
// which lives in a module of its own so that they need nothing of the platform.
//
// Every screen position is in logical pixels: drawable pixels divided by the display scale,
// so 14 pixels are the same finger distance on a 3x phone as on a desktop.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

// Keys the game reads, by what is printed on them (layout-independent where it matters).
enum class Key : std::uint8_t {
  UNKNOWN,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  NUM_0, NUM_1, NUM_2, NUM_3, NUM_4, NUM_5, NUM_6, NUM_7, NUM_8, NUM_9,
  LEFT, RIGHT, UP, DOWN,
  SPACE, RETURN, ESCAPE, BACKSPACE, TAB, DELETE, HOME, END, PAGE_UP, PAGE_DOWN,
  MINUS, EQUALS, PLUS, SHIFT, CTRL, ALT,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  COUNT,
};

// One input event in the game's own terms.
struct InputEvent {
  enum class Type : std::uint8_t {
    TOUCH,    // a finger (or the mouse's left button) went down or up: index, pressed, position
    DRAG,     // a pressed finger moved: index, position, relative
    WHEEL,    // mouse wheel: delta (+y away from the user, "up"), position of the pointer
    MAGNIFY,  // trackpad pinch where the system reports one: factor (> 1 spreads), position
    PAN,      // trackpad two-finger scroll where the system reports one: delta, position
    KEY,      // key: key, pressed, echo (auto-repeat)
    TEXT,     // typed text, UTF-8 (the seed field)
    HOVER,    // the mouse moved with no touch held by it: position (pointer is MOUSE_POINTER)
    POINTER_LEFT,  // the mouse pointer left the window: nothing is hovered any more
  };

  // The pointer id of the mouse; touch fingers carry the system's finger ids.
  static constexpr std::int64_t MOUSE_POINTER = -1;

  Type type = Type::TOUCH;
  // Finger index: the lowest index not held by another pressed pointer, so the first finger
  // (or the mouse on its own) is 0 and a second finger is 1.
  int index = 0;
  std::int64_t pointer = MOUSE_POINTER;
  bool pressed = false;
  bool echo = false;
  glm::vec2 position{0.0F};  // logical pixels, origin top-left
  glm::vec2 relative{0.0F};  // DRAG: motion since the last event of this finger
  glm::vec2 delta{0.0F};     // WHEEL, PAN
  float factor = 1.0F;       // MAGNIFY
  Key key = Key::UNKNOWN;
  std::string text;          // TEXT
  // TEXT: the text an input method is still composing (not typed yet; it replaces the last
  // composition, and an empty one ends it) rather than typed text.
  bool composing = false;
  // When it happened, on the platform's millisecond clock (ticks_ms); 0 when not known, and
  // the receiver takes the time it handles it.
  std::uint64_t time_ms = 0;

  // An injected touch as the game's unattended checks send it: finger 0, no device.
  static InputEvent touch(int finger, bool down, const glm::vec2& at, std::uint64_t time_ms = 0) {
    InputEvent e;
    e.time_ms = time_ms;
    e.type = Type::TOUCH;
    e.index = finger;
    e.pointer = finger;
    e.pressed = down;
    e.position = at;
    return e;
  }
};
