#include "scene/easing.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
// The usual back-ease constant: about 10 % overshoot.
constexpr double BACK_C1 = 1.70158;
constexpr double BACK_C3 = BACK_C1 + 1.0;

}  // namespace

double ease(Ease curve, double t) {
  // Exact end points, whatever rounding the curves' formulas do.
  if (!(t > 0.0)) return 0.0;
  if (t >= 1.0) return 1.0;
  switch (curve) {
    case Ease::LINEAR:
      return t;
    case Ease::SINE_IN_OUT:
      return -(std::cos(PI * t) - 1.0) / 2.0;
    case Ease::QUAD_IN:
      return t * t;
    case Ease::QUAD_OUT:
      return 1.0 - (1.0 - t) * (1.0 - t);
    case Ease::BACK_OUT: {
      const double u = t - 1.0;
      return 1.0 + BACK_C3 * u * u * u + BACK_C1 * u * u;
    }
  }
  return t;
}
