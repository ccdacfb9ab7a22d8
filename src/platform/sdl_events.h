// SdlEvents: turns SDL's events into the game's neutral input events and application
// notifications (window minimised, hidden, shown, focus lost and gained among them) — touch fingers and the mouse's left button as fingers with small indices,
// the wheel, keys (with their held state for polling) and typed text. Touch events SDL also
// sends as mouse events are dropped, so a finger never counts twice and never hovers. Mouse
// motion with no press held is a hover, for the overlays' hover looks and tooltips; leaving
// the window ends it. Positions are logical pixels: SDL gives mouse positions in them, touch
// positions as fractions of the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/platform.h"
#include "platform/pointer_slots.h"

union SDL_Event;

class SdlEvents {
 public:
  // Appends what the event means (often nothing); logical is the window's size.
  void translate(const SDL_Event& event, const glm::vec2& logical, PlatformEvents& out);
  bool is_key_down(Key key) const;

 private:
  void _window_event(std::uint8_t what, PlatformEvents& out);
  void _set_key(Key key, bool down);

  PointerSlots _slots;
  bool _mouse_down = false;
  std::array<bool, static_cast<std::size_t>(Key::COUNT)> _keys{};
};
