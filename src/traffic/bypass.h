// Bypass: the route of one queue jumper along the verge bank past its light, and where the
// car stands on it. This is the record the rest of the traffic reads (the crash tests look at
// `pull_out_safe`, stuck handling sets `phase`); planning the route and stepping the car over
// the voxel ground arrive with the queue jumpers.
#pragma once

#include <string>

#include "level/lane_path.h"

class Bypass {
 public:
  enum Phase : int {
    PIVOT = 0,  // turning from the lane onto the route
    DRIVE = 1,
    STUCK = 2,  // stopped for good: stuck, toppled or crashed
    DONE = 3,   // reached the lane again
  };
  // What one step of the car along its route led to (scoped: its STUCK is not the phase).
  enum class Event : int { NONE = 0, STUCK = 1, LANDSLIDE = 2, REJOIN = 3 };

  LanePath path;       // the route
  double lane_s = 0.0;  // arc length on the car's own lane where the route meets it again
  double side = 1.0;    // +1 or −1: the side of the road the route runs on
  Phase phase = PIVOT;
  // Still easing out of its lane: it cannot crash with the cars of that lane, it only blocks them.
  bool pull_out_safe = true;
  bool hit_hard = false;  // beached faster than the hard-hit speed (it smokes)
  std::string reason;     // "BEACHED!", "SPLASH!" or "BOGGED!" once the ground stops it
};
