#include "voxel/voxel_grid.h"

#include <algorithm>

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

void VoxelGrid::recalc_column(int x, int z) {
  if (!column_in_bounds(x, z) || size_y == 0) return;
  const std::uint8_t* column = &data[index_of(x, 0, z)];
  int top_y = -1;
  int floor_y = -1;
  bool solid_run = true;
  for (int y = 0; y < size_y; ++y) {
    const std::uint8_t b = column[y];
    if (b != Blocks::AIR) top_y = y;
    if (solid_run) {
      if (_opaque[b]) {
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
