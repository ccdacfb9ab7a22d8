#include "voxel/voxel_grid.h"

#include <algorithm>
#include <bit>
#include <cstring>

VoxelGrid::VoxelGrid(int sx, int sy, int sz)
    : size_x(std::max(sx, 0)),
      size_y(std::max(sy, 0)),
      size_z(std::max(sz, 0)),
      data(static_cast<std::size_t>(size_x) * size_y * size_z, Blocks::AIR),
      column_top(static_cast<std::size_t>(size_x) * size_z, -1),
      solid_floor(static_cast<std::size_t>(size_x) * size_z, -1),
      _opaque(Blocks::opaque_table()),
      _ground(Blocks::ground_table()) {}

int VoxelGrid::solid_top(int x, int z) const {
  if (!column_in_bounds(x, z) || size_y == 0) return -1;
  const std::uint8_t* column = &data[index_of(x, 0, z)];
  for (int y = column_top[column_index(x, z)]; y >= 0; --y) {
    if (_opaque[column[y]]) return y;
  }
  return -1;
}

int VoxelGrid::ground_below(int x, int z, int y_max) const {
  if (!column_in_bounds(x, z) || size_y == 0) return -1;
  const std::uint8_t* column = &data[index_of(x, 0, z)];
  for (int y = std::min(y_max, size_y - 1); y >= 0; --y) {
    if (_ground[column[y]]) return y;
  }
  return -1;
}

namespace {

// Eight cells at a time, as one little-endian word: the high bit of each byte of an answer
// says whether that cell passes. Block ids are below 128, so no byte borrows from the next.
constexpr std::uint64_t LOW_BITS = 0x0101010101010101ULL;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// Cells whose id is at least k (k <= 128).
constexpr std::uint64_t at_least(std::uint64_t cells, std::uint64_t k) {
  return ((cells | HIGH_BITS) - k * LOW_BITS) & HIGH_BITS;
}

constexpr std::uint64_t not_air(std::uint64_t cells) { return at_least(cells, 1); }

// The opaque cells: every block from GRASS up to COBBLE except WATER.
constexpr std::uint64_t opaque(std::uint64_t cells) {
  const std::uint64_t water = ~not_air(cells ^ (Blocks::WATER * LOW_BITS)) & HIGH_BITS;
  return not_air(cells) & ~at_least(cells, Blocks::TALL_GRASS) & ~water;
}

constexpr bool opaque_matches_the_catalogue() {
  for (int b = 0; b < Blocks::COUNT; ++b) {
    const auto block = static_cast<Blocks::Block>(b);
    if (((opaque(block) & 0x80U) != 0) != Blocks::is_opaque(block)) return false;
    if (((not_air(block) & 0x80U) != 0) != (block != Blocks::AIR)) return false;
  }
  return Blocks::COUNT <= 128;
}
static_assert(opaque_matches_the_catalogue(), "the word-wise opacity test must follow Blocks::is_opaque");

std::uint64_t load_word(const std::uint8_t* cells) {
  std::uint64_t word = 0;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

}  // namespace

void VoxelGrid::recalc_column(int x, int z) {
  if (!column_in_bounds(x, z) || size_y == 0) return;
  const std::uint8_t* column = &data[index_of(x, 0, z)];
  int top_y = -1;
  int floor_y = -1;
  if constexpr (std::endian::native == std::endian::little) {
    // The top: down from the sky a word at a time, then the cells below the last whole word.
    int y = size_y;
    for (; y >= 8; y -= 8) {
      const std::uint64_t cells = not_air(load_word(column + y - 8));
      if (cells != 0) {
        top_y = y - 8 + (63 - std::countl_zero(cells)) / 8;
        break;
      }
    }
    if (top_y < 0) {
      while (y > 0 && column[y - 1] == Blocks::AIR) --y;
      top_y = y - 1;
    }
    // The floor: up from the bottom to the first cell that is not opaque.
    y = 0;
    for (; y + 8 <= size_y; y += 8) {
      const std::uint64_t gaps = ~opaque(load_word(column + y)) & HIGH_BITS;
      if (gaps != 0) {
        floor_y = y + std::countr_zero(gaps) / 8 - 1;
        break;
      }
    }
    if (y + 8 > size_y) {
      while (y < size_y && _opaque[column[y]] != 0) ++y;
      floor_y = y - 1;
    }
  } else {
    bool solid_run = true;
    for (int y = 0; y < size_y; ++y) {
      const std::uint8_t b = column[y];
      if (b != Blocks::AIR) top_y = y;
      if (solid_run && _opaque[b] != 0) {
        floor_y = y;
      } else {
        solid_run = false;
      }
    }
  }
  column_top[column_index(x, z)] = top_y;
  solid_floor[column_index(x, z)] = floor_y;
}

void VoxelGrid::recalc_columns() {
  for (int x = 0; x < size_x; ++x) {
    for (int z = 0; z < size_z; ++z) recalc_column(x, z);
  }
}
