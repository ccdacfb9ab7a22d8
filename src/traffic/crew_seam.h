// CrewSeam: the one way into RecoveryCrew's insides, for the crew's own tests only (the game
// never includes this): planning a route or picking the next job alone, the reach and turning
// rules, and a target, route or lift set up by hand. What the public step, request, state,
// target(), route() and digger_yaw() show, a test should read there instead.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "traffic/recovery_crew.h"

struct CrewSeam {
  static void plan_route(RecoveryCrew& crew, const glm::vec3& p) { crew._plan_route(p); }
  static void next_job(RecoveryCrew& crew) { crew._next_job(); }
  static bool in_reach(const RecoveryCrew& crew, const glm::vec3& p) { return crew._in_reach(p); }
  static bool turn_towards(RecoveryCrew& crew, double yaw, double dt) { return crew._turn_towards(yaw, dt); }
  // The car the crew is serving now (none: nullptr) and the way points still to drive.
  static void set_target(RecoveryCrew& crew, Car* car) { crew._target = car; }
  static void set_route(RecoveryCrew& crew, std::vector<glm::vec3> route) { crew._route = std::move(route); }
  // Seconds of the lift still to run.
  static void set_lift_left(RecoveryCrew& crew, double seconds) { crew._lift_left = seconds; }
};
