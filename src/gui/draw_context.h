// DrawContext: the state a layer paints its controls with — the screen transform and
// opacity of the control being painted and the clip rectangle in force — and the calls that
// append boxes and text to the layer's draw list in those terms.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/control.h"
#include "gui/draw_list.h"
#include "gui/rect.h"
#include "gui/style_box.h"
#include "scene/color.h"
#include "text/text_layout.h"

class DrawContext {
 public:
  explicit DrawContext(DrawList& out) : _out(out) {}

  UiTransform transform;
  float opacity = 1.0F;
  std::int32_t clip = -1;

  // A style box over the rectangle (layer pixels).
  void box(const UiRect& rect, const StyleBox& style);
  // A plain filled rectangle.
  void fill(const UiRect& rect, const Color& color);
  // Glyph quads in layer pixels, text_size being the layout size they were made at.
  void text(const std::vector<GlyphQuad>& quads, float text_size, const Color& color, const Color& outline_color,
            float outline_size);
  // Clips what follows to the rectangle (within the clip in force); answers the old clip
  // to restore.
  std::int32_t push_clip(const UiRect& rect);

 private:
  void _command(DrawList::Kind kind, std::size_t index);

  DrawList& _out;
};
