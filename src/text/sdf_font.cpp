/*
 * Turns TrueType outlines into distance bitmaps and packs them into an atlas of one byte per
 * texel. load() bakes the starting set in one go, while later characters come through
 * ensure_glyph(), which runs bake, place and blit in that order: place needs the bitmap's size,
 * and blit needs the position and the atlas height that place settled. _info reads from the bytes
 * in _ttf, so the two must be kept and replaced together. Both paths raise _atlas_version once the
 * pixels are in.
 */
#include "text/sdf_font.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include <stb/stb_truetype.h>

#include "text/font_data.h"

namespace {

// Baked with the font: ASCII for every label and menu, the middle dot the menus separate
// items with, and FALLBACK, which stands in for everything the font file lacks.
constexpr char32_t FIRST_ASCII = 32;
constexpr char32_t LAST_ASCII = 126;
constexpr char32_t MIDDLE_DOT = U'\u00B7';

}  // namespace

struct SdfFont::Bitmap {
  unsigned char* pixels = nullptr;  // stb_truetype's allocation, freed by ~Bitmap
  int w = 0;

  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  Bitmap(Bitmap&& o) noexcept : pixels(std::exchange(o.pixels, nullptr)), w(o.w) {}
  // The swap leaves the old pixels with o, whose destructor frees them.
  Bitmap& operator=(Bitmap&& o) noexcept {
    std::swap(pixels, o.pixels);
    w = o.w;
    return *this;
  }
  ~Bitmap() {
    if (pixels != nullptr) stbtt_FreeSDF(pixels, nullptr);
  }
};

// Defaulted here and not in the header because the unique_ptr needs the complete stbtt_fontinfo to
// delete it.
SdfFont::SdfFont() = default;
SdfFont::~SdfFont() = default;
SdfFont::SdfFont(SdfFont&&) noexcept = default;
SdfFont& SdfFont::operator=(SdfFont&&) noexcept = default;

bool SdfFont::load_builtin() { return load(HOBRANE_FONT_DATA, HOBRANE_FONT_SIZE); }

bool SdfFont::load(const unsigned char* ttf, std::size_t size) {
  // Cleared first, so a load that fails below leaves the font unloaded and glyph() and kerning()
  // give blank results.
  _loaded = false;
  _full = false;
  _glyphs.clear();
  if (ttf == nullptr || size < 12) return false;
  _ttf.assign(ttf, ttf + size);
  _info = std::make_unique<stbtt_fontinfo>();
  const int offset = stbtt_GetFontOffsetForIndex(_ttf.data(), 0);
  if (offset < 0 || stbtt_InitFont(_info.get(), _ttf.data(), offset) == 0) return false;

  _scale = stbtt_ScaleForPixelHeight(_info.get(), BAKE_SIZE);
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(_info.get(), &ascent, &descent, &gap);
  _ascent = static_cast<float>(ascent) * _scale;
  // stb_truetype reports descent as negative below the baseline; the sign is turned so that
  // descent() is positive.
  _descent = -static_cast<float>(descent) * _scale;
  _line_gap = static_cast<float>(gap) * _scale;
  // The em scale for one pixel is 1 / units per em, so with ascent 1900, descent -500 and 2048
  // units this gives 2400 / 2048, about 1.17.
  _height_per_em = static_cast<float>(ascent - descent) * stbtt_ScaleForMappingEmToPixels(_info.get(), 1.0F);

  std::vector<char32_t> chars;
  for (char32_t c = FIRST_ASCII; c <= LAST_ASCII; ++c) chars.push_back(c);
  chars.push_back(MIDDLE_DOT);
  chars.push_back(FALLBACK);
  std::vector<Glyph> glyphs(chars.size());
  std::vector<Bitmap> bitmaps;
  bitmaps.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // FALLBACK gets the font's "missing" glyph (index 0) when the font file has no U+FFFD.
    bitmaps.push_back(bake(glyph_index(chars[i]), glyphs[i]));
  }

  // Tallest first packs the rows tightly.
  std::vector<std::size_t> order(chars.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so glyphs of equal height keep their character order and the same font packs the same
  // way each time.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return glyphs[a].height > glyphs[b].height; });
  _packer = ShelfPacker{};
  _packer.width = ATLAS_WIDTH;
  for (const std::size_t i : order) {
    Glyph& g = glyphs[i];
    // Blanks such as the space take no room; blit copies no rows for them either.
    if (g.width == 0) continue;
    const glm::ivec2 at = _packer.place(g.width, g.height);
    g.x = at.x;
    g.y = at.y;
  }
  _atlas_width = ATLAS_WIDTH;
  _atlas_height = 1;
  while (_atlas_height < _packer.used_height()) _atlas_height *= 2;
  // Allocated only after every glyph is placed, since the height comes from the finished packing:
  // 300 used rows give 512.
  _atlas.assign(static_cast<std::size_t>(_atlas_width) * static_cast<std::size_t>(_atlas_height), 0);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    blit(bitmaps[i], glyphs[i]);
    _glyphs.emplace(chars[i], glyphs[i]);
  }
  ++_atlas_version;
  _loaded = true;
  return true;
}

int SdfFont::glyph_index(char32_t c) const {
  // Beyond the last Unicode code point; the test also keeps the cast to int in range.
  if (c > 0x10FFFFU) return 0;
  return stbtt_FindGlyphIndex(_info.get(), static_cast<int>(c));
}

SdfFont::Bitmap SdfFont::bake(int index, Glyph& g) const {
  // 128 / 16 is 8 levels a pixel: from 128 on the outline the value falls to 0 at 16 pixels
  // outside.
  const float dist_scale = 128.0F / static_cast<float>(PADDING);
  Bitmap b;
  int h = 0;
  int xoff = 0;
  int yoff = 0;
  b.pixels = stbtt_GetGlyphSDF(_info.get(), _scale, index, PADDING, 128, dist_scale, &b.w, &h, &xoff, &yoff);
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(_info.get(), index, &advance, &bearing);
  g.index = index;
  g.advance = static_cast<float>(advance) * _scale;
  g.x_offset = static_cast<float>(xoff);
  g.y_offset = static_cast<float>(yoff);
  // A null bitmap means a glyph without an outline. Its size becomes 0, which the other steps take
  // as nothing to place or draw, but its advance still counts.
  g.width = b.pixels != nullptr ? b.w : 0;
  g.height = b.pixels != nullptr ? h : 0;
  return b;
}

bool SdfFont::place(Glyph& g) {
  if (g.width == 0) return true;
  // Tried on a copy, so a glyph that does not fit leaves the real packer unchanged.
  ShelfPacker trial = _packer;
  const glm::ivec2 at = trial.place(g.width, g.height);
  // The limit is itself a power of two, so the doubling below cannot step past it.
  if (trial.used_height() > MAX_ATLAS_HEIGHT) return false;
  _packer = trial;
  g.x = at.x;
  g.y = at.y;
  // The atlas grows downwards only, so the rows already there keep their texels.
  int height = _atlas_height;
  while (height < _packer.used_height()) height *= 2;
  if (height != _atlas_height) {
    _atlas_height = height;
    _atlas.resize(static_cast<std::size_t>(_atlas_width) * static_cast<std::size_t>(_atlas_height), 0);
  }
  return true;
}

void SdfFont::blit(const Bitmap& b, const Glyph& g) {
  for (int row = 0; row < g.height; ++row) {
    // Source rows are b.w bytes apart and atlas rows _atlas_width apart, so each row is copied by
    // itself.
    std::memcpy(&_atlas[static_cast<std::size_t>(g.y + row) * static_cast<std::size_t>(_atlas_width) +
                        static_cast<std::size_t>(g.x)],
                b.pixels + static_cast<std::ptrdiff_t>(row) * b.w, static_cast<std::size_t>(g.width));
  }
}

const SdfFont::Glyph& SdfFont::fallback() const { return _glyphs.at(FALLBACK); }

// _loaded is tested first because _info is null before the first load.
bool SdfFont::font_has(char32_t c) const { return _loaded && glyph_index(c) != 0; }

bool SdfFont::has_glyph(char32_t c) const {
  const auto it = _glyphs.find(c);
  return it != _glyphs.end() && it->second.index != 0;
}

bool SdfFont::ensure_glyph(char32_t c) {
  if (!_loaded) return false;
  // Being in the map is not enough: a character baked at load may have index 0, the font's missing
  // glyph.
  if (const auto it = _glyphs.find(c); it != _glyphs.end()) return it->second.index != 0;
  if (_full) return false;
  const int index = glyph_index(c);
  if (index == 0) return false;
  Glyph g;
  const Bitmap b = bake(index, g);
  if (!place(g)) {
    // From now on new characters skip the costly bake, and kerning() by character counts them as
    // FALLBACK.
    _full = true;
    return false;
  }
  blit(b, g);
  _glyphs.emplace(c, g);
  ++_atlas_version;
  return true;
}

const SdfFont::Glyph& SdfFont::glyph(char32_t c) {
  static const Glyph none;
  if (!_loaded) return none;
  // unordered_map does not move its elements when it grows, so the reference outlasts later
  // inserts, but not another load(), which clears the map.
  if (const auto it = _glyphs.find(c); it != _glyphs.end()) return it->second;
  return ensure_glyph(c) ? _glyphs.find(c)->second : fallback();
}

float SdfFont::kerning(const Glyph& left, const Glyph& right) const {
  if (!_loaded) return 0.0F;
  return static_cast<float>(stbtt_GetGlyphKernAdvance(_info.get(), left.index, right.index)) * _scale;
}

float SdfFont::kerning(char32_t left, char32_t right) const {
  if (!_loaded) return 0.0F;
  // The glyph glyph(c) draws: one in the atlas, one it would bake now, or FALLBACK's.
  const auto shown = [&](char32_t c) {
    if (const auto it = _glyphs.find(c); it != _glyphs.end()) return it->second.index;
    // Being const, this cannot bake, so it works out which index would be drawn.
    const int index = _full ? 0 : glyph_index(c);
    return index != 0 ? index : fallback().index;
  };
  return static_cast<float>(stbtt_GetGlyphKernAdvance(_info.get(), shown(left), shown(right))) * _scale;
}

SdfFont& builtin_font() {
  static SdfFont font = [] {
    SdfFont f;
    f.load_builtin();
    return f;
  }();
  return font;
}
