/*
 * Wraps and measures a text once in set, then lets place turn the stored lines into glyph quads
 * for any box without measuring again.
 */
#include "gui/text_block.h"

#include <algorithm>

#include "text/sdf_font.h"

SdfFont& gui_font() { return builtin_font(); }

float gui_text_size(float font_size) { return std::max(0.0F, font_size) * gui_font().height_per_em(); }

void TextBlock::set(std::string_view text, float font_size, float wrap_width) {
  // Widths of 0 and below become one value, so switching between them causes no new layout. The
  // initial -2 matches none of them, so the first call always lays out.
  if (wrap_width <= 0.0F) wrap_width = 0.0F;
  if (text == _text && font_size == _font_size && wrap_width == _wrap_width) return;
  _text.assign(text);
  _font_size = font_size;
  _wrap_width = wrap_width;
  SdfFont& font = gui_font();
  const float size = text_size();
  _lines = wrap_text(font, _text, size, wrap_width);
  float widest = 0.0F;
  for (const TextLine& l : _lines) widest = std::max(widest, l.width);
  // Three lines with ascent 16, descent 4 and line height 24 give 20 + 2 * 24 = 68.
  const float height = _lines.empty() ? 0.0F
                                      : text_ascent(font, size) + text_descent(font, size) +
                                            text_line_height(font, size) * static_cast<float>(_lines.size() - 1);
  _size = glm::vec2(widest, height);
}

void TextBlock::place(const UiRect& box, TextAlign h, TextAlign v, std::vector<GlyphQuad>& out) const {
  if (_text.empty()) return;
  SdfFont& font = gui_font();
  const float size = text_size();
  // Text taller than the box is not clipped: centred, 30 in a box of 20 starts 5 above it.
  float top = box.top();
  if (v == TextAlign::CENTER) top += (box.size.y - _size.y) * 0.5F;
  if (v == TextAlign::END) top += box.size.y - _size.y;
  const float ascent = text_ascent(font, size);
  const float step = text_line_height(font, size);
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    const TextLine& line = _lines[i];
    float x = box.left();
    if (h == TextAlign::CENTER) x += (box.size.x - line.width) * 0.5F;
    if (h == TextAlign::END) x += box.size.x - line.width;
    const float baseline = top + ascent + step * static_cast<float>(i);
    append_line_quads(font, std::string_view(_text).substr(line.begin, line.end - line.begin), size,
                      glm::vec2(x, baseline), out);
  }
}
