// Small helpers shared by the level generator's stages: the smoothstep they all blend with,
// and the road's per-x samples that let a whole-map sweep measure each column's distance
// from the centre line without evaluating the road's waves again for every column.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "core/game_config.h"
#include "level/road_curve.h"

namespace LevelGenerator {

// u²(3 − 2u) with u = (x − a)/(b − a) clamped to [0, 1].
inline double smoothstep(double a, double b, double x) {
  const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

// The road sampled at every column centre x + 0.5. The centre line and its slope depend on x
// alone, so a column's lateral distance is one subtraction and one division; the arithmetic
// is exactly that of RoadCurve::lateral, so the results are bit-identical to it.
class RoadColumns {
 public:
  explicit RoadColumns(const RoadCurve& road) {
    for (int x = 0; x < GameConfig::MAP_LENGTH; ++x) {
      const double cx = x + 0.5;
      const double s = road.slope(cx);
      _center[x] = road.center_z(cx);
      _scale[x] = std::sqrt(1.0 + s * s);
    }
  }

  // RoadCurve::lateral (x + 0.5, z + 0.5), for x in 0 .. MAP_LENGTH − 1.
  double lateral(int x, int z) const { return (z + 0.5 - _center[x]) / _scale[x]; }

 private:
  std::array<double, GameConfig::MAP_LENGTH> _center{};
  std::array<double, GameConfig::MAP_LENGTH> _scale{};
};

}  // namespace LevelGenerator
