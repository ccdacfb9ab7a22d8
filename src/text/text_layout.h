// Measuring, breaking and placing text with the label font. One pen walk underlies all of it,
// so the width a widget measures, the caret positions and the quads the renderer draws agree
// to the last bit. Sizes are pixels from ascent to descent; y points down. Spaces are never
// collapsed: the game's texts use double and triple spaces on purpose.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "text/sdf_font.h"

struct GlyphQuad {
  glm::vec2 min{0.0F};  // text pixels, y down
  glm::vec2 max{0.0F};
  // Atlas texels, not 0..1, so a quad stays valid when the atlas grows.
  glm::vec2 uv_min{0.0F};
  glm::vec2 uv_max{0.0F};
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 min{0.0F};  // box of the text lines (advance widths, ascent to descent)
  glm::vec2 max{0.0F};
};

// Lays out UTF-8 text at font_size with each line centred on the anchor horizontally and the
// whole block centred vertically, as the 3D view's labels are drawn; "\n" starts a new line.
// Quads include the glyphs' distance padding, so outlines fit inside them.
TextLayout layout_text(SdfFont& font, std::string_view text, float font_size);

// Advance width of one line (no '\n' handling), kerning included.
float text_width(SdfFont& font, std::string_view utf8, float size);
float text_ascent(const SdfFont& font, float size);       // pixels above the baseline
float text_descent(const SdfFont& font, float size);      // pixels below it, positive
float text_line_height(const SdfFont& font, float size);  // baseline to baseline

// One line of wrapped text: a byte range of the source, trailing breaking spaces excluded,
// and its text_width.
struct TextLine {
  std::size_t begin = 0, end = 0;
  float width = 0;
};

// Lines no wider than max_width, broken at spaces (U+0020); a word wider than max_width stands
// alone on its line and sticks out; '\n' always breaks. With max_width <= 0 or infinite only
// '\n' breaks. Empty text gives one empty line.
std::vector<TextLine> wrap_text(SdfFont& font, std::string_view utf8, float size, float max_width);

// Appends the glyph quads of one line (no '\n' handling) whose pen starts at pen_baseline.x
// on the baseline pen_baseline.y.
void append_line_quads(SdfFont& font, std::string_view utf8_line, float size, glm::vec2 pen_baseline,
                       std::vector<GlyphQuad>& out);

// Pen x positions before each code point and after the last one (code points + 1 entries),
// for placing a text caret; the last one is text_width.
std::vector<float> caret_stops(SdfFont& font, std::string_view utf8, float size);
