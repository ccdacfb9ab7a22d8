/*
 * Finds the gap a car needs to brake to its leader's speed and still keep MIN_GAP.
 */
#include "traffic/lane_entry.h"

#include <algorithm>

#include "traffic/idm.h"

namespace LaneEntry {

double closing_distance(double v, double leader_v) {
  const double vl = std::max(leader_v, 0.0);
  if (!(v > vl)) return 0.0;
  // At 12 m/s behind 6 m/s: (144 − 36) / 18 = 6 m.
  return (v * v - vl * vl) / (2.0 * Idm::MAX_BRAKE);
}

double room_needed(double v, double leader_v) { return closing_distance(v, leader_v) + Idm::MIN_GAP; }

}  // namespace LaneEntry
