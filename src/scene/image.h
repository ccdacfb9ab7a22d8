// Image: a CPU picture in one of two formats, 8-bit RGBA (the texture atlas, the star field,
// gradients) or one 32-bit float channel (the mist's ground heights), with an optional chain
// of mip-map levels. Pixel (0, 0) is the top-left corner; reads and writes outside are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/color.h"

class Image {
 public:
  enum class Format { RGBA8, R_FLOAT };

  Image() = default;
  // Filled with transparent black (or 0.0).
  Image(int width, int height, Format format = Format::RGBA8);

  int width() const { return _width; }
  int height() const { return _height; }
  Format format() const { return _format; }
  bool is_empty() const { return _width == 0 || _height == 0; }

  // Colour channels 0 … 1, stored to the nearest byte (RGBA8) or as red alone (R_FLOAT).
  void set_pixel(int x, int y, const Color& c);
  Color get_pixel(int x, int y) const;  // R_FLOAT answers (v, v, v, 1)
  void set_value(int x, int y, float v);  // the first channel, unclamped for R_FLOAT
  float get_value(int x, int y) const;
  void fill(const Color& c);

  // Builds levels 1 … n down to 1 × 1, each pixel the mean of the 2 × 2 pixels above it (up
  // to 3 × 3 at the end of an odd size, so no pixel is left out). Changing level 0 afterwards
  // drops the chain.
  void generate_mipmaps();
  bool has_mipmaps() const { return !_mips.empty(); }
  int level_count() const { return 1 + static_cast<int>(_mips.size()); }
  int level_width(int level) const;
  int level_height(int level) const;
  // Raw level data for the renderer: width × height × 4 bytes, or width × height floats.
  const std::vector<std::uint8_t>& bytes(int level = 0) const;
  const std::vector<float>& floats(int level = 0) const;

 private:
  struct Level {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<float> floats;
  };

  bool _inside(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
  std::size_t _index(int x, int y) const { return static_cast<std::size_t>(y) * _width + x; }
  const Level& _level(int level) const;

  int _width = 0;
  int _height = 0;
  Format _format = Format::RGBA8;
  Level _base;
  std::vector<Level> _mips;
};
