#include "traffic/idm.h"

#include <algorithm>
#include <cmath>

namespace Idm {

double acceleration(double v, double desired, double gap, double dv) {
  const double ratio = v / std::max(desired, 0.1);
  const double ratio2 = ratio * ratio;
  const double free_term = ratio2 * ratio2;
  if (std::isinf(gap) && gap > 0.0) {
    return std::clamp(ACCEL * (1.0 - free_term), -MAX_BRAKE, ACCEL);
  }
  // sqrt is exactly rounded in IEEE, so this stays the same on every machine.
  const double wanted = MIN_GAP + std::max(0.0, HEADWAY * v + v * dv / (2.0 * std::sqrt(ACCEL * BRAKE)));
  const double q = wanted / std::max(gap, 0.05);
  return std::clamp(ACCEL * (1.0 - free_term - q * q), -MAX_BRAKE, ACCEL);
}

}  // namespace Idm
