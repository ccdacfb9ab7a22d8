#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/det_math.h"
#include "scene/mesh_node.h"
#include "traffic/car.h"
#include "traffic/crew_geometry.h"
#include "traffic/traffic_manager.h"

// The crew's cable work: dragging the car in to the pull point, lifting it away, and the cable
// between the boom tip and the car.

namespace {

constexpr float CABLE_CAR_LIFT = 0.9F;    // the hook sits this far above the car's origin, m
constexpr double LIFT_RAISE_SHARE = 0.6;  // of the lift: rising, then shrinking
constexpr double LIFT_END_SCALE = 0.01;
constexpr double WINCH_EASE = 8.0;    // per second: how fast a dragged car's height follows the ground
constexpr int WINCH_GROUND_ABOVE = 2;   // rows above a dragged car that still count as its ground

}  // namespace

using crew_geometry::car_to_world;
using crew_geometry::nearest_whole;
using crew_geometry::world_to_car;

// ---- winching and the lift ----------------------------------------------------------------

void RecoveryCrew::_winch(double dt) {
  Car* car = _target.get();
  if (!_alive(car)) {
    _hide_cable();
    _next_job();
    return;
  }

  const glm::vec3 here = _digger_position();
  const double yaw = _digger_yaw();
  const double pull_x = here.x + detmath::cos(yaw) * PULL_DISTANCE;
  const double pull_z = here.z - detmath::sin(yaw) * PULL_DISTANCE;
  const glm::vec3 at = car_to_world(*car, car->ground_pos);
  double qx = at.x;
  double qz = at.z;
  const double vx = pull_x - qx;
  const double vz = pull_z - qz;
  const double len = std::sqrt(vx * vx + vz * vz);
  if (len <= RELEASE_DISTANCE) {
    _start_lift(*car);
    return;
  }

  const double move = std::min(len, WINCH_SPEED * dt);
  qx += vx / len * move;
  qz += vz / len * move;
  const Collisions::Rect dragged = _traffic->car_rect(*car);
  const Collisions::Flat shift(qx - at.x, qz - at.z);
  const Collisions::Footprint then = Collisions::footprint(dragged.centre + shift, dragged.forward, dragged.half_length,
                                                           dragged.half_width);
  // It is not dragged into another car: it is lifted from where it stands, over the other.
  _traffic->cars_in(then, 0.0, car, _near_then);
  for (const Car* other : _near_then) {
    const Collisions::Rect r = _traffic->car_rect(*other);
    if (Collisions::separation(Collisions::rect_of(then), r) < Collisions::separation(dragged, r) - NEARER_MARGIN) {
      _start_lift(*car);
      return;
    }
  }
  // The car is dragged along the ground: its height eases to the ground found below it, where
  // ground more than two rows above the car does not count (a bank it is pulled past).
  const int n = nearest_whole(at.y);
  const int g = _level->grid.ground_below(static_cast<int>(std::floor(qx)), static_cast<int>(std::floor(qz)),
                                          n + WINCH_GROUND_ABOVE);
  double y = at.y;
  // A column without any ground leaves the height alone rather than dropping the car to the
  // bottom of the world.
  if (g >= 0) y += (g + 1.0 - y) * std::min(1.0, dt * WINCH_EASE);
  car->ground_pos = world_to_car(*car, glm::vec3(static_cast<float>(qx), static_cast<float>(y), static_cast<float>(qz)));
  car->sync_transform();  // it keeps its orientation while dragged
  _update_cable();
}

void RecoveryCrew::_start_lift(Car& car) {
  _traffic->release_car(&car);
  _lift_left = LIFT_SECONDS;
  _lift_from = car.ground_pos;
  _lift_shrinking = false;
  state = LIFT;
}

void RecoveryCrew::_lift(double dt) {
  _lift_left -= dt;
  Car* car = _target.get();
  if (!_alive(car)) return;  // gone some other way: nothing to lift
  const double raise_seconds = LIFT_SECONDS * LIFT_RAISE_SHARE;
  const double shrink_seconds = LIFT_SECONDS - raise_seconds;
  const double done = LIFT_SECONDS - _lift_left;
  // Up at an even speed, then smaller at an even rate from the size it had when it got there.
  const double up = done >= raise_seconds ? 1.0 : std::max(done, 0.0) / raise_seconds;
  car->ground_pos = _lift_from + glm::vec3(0.0F, static_cast<float>(LIFT_HEIGHT * up), 0.0F);
  car->sync_transform();
  if (done > raise_seconds) {
    if (!_lift_shrinking) {
      _lift_shrinking = true;
      _shrink_from = car->scale();
    }
    const double t = (done - raise_seconds) / shrink_seconds;
    const glm::vec3 end(static_cast<float>(LIFT_END_SCALE));
    car->set_scale(_lift_left <= 0.0 || t >= 1.0 ? end : _shrink_from + (end - _shrink_from) * static_cast<float>(t));
  }
}

void RecoveryCrew::_hide_cable() {
  if (_cable != nullptr) _cable->visible = false;
}

void RecoveryCrew::_update_cable() {
  if (_cable == nullptr) return;
  const Car* car = _target.get();
  if (!_alive(car)) {
    _hide_cable();
    return;
  }
  const glm::vec3 here = _digger_position();
  const double yaw = _digger_yaw();
  const auto c = static_cast<float>(detmath::cos(yaw));
  const auto s = static_cast<float>(detmath::sin(yaw));
  const glm::vec3 forward(c, 0.0F, -s);
  const glm::vec3 right(s, 0.0F, c);  // local +z: forward × up
  const glm::vec3 a = here + forward * BOOM_TIP.x + glm::vec3(0.0F, BOOM_TIP.y, 0.0F) + right * BOOM_TIP.z;
  const glm::vec3 b = car->global_position() + glm::vec3(0.0F, CABLE_CAR_LIFT, 0.0F);
  const glm::vec3 along = b - a;
  const float length = glm::length(along);
  const float flat = std::sqrt(along.x * along.x + along.z * along.z);
  // A vertical cable has no defined orientation.
  if (length < 0.1F || flat < 0.01F) {
    _hide_cable();
    return;
  }
  _cable->visible = true;
  _cable->set_position((a + b) * 0.5F);
  _cable->look_along(along);  // the box's long axis is its z: along the cable, up near +y
  _cable->set_scale(glm::vec3(1.0F, 1.0F, length));
}
