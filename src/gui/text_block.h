// TextBlock: a text laid out at one font size (optionally wrapped at word boundaries to a
// width), measured with the label font's own metrics, and placed as glyph quads in a box —
// the one piece of text handling the label, the button and the text field share, so what a
// widget measures is what the renderer draws.
//
// Font sizes are em sizes, as everywhere in the overlays: a size-22 label is 22 pixels per
// em, so its line is taller than 22 pixels by the font's ascent and descent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "gui/control.h"
#include "gui/rect.h"
#include "text/text_layout.h"

class SdfFont;

// The font the overlays are drawn with.
SdfFont& gui_font();
// The text module's layout size (ascent to descent) for an em font size.
float gui_text_size(float font_size);

class TextBlock {
 public:
  // Lays the text out; wrap_width ≤ 0 keeps every line whole. Unchanged input costs nothing.
  void set(std::string_view text, float font_size, float wrap_width);

  const std::string& text() const { return _text; }
  float font_size() const { return _font_size; }
  float text_size() const { return gui_text_size(_font_size); }
  // Widest line by the height of all lines (one line: ascent to descent).
  glm::vec2 size() const { return _size; }
  std::size_t line_count() const { return _lines.size(); }
  const std::vector<TextLine>& lines() const { return _lines; }

  // Glyph quads of the text placed in box by the alignments, appended to out.
  void place(const UiRect& box, TextAlign h, TextAlign v, std::vector<GlyphQuad>& out) const;

 private:
  std::string _text;
  float _font_size = -1.0F;
  float _wrap_width = -2.0F;
  std::vector<TextLine> _lines;
  glm::vec2 _size{0.0F};
};
