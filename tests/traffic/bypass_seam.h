// BypassSeam: the route's own tests check its shape across the bank and the ground probe's
// surface heights without driving a car along it.
#pragma once

#include <glm/vec3.hpp>

#include "traffic/bypass.h"
#include "voxel/voxel_grid.h"

struct BypassSeam {
  static double blend(double t, double past_cut) { return Bypass::_blend(t, past_cut); }
  static int surface(const VoxelGrid& grid, const glm::vec3& point, int level) {
    return Bypass::_surface(grid, point, level);
  }
};
