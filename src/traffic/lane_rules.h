// Lane rules: what stands in a lane and what is coming along it, in the lane's own arc length.
// A footprint blocks the stretch of a lane it intrudes on (Collisions::intrusion); a lane car
// treats the nearest such stretch ahead as a standing leader; the digger and the queue jumpers
// ask whether moving traffic is coming to where they mean to go. Pure functions of intervals,
// positions and speeds (m, m/s), so they can be tabled alone.
#pragma once

#include <vector>

#include "traffic/collisions.h"

class LanePath;

namespace LaneRules {

using Collisions::Footprint;
using Collisions::LaneInterval;

// A car closer than this before a footprint (its front to the footprint's near end) is coming
// to it, m; one slower than MOVING_SPEED is standing, not coming.
inline constexpr double APPROACH_REACH = 14.0;
inline constexpr double MOVING_SPEED = 0.5;
// The gap read for an obstacle a car is already touching, m: the car brakes hard but the gap
// is never zero or negative.
inline constexpr double TOUCHING_GAP = 0.05;

// The stretches of the lane the footprints block, in their order; footprints clear of the
// lane add nothing. Into a caller's buffer (cleared first).
void obstacles(const LanePath& lane, const std::vector<Footprint>& blocking, std::vector<LaneInterval>& out);

// The car-following leader a lane car (rear at rear_s, front at front_s) has in the obstacles:
// an obstacle that reaches its front or lies ahead of it and is nearer than gap becomes a
// standing leader at its near end (beside the car, gap TOUCHING_GAP); one ending short of the
// front, even beside the car's rear, it drives away from. gap and leader_v are updated in place.
void obstacle_ahead(const std::vector<LaneInterval>& obstacles, double rear_s, double front_s, double& gap,
                    double& leader_v);

// Whether something along a path (its rear at rear_s, its front at front_s) has the covered
// stretch ahead of it within reach of its front, or is still alongside it (its rear short of
// the stretch's far end).
inline bool reaches(const LaneInterval& covered, double rear_s, double front_s, double reach) {
  return !covered.is_empty() && covered.s_max > rear_s && covered.s_min - front_s < reach;
}

// Lane busy: whether a lane car (rear_s, front_s, speed v) is moving traffic coming to the
// covered stretch, or still passing it (a moving car counts until its rear has passed the far
// end). A standing car never makes a lane busy: it is something in the way, not traffic.
inline bool traffic_coming(const LaneInterval& covered, double rear_s, double front_s, double v) {
  return v > MOVING_SPEED && reaches(covered, rear_s, front_s, APPROACH_REACH);
}

}  // namespace LaneRules
