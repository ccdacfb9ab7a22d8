// SdfFont: the label font (DejaVu Sans Bold, built into the program) as a signed-distance
// atlas, so one small texture draws text crisp at any size with an outline of any width.
// ASCII, the middle dot and U+FFFD are baked at load; any other character the font file has
// is baked into the atlas the first time it is asked for, so a seed typed in any European
// script shows as typed. Pure CPU work: the renderer uploads the atlas whenever
// atlas_version() changes, and the widget toolkit measures with the same glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/shelf_packer.h"

struct stbtt_fontinfo;

class SdfFont {
 public:
  static constexpr float BAKE_SIZE = 48.0F;  // pixel height (ascent to descent) the atlas is baked at
  static constexpr int PADDING = 16;         // distance range baked round each glyph, atlas pixels
  static constexpr int ATLAS_WIDTH = 512;
  // The atlas stops growing here, a size every GL ES 3 device takes as a texture; characters
  // met after that draw as FALLBACK. It holds several hundred glyphs beyond the baked ones.
  static constexpr int MAX_ATLAS_HEIGHT = 4096;
  static constexpr char32_t FALLBACK = U'\uFFFD';  // drawn for characters the font file lacks

  struct Glyph {
    int index = 0;              // glyph index in the font file (0: the font's "missing" glyph)
    int x = 0, y = 0;           // atlas position of the padded bitmap
    int width = 0, height = 0;  // padded bitmap size (0 for blanks)
    float x_offset = 0.0F;      // from the pen position to the bitmap's left edge, bake pixels
    float y_offset = 0.0F;      // from the baseline down to the bitmap's top edge (negative: above)
    float advance = 0.0F;       // bake pixels
  };

  SdfFont();
  ~SdfFont();
  SdfFont(SdfFont&&) noexcept;
  SdfFont& operator=(SdfFont&&) noexcept;
  SdfFont(const SdfFont&) = delete;
  SdfFont& operator=(const SdfFont&) = delete;

  // Bakes from TrueType bytes; false when they are not a usable font.
  bool load(const unsigned char* ttf, std::size_t size);
  // The built-in font.
  bool load_builtin();
  bool is_loaded() const { return _loaded; }

  // The glyph of a character, baked into the atlas on first use; FALLBACK's glyph when the
  // font file lacks it (or the atlas is full). The reference stays valid as glyphs are added.
  const Glyph& glyph(char32_t c);
  // Bakes c if the font file has it; answers whether a real glyph for c is in the atlas now.
  bool ensure_glyph(char32_t c);
  bool has_glyph(char32_t c) const;  // a real glyph for c is in the atlas already
  bool font_has(char32_t c) const;   // the font file has a glyph for c
  // Bake pixels to add between the two characters, as they are drawn (a character the font
  // file lacks kerns as FALLBACK).
  float kerning(char32_t left, char32_t right) const;
  // The same for two glyphs already looked up, without looking them up again.
  float kerning(const Glyph& left, const Glyph& right) const;
  float ascent() const { return _ascent; }    // bake pixels above the baseline
  float descent() const { return _descent; }  // bake pixels below it (positive)
  float line_gap() const { return _line_gap; }
  // Ascent-to-descent height of one em: a font size in em pixels, as typographers and themes
  // give it, times this is the size the text functions take.
  float height_per_em() const { return _height_per_em; }

  // Single-channel atlas, ATLAS_WIDTH wide: 128 on a glyph's outline, growing inwards by
  // 128 / PADDING a pixel. It only grows downwards, so a glyph keeps its texels for good.
  const std::vector<std::uint8_t>& atlas() const { return _atlas; }
  int atlas_width() const { return _atlas_width; }
  int atlas_height() const { return _atlas_height; }
  // Changes whenever the atlas's pixels or size change: the renderer re-uploads on a change.
  std::uint64_t atlas_version() const { return _atlas_version; }

 private:
  struct Bitmap;
  int glyph_index(char32_t c) const;
  Bitmap bake(int index, Glyph& g) const;
  bool place(Glyph& g);
  void blit(const Bitmap& b, const Glyph& g);
  const Glyph& fallback() const;

  bool _loaded = false;
  std::vector<unsigned char> _ttf;  // stb_truetype keeps reading it for outlines and kerning
  std::unique_ptr<stbtt_fontinfo> _info;
  std::unordered_map<char32_t, Glyph> _glyphs;  // only looked up, never walked
  float _scale = 1.0F;
  float _ascent = 0.0F;
  float _descent = 0.0F;
  float _line_gap = 0.0F;
  float _height_per_em = 1.0F;
  ShelfPacker _packer;
  std::vector<std::uint8_t> _atlas;
  int _atlas_width = 0;
  int _atlas_height = 0;
  std::uint64_t _atlas_version = 0;
  bool _full = false;  // a glyph found no room below MAX_ATLAS_HEIGHT: bake nothing more
};

// The program-wide label font, loaded from the built-in bytes on first use. Main thread only:
// looking up a glyph may bake it into the atlas.
SdfFont& builtin_font();
