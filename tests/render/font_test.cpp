/*
 * Follows a distance-field font from its baked atlas to laid-out text, then exercises the UTF-8
 * decoder and the shelf packer on their own. The atlas tests compare glyph boxes, advances and
 * stored distances; the layout tests compare the box and quads from layout_text with those same
 * metrics. They share one built-in font, loaded on first use and only read afterwards, so their
 * order does not matter. The refusal test makes its own font, because it needs one that never
 * loaded.
 */
#include "render/font.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const SdfFont& font() {
  static const SdfFont f = [] {
    SdfFont loaded;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which this lambda cannot
    // do. A failed load is therefore reported once, in whichever test asks first, and later tests
    // get the unloaded font.
    EXPECT_TRUE(loaded.load_builtin());
    return loaded;
  }();
  return f;
}

float width_of(std::string_view text, float size) {
  const TextLayout l = layout_text(font(), text, size);
  return l.max.x - l.min.x;
}

TEST(RenderFont, TheBuiltInFontBakesEveryPrintableCharacter) {
  ASSERT_TRUE(font().is_loaded());
  EXPECT_NEAR(font().ascent() + font().descent(), SdfFont::BAKE_SIZE, 0.5F);
  for (char32_t c = U'!'; c <= U'~'; ++c) {
    const SdfFont::Glyph& g = font().glyph(c);
    // The bitmap includes the padding on both sides, so only a width above twice the padding
    // leaves room for ink.
    EXPECT_GT(g.width, 2 * SdfFont::PADDING) << static_cast<char>(c);
    EXPECT_GT(g.advance, 0.0F);
    EXPECT_LE(g.x + g.width, font().atlas_width());
    EXPECT_LE(g.y + g.height, font().atlas_height());
  }
  EXPECT_EQ(font().glyph(U' ').width, 0);  // a blank has an advance and no bitmap
  EXPECT_GT(font().glyph(U' ').advance, 0.0F);
}

TEST(RenderFont, GlyphBitmapsDoNotOverlapInTheAtlas) {
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (char32_t c = U'!'; c <= U'~'; ++c) {
    const SdfFont::Glyph& g = font().glyph(c);
    boxes.push_back({g.x, g.y, g.x + g.width, g.y + g.height});
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      // The far edges are exclusive, so boxes that share an edge count as apart. One separating
      // axis is enough.
      const bool apart = boxes[i].x1 <= boxes[j].x0 || boxes[j].x1 <= boxes[i].x0 || boxes[i].y1 <= boxes[j].y0 ||
                         boxes[j].y1 <= boxes[i].y0;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST(RenderFont, TheDistanceFieldIsInsideInTheInkAndOutsideAtTheRim) {
  // The middle of the "I" stroke is well inside (above 128), the padded border outside.
  const SdfFont::Glyph& g = font().glyph(U'I');
  // Reads the atlas row by row, with x and y counted from the glyph's own top-left corner.
  const auto at = [&](int x, int y) {
    return font().atlas()[static_cast<std::size_t>(g.y + y) * static_cast<std::size_t>(font().atlas_width()) +
                          static_cast<std::size_t>(g.x + x)];
  };
  EXPECT_GT(at(g.width / 2, g.height / 2), 150);
  EXPECT_LT(at(0, 0), 40);
  EXPECT_LT(at(g.width - 1, g.height - 1), 40);
}

TEST(RenderFont, LinesAreCentredOnTheAnchorAndScaleWithTheSize) {
  for (const char* text : {"TAP", "HONK!", "TOW?", "TOW..."}) {
    const TextLayout l = layout_text(font(), text, 48.0F);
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

TEST(RenderFont, KerningTightensPairsThatNeedIt) {
  // "AV" is kerned in DejaVu Sans Bold: narrower than the two advances side by side.
  const float apart = font().glyph(U'A').advance + font().glyph(U'V').advance;
  EXPECT_LT(font().kerning(U'A', U'V'), 0.0F);
  // Measured at the bake size, so the unscaled advances and kerning can be compared with the
  // laid-out width directly.
  EXPECT_NEAR(width_of("AV", SdfFont::BAKE_SIZE), apart + font().kerning(U'A', U'V'), 1e-3F);
}

TEST(RenderFont, LineBreaksStackLinesAndUnknownCharactersFallBack) {
  const TextLayout two = layout_text(font(), "TOW\nTOW", 40.0F);
  const TextLayout one = layout_text(font(), "TOW", 40.0F);
  EXPECT_EQ(two.quads.size(), 2 * one.quads.size());
  EXPECT_GT(two.max.y - two.min.y, 1.9F * (one.max.y - one.min.y));
  EXPECT_NEAR(two.max.x - two.min.x, one.max.x - one.min.x, 1e-3F);
  // "é" is not in the atlas and draws as "?", with the same width.
  EXPECT_NEAR(width_of("caf\xC3\xA9", 40.0F), width_of("caf?", 40.0F), 1e-3F);
  EXPECT_TRUE(layout_text(font(), "", 40.0F).quads.empty());
  EXPECT_TRUE(layout_text(font(), "TAP", 0.0F).quads.empty());
}

TEST(RenderFont, Utf8DecodingReadsEachCodePointOnce) {
  struct Case {
    std::string_view text;
    std::vector<char32_t> expected;
  };
  const Case cases[] = {
      {"A", {U'A'}},
      {"\xC3\xA9!", {0xE9, U'!'}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x9A\x97", {0x1F697}},
      {"\xC3", {0xFFFD}},           // cut short
      {"\x80" "A", {0xFFFD, U'A'}},  // a stray continuation byte
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // The decoder moves pos itself, hence no increment here. It must consume at least one byte
    // even of malformed input, or this loop would not end.
    for (std::size_t pos = 0; pos < c.text.size();) got.push_back(next_code_point(c.text, pos));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(RenderFont, ShelfPackerStartsANewRowWhenARowIsFull) {
  ShelfPacker p;
  p.width = 100;
  p.spacing = 2;
  EXPECT_EQ(p.place(40, 10), glm::ivec2(0, 0));
  EXPECT_EQ(p.place(40, 20), glm::ivec2(42, 0));
  // The first two boxes and their spacing use 84 of the 100 units, so another 40 does not fit.
  EXPECT_EQ(p.place(40, 5), glm::ivec2(0, 22));  // row of height 20 plus spacing
  // The row at 22 is 5 high, and 22 + 5 + 2 = 29.
  EXPECT_EQ(p.place(150, 5), glm::ivec2(0, 29));  // too wide: a row of its own
  // The last row ends at 29 + 5 = 34; no spacing is counted after it.
  EXPECT_EQ(p.used_height(), 34);
}

TEST(RenderFont, BytesThatAreNoFontAreRefused) {
  SdfFont f;
  const unsigned char junk[64] = {1, 2, 3};
  EXPECT_FALSE(f.load(junk, sizeof junk));
  EXPECT_FALSE(f.is_loaded());
  EXPECT_TRUE(layout_text(f, "TAP", 40.0F).quads.empty());
}

}  // namespace
