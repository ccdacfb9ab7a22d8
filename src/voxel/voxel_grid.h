// The level's block store: one byte per cell (column-major, y fastest) plus two per-column
// summaries, the highest non-air cell and the top of the unbroken solid run from the bottom.
//
// Reads outside the grid answer fixed values (rock below y = 0, air elsewhere) and writes
// outside are dropped, so callers never test bounds. set_block never updates the summaries:
// whoever writes cells recomputes the columns it changed before meshing or querying them.
#pragma once

#include <cstdint>
#include <vector>

#include "voxel/blocks.h"

class VoxelGrid {
 public:
  VoxelGrid(int sx, int sy, int sz);

  int size_x = 0;
  int size_y = 0;
  int size_z = 0;
  std::vector<std::uint8_t> data;        // block ids, index_of(x, y, z)
  std::vector<std::int32_t> column_top;  // highest non-air y per column, or -1
  std::vector<std::int32_t> solid_floor; // top of the opaque run from y = 0, or -1

  bool in_bounds(int x, int y, int z) const {
    return x >= 0 && x < size_x && y >= 0 && y < size_y && z >= 0 && z < size_z;
  }
  std::size_t index_of(int x, int y, int z) const {
    return (static_cast<std::size_t>(x) * size_z + z) * size_y + y;
  }
  bool column_in_bounds(int x, int z) const { return x >= 0 && x < size_x && z >= 0 && z < size_z; }
  std::size_t column_index(int x, int z) const { return static_cast<std::size_t>(x) * size_z + z; }

  Blocks::Block get_block(int x, int y, int z) const {
    if (y < 0) return Blocks::STONE;  // the world stands on rock
    if (!in_bounds(x, y, z)) return Blocks::AIR;
    return data[index_of(x, y, z)];
  }
  void set_block(int x, int y, int z, Blocks::Block block) {
    if (in_bounds(x, y, z) && block < Blocks::COUNT) data[index_of(x, y, z)] = block;
  }
  // Rock below the world hides faces; the open air around and above it does not.
  bool is_opaque(int x, int y, int z) const {
    if (y < 0) return true;
    if (!in_bounds(x, y, z)) return false;
    return _opaque[data[index_of(x, y, z)]] != 0;
  }

  int top(int x, int z) const { return column_in_bounds(x, z) ? column_top[column_index(x, z)] : -1; }
  int floor_of(int x, int z) const {
    return column_in_bounds(x, z) ? solid_floor[column_index(x, z)] : -1;
  }
  // Highest opaque cell, scanning down from the cached top (as current as the summaries).
  int solid_top(int x, int z) const;
  // Highest ground cell at or below y_max, read from the cells themselves (always current).
  int ground_below(int x, int z, int y_max) const;

  void recalc_column(int x, int z);
  void recalc_columns();

  const Blocks::Table& opaque_lookup() const { return _opaque; }

 private:
  Blocks::Table _opaque;
  Blocks::Table _ground;
};
