/*
 * Checks the text layout functions against the built-in font and, above all, against each other.
 * Expected widths come from glyph advances, kerning and the ratio of the text size to
 * SdfFont::BAKE_SIZE, or from a second call, so no width of a particular string is written down
 * here. The layout tests look at boxes and quads, the metrics tests walk a string code point by
 * code point beside its caret stops, and the wrapping tests turn byte ranges back into strings.
 * Text is UTF-8, with characters outside ASCII written as hex escapes.
 */
#include "text/text_layout.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.h"

namespace {

constexpr float SIZE = 24.0F;

SdfFont& font() { return builtin_font(); }

float width_of(std::string_view text, float size) {
  const TextLayout l = layout_text(font(), text, size);
  return l.max.x - l.min.x;
}

TEST(TextLayout, LinesAreCentredOnTheAnchorAndScaleWithTheSize) {
  for (const char* text : {"TAP", "HONK!", "TOW?", "TOW..."}) {
    const TextLayout l = layout_text(font(), text, 48.0F);
    // The quads are placed relative to the anchor, which is the origin, so a centred box has
    // opposite edges of equal size and opposite sign.
    EXPECT_NEAR(l.min.x, -l.max.x, 1e-3F) << text;
    EXPECT_NEAR(l.min.y, -l.max.y, 1e-3F) << text;
    EXPECT_NEAR(l.max.y - l.min.y, 48.0F, 0.5F) << text;
    EXPECT_NEAR(width_of(text, 24.0F) * 2.0F, width_of(text, 48.0F), 1e-3F) << text;
    // Every quad lies within the line box grown by the distance padding.
    const float pad = static_cast<float>(SdfFont::PADDING) + 1.0F;
    for (const GlyphQuad& q : l.quads) {
      EXPECT_GE(q.min.x, l.min.x - pad);
      EXPECT_LE(q.max.x, l.max.x + pad);
      EXPECT_GE(q.min.y, l.min.y - pad);
      EXPECT_LE(q.max.y, l.max.y + pad);
    }
  }
  EXPECT_GT(width_of("HONK!", 40.0F), width_of("TAP", 40.0F));
  EXPECT_EQ(layout_text(font(), "A B", 40.0F).quads.size(), 2U);  // the blank draws nothing
}

TEST(TextLayout, KerningTightensTheLine) {
  // At BAKE_SIZE the scale is 1, so the font's advances and kerning can be added as they are.
  const float apart = font().glyph(U'A').advance + font().glyph(U'V').advance;
  EXPECT_NEAR(width_of("AV", SdfFont::BAKE_SIZE), apart + font().kerning(U'A', U'V'), 1e-3F);
  // Without this margin a pair with zero kerning would pass the check above and prove nothing.
  EXPECT_LT(width_of("AV", SdfFont::BAKE_SIZE), apart - 1.0F);
}

TEST(TextLayout, LineBreaksStackLinesAndMissingCharactersDrawAsTheReplacement) {
  const TextLayout two = layout_text(font(), "TOW\nTOW", 40.0F);
  const TextLayout one = layout_text(font(), "TOW", 40.0F);
  EXPECT_EQ(two.quads.size(), 2 * one.quads.size());
  // The first line counts with the text size, the second adds one line height; the break itself
  // draws no quad.
  EXPECT_NEAR(two.max.y - two.min.y, 40.0F + text_line_height(font(), 40.0F), 1e-3F);
  EXPECT_NEAR(two.max.x - two.min.x, one.max.x - one.min.x, 1e-3F);
  // The carriage return must add no quad either, not even a replacement glyph.
  EXPECT_EQ(layout_text(font(), "TOW\r\nTOW", 40.0F).quads.size(), two.quads.size());
  // A car emoji is not in the font: it draws as U+FFFD, in its place and at its width.
  EXPECT_EQ(text_width(font(), "caf\xF0\x9F\x9A\x97", 40.0F), text_width(font(), "caf\xEF\xBF\xBD", 40.0F));
  const TextLayout car = layout_text(font(), "\xF0\x9F\x9A\x97", 40.0F);
  const TextLayout replacement = layout_text(font(), "\xEF\xBF\xBD", 40.0F);
  ASSERT_EQ(car.quads.size(), 1U);
  ASSERT_EQ(replacement.quads.size(), 1U);
  EXPECT_EQ(car.quads[0].uv_min, replacement.quads[0].uv_min);
  EXPECT_TRUE(layout_text(font(), "", 40.0F).quads.empty());
  EXPECT_TRUE(layout_text(font(), "TAP", 0.0F).quads.empty());
}

TEST(TextLayout, QuadsReadTheAtlasInTexels) {
  const SdfFont::Glyph& g = font().glyph(U'\u0416');  // Ж, baked on first use
  const TextLayout l = layout_text(font(), "\xD0\x96", 40.0F);
  ASSERT_EQ(l.quads.size(), 1U);
  // Texture coordinates are whole texel positions in the atlas, not fractions from 0 to 1, so
  // exact comparison holds.
  EXPECT_EQ(l.quads[0].uv_min, glm::vec2(static_cast<float>(g.x), static_cast<float>(g.y)));
  EXPECT_EQ(l.quads[0].uv_max, glm::vec2(static_cast<float>(g.x + g.width), static_cast<float>(g.y + g.height)));
}

TEST(TextMetrics, AscentDescentAndLineHeightScaleWithTheSize) {
  for (const float size : {12.0F, 24.0F, 60.0F}) {
    // The tolerance is half a unit at the baked size, scaled like the text itself.
    EXPECT_NEAR(text_ascent(font(), size) + text_descent(font(), size), size, 0.5F * size / SdfFont::BAKE_SIZE);
    EXPECT_GT(text_descent(font(), size), 0.0F);
    EXPECT_GE(text_line_height(font(), size), text_ascent(font(), size) + text_descent(font(), size));
    EXPECT_NEAR(text_line_height(font(), size), text_line_height(font(), 12.0F) * size / 12.0F, 1e-3F);
  }
}

// What a widget measures is what is drawn: the width, the last caret stop and the pen under
// each drawn glyph come from one walk, kerning included.
TEST(TextMetrics, WidthCaretStopsAndQuadsAgree) {
  const char* texts[] = {"AVA", "Tap", "Ty, Wo! AV", "T\xC3\xA5g \xC2\xB7  \xD0\x96", "caf\xF0\x9F\x9A\x97"};
  // Both coordinates are fractional, so a layout that snapped the pen to whole pixels would fail
  // below.
  const glm::vec2 pen(13.25F, 40.5F);
  for (const char* text : texts) {
    const std::vector<float> stops = caret_stops(font(), text, SIZE);
    // Compared exactly: both must come from the same sums in the same order, not merely be close.
    EXPECT_EQ(text_width(font(), text, SIZE), stops.back()) << text;
    std::vector<GlyphQuad> quads;
    append_line_quads(font(), text, SIZE, pen, quads);

    const float k = SIZE / SdfFont::BAKE_SIZE;
    std::size_t quad = 0;
    std::size_t index = 0;
    const std::string_view view(text);
    // decode_next moves pos by the bytes it reads, while index counts code points, which is how
    // the caret stops are numbered.
    for (std::size_t pos = 0; pos < view.size(); ++index) {
      const SdfFont::Glyph& g = font().glyph(unicode::decode_next(view, pos));
      // A blank has no quad but still uses up a caret stop: continue runs ++index and leaves quad
      // alone.
      if (g.width == 0) continue;
      ASSERT_LT(quad, quads.size()) << text;
      EXPECT_FLOAT_EQ(quads[quad].min.x, pen.x + stops[index] + g.x_offset * k) << text << " code point " << index;
      EXPECT_FLOAT_EQ(quads[quad].min.y, pen.y + g.y_offset * k) << text;
      EXPECT_FLOAT_EQ(quads[quad].max.x - quads[quad].min.x, static_cast<float>(g.width) * k) << text;
      ++quad;
    }
    // Catches surplus quads, which the loop would never look at.
    EXPECT_EQ(quad, quads.size()) << text;
  }
  // The pairs above are kerned, so the agreement is not only of plain advances.
  const float plain = (font().glyph(U'A').advance * 2.0F + font().glyph(U'V').advance) * SIZE / SdfFont::BAKE_SIZE;
  EXPECT_LT(text_width(font(), "AVA", SIZE), plain - 1.0F);
  // Stop 1 is where the second glyph starts, so the kerning between T and a must already be in it.
  EXPECT_LT(caret_stops(font(), "Tap", SIZE)[1], font().glyph(U'T').advance * SIZE / SdfFont::BAKE_SIZE);
}

TEST(TextMetrics, CaretStopsAreOnePerCodePointAndOneAfterTheLast) {
  struct Case {
    std::string_view text;
    std::size_t code_points;
  };
  // The literals are split before the d because it is a hex digit and would otherwise be read as
  // part of the escape. That first word has 7 bytes but 4 code points, hence 5 stops.
  const Case cases[] = {
      {"", 0},
      {"a", 1},
      {"\xC5\x81\xC3\xB3""d\xC5\xBA", 4},  // Łódź: three two-byte characters
      {"\xE2\x82\xAC 5", 3},                // a three-byte euro sign
      {"\xF0\x9F\x9A\x97!", 2},             // a four-byte character the font lacks
  };
  for (const Case& c : cases) {
    const std::vector<float> stops = caret_stops(font(), c.text, SIZE);
    ASSERT_EQ(stops.size(), c.code_points + 1) << c.text;
    EXPECT_EQ(stops.front(), 0.0F);
    for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_GT(stops[i], stops[i - 1]) << c.text << " stop " << i;
  }
}

// Wraps at SIZE and returns the lines as strings, checking on the way that each byte range lies in
// the text and that the stored width is that of the range alone, without dropped spaces. It uses
// EXPECT because the fatal ASSERT macros need a function returning void.
std::vector<std::string> wrapped(std::string_view text, float max_width) {
  std::vector<std::string> out;
  for (const TextLine& line : wrap_text(font(), text, SIZE, max_width)) {
    EXPECT_LE(line.begin, line.end);
    EXPECT_LE(line.end, text.size());
    const std::string_view part = text.substr(line.begin, line.end - line.begin);
    EXPECT_EQ(line.width, text_width(font(), part, SIZE)) << part;
    out.emplace_back(part);
  }
  return out;
}

TEST(WrapText, BreaksAtTheLastSpaceThatFits) {
  // The limit is given as a text to be measured, so the cases do not depend on the font's metrics.
  // With "tap the" and no slack the line fits exactly and stays whole; with -0.01 it is just too
  // wide and breaks into "tap" and "the". A word wider than the limit stands alone, unbroken.
  struct Case {
    std::string_view text;
    std::string_view widest;  // the limit is this text's width, plus slack
    float slack;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"tap the light", "tap the light", 0.0F, {"tap the light"}},
      {"tap the light", "tap the", 0.0F, {"tap the", "light"}},
      {"tap the light", "tap the l", 0.0F, {"tap the", "light"}},
      {"tap the light", "tap the", -0.01F, {"tap", "the", "light"}},
      {"red  light go", "red  light", 0.5F, {"red  light", "go"}},  // double spaces stay inside a line
      {"red   light", "red", 0.0F, {"red", "light"}},                // the breaking spaces go
      {"a extraordinarily b", "a b", 0.0F, {"a", "extraordinarily", "b"}},
      {"extraordinarily", "a", 0.0F, {"extraordinarily"}},
      {"go   ", "go", 0.0F, {"go"}},
      {"  go on", "  go", 0.0F, {"  go", "on"}},  // leading spaces are the line's own
      {"tap\nthe light", "tap the light", 0.0F, {"tap", "the light"}},
      {"tap the\n\nlight", "tap", 0.0F, {"tap", "the", "", "light"}},
      {"a\n", "a", 0.0F, {"a", ""}},
      {"", "a", 0.0F, {""}},
      {"\xC5\x81\xC3\xB3""d\xC5\xBA \xD0\x96\xD0\x96", "\xC5\x81\xC3\xB3""d\xC5\xBA", 0.0F,
       {"\xC5\x81\xC3\xB3""d\xC5\xBA", "\xD0\x96\xD0\x96"}},
  };
  for (const Case& c : cases) {
    const float limit = text_width(font(), c.widest, SIZE) + c.slack;
    EXPECT_EQ(wrapped(c.text, limit), c.lines) << c.text << " within " << c.widest;
  }
}

TEST(WrapText, ALimitThatIsNoWidthBreaksOnlyAtNewlines) {
  // NAN compares false with everything, so it would slip through a plain "limit <= 0" test. The
  // three spaces must survive, as only a break drops them.
  for (const float limit : {0.0F, -5.0F, INFINITY, NAN}) {
    EXPECT_EQ(wrapped("tap the   light", limit), (std::vector<std::string>{"tap the   light"})) << limit;
    EXPECT_EQ(wrapped("tap\nthe light", limit), (std::vector<std::string>{"tap", "the light"})) << limit;
  }
  // Empty text still gives one line, of zero length and width, even under a usable limit.
  const std::vector<TextLine> empty = wrap_text(font(), "", SIZE, 100.0F);
  ASSERT_EQ(empty.size(), 1U);
  EXPECT_EQ(empty[0].begin, 0U);
  EXPECT_EQ(empty[0].end, 0U);
  EXPECT_EQ(empty[0].width, 0.0F);
}

}  // namespace
