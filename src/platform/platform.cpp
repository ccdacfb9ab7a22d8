/*
 * Holds the platforms' shared defaults: a view size clamped per axis, and sharing by way of the
 * clipboard.
 */
#include "platform/platform.h"

#include <algorithm>

glm::vec2 Platform::view_size() const {
  const glm::ivec2 size = window_size();
  return {static_cast<float>(std::max(1, size.x)), static_cast<float>(std::max(1, size.y))};
}

ShareResult Platform::share(std::string_view text) {
  set_clipboard_text(std::string(text));
  return ShareResult::COPIED;
}
