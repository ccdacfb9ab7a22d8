// Small plane-geometry helpers the crew's files share: angles, flat distances and the car's
// frame against the world's.
#pragma once

#include <cmath>

#include <glm/vec3.hpp>

#include "core/det_math.h"
#include "scene/node.h"
#include "traffic/car.h"

namespace crew_geometry {

inline double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// The signed shortest difference to - from, in [−π, π].
inline double angle_difference(double to, double from) {
  double d = std::fmod(to - from, detmath::TAU);
  if (d > detmath::PI) d -= detmath::TAU;
  if (d < -detmath::PI) d += detmath::TAU;
  return d;
}

inline double flat_distance(const glm::vec3& a, const glm::vec3& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dz = static_cast<double>(b.z) - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The yaw that faces `to` from `from`.
inline double yaw_towards(const glm::vec3& from, const glm::vec3& to) {
  return detmath::atan2(-(static_cast<double>(to.z) - from.z), static_cast<double>(to.x) - from.x);
}

// A car's off-road position lives in its parent's frame (the traffic manager's, the world's in
// practice); the crew works in world coordinates.
inline glm::vec3 car_to_world(const Car& car, const glm::vec3& local) {
  const Node* p = car.parent();
  return p == nullptr || car.top_level ? local : p->to_global(local);
}
inline glm::vec3 world_to_car(const Car& car, const glm::vec3& world) {
  const Node* p = car.parent();
  return p == nullptr || car.top_level ? world : p->to_local(world);
}

inline int nearest_whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace crew_geometry
