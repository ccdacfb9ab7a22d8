/*
 * Turns drawing calls in layer units into draw list entries in view pixels, using the transform,
 * opacity and clip in force at the moment of the call. Each drawing call appends its data first
 * and then a command pointing at it, so command order is painting order. Later changes to the
 * context leave earlier entries untouched.
 */
#include "gui/draw_context.h"

#include <algorithm>

#include "text/sdf_font.h"

namespace {

Color faded(const Color& c, float opacity) { return c.with_alpha(c.a * opacity); }

}  // namespace

void DrawContext::_command(DrawList::Kind kind, std::size_t index) {
  _out.commands.push_back({kind, static_cast<std::uint32_t>(index), clip});
}

void DrawContext::box(const UiRect& rect, const StyleBox& style) {
  if (!style.draws() || rect.empty() || opacity <= 0.0F) return;
  const float k = std::min(transform.scale.x, transform.scale.y);
  DrawList::Box b;
  b.rect = transform.apply(rect);
  b.fill = faded(style.bg, opacity);
  b.border = faded(style.border_color, opacity);
  // A corner has one radius for both axes, so it takes the smaller scale, while each border side
  // follows its own axis: at scale (2, 1) a radius of 8 stays 8, a left border of 3 becomes 6 and
  // a top one stays 3.
  b.radius = style.corner_radius * k;
  b.border_width = style.border_width * glm::vec4(transform.scale.x, transform.scale.y, transform.scale.x,
                                                  transform.scale.y);
  _out.boxes.push_back(b);
  _command(DrawList::Kind::BOX, _out.boxes.size() - 1);
}

void DrawContext::fill(const UiRect& rect, const Color& color) {
  if (rect.empty() || opacity <= 0.0F || color.a <= 0.0F) return;
  DrawList::Box b;
  b.rect = transform.apply(rect);
  b.fill = faded(color, opacity);
  b.border = Colors::TRANSPARENT;
  _out.boxes.push_back(b);
  _command(DrawList::Kind::BOX, _out.boxes.size() - 1);
}

void DrawContext::text(const std::vector<GlyphQuad>& quads, float text_size, const Color& color,
                       const Color& outline_color, float outline_size) {
  if (quads.empty() || opacity <= 0.0F || text_size <= 0.0F) return;
  const float k = std::min(transform.scale.x, transform.scale.y);
  DrawList::Text t;
  // Taken before the glyphs are appended, since all runs share one glyph array.
  t.first_glyph = static_cast<std::uint32_t>(_out.glyphs.size());
  t.glyph_count = static_cast<std::uint32_t>(quads.size());
  t.color = faded(color, opacity);
  t.outline_color = faded(outline_color, opacity);
  // The outline reaches half its size beyond the glyph's edge, as on the 3D view's labels,
  // and never past the distance the atlas holds.
  t.px_per_texel = text_size / SdfFont::BAKE_SIZE * k;
  t.outline = std::min(outline_size * 0.5F * k, static_cast<float>(SdfFont::PADDING - 1) * t.px_per_texel);
  for (const GlyphQuad& q : quads) {
    GlyphQuad s = q;
    s.min = transform.apply(q.min);
    s.max = transform.apply(q.max);
    _out.glyphs.push_back(s);
  }
  _out.texts.push_back(t);
  _command(DrawList::Kind::TEXT, _out.texts.size() - 1);
}

std::int32_t DrawContext::push_clip(const UiRect& rect) {
  const std::int32_t old = clip;
  UiRect r = transform.apply(rect);
  // A nested clip can shrink the area but not widen it. The result becomes a new entry because
  // commands already recorded refer to the old one by index.
  if (clip >= 0) r = r.intersection(_out.clips[static_cast<std::size_t>(clip)]);
  _out.clips.push_back(r);
  clip = static_cast<std::int32_t>(_out.clips.size() - 1);
  return old;
}
