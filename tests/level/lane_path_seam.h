// LanePathSeam: the path's own tests check which segment the arc-length search lands on.
#pragma once

#include "level/lane_path.h"

struct LanePathSeam {
  static int segment(const LanePath& path, double s) { return path._segment(s); }
};
