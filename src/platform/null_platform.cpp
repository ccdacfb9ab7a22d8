/*
 * Keeps a whole platform in memory. Pushed events wait in one pending batch until poll_events
 * moves them out, but a key's polled state changes at push, so is_key_down can run ahead of the
 * events handed over.
 */
#include "platform/null_platform.h"

#include <algorithm>

#include <glm/common.hpp>
#include <cmath>
#include <utility>

// The maximum is taken per axis, so 0 × 720 becomes 1 × 720; a zero, negative or NaN scale becomes
// 1.
NullPlatform::NullPlatform(glm::ivec2 size, float scale, std::string data_dir)
    : _size(glm::max(size, glm::ivec2(1))), _scale(scale > 0.0F ? scale : 1.0F), _data_dir(std::move(data_dir)) {}

// Starts from window_size, so it is 0 × 0 while minimised; 1280 × 720 at scale 1.5 gives 1920 ×
// 1080.
glm::ivec2 NullPlatform::drawable_size() const {
  const glm::ivec2 logical = window_size();
  return {static_cast<int>(std::lround(static_cast<float>(logical.x) * _scale)),
          static_cast<int>(std::lround(static_cast<float>(logical.y) * _scale))};
}

std::uint64_t NullPlatform::ticks_ms() const {
  const auto elapsed = std::chrono::steady_clock::now() - _start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void NullPlatform::run(std::function<bool()> frame) {
  while (frame()) {
  }
}

void NullPlatform::poll_events(PlatformEvents& out) {
  out.input.insert(out.input.end(), _pending.input.begin(), _pending.input.end());
  out.app.insert(out.app.end(), _pending.app.begin(), _pending.app.end());
  _pending.clear();
}

void NullPlatform::push(const InputEvent& event) {
  // COUNT is the size of _keys, so indexing with it would run past the end.
  if (event.type == InputEvent::Type::KEY && event.key != Key::UNKNOWN && event.key != Key::COUNT) {
    _keys[static_cast<std::size_t>(event.key)] = event.pressed;
  }
  _pending.input.push_back(event);
}

bool NullPlatform::is_key_down(Key key) const {
  if (key == Key::UNKNOWN || key == Key::COUNT) return false;
  return _keys[static_cast<std::size_t>(key)];
}

ShareResult NullPlatform::share(std::string_view text) {
  _shared = text;
  if (_share_result == ShareResult::COPIED) _clipboard = text;
  return _share_result;
}

void NullPlatform::set_window_size(const glm::ivec2& size) { _size = glm::max(size, glm::ivec2(1)); }
