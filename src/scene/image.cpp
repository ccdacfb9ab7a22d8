/*
 * Stores an image on the CPU as a base level and an optional chain of smaller mip levels, with
 * either four bytes or one float per pixel. Pixel writes go to the base level and drop the chain,
 * so painting comes first, then generate_mipmaps, then reading the levels. Positions that fail the
 * _inside check are ignored on writing and read as zero.
 */
#include "scene/image.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t to_byte(float c) {
  const float v = std::clamp(c, 0.0F, 1.0F) * 255.0F;
  // Rounds to nearest after clamping: 0.5 becomes 127.5 and is stored as 128.
  return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace

Image::Image(int width, int height, Format format)
    : _width(std::max(width, 0)), _height(std::max(height, 0)), _format(format) {
  // Uses the clamped members, not the arguments, so a negative size gives an empty buffer. The
  // buffer of the other format stays empty.
  _base.width = _width;
  _base.height = _height;
  const std::size_t n = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
  if (format == Format::RGBA8) {
    _base.bytes.assign(n * 4, 0);
  } else {
    _base.floats.assign(n, 0.0F);
  }
}

void Image::set_pixel(int x, int y, const Color& c) {
  if (!_inside(x, y)) return;
  // The smaller levels were averaged from the old pixels and would be stale.
  _mips.clear();
  if (_format == Format::R_FLOAT) {
    _base.floats[_index(x, y)] = c.r;
    return;
  }
  std::uint8_t* p = &_base.bytes[_index(x, y) * 4];
  p[0] = to_byte(c.r);
  p[1] = to_byte(c.g);
  p[2] = to_byte(c.b);
  p[3] = to_byte(c.a);
}

Color Image::get_pixel(int x, int y) const {
  if (!_inside(x, y)) return Colors::TRANSPARENT;
  if (_format == Format::R_FLOAT) {
    const float v = _base.floats[_index(x, y)];
    // The single value is shown as an opaque grey.
    return {v, v, v, 1.0F};
  }
  const std::uint8_t* p = &_base.bytes[_index(x, y) * 4];
  return Color::from_bytes(p[0], p[1], p[2], p[3]);
}

void Image::set_value(int x, int y, float v) {
  if (!_inside(x, y)) return;
  _mips.clear();
  if (_format == Format::R_FLOAT) {
    _base.floats[_index(x, y)] = v;
  } else {
    // Writes the red byte and leaves green, blue and alpha as they are; get_value reads the same
    // byte back.
    _base.bytes[_index(x, y) * 4] = to_byte(v);
  }
}

float Image::get_value(int x, int y) const {
  if (!_inside(x, y)) return 0.0F;
  if (_format == Format::R_FLOAT) return _base.floats[_index(x, y)];
  return static_cast<float>(_base.bytes[_index(x, y) * 4]) / 255.0F;
}

void Image::fill(const Color& c) {
  for (int y = 0; y < _height; ++y) {
    for (int x = 0; x < _width; ++x) set_pixel(x, y, c);
  }
}

void Image::generate_mipmaps() {
  // Starting again from the base keeps a second call from adding to the old chain.
  _mips.clear();
  const int channels = _format == Format::RGBA8 ? 4 : 1;
  for (;;) {
    // Re-read each round: growing the chain may move its levels.
    const Level* above = _mips.empty() ? &_base : &_mips.back();
    // Ends at a single pixel: a 5 × 3 base gives 2 × 1, then 1 × 1.
    if (above->width <= 1 && above->height <= 1) break;
    Level next;
    next.width = std::max(1, above->width / 2);
    next.height = std::max(1, above->height / 2);
    const std::size_t n = static_cast<std::size_t>(next.width) * next.height * channels;
    if (channels == 4) {
      next.bytes.assign(n, 0);
    } else {
      next.floats.assign(n, 0.0F);
    }
    for (int y = 0; y < next.height; ++y) {
      for (int x = 0; x < next.width; ++x) {
        // The 2 × 2 block above; the last block of an odd size takes in the spare row or
        // column, and a size of 1 stays a single one.
        const int x0 = x * 2;
        const int y0 = y * 2;
        // With a width of 5 the next level has two columns: the first averages columns 0 and 1,
        // the second 2 to 4.
        const int x1 = x == next.width - 1 ? above->width - 1 : x0 + 1;
        const int y1 = y == next.height - 1 ? above->height - 1 : y0 + 1;
        for (int ch = 0; ch < channels; ++ch) {
          double sum = 0.0;
          int count = 0;
          for (int sy = y0; sy <= y1; ++sy) {
            for (int sx = x0; sx <= x1; ++sx) {
              const std::size_t i = (static_cast<std::size_t>(sy) * above->width + sx) * channels + ch;
              sum += channels == 4 ? static_cast<double>(above->bytes[i]) : static_cast<double>(above->floats[i]);
              ++count;
            }
          }
          const std::size_t o = (static_cast<std::size_t>(y) * next.width + x) * channels + ch;
          // Divides by the pixels really visited, which may be fewer or more than four at the
          // edges. Stored values are averaged as they are, each channel by itself.
          const double mean = sum / count;
          if (channels == 4) {
            next.bytes[o] = static_cast<std::uint8_t>(std::lround(mean));
          } else {
            next.floats[o] = static_cast<float>(mean);
          }
        }
      }
    }
    _mips.push_back(std::move(next));
  }
}

const Image::Level& Image::_level(int level) const {
  if (level <= 0 || _mips.empty()) return _base;
  // Level 1 sits at index 0, hence the − 1. A level past the end gives the smallest one: with two
  // mips, level 5 reads index 1.
  return _mips[static_cast<std::size_t>(std::min(level, static_cast<int>(_mips.size()))) - 1];
}

int Image::level_width(int level) const { return _level(level).width; }
int Image::level_height(int level) const { return _level(level).height; }
// The reference points into the image itself, so one to a mip level must not be kept across a
// pixel write or generate_mipmaps. For an R_FLOAT image this vector is empty.
const std::vector<std::uint8_t>& Image::bytes(int level) const { return _level(level).bytes; }
const std::vector<float>& Image::floats(int level) const { return _level(level).floats; }
