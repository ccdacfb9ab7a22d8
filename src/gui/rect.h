// UiRect: an axis-aligned rectangle of the overlays, in logical pixels with y down.
#pragma once

#include <algorithm>

#include <glm/vec2.hpp>

struct UiRect {
  glm::vec2 pos{0.0F};
  glm::vec2 size{0.0F};

  constexpr UiRect() = default;
  constexpr UiRect(float x, float y, float w, float h) : pos(x, y), size(w, h) {}
  constexpr UiRect(const glm::vec2& p, const glm::vec2& s) : pos(p), size(s) {}

  constexpr float left() const { return pos.x; }
  constexpr float top() const { return pos.y; }
  constexpr float right() const { return pos.x + size.x; }
  constexpr float bottom() const { return pos.y + size.y; }
  constexpr glm::vec2 end() const { return pos + size; }
  constexpr glm::vec2 center() const { return pos + size * 0.5F; }
  constexpr bool empty() const { return !(size.x > 0.0F) || !(size.y > 0.0F); }

  // Half-open: the right and bottom edges belong to the next rectangle.
  constexpr bool contains(const glm::vec2& p) const {
    return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
  }
  // Whether the two share any area (touching edges do not count).
  constexpr bool overlaps(const UiRect& o) const {
    return pos.x < o.right() && o.pos.x < right() && pos.y < o.bottom() && o.pos.y < bottom();
  }
  // The common part; empty (size 0) when they do not overlap.
  UiRect intersection(const UiRect& o) const {
    const glm::vec2 a(std::max(pos.x, o.pos.x), std::max(pos.y, o.pos.y));
    const glm::vec2 b(std::min(right(), o.right()), std::min(bottom(), o.bottom()));
    if (!(b.x > a.x) || !(b.y > a.y)) return {a, glm::vec2(0.0F)};
    return {a, b - a};
  }
  // Whether o lies wholly inside this one.
  constexpr bool encloses(const UiRect& o) const {
    return o.pos.x >= pos.x && o.pos.y >= pos.y && o.right() <= right() && o.bottom() <= bottom();
  }

  friend constexpr bool operator==(const UiRect&, const UiRect&) = default;
};
