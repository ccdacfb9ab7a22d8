/*
 * Spaces arrivals by a random draw scaled by a mean that shrinks over the ramp; vehicle choice and
 * mouth clearance are judged independently of it.
 */
#include "traffic/spawn_rule.h"

#include <algorithm>

#include "core/det_math.h"
#include "traffic/car.h"
#include "traffic/lane_entry.h"

namespace SpawnRule {

double mean(double elapsed) {
  const double ramp = std::min(elapsed / RAMP_SECONDS, 1.0);
  return MEAN_START + (MEAN_LATE - MEAN_START) * ramp;
}

double interval(double elapsed, double u) {
  // The 0.95 keeps the logarithm finite at u = 1, where the interval peaks near 3.0 means, about
  // 21 s at the start.
  return std::max(MIN_INTERVAL, -detmath::log(1.0 - 0.95 * u) * mean(elapsed));
}

ModelLibrary::Vehicle vehicle_for(double r) {
  if (r < 0.5) return ModelLibrary::SEDAN;
  if (r < 0.75) return ModelLibrary::HATCH;
  if (r < 0.9) return ModelLibrary::VAN;
  return ModelLibrary::TRUCK;
}

bool has_room(double length, double ahead_s, double ahead_v) {
  const double entry_v = Car::ENTRY_SPEED_FACTOR * SPEED_MAX;
  // The new car's front sits at length, so the gap is measured from there; one exactly equal to
  // the need is enough.
  return !(ahead_s - length < std::max(ROOM, LaneEntry::room_needed(entry_v, ahead_v)));
}

}  // namespace SpawnRule
