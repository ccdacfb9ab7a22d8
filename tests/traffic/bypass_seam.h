// BypassSeam: the route's own tests check its shape across the bank and the ground probe's
// surface heights without driving a car along it, and set or read the ground the route last
// probed (its height, the surface under each side and what the centre stands in).
#pragma once

#include <glm/vec3.hpp>

#include "traffic/bypass.h"
#include "voxel/voxel_grid.h"

struct BypassSeam {
  static constexpr int WALL = Bypass::_WALL;

  static double blend(double t, double past_cut) { return Bypass::_blend(t, past_cut); }
  static int surface(const VoxelGrid& grid, const glm::vec3& point, int level) {
    return Bypass::_surface(grid, point, level);
  }

  static int& level(Bypass& b) { return b._level; }
  static double& ride_y(Bypass& b) { return b._ride_y; }
  static int& front_h(Bypass& b) { return b._front_h; }
  static int& rear_h(Bypass& b) { return b._rear_h; }
  static int& left_h(Bypass& b) { return b._left_h; }
  static int& right_h(Bypass& b) { return b._right_h; }
  static int& centre_surface(Bypass& b) { return b._centre_surface; }
  static Blocks::Block& centre_block(Bypass& b) { return b._centre_block; }
};
