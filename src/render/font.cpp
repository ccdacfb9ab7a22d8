/*
 * Bakes a range of characters from a TrueType font into one signed distance field atlas, then lays
 * UTF-8 text out as textured quads. load must succeed first: it fills the metrics, glyph table and
 * atlas at a fixed bake size, and the lookups return empty results until then. layout_text decodes
 * the text with next_code_point, measures each line, and places glyphs with the same advances and
 * kerning, scaling bake pixels to the requested size. In both the atlas and the layout, y grows
 * downwards.
 */
#include "render/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <stb/stb_truetype.h>

#include "render/font_data.h"

glm::ivec2 ShelfPacker::place(int w, int h) {
  // An item wider than the whole shelf is still placed when the row is empty; without the x > 0
  // test it would first leave a blank row behind.
  if (x > 0 && x + w > width) {
    x = 0;
    // Must run before row_height is reset, since it steps past the tallest item of the finished
    // row.
    y += row_height + spacing;
    row_height = 0;
  }
  const glm::ivec2 at(x, y);
  x += w + spacing;
  row_height = std::max(row_height, h);
  return at;
}

bool SdfFont::load_builtin() { return load(HOBRANE_FONT_DATA, HOBRANE_FONT_SIZE); }

bool SdfFont::load(const unsigned char* ttf, std::size_t size) {
  _loaded = false;
  if (ttf == nullptr || size < 12) return false;
  // stb_truetype keeps a pointer into the font bytes instead of copying them, and kerning() reads
  // through it long after loading. The member copy must therefore live, unmodified, as long as
  // _info is used.
  _ttf.assign(ttf, ttf + size);
  _info = std::make_shared<stbtt_fontinfo>();
  const int offset = stbtt_GetFontOffsetForIndex(_ttf.data(), 0);
  if (offset < 0 || stbtt_InitFont(_info.get(), _ttf.data(), offset) == 0) return false;

  _scale = stbtt_ScaleForPixelHeight(_info.get(), BAKE_SIZE);
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(_info.get(), &ascent, &descent, &gap);
  _ascent = static_cast<float>(ascent) * _scale;
  // stb_truetype reports descent as negative below the baseline. It is stored positive so that
  // ascent plus descent is a line's height.
  _descent = -static_cast<float>(descent) * _scale;
  _line_gap = static_cast<float>(gap) * _scale;

  struct Bitmap {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, xoff = 0, yoff = 0;
  };
  const int count = LAST_CHAR - FIRST_CHAR + 1;
  std::vector<Bitmap> bitmaps(static_cast<std::size_t>(count));
  _glyphs.assign(static_cast<std::size_t>(count), Glyph{});
  // Makes the field fall from 128 on the outline to 0 at PADDING pixels outside it, using the
  // whole border. A padding of 8, for example, would give 16 levels per pixel.
  const float dist_scale = 128.0F / static_cast<float>(PADDING);
  for (int i = 0; i < count; ++i) {
    const int cp = FIRST_CHAR + i;
    Bitmap& b = bitmaps[static_cast<std::size_t>(i)];
    b.pixels = stbtt_GetCodepointSDF(_info.get(), _scale, cp, PADDING, 128, dist_scale, &b.w, &b.h, &b.xoff, &b.yoff);
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(_info.get(), cp, &advance, &bearing);
    Glyph& g = _glyphs[static_cast<std::size_t>(i)];
    g.advance = static_cast<float>(advance) * _scale;
    g.x_offset = static_cast<float>(b.xoff);
    g.y_offset = static_cast<float>(b.yoff);
    // Characters without an outline, such as the space, have no bitmap. Zero size keeps them out
    // of the atlas, while the advance set above still moves the pen.
    if (b.pixels == nullptr) {
      b.w = 0;
      b.h = 0;
    }
    g.width = b.w;
    g.height = b.h;
  }

  // Tallest first packs the rows tightly.
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return bitmaps[static_cast<std::size_t>(a)].h > bitmaps[static_cast<std::size_t>(b)].h;
  });
  ShelfPacker packer;
  packer.width = 512;
  for (const int i : order) {
    Glyph& g = _glyphs[static_cast<std::size_t>(i)];
    if (g.width == 0) continue;
    const glm::ivec2 at = packer.place(g.width, g.height);
    g.x = at.x;
    g.y = at.y;
  }
  _atlas_width = packer.width;
  // Doubles up to the next power of two: 300 used rows give a height of 512.
  _atlas_height = 1;
  while (_atlas_height < packer.used_height()) _atlas_height *= 2;
  // Zero is the far-outside value of the field, so the gaps between glyphs read as empty.
  _atlas.assign(static_cast<std::size_t>(_atlas_width) * static_cast<std::size_t>(_atlas_height), 0);
  for (int i = 0; i < count; ++i) {
    const Bitmap& b = bitmaps[static_cast<std::size_t>(i)];
    const Glyph& g = _glyphs[static_cast<std::size_t>(i)];
    for (int row = 0; row < g.height; ++row) {
      // Copied row by row because the bitmap's rows are b.w bytes apart and the atlas's are
      // _atlas_width apart.
      std::memcpy(&_atlas[static_cast<std::size_t>(g.y + row) * static_cast<std::size_t>(_atlas_width) +
                          static_cast<std::size_t>(g.x)],
                  b.pixels + static_cast<std::ptrdiff_t>(row) * b.w, static_cast<std::size_t>(g.width));
    }
    // stb_truetype allocated this bitmap and the loop above was its last use.
    if (b.pixels != nullptr) stbtt_FreeSDF(b.pixels, nullptr);
  }
  // Set last, so a load that failed earlier leaves the font reporting itself as not loaded.
  _loaded = true;
  return true;
}

bool SdfFont::has_glyph(char32_t c) const {
  return _loaded && c >= static_cast<char32_t>(FIRST_CHAR) && c <= static_cast<char32_t>(LAST_CHAR);
}

const SdfFont::Glyph& SdfFont::glyph(char32_t c) const {
  static const Glyph none;
  if (!_loaded) return none;
  // The fallback is used as an index without a further check, so FALLBACK must lie between
  // FIRST_CHAR and LAST_CHAR.
  const char32_t shown = has_glyph(c) ? c : FALLBACK;
  return _glyphs[static_cast<std::size_t>(shown - static_cast<char32_t>(FIRST_CHAR))];
}

float SdfFont::kerning(char32_t left, char32_t right) const {
  if (!_loaded) return 0.0F;
  // Uses the same substitution as glyph(), so the spacing belongs to the characters actually
  // drawn.
  const char32_t a = has_glyph(left) ? left : FALLBACK;
  const char32_t b = has_glyph(right) ? right : FALLBACK;
  return static_cast<float>(stbtt_GetCodepointKernAdvance(_info.get(), static_cast<int>(a), static_cast<int>(b))) *
         _scale;
}

// Decodes one UTF-8 sequence and moves pos past it. The caller must pass pos below text.size(); at
// least one byte is consumed, so a loop over the text ends even on malformed input.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // The lead byte's high bits give the number of continuation bytes, and its low bits start the
  // value. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so a valid character right after a cut-off sequence is
    // still decoded.
    if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(pos++) & 0x3F);
  }
  return cp;
}

TextLayout layout_text(const SdfFont& font, std::string_view text, float font_size) {
  TextLayout out;
  if (!font.is_loaded() || text.empty() || font_size <= 0.0F) return out;
  const float k = font_size / SdfFont::BAKE_SIZE;
  const float line_height = (font.ascent() + font.descent() + font.line_gap()) * k;
  const float inv_w = 1.0F / static_cast<float>(font.atlas_width());
  const float inv_h = 1.0F / static_cast<float>(font.atlas_height());

  // Split into lines of code points first: each line is centred on its own width.
  std::vector<std::vector<char32_t>> lines(1);
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    // Carriage returns are dropped, so a CR LF pair breaks the line once.
    if (c == U'\n') {
      lines.emplace_back();
    } else if (c != U'\r') {
      lines.back().push_back(c);
    }
  }
  // The line gap counts between lines but not after the last. With ascent 30, descent 10, gap 5
  // and k = 1, two lines take 45 + 40 = 85, so top is -42.5.
  const float block_height = line_height * static_cast<float>(lines.size() - 1) + (font.ascent() + font.descent()) * k;
  const float top = -block_height * 0.5F;
  out.min = glm::vec2(0.0F, top);
  out.max = glm::vec2(0.0F, top + block_height);

  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::vector<char32_t>& line = lines[li];
    // This sum must match the pen's steps in the placing loop below, or the line would sit off
    // centre.
    float width = 0.0F;
    for (std::size_t i = 0; i < line.size(); ++i) {
      width += font.glyph(line[i]).advance * k;
      if (i + 1 < line.size()) width += font.kerning(line[i], line[i + 1]) * k;
    }
    const float baseline = top + static_cast<float>(li) * line_height + font.ascent() * k;
    float pen = -width * 0.5F;
    // The bounds come from advances, not quads, so a glyph's padding may stick out of them.
    out.min.x = std::min(out.min.x, pen);
    out.max.x = std::max(out.max.x, -pen);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const SdfFont::Glyph& g = font.glyph(line[i]);
      if (g.width > 0) {
        GlyphQuad q;
        // The offsets lead from the pen on the baseline to the bitmap's top left corner, padding
        // included; y_offset is usually negative, as most glyphs start above the baseline.
        q.min = {pen + g.x_offset * k, baseline + g.y_offset * k};
        q.max = q.min + glm::vec2(static_cast<float>(g.width), static_cast<float>(g.height)) * k;
        q.uv_min = {static_cast<float>(g.x) * inv_w, static_cast<float>(g.y) * inv_h};
        q.uv_max = {static_cast<float>(g.x + g.width) * inv_w, static_cast<float>(g.y + g.height) * inv_h};
        out.quads.push_back(q);
      }
      pen += g.advance * k;
      if (i + 1 < line.size()) pen += font.kerning(line[i], line[i + 1]) * k;
    }
  }
  return out;
}
