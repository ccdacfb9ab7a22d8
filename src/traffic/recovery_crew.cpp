#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "core/det_math.h"
#include "core/game_config.h"
#include "scene/animation.h"
#include "scene/material.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "traffic/car.h"
#include "traffic/traffic_manager.h"

namespace {

constexpr Color CABLE_COLOUR{0.12F, 0.12F, 0.12F};
constexpr float CABLE_CAR_LIFT = 0.9F;    // the hook sits this far above the car's origin, m
constexpr double LIFT_RAISE_SHARE = 0.6;  // of the lift: rising, then shrinking
constexpr double LIFT_END_SCALE = 0.01;
constexpr double WINCH_EASE = 8.0;    // per second: how fast a dragged car's height follows the ground
constexpr double SETTLE_EASE = 6.0;   // the same for the digger
constexpr int WINCH_GROUND_ABOVE = 2;   // rows above a dragged car that still count as its ground
constexpr int SETTLE_GROUND_ABOVE = 3;  // the same for the digger
constexpr double ROUTE_X_MIN = 3.0;   // the last verge way point keeps this far from the map's ends
constexpr double CENTRED = 0.1;       // a car this near the centre line is approached from home's side

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// The signed shortest difference to - from, in [−π, π].
double angle_difference(double to, double from) {
  double d = std::fmod(to - from, detmath::TAU);
  if (d > detmath::PI) d -= detmath::TAU;
  if (d < -detmath::PI) d += detmath::TAU;
  return d;
}

double flat_distance(const glm::vec3& a, const glm::vec3& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dz = static_cast<double>(b.z) - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The yaw that faces `to` from `from`.
double yaw_towards(const glm::vec3& from, const glm::vec3& to) {
  return detmath::atan2(-(static_cast<double>(to.z) - from.z), static_cast<double>(to.x) - from.x);
}

// A car's off-road position lives in its parent's frame (the traffic manager's, the world's in
// practice); the crew works in world coordinates.
glm::vec3 car_to_world(const Car& car, const glm::vec3& local) {
  const Node* p = car.parent();
  return p == nullptr || car.top_level ? local : p->to_global(local);
}
glm::vec3 world_to_car(const Car& car, const glm::vec3& world) {
  const Node* p = car.parent();
  return p == nullptr || car.top_level ? world : p->to_local(world);
}

int nearest_whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

RecoveryCrew::RecoveryCrew(std::string node_name) : Node(std::move(node_name)) {}

void RecoveryCrew::setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object) {
  _traffic = traffic;
  _level = std::move(level);
  digger = digger_object;
  if (digger.get() != nullptr) {
    _home = _digger_position();
    _home_yaw = _digger_yaw();
  }
  _home_d = _lateral(_home);

  if (_cable == nullptr) {
    auto material = std::make_shared<Material>();
    material->albedo_color = CABLE_COLOUR;
    const auto t = static_cast<float>(CABLE_THICKNESS);
    _cable = make_child<MeshNode>(MeshBuilders::box({t, t, 1.0F}, material), "Cable");
    _cable->cast_shadow = false;
    _cable->top_level = true;  // placed in world coordinates, between boom tip and car
    _cable->visible = false;
  }
}

bool RecoveryCrew::request(Car* car) {
  if (car == nullptr || !car->needs_tow()) return false;
  car->set_tow(Car::QUEUED);
  _jobs.emplace_back(car);
  return true;
}

Car* RecoveryCrew::job(std::size_t index) const { return index < _jobs.size() ? _jobs[index].get() : nullptr; }

bool RecoveryCrew::_alive(const Car* car) { return car != nullptr && !car->is_dying(); }

// ---- the state machine --------------------------------------------------------------------

void RecoveryCrew::step(double dt) {
  // Without a digger (a world that has none) the requests simply wait.
  if (digger.get() == nullptr || _traffic == nullptr || !_level) return;

  switch (state) {
    case HOME:
      if (!_jobs.empty()) _next_job();
      break;

    case TRAVEL: {
      Car* car = _target.get();
      if (!_alive(car)) {
        _next_job();
      } else if (_swap_for_reachable()) {
        // served first; the turn begins next step
      } else if (_in_reach(car->global_position())) {
        state = TURN;
      } else if (_route.empty()) {
        // Past the last way point and still out of reach: straight at the car.
        _route.push_back(car->global_position());
      } else {
        _drive(dt);
      }
      break;
    }

    case TURN: {
      Car* car = _target.get();
      if (!_alive(car)) {
        _next_job();
      } else if (_turn_towards(yaw_towards(_digger_position(), car->global_position()), dt)) {
        car->start_winch();
        _traffic->take_car(car);
        _cable->visible = true;
        _update_cable();
        state = WINCH;
      }
      break;
    }

    case WINCH:
      _winch(dt);
      break;

    case LIFT:
      _lift_left -= dt;
      _update_cable();
      if (_lift_left <= 0.0) {
        _hide_cable();
        _target.reset();
        if (_jobs.empty()) {
          _go_home();
        } else {
          _next_job();
        }
      }
      break;

    case RETURN:
      if (!_jobs.empty()) {
        _next_job();
      } else if (!_route.empty()) {
        _drive(dt);
      } else if (_turn_towards(_home_yaw, dt)) {
        state = HOME;
      }
      break;
  }

  _settle(dt);
}

void RecoveryCrew::_next_job() {
  _target.reset();
  std::erase_if(_jobs, [](const NodeRef<Car>& j) {
    const Car* c = j.get();
    return !_alive(c) || c->winched;
  });

  const glm::vec3 here = _digger_position();
  std::size_t best = _jobs.size();
  double best_d2 = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < _jobs.size(); ++i) {
    const glm::vec3 p = _jobs[i].get()->global_position();
    const double dx = static_cast<double>(p.x) - here.x;
    const double dy = static_cast<double>(p.y) - here.y;
    const double dz = static_cast<double>(p.z) - here.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < best_d2) {  // strictly nearer: on a tie the earlier request stays
      best_d2 = d2;
      best = i;
    }
  }
  if (best == _jobs.size()) {
    _go_home();
    return;
  }

  _target = _jobs[best];
  _jobs.erase(_jobs.begin() + static_cast<std::ptrdiff_t>(best));
  _plan_route(_target.get()->global_position());
  state = TRAVEL;
}

bool RecoveryCrew::_swap_for_reachable() {
  for (std::size_t i = 0; i < _jobs.size(); ++i) {
    Car* c = _jobs[i].get();
    if (!_alive(c) || c->winched || !_in_reach(c->global_position())) continue;
    NodeRef<Car> found = _jobs[i];
    _jobs.erase(_jobs.begin() + static_cast<std::ptrdiff_t>(i));
    _jobs.insert(_jobs.begin(), _target);
    _target = found;
    state = TURN;
    return true;
  }
  return false;
}

bool RecoveryCrew::_in_reach(const glm::vec3& p) const {
  const glm::vec3 here = _digger_position();
  const double h = _lateral(here);
  // From a verge the digger never winches across the road (a car on the centre line counts
  // as across from either verge).
  if (std::fabs(h) > VERGE_LATERAL && sign_of(h) != sign_of(_lateral(p))) return false;
  return flat_distance(here, p) <= WINCH_RANGE;
}

void RecoveryCrew::_verge_leg(double from_x, double to_x, double side) {
  const RoadCurve& road = _level->road;
  const double dir = to_x > from_x ? 1.0 : -1.0;
  const int n = static_cast<int>(std::ceil(std::fabs(to_x - from_x) / VERGE_STEP));
  for (int i = 1; i < n; ++i) _route.push_back(road.point(from_x + dir * VERGE_STEP * i, side * VERGE_D, 0.0));
  _route.push_back(road.point(to_x, side * VERGE_D, 0.0));
}

double RecoveryCrew::_road_x(const glm::vec3& p) const {
  // The road's point (x, d) lies off x along the normal at x; two corrections find it.
  const double d = _lateral(p);
  double x = p.x;
  for (int i = 0; i < 2; ++i) x = p.x - static_cast<double>(_level->road.normal(x).x) * d;
  return x;
}

double RecoveryCrew::_out_to_verge(double fallback_side) {
  const glm::vec3 here = _digger_position();
  const double h = _lateral(here);
  double own = std::fabs(h) > CENTRED ? sign_of(h) : fallback_side;
  if (own == 0.0) own = 1.0;
  // Off a verge (after a lift beside a lane, say) the way out is straight across to its own
  // verge: a long leg from there to a verge point far along the road runs down the lanes.
  if (std::fabs(h) <= VERGE_LATERAL) _route.push_back(_level->road.point(_road_x(here), own * VERGE_D, 0.0));
  return own;
}

void RecoveryCrew::_plan_route(const glm::vec3& p) {
  _route.clear();
  if (_in_reach(p)) return;
  const glm::vec3 here = _digger_position();
  const double h = _lateral(here);
  const double t = _lateral(p);
  double side = std::fabs(t) > CENTRED ? sign_of(t) : sign_of(_home_d);
  if (side == 0.0) side = 1.0;  // a home on the centre line: either side will do
  // Along the road by its own x, so that on a bend "straight across" is across.
  const double home_x = _road_x(_home);
  const double here_x = _road_x(here);
  const double x = std::clamp(_road_x(p), ROUTE_X_MIN, GameConfig::MAP_LENGTH - ROUTE_X_MIN);

  const bool at_home_x = std::fabs(here_x - home_x) < VERGE_STEP;
  if (std::fabs(h) <= VERGE_LATERAL && (at_home_x || sign_of(h) == side || std::fabs(h) <= CENTRED)) {
    // Beside home, or off the verge on the target's side already: straight out to that verge.
    _route.push_back(_level->road.point(here_x, side * VERGE_D, 0.0));
  } else if (sign_of(h) != side) {
    // The road is crossed only at home's x: back there along its own verge first.
    const double own = _out_to_verge(side);
    _verge_leg(here_x, home_x, own);
    _route.push_back(_level->road.point(home_x, side * VERGE_D, 0.0));
    _verge_leg(home_x, x, side);
    return;
  }
  _verge_leg(here_x, x, side);
}

void RecoveryCrew::_go_home() {
  _route.clear();
  const glm::vec3 here = _digger_position();
  const double here_x = _road_x(here);
  const double home_x = _road_x(_home);
  if (std::fabs(here_x - home_x) >= VERGE_STEP) {
    const double own = _out_to_verge(sign_of(_home_d));
    _verge_leg(here_x, home_x, own);
  }
  _route.push_back(_home);
  state = RETURN;
}

// ---- moving the digger --------------------------------------------------------------------

void RecoveryCrew::_drive(double dt) {
  if (_route.empty()) return;
  const glm::vec3 here = _digger_position();
  const glm::vec3& w = _route.front();
  const double to_x = static_cast<double>(w.x) - here.x;
  const double to_z = static_cast<double>(w.z) - here.z;
  const double dist = std::sqrt(to_x * to_x + to_z * to_z);
  if (dist < REACHED) {
    _route.erase(_route.begin());
    return;
  }
  // It turns on the spot before it moves, and keeps turning while it moves.
  if (!_turn_towards(detmath::atan2(-to_z, to_x), dt)) return;

  const double step = std::min(dist, SPEED * dt);
  glm::vec3 next = here;
  next.x = static_cast<float>(here.x + to_x / dist * step);
  next.z = static_cast<float>(here.z + to_z / dist * step);
  const double yaw = _digger_yaw();
  // It waits at a lane's edge for traffic at or coming to where it would be; once any part
  // of it is in a lane it never stops there.
  if (_traffic->lanes_busy(footprint(next, yaw)) && !_traffic->in_lanes(footprint(here, yaw))) return;
  _set_digger_position(next);
}

bool RecoveryCrew::_turn_towards(double yaw, double dt) {
  const double current = _digger_yaw();
  const double diff = angle_difference(yaw, current);
  const double most = TURN_RATE * dt;
  const double turned = current + std::clamp(diff, -most, most);
  _set_digger_yaw(turned);
  return std::fabs(angle_difference(yaw, _digger_yaw())) < FACING;
}

void RecoveryCrew::_settle(double dt) {
  glm::vec3 p = _digger_position();
  const int n = nearest_whole(p.y);
  const int g = _level->grid.ground_below(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)),
                                          n + SETTLE_GROUND_ABOVE);
  if (g < 0) return;  // no ground in the column: the height stays
  const double k = std::min(1.0, dt * SETTLE_EASE);
  p.y = static_cast<float>(p.y + (g + 1.0 - p.y) * k);
  _set_digger_position(p);
}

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
    _traffic->release_car(car);
    _start_lift(*car);
    _lift_left = LIFT_SECONDS;
    state = LIFT;
    return;
  }

  const double move = std::min(len, WINCH_SPEED * dt);
  qx += vx / len * move;
  qz += vz / len * move;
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
  // On the car itself, so it ends with the car; it runs on frame time, never in a step.
  Car* c = &car;
  const glm::vec3 start = car.ground_pos;
  Animation& lift = car.animate();
  lift.track<double>(
      [c, start](double h) {
        c->ground_pos = start + glm::vec3(0.0F, static_cast<float>(h), 0.0F);
        c->sync_transform();
      },
      0.0, LIFT_HEIGHT, LIFT_SECONDS * LIFT_RAISE_SHARE);
  lift.track_to<glm::vec3>([c] { return c->scale(); }, [c](const glm::vec3& s) { c->set_scale(s); },
                           glm::vec3(static_cast<float>(LIFT_END_SCALE)), LIFT_SECONDS * (1.0 - LIFT_RAISE_SHARE));
  lift.callback([c] { c->queue_free(); });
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

// ---- the digger's placement ---------------------------------------------------------------

glm::vec3 RecoveryCrew::_digger_position() const {
  const Node* d = digger.get();
  return d != nullptr ? d->global_position() : _home;
}

double RecoveryCrew::_digger_yaw() const {
  const Node* d = digger.get();
  if (d == nullptr) return 0.0;
  const glm::mat3 basis = d->global_basis();
  return detmath::atan2(-static_cast<double>(basis[0].z), static_cast<double>(basis[0].x));
}

void RecoveryCrew::_set_digger_position(const glm::vec3& p) {
  if (Node* d = digger.get()) d->set_global_position(p);
}

void RecoveryCrew::_set_digger_yaw(double yaw) {
  Node* d = digger.get();
  if (d == nullptr) return;
  const auto c = static_cast<float>(detmath::cos(yaw));
  const auto s = static_cast<float>(detmath::sin(yaw));
  glm::mat3 world(glm::vec3(c, 0.0F, -s), glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(s, 0.0F, c));
  if (d->parent() != nullptr && !d->top_level) world = glm::transpose(d->parent()->global_basis()) * world;
  d->set_basis(world);
}

double RecoveryCrew::_lateral(const glm::vec3& p) const {
  return _level ? _level->road.lateral(p.x, p.z) : 0.0;
}

// ---- footprint ----------------------------------------------------------------------------

Collisions::Footprint RecoveryCrew::footprint(const glm::vec3& pos, double yaw) {
  const Collisions::Flat forward(detmath::cos(yaw), -detmath::sin(yaw));
  return Collisions::footprint(Collisions::flat(pos), forward, HALF_LENGTH, HALF_WIDTH);
}

Collisions::Footprint RecoveryCrew::corners() const { return footprint(_digger_position(), _digger_yaw()); }

Collisions::Flat RecoveryCrew::forward_2d() const {
  const double yaw = _digger_yaw();
  return {detmath::cos(yaw), -detmath::sin(yaw)};
}
