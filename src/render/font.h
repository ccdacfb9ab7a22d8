// SdfFont: the label font (DejaVu Sans Bold, built into the program) baked once into a
// signed-distance atlas, so one small texture draws text crisp at any size with an outline of
// any width. layout_text places the glyph quads of a line of text around its anchor. Pure CPU
// work; the renderer uploads the atlas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

struct stbtt_fontinfo;

class SdfFont {
 public:
  static constexpr float BAKE_SIZE = 48.0F;  // pixel height (ascent to descent) the atlas is baked at
  static constexpr int PADDING = 16;         // distance range baked round each glyph, atlas pixels
  static constexpr int FIRST_CHAR = 32;
  static constexpr int LAST_CHAR = 126;
  static constexpr char32_t FALLBACK = U'?';  // drawn for characters the atlas lacks

  struct Glyph {
    int x = 0, y = 0;           // atlas position of the padded bitmap
    int width = 0, height = 0;  // padded bitmap size (0 for blanks)
    float x_offset = 0.0F;      // from the pen position to the bitmap's left edge, bake pixels
    float y_offset = 0.0F;      // from the baseline down to the bitmap's top edge (negative: above)
    float advance = 0.0F;       // bake pixels
  };

  // Bakes from TrueType bytes; false when they are not a usable font.
  bool load(const unsigned char* ttf, std::size_t size);
  // The built-in font.
  bool load_builtin();
  bool is_loaded() const { return _loaded; }

  // The glyph of a character, or of FALLBACK when the atlas lacks it.
  const Glyph& glyph(char32_t c) const;
  bool has_glyph(char32_t c) const;
  float kerning(char32_t left, char32_t right) const;  // bake pixels to add between the two
  float ascent() const { return _ascent; }    // bake pixels above the baseline
  float descent() const { return _descent; }  // bake pixels below it (positive)
  float line_gap() const { return _line_gap; }

  // Single-channel atlas: 128 on a glyph's outline, growing inwards by 128 / PADDING a pixel.
  const std::vector<std::uint8_t>& atlas() const { return _atlas; }
  int atlas_width() const { return _atlas_width; }
  int atlas_height() const { return _atlas_height; }

 private:
  bool _loaded = false;
  std::vector<unsigned char> _ttf;  // stb_truetype reads it lazily for kerning
  std::shared_ptr<stbtt_fontinfo> _info;
  std::vector<Glyph> _glyphs;       // FIRST_CHAR … LAST_CHAR
  float _scale = 1.0F;
  float _ascent = 0.0F;
  float _descent = 0.0F;
  float _line_gap = 0.0F;
  std::vector<std::uint8_t> _atlas;
  int _atlas_width = 0;
  int _atlas_height = 0;
};

struct GlyphQuad {
  glm::vec2 min{0.0F};  // text pixels from the anchor, y down
  glm::vec2 max{0.0F};
  glm::vec2 uv_min{0.0F};
  glm::vec2 uv_max{0.0F};
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 min{0.0F};  // box of the text lines (advance widths, ascent to descent)
  glm::vec2 max{0.0F};
};

// Lays out UTF-8 text at font_size pixels (ascent to descent), each line centred on the
// anchor horizontally and the whole block centred vertically; "\n" starts a new line.
// Quads include the glyphs' distance padding, so outlines fit inside them.
TextLayout layout_text(const SdfFont& font, std::string_view text, float font_size);

// Next code point of UTF-8 text from pos (advancing it); malformed bytes read as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Rectangles placed left to right in rows, each row as tall as its tallest entry; a
// rectangle wider than the width gets a row of its own and sticks out.
struct ShelfPacker {
  int width = 0;
  int x = 0;
  int y = 0;
  int row_height = 0;
  int spacing = 1;
  glm::ivec2 place(int w, int h);
  int used_height() const { return y + row_height; }
};
