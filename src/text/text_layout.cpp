#include "text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "core/unicode.h"

namespace {

// The pen walking a line: every measurement and every quad goes through it, in the same
// order of additions, so widths, caret stops and drawn glyphs agree exactly.
class Pen {
 public:
  Pen(SdfFont& font, float size) : _font(&font), _k(size / SdfFont::BAKE_SIZE) {}

  // Kerns the pen up to c and answers c's glyph; past() then moves beyond it.
  const SdfFont::Glyph& to(char32_t c) {
    const SdfFont::Glyph& g = _font->glyph(c);
    if (_previous != nullptr) x += _font->kerning(*_previous, g) * _k;
    _previous = &g;
    return g;
  }
  void past(const SdfFont::Glyph& g) { x += g.advance * _k; }
  void walk(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) past(to(unicode::decode_next(utf8, pos)));
  }
  float scale() const { return _k; }

  float x = 0.0F;  // pixels from where the line starts

 private:
  SdfFont* _font;
  float _k;
  const SdfFont::Glyph* _previous = nullptr;  // glyphs keep their address as the atlas grows
};

// Greedy breaking of one paragraph (no '\n' in [begin, end)) into lines.
void wrap_paragraph(SdfFont& font, std::string_view text, std::size_t begin, std::size_t end, float size,
                    float max_width, std::vector<TextLine>& out) {
  TextLine line{begin, begin, 0.0F};
  Pen pen(font, size);
  std::size_t pos = begin;  // where the pen stands: the end of the line's last word, or its start
  while (true) {
    std::size_t word = pos;
    while (word < end && text[word] == ' ') ++word;
    if (word == end) break;  // spaces at the end of a line are left out of it
    std::size_t word_end = text.find(' ', word);
    if (word_end == std::string_view::npos || word_end > end) word_end = end;
    Pen trial = pen;
    trial.walk(text.substr(pos, word_end - pos));
    const bool has_word = line.end > line.begin;
    if (has_word && trial.x > max_width) {
      out.push_back(line);
      line = {word, word, 0.0F};
      trial = Pen(font, size);
      trial.walk(text.substr(word, word_end - word));
    }
    pen = trial;
    line.end = word_end;
    line.width = pen.x;
    pos = word_end;
  }
  out.push_back(line);
}

}  // namespace

float text_width(SdfFont& font, std::string_view utf8, float size) {
  Pen pen(font, size);
  pen.walk(utf8);
  return pen.x;
}

float text_ascent(const SdfFont& font, float size) { return font.ascent() * (size / SdfFont::BAKE_SIZE); }

float text_descent(const SdfFont& font, float size) { return font.descent() * (size / SdfFont::BAKE_SIZE); }

float text_line_height(const SdfFont& font, float size) {
  return (font.ascent() + font.descent() + font.line_gap()) * (size / SdfFont::BAKE_SIZE);
}

std::vector<float> caret_stops(SdfFont& font, std::string_view utf8, float size) {
  std::vector<float> stops;
  stops.reserve(utf8.size() + 1);
  Pen pen(font, size);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const SdfFont::Glyph& g = pen.to(unicode::decode_next(utf8, pos));
    stops.push_back(pen.x);
    pen.past(g);
  }
  stops.push_back(pen.x);
  return stops;
}

void append_line_quads(SdfFont& font, std::string_view utf8_line, float size, glm::vec2 pen_baseline,
                       std::vector<GlyphQuad>& out) {
  Pen pen(font, size);
  const float k = pen.scale();
  for (std::size_t pos = 0; pos < utf8_line.size();) {
    const SdfFont::Glyph& g = pen.to(unicode::decode_next(utf8_line, pos));
    if (g.width > 0) {
      GlyphQuad q;
      q.min = {pen_baseline.x + pen.x + g.x_offset * k, pen_baseline.y + g.y_offset * k};
      q.max = q.min + glm::vec2(static_cast<float>(g.width), static_cast<float>(g.height)) * k;
      q.uv_min = {static_cast<float>(g.x), static_cast<float>(g.y)};
      q.uv_max = {static_cast<float>(g.x + g.width), static_cast<float>(g.y + g.height)};
      out.push_back(q);
    }
    pen.past(g);
  }
}

std::vector<TextLine> wrap_text(SdfFont& font, std::string_view utf8, float size, float max_width) {
  // NaN fails the first test too, and wraps nothing.
  if (!(max_width > 0.0F) || std::isinf(max_width)) max_width = INFINITY;
  std::vector<TextLine> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t newline = utf8.find('\n', begin);
    const std::size_t end = newline == std::string_view::npos ? utf8.size() : newline;
    wrap_paragraph(font, utf8, begin, end, size, max_width, lines);
    if (newline == std::string_view::npos) break;
    begin = newline + 1;
  }
  return lines;
}

TextLayout layout_text(SdfFont& font, std::string_view text, float font_size) {
  TextLayout out;
  if (!font.is_loaded() || text.empty() || font_size <= 0.0F) return out;

  std::vector<std::string_view> lines;
  for (std::size_t begin = 0;;) {
    const std::size_t newline = text.find('\n', begin);
    std::string_view line = text.substr(begin, newline == std::string_view::npos ? text.npos : newline - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // text written with CRLF
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    begin = newline + 1;
  }
  const float ascent = text_ascent(font, font_size);
  const float line_height = text_line_height(font, font_size);
  const float block_height =
      line_height * static_cast<float>(lines.size() - 1) + ascent + text_descent(font, font_size);
  const float top = -block_height * 0.5F;
  out.min = glm::vec2(0.0F, top);
  out.max = glm::vec2(0.0F, top + block_height);

  for (std::size_t li = 0; li < lines.size(); ++li) {
    // Each line is centred on its own width.
    const float pen = -text_width(font, lines[li], font_size) * 0.5F;
    out.min.x = std::min(out.min.x, pen);
    out.max.x = std::max(out.max.x, -pen);
    const float baseline = top + static_cast<float>(li) * line_height + ascent;
    append_line_quads(font, lines[li], font_size, {pen, baseline}, out.quads);
  }
  return out;
}
