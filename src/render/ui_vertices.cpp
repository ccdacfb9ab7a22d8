#include "render/ui_vertices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include "gui/draw_list.h"
#include "text/sdf_font.h"

namespace {

glm::vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Box edges go to the nearest pixel boundary, so a box shows crisp edges and no seam.
float snap(float v) { return std::floor(v + 0.5F); }

// A 256th of a pixel moves a smoothed edge by less than one step of an 8-bit colour:
// rounding noise, not ink.
constexpr float SLACK = 1.0F / 256.0F;

// Whole drawable pixels for borders: a hairline scaled down to 0.7 px would only smear.
float snap_width(float w) { return w > 0.0F ? std::max(1.0F, snap(w)) : 0.0F; }

// Where one command may draw, drawable pixels with y down: its clip within the drawable.
struct Bounds {
  glm::vec2 min{0.0F};
  glm::vec2 max{0.0F};
  bool clipped = false;
  UiScissor scissor;

  bool empty() const { return !(max.x > min.x) || !(max.y > min.y); }
  bool misses(const glm::vec2& a, const glm::vec2& b) const {
    return !(b.x > min.x && a.x < max.x && b.y > min.y && a.y < max.y);
  }
  // Whether ink from a to b, smoothed over half a pixel each way, leaves every pixel
  // outside alone: their centres lie at least half a pixel beyond these whole-pixel edges.
  bool holds(const glm::vec2& a, const glm::vec2& b) const {
    return a.x >= min.x - SLACK && a.y >= min.y - SLACK && b.x <= max.x + SLACK && b.y <= max.y + SLACK;
  }
};

// The pixels a command may change, grown as its quads are added.
struct Extent {
  glm::vec2 min{std::numeric_limits<float>::max()};
  glm::vec2 max{std::numeric_limits<float>::lowest()};
  void add(const glm::vec2& a, const glm::vec2& b) {
    min = glm::min(min, a);
    max = glm::max(max, b);
  }
};

Bounds bounds_of(const DrawList& list, std::int32_t clip, const glm::vec2& scale, const glm::ivec2& drawable) {
  Bounds b;
  b.max = glm::vec2(drawable);
  if (clip < 0 || static_cast<std::size_t>(clip) >= list.clips.size()) return b;
  b.clipped = true;
  b.scissor = ui_scissor(list.clips[static_cast<std::size_t>(clip)], scale, drawable);
  b.min = glm::vec2(static_cast<float>(b.scissor.x), static_cast<float>(drawable.y - b.scissor.y - b.scissor.height));
  b.max = b.min + glm::vec2(static_cast<float>(b.scissor.width), static_cast<float>(b.scissor.height));
  return b;
}

void quad(std::vector<UiVertex>& out, UiVertex v, const glm::vec2& a, const glm::vec2& b, const glm::vec2& local_a,
          const glm::vec2& local_b) {
  const auto at = [&v](const glm::vec2& p, const glm::vec2& l) {
    v.position = p;
    v.local = l;
    return v;
  };
  const UiVertex v00 = at(a, local_a);
  const UiVertex v10 = at({b.x, a.y}, {local_b.x, local_a.y});
  const UiVertex v11 = at(b, local_b);
  const UiVertex v01 = at({a.x, b.y}, {local_a.x, local_b.y});
  out.insert(out.end(), {v00, v10, v11, v00, v11, v01});
}

// Appends a box; false when it shows nothing where it may draw.
bool add_box(const DrawList::Box& box, const glm::vec2& scale, const Bounds& where, std::vector<UiVertex>& out,
             Extent& extent) {
  const glm::vec4 width(snap_width(box.border_width.x * scale.x), snap_width(box.border_width.y * scale.y),
                        snap_width(box.border_width.z * scale.x), snap_width(box.border_width.w * scale.y));
  const bool border = box.border.a > 0.0F && (width.x > 0.0F || width.y > 0.0F || width.z > 0.0F || width.w > 0.0F);
  if (!(box.fill.a > 0.0F) && !border) return false;
  if (box.rect.empty()) return false;
  glm::vec2 a(snap(box.rect.left() * scale.x), snap(box.rect.top() * scale.y));
  glm::vec2 b(snap(box.rect.right() * scale.x), snap(box.rect.bottom() * scale.y));
  // A sliver thinner than a pixel still shows as one.
  b = glm::max(b, a + 1.0F);
  if (where.misses(a, b)) return false;
  extent.add(a, b);

  const glm::vec2 half = (b - a) * 0.5F;
  const glm::vec2 centre = a + half;
  const float k = std::min(scale.x, scale.y);
  const float most = std::min(half.x, half.y);
  UiVertex v;
  v.params = {UiVertex::BOX, half.x, half.y, 0.0F};
  v.color = rgba(box.fill);
  v.color2 = border ? rgba(box.border) : glm::vec4(0.0F);
  v.radius = glm::clamp(box.radius * k, glm::vec4(0.0F), glm::vec4(most));
  v.border = border ? width : glm::vec4(0.0F);
  // One pixel beyond the box on every side, for the smoothed edge of an unaligned box.
  const glm::vec2 pa = a - 1.0F;
  const glm::vec2 pb = b + 1.0F;
  quad(out, v, pa, pb, pa - centre, pb - centre);
  return true;
}

// Appends a text run's glyphs; false when none shows where it may draw.
bool add_text(const DrawList& list, const DrawList::Text& text, const glm::vec2& scale, const Bounds& where,
              std::vector<UiVertex>& out, Extent& extent) {
  const float k = std::min(scale.x, scale.y);
  const float outline = std::max(0.0F, text.outline) * k;
  const bool outlined = text.outline_color.a > 0.0F && outline > 0.0F;
  if (!(text.color.a > 0.0F) && !outlined) return false;
  UiVertex v;
  v.params = {UiVertex::GLYPH, text.px_per_texel * k, outlined ? outline : 0.0F, 0.0F};
  v.color = rgba(text.color);
  v.color2 = outlined ? rgba(text.outline_color) : glm::vec4(0.0F);
  // The ink lies inside the baked distance padding, the outline reaches beyond it.
  const float inset = static_cast<float>(SdfFont::PADDING) * v.params.y - v.params.z;
  const std::size_t start = out.size();
  const std::size_t end = std::min<std::size_t>(list.glyphs.size(),
                                                static_cast<std::size_t>(text.first_glyph) + text.glyph_count);
  for (std::size_t i = text.first_glyph; i < end; ++i) {
    const GlyphQuad& g = list.glyphs[i];
    const glm::vec2 a = g.min * scale;
    const glm::vec2 b = g.max * scale;
    if (!(b.x > a.x) || !(b.y > a.y)) continue;
    // A quad smaller than its padding (no baked glyph is) keeps its centre as its ink.
    const glm::vec2 ink_a = glm::min(a + inset, (a + b) * 0.5F);
    const glm::vec2 ink_b = glm::max(b - inset, (a + b) * 0.5F);
    if (where.misses(ink_a, ink_b)) continue;
    extent.add(ink_a, ink_b);
    quad(out, v, a, b, g.uv_min, g.uv_max);
  }
  return out.size() > start;
}

}  // namespace

UiScissor ui_scissor(const UiRect& clip, const glm::vec2& scale, const glm::ivec2& drawable_size) {
  const glm::vec2 size(drawable_size);
  // Outwards, so nothing drawn inside the clip loses its smoothed edge.
  const auto down = [](float v) { return std::floor(v + SLACK); };
  const auto up = [](float v) { return std::ceil(v - SLACK); };
  const float x0 = std::clamp(down(clip.left() * scale.x), 0.0F, size.x);
  const float x1 = std::clamp(up(clip.right() * scale.x), x0, size.x);
  const float y0 = std::clamp(down(clip.top() * scale.y), 0.0F, size.y);
  const float y1 = std::clamp(up(clip.bottom() * scale.y), y0, size.y);
  return {static_cast<int>(x0), static_cast<int>(size.y - y1), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

void append_ui_draw_list(const DrawList& list, const glm::vec2& scale, const glm::ivec2& drawable_size,
                         UiBatch& out) {
  if (drawable_size.x <= 0 || drawable_size.y <= 0 || !(scale.x > 0.0F) || !(scale.y > 0.0F)) return;
  for (const DrawList::Command& c : list.commands) {
    const Bounds where = bounds_of(list, c.clip, scale, drawable_size);
    if (where.empty()) continue;
    const std::size_t first = out.vertices.size();
    Extent extent;
    bool added = false;
    if (c.kind == DrawList::Kind::BOX) {
      if (c.index < list.boxes.size()) added = add_box(list.boxes[c.index], scale, where, out.vertices, extent);
    } else if (c.index < list.texts.size()) {
      added = add_text(list, list.texts[c.index], scale, where, out.vertices, extent);
    }
    if (!added) continue;
    // A clip that cuts nothing off is dropped, so a text field's text or a scroll area's
    // rows that fit join the draw of what surrounds them.
    const bool clipped = where.clipped && !where.holds(extent.min, extent.max);
    const auto count = static_cast<std::uint32_t>(out.vertices.size() - first);
    if (!out.draws.empty() && out.draws.back().clipped == clipped &&
        (!clipped || out.draws.back().scissor == where.scissor)) {
      out.draws.back().count += count;
    } else {
      out.draws.push_back({static_cast<std::uint32_t>(first), count, clipped, clipped ? where.scissor : UiScissor{}});
    }
  }
}
