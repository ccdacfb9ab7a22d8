/*
 * Checks that the font bakes glyphs into a distance-field atlas at load and on demand, and that
 * the shelf packer lays out boxes as expected. A character goes through ensure_glyph(), which may
 * bake it and raise atlas_version(), then glyph() gives its box and pixels_of() reads the atlas
 * there. An unchanged version is the evidence that nothing was baked. Tests that add glyphs work
 * on fresh_font(), while those that read only characters baked at load share builtin_font().
 * Characters the font lacks, or that no longer fit, must come back as the FALLBACK glyph.
 */
#include "text/sdf_font.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A font of its own for each test that adds glyphs, so no test sees another's additions.
SdfFont fresh_font() {
  SdfFont f;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a font.
  EXPECT_TRUE(f.load_builtin());
  return f;
}

// The number is printed in decimal, so U'A' reads "U+65" in a failure message.
std::string name(char32_t c) { return "U+" + std::to_string(static_cast<std::uint32_t>(c)); }

// The padded bitmap of a glyph, copied out of the atlas.
std::vector<std::uint8_t> pixels_of(const SdfFont& font, const SdfFont::Glyph& g) {
  std::vector<std::uint8_t> out;
  for (int row = 0; row < g.height; ++row) {
    // The atlas is one row-major array, so a pixel sits at (y + row) * atlas_width + x. A blank
    // glyph has no width and gives an empty vector.
    const auto start = font.atlas().begin() + static_cast<std::ptrdiff_t>(g.y + row) * font.atlas_width() + g.x;
    out.insert(out.end(), start, start + g.width);
  }
  return out;
}

bool inside_atlas(const SdfFont& font, const SdfFont::Glyph& g) {
  // The right and bottom edges are exclusive, so a glyph may end exactly at the atlas width or
  // height.
  return g.x >= 0 && g.y >= 0 && g.x + g.width <= font.atlas_width() && g.y + g.height <= font.atlas_height();
}

TEST(SdfFont, AsciiTheMiddleDotAndTheReplacementCharacterAreBakedAtLoad) {
  SdfFont font = fresh_font();
  ASSERT_TRUE(font.is_loaded());
  // BAKE_SIZE measures ascent to descent, not the em, and descent counts as a positive number
  // here.
  EXPECT_NEAR(font.ascent() + font.descent(), SdfFont::BAKE_SIZE, 0.5F);
  EXPECT_EQ(font.atlas_width(), SdfFont::ATLAS_WIDTH);
  std::vector<char32_t> baked;
  for (char32_t c = U'!'; c <= U'~'; ++c) baked.push_back(c);
  baked.push_back(U'\u00B7');
  baked.push_back(U'\uFFFD');
  const std::uint64_t version = font.atlas_version();
  for (const char32_t c : baked) {
    EXPECT_TRUE(font.has_glyph(c)) << name(c);
    const SdfFont::Glyph& g = font.glyph(c);
    // The padding lies on both sides, so a wider bitmap has at least one column between the
    // borders.
    EXPECT_GT(g.width, 2 * SdfFont::PADDING) << name(c);
    EXPECT_GT(g.advance, 0.0F) << name(c);
    EXPECT_TRUE(inside_atlas(font, g)) << name(c);
  }
  EXPECT_EQ(font.atlas_version(), version) << "looking up a baked glyph must not bake it again";
  EXPECT_TRUE(font.has_glyph(U' '));
  EXPECT_EQ(font.glyph(U' ').width, 0);  // a blank has an advance and no bitmap
  EXPECT_GT(font.glyph(U' ').advance, 0.0F);
  // The replacement character is the font's own, not its "missing" box.
  EXPECT_NE(font.glyph(SdfFont::FALLBACK).index, 0);
}

TEST(SdfFont, AnEmIsShorterThanTheAscentToDescentHeight) {
  // DejaVu Sans Bold: 2048 units to the em, ascent 1901 and descent 483 units.
  SdfFont& font = builtin_font();
  // That is 2384 / 2048, about 1.164: text sized by its height has an em smaller than that height.
  EXPECT_NEAR(font.height_per_em(), (1901.0F + 483.0F) / 2048.0F, 1e-5F);
}

TEST(SdfFont, TheProgramWideFontIsLoadedOnceFromTheBuiltInBytes) {
  SdfFont& font = builtin_font();
  EXPECT_TRUE(font.is_loaded());
  EXPECT_EQ(&font, &builtin_font());
  EXPECT_TRUE(font.has_glyph(U'T'));
}

TEST(SdfFont, TheDistanceFieldIsInsideInTheInkAndOutsideAtTheRim) {
  // The middle of the "I" stroke is well inside (above 128), the padded border outside.
  SdfFont& font = builtin_font();
  const SdfFont::Glyph& g = font.glyph(U'I');
  // Coordinates count from the top left of the glyph's padded box, not of the atlas.
  const auto at = [&](int x, int y) {
    return font.atlas()[static_cast<std::size_t>(g.y + y) * static_cast<std::size_t>(font.atlas_width()) +
                        static_cast<std::size_t>(g.x + x)];
  };
  EXPECT_GT(at(g.width / 2, g.height / 2), 150);
  EXPECT_LT(at(0, 0), 40);
  EXPECT_LT(at(g.width - 1, g.height - 1), 40);
}

TEST(SdfFont, CharactersOfEuropeanScriptsAreBakedOnFirstUse) {
  const char32_t added[] = {U'ä', U'ł', U'Ω', U'Ж', U'é', U'ß', U'Ğ'};
  SdfFont font = fresh_font();
  // Compared with each character's index below, to tell a real glyph from the substitute.
  const int fallback_index = font.glyph(SdfFont::FALLBACK).index;
  for (const char32_t c : added) {
    EXPECT_TRUE(font.font_has(c)) << name(c);
    EXPECT_FALSE(font.has_glyph(c)) << name(c) << " is not among the glyphs baked at load";
    const std::uint64_t before = font.atlas_version();
    EXPECT_TRUE(font.ensure_glyph(c)) << name(c);
    EXPECT_TRUE(font.has_glyph(c)) << name(c);
    EXPECT_NE(font.atlas_version(), before) << name(c);

    const SdfFont::Glyph& g = font.glyph(c);
    EXPECT_NE(g.index, fallback_index) << name(c);
    EXPECT_GT(g.advance, 0.0F) << name(c);
    EXPECT_TRUE(inside_atlas(font, g)) << name(c);
    const std::vector<std::uint8_t> ink = pixels_of(font, g);
    // Fatal, because max_element of an empty range gives end(), which must not be dereferenced.
    ASSERT_FALSE(ink.empty()) << name(c);
    EXPECT_GT(*std::max_element(ink.begin(), ink.end()), 150) << name(c) << " has no ink in the atlas";

    const std::uint64_t baked = font.atlas_version();
    EXPECT_TRUE(font.ensure_glyph(c));
    font.glyph(c);
    EXPECT_EQ(font.atlas_version(), baked) << name(c) << " baked twice";
  }
}

TEST(SdfFont, CharactersTheFontLacksDrawAsTheReplacementCharacter) {
  // A CJK ideograph and a car emoji: DejaVu Sans has neither.
  SdfFont font = fresh_font();
  // A copy, so the comparisons below are against the glyph as it was before any lookup of a
  // lacking character.
  const SdfFont::Glyph fallback = font.glyph(SdfFont::FALLBACK);
  // 0x110000 is one past the last Unicode code point, U+10FFFF, so it covers values that are no
  // character at all.
  for (const char32_t c : {U'\u4E2D', U'\U0001F697', char32_t{0x110000}}) {
    const std::uint64_t version = font.atlas_version();
    EXPECT_FALSE(font.font_has(c)) << name(c);
    EXPECT_FALSE(font.ensure_glyph(c)) << name(c);
    const SdfFont::Glyph& g = font.glyph(c);
    EXPECT_EQ(g.index, fallback.index) << name(c);
    EXPECT_EQ(g.x, fallback.x);
    EXPECT_EQ(g.y, fallback.y);
    EXPECT_EQ(g.advance, fallback.advance);
    // The substitute is handed out without being recorded as the character's own glyph.
    EXPECT_FALSE(font.has_glyph(c)) << name(c);
    EXPECT_EQ(font.atlas_version(), version) << name(c) << " changed the atlas";
    EXPECT_EQ(font.kerning(U'A', c), font.kerning(U'A', SdfFont::FALLBACK));
  }
}

TEST(SdfFont, TheAtlasGrowsDownwardsAndKeepsEveryGlyphItHad) {
  SdfFont font = fresh_font();
  const int start_height = font.atlas_height();
  struct Kept {
    char32_t c;
    SdfFont::Glyph glyph;
    std::vector<std::uint8_t> pixels;
  };
  std::vector<Kept> kept;
  const auto keep = [&](char32_t c) {
    // Copied by value, since the test later compares this old box and its pixels with what the
    // grown atlas holds.
    const SdfFont::Glyph g = font.glyph(c);
    kept.push_back({c, g, pixels_of(font, g)});
  };
  for (const char32_t c : {U'A', U'g', U'@', U'\u00B7', U'\uFFFD'}) keep(c);

  // Cyrillic, Greek and Latin Extended-A until the atlas has doubled.
  std::vector<char32_t> candidates;
  for (char32_t c = 0x0410; c <= 0x044F; ++c) candidates.push_back(c);
  for (char32_t c = 0x0391; c <= 0x03C9; ++c) candidates.push_back(c);
  for (char32_t c = 0x0100; c <= 0x017F; ++c) candidates.push_back(c);
  std::uint64_t version = font.atlas_version();
  for (const char32_t c : candidates) {
    // Checked before each bake, so the loop ends after the first growth and the height can be
    // compared with exactly twice the start.
    if (font.atlas_height() > start_height) break;
    // The ranges have gaps, such as the unassigned U+03A2 in the Greek one.
    if (!font.font_has(c)) continue;
    ASSERT_TRUE(font.ensure_glyph(c)) << name(c);
    EXPECT_GT(font.atlas_version(), version);
    version = font.atlas_version();
    if (font.atlas_height() == start_height) keep(c);  // added before the atlas grew
  }
  ASSERT_EQ(font.atlas_height(), 2 * start_height) << "the candidates did not fill the atlas";
  EXPECT_EQ(font.atlas_width(), SdfFont::ATLAS_WIDTH);
  EXPECT_EQ(font.atlas().size(),
            static_cast<std::size_t>(font.atlas_width()) * static_cast<std::size_t>(font.atlas_height()));
  for (const Kept& k : kept) {
    // With the width fixed, growing downwards leaves y * width + x the same for old pixels, so
    // boxes and contents must both be unchanged.
    const SdfFont::Glyph& now = font.glyph(k.c);
    EXPECT_EQ(now.x, k.glyph.x) << name(k.c);
    EXPECT_EQ(now.y, k.glyph.y) << name(k.c);
    EXPECT_EQ(pixels_of(font, now), k.pixels) << name(k.c) << " lost its pixels";
  }
}

TEST(SdfFont, GlyphBitmapsDoNotOverlapInTheAtlas) {
  SdfFont font = fresh_font();
  std::vector<char32_t> chars;
  for (char32_t c = U'!'; c <= U'~'; ++c) chars.push_back(c);
  for (char32_t c = 0x00C0; c <= 0x017F; ++c) chars.push_back(c);  // baked on demand, into the same rows
  for (char32_t c = 0x0410; c <= 0x044F; ++c) chars.push_back(c);
  chars.push_back(U'\u00B7');
  chars.push_back(U'\uFFFD');
  struct Box {
    char32_t c;
    int x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (const char32_t c : chars) {
    // A refused character would return the fallback's box, which would then overlap the entry of
    // U+FFFD itself.
    if (!font.ensure_glyph(c)) continue;
    const SdfFont::Glyph& g = font.glyph(c);
    if (g.width > 0) boxes.push_back({c, g.x, g.y, g.x + g.width, g.y + g.height});
  }
  // Keeps the pair check from passing on too few boxes: the list has 94 + 192 + 64 + 2 = 352
  // candidates.
  ASSERT_GT(boxes.size(), 250U);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      // Edges are half-open, so boxes spanning 0 to 40 and 40 to 80 touch without overlapping.
      // Being clear on one axis is enough.
      const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
      EXPECT_TRUE(apart) << name(a.c) << " and " << name(b.c);
    }
  }
}

TEST(SdfFont, AFullAtlasDrawsFurtherCharactersAsTheReplacementCharacter) {
  SdfFont font = fresh_font();
  const SdfFont::Glyph a = font.glyph(U'A');
  const std::vector<std::uint8_t> a_pixels = pixels_of(font, a);
  char32_t refused = 0;
  for (char32_t c = 0x00A0; c < 0x3000 && refused == 0; ++c) {
    // font_has() rules out characters the font lacks, so a refusal here means there was no room.
    // Zero can mark "none yet" because the range starts at 0x00A0.
    if (font.font_has(c) && !font.ensure_glyph(c)) refused = c;
  }
  ASSERT_NE(refused, 0U) << "the font never filled the atlas";
  EXPECT_LE(font.atlas_height(), SdfFont::MAX_ATLAS_HEIGHT);
  // The height grows by doubling, so a refusal is due only once another doubling would pass the
  // maximum.
  EXPECT_GT(font.atlas_height(), SdfFont::MAX_ATLAS_HEIGHT / 2);
  EXPECT_FALSE(font.has_glyph(refused));
  EXPECT_EQ(font.glyph(refused).index, font.glyph(SdfFont::FALLBACK).index);
  EXPECT_EQ(pixels_of(font, font.glyph(U'A')), a_pixels);
}

TEST(SdfFont, KerningTightensPairsThatNeedIt) {
  // "AV" is kerned in DejaVu Sans Bold; both ways of asking give the same amount.
  SdfFont& font = builtin_font();
  // Negative kerning moves the second letter closer to the first.
  EXPECT_LT(font.kerning(U'A', U'V'), 0.0F);
  EXPECT_EQ(font.kerning(U'A', U'V'), font.kerning(font.glyph(U'A'), font.glyph(U'V')));
}

TEST(SdfFont, BytesThatAreNoFontAreRefused) {
  SdfFont f;
  const unsigned char junk[64] = {1, 2, 3};
  EXPECT_FALSE(f.load(junk, sizeof junk));
  EXPECT_FALSE(f.is_loaded());
  EXPECT_FALSE(f.ensure_glyph(U'A'));
  EXPECT_FALSE(f.font_has(U'A'));
  // Even with nothing loaded, glyph() must return a usable empty glyph.
  EXPECT_EQ(f.glyph(U'A').width, 0);
}

TEST(ShelfPacker, StartsANewRowWhenARowIsFull) {
  ShelfPacker p;
  p.width = 100;
  p.spacing = 2;
  EXPECT_EQ(p.place(40, 10), glm::ivec2(0, 0));
  // x is 40 plus the spacing of 2. A third box would start at 84 and end at 124, past the width of
  // 100, hence the new row.
  EXPECT_EQ(p.place(40, 20), glm::ivec2(42, 0));
  EXPECT_EQ(p.place(40, 5), glm::ivec2(0, 22));   // row of height 20 plus spacing
  EXPECT_EQ(p.place(150, 5), glm::ivec2(0, 29));  // too wide: a row of its own
  // The last row starts at 22 + 5 + 2 = 29 and is 5 high; no spacing is counted after it.
  EXPECT_EQ(p.used_height(), 34);
}

}  // namespace
