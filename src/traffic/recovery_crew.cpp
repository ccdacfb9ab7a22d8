#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/det_math.h"
#include "core/game_config.h"
#include "level/level_generator.h"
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

using Collisions::Footprint;

RecoveryCrew::RecoveryCrew(std::string node_name) : Node(std::move(node_name)) {}

void RecoveryCrew::setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object) {
  _traffic = traffic;
  _level = std::move(level);
  digger = digger_object;
  _pose = Pose{};
  if (digger.get() != nullptr) {
    _home = _digger_position();
    _home_yaw = _digger_yaw();
  }
  _home_d = _lateral(_home);
  _side_a = _home_d < 0.0 ? -1.0 : 1.0;
  if (_level) {
    _home_x = _road_x(_home);
    const Collisions::Flat f = forward_2d();
    const glm::vec3 ahead = _home + glm::vec3(static_cast<float>(f.x), 0.0F, static_cast<float>(f.y));
    _home_dir = _road_x(ahead) >= _home_x ? 1.0 : -1.0;
    // The strip lies inside the dug lane, a turn's sweep in from each end of it; home's x is
    // on it whatever the works' length.
    _strip_lo = std::min(_level->works_start_x + SWEEP, _home_x);
    _strip_hi = std::max(_level->works_end_x - SWEEP, _home_x);
  }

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
  _jobs.push_back({NodeRef<Car>(car), _clock});
  return true;
}

Car* RecoveryCrew::job(std::size_t index) const { return index < _jobs.size() ? _jobs[index].car.get() : nullptr; }

bool RecoveryCrew::_alive(const Car* car) { return car != nullptr && !car->is_dying(); }

// ---- the state machine --------------------------------------------------------------------

void RecoveryCrew::step(double dt) {
  // Without a digger (a world that has none) the requests simply wait.
  if (digger.get() == nullptr || _traffic == nullptr || !_level) return;
  // Nothing the crew does in its step moves the digger's parents: their frame is looked at
  // once, here (unless the traffic's step holds it already), and taken as it is for the rest
  // of the step.
  const bool held = _frame_fixed;
  if (!held) hold_frame();
  struct Unfix {
    RecoveryCrew& crew;
    bool held;
    ~Unfix() {
      if (!held) crew.release_frame();
    }
  } unfix{*this, held};
  _clock += dt;

  switch (state) {
    case HOME:
      if (!_jobs.empty()) _next_job();
      break;

    case TRAVEL: {
      Car* car = _target.get();
      if (!_alive(car)) {
        _next_job();
      } else if (_in_reach(car->global_position())) {
        _stuck_for = 0.0;
        // A target in reach is served first: swapping it for another car in reach would let
        // a wreck by home wait for ever while new ones keep coming beside it.
        state = TURN;
        _held_for = 0.0;
      } else if (_swap_for_reachable()) {
        // served first; the turn begins next step
      } else if (_route.empty()) {
        // Past the last way point and still out of reach: straight at the car.
        _route.push_back(car->global_position());
      } else {
        _drive(dt);
        if (_held_for > HELD_UP_SECONDS) _set_aside_target();
      }
      break;
    }

    case TURN: {
      Car* car = _target.get();
      if (!_alive(car)) {
        _next_job();
      } else if (_turn_towards(yaw_towards(_digger_position(), car->global_position()), dt, true) ||
                 _held_for > HELD_UP_SECONDS) {
        // Facing the car, or unable to swing round without hitting another: it winches.
        _held_for = 0.0;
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
      } else if (_turn_towards(_home_yaw, dt, true)) {
        // Back at home and facing its old heading (a car beside it holds the turn up).
        state = HOME;
      }
      break;
  }

  _settle(dt);
}

void RecoveryCrew::_next_job() {
  _target.reset();
  _held_for = 0.0;
  std::erase_if(_jobs, [](const Job& j) {
    const Car* c = j.car.get();
    return !_alive(c) || c->winched;
  });
  std::erase_if(_set_aside, [this](const SetAside& a) { return a.until <= _clock || !_alive(a.car.get()); });
  const auto set_aside = [this](const Car* c) {
    return std::any_of(_set_aside.begin(), _set_aside.end(), [c](const SetAside& a) { return a.car.get() == c; });
  };

  // Ranked by: set aside (last), overdue (first, the longest waiting first), then distance.
  const glm::vec3 here = _digger_position();
  std::size_t best = _jobs.size();
  std::tuple<bool, bool, double> best_rank{true, false, std::numeric_limits<double>::infinity()};
  for (std::size_t i = 0; i < _jobs.size(); ++i) {
    const glm::vec3 p = _jobs[i].car.get()->global_position();
    const double dx = static_cast<double>(p.x) - here.x;
    const double dy = static_cast<double>(p.y) - here.y;
    const double dz = static_cast<double>(p.z) - here.z;
    const bool overdue = _clock - _jobs[i].since > OVERDUE_SECONDS;
    const std::tuple<bool, bool, double> rank{set_aside(_jobs[i].car.get()), !overdue,
                                              overdue ? _jobs[i].since : dx * dx + dy * dy + dz * dz};
    if (best == _jobs.size() || rank < best_rank) {  // strictly better: on a tie the earlier request stays
      best_rank = rank;
      best = i;
    }
  }
  if (best == _jobs.size()) {
    _go_home();
    return;
  }

  _target = _jobs[best].car;
  _target_since = _jobs[best].since;
  _replanned = false;
  _jobs.erase(_jobs.begin() + static_cast<std::ptrdiff_t>(best));
  _plan_route(_target.get()->global_position());
  state = TRAVEL;
}

void RecoveryCrew::_set_aside_target() {
  Car* car = _target.get();
  if (_alive(car) && !_replanned) {
    // First a new route to the same car, from where it stands now: round a car standing on
    // the verge in its way, or over a crossing clear of the cars that stopped in the old one.
    _replanned = true;
    _held_for = 0.0;
    const Car* blocker = _blocker;
    if (blocker == nullptr || !_detour_round(*blocker)) _plan_route(car->global_position());
    return;
  }
  _replanned = false;
  if (_alive(car)) {
    _set_aside.push_back({_target, _clock + SET_ASIDE_SECONDS});
    _jobs.push_back({_target, _target_since});
  }
  _next_job();
}

bool RecoveryCrew::_swap_for_reachable() {
  // An overdue target is not put off again for the wrecks that keep coming in reach, unless
  // one of them holds the digger up.
  if (_clock - _target_since > OVERDUE_SECONDS && !(_held_for > 0.0)) return false;
  for (std::size_t i = 0; i < _jobs.size(); ++i) {
    Car* c = _jobs[i].car.get();
    if (!_alive(c) || c->winched || !_in_reach(c->global_position())) continue;
    const Job found = _jobs[i];
    _jobs.erase(_jobs.begin() + static_cast<std::ptrdiff_t>(i));
    _jobs.insert(_jobs.begin(), Job{_target, _target_since});
    _target = found.car;
    _target_since = found.since;
    state = TURN;
    _held_for = 0.0;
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

double RecoveryCrew::_road_x(const glm::vec3& p) const {
  // The road's point (x, d) lies off x along the normal at x; two corrections find it.
  const double d = _lateral(p);
  double x = p.x;
  for (int i = 0; i < 2; ++i) x = p.x - static_cast<double>(_level->road.normal(x).x) * d;
  return x;
}

double RecoveryCrew::_way_d(Way way) const {
  switch (way) {
    case Way::STRIP:
      return _home_d + _side_a * STRIP_OUT;
    case Way::VERGE_A:
      return _side_a * VERGE_D;
    case Way::VERGE_B:
      break;
  }
  return -_side_a * VERGE_D;
}

void RecoveryCrew::_leg(double from_x, double to_x, Way way) {
  if (std::fabs(to_x - from_x) < 1e-6) return;
  const RoadCurve& road = _level->road;
  const double d = _way_d(way);
  const double dir = to_x > from_x ? 1.0 : -1.0;
  const int n = static_cast<int>(std::ceil(std::fabs(to_x - from_x) / VERGE_STEP));
  for (int i = 1; i < n; ++i) _route.push_back(road.point(from_x + dir * VERGE_STEP * i, d, 0.0));
  _route.push_back(road.point(to_x, d, 0.0));
}

RecoveryCrew::Way RecoveryCrew::_join_way(double& x, Way goal) {
  const glm::vec3 here = _digger_position();
  const double h = _lateral(here);
  x = _road_x(here);
  const bool on_a = std::fabs(h) <= CENTRED ? true : (h > 0.0) == (_side_a > 0.0);
  const bool by_works = x >= _strip_lo && x <= _strip_hi;
  const bool on_verge = std::fabs(h) > VERGE_LATERAL;
  const Way own_verge = on_a ? Way::VERGE_A : Way::VERGE_B;
  if (on_verge && std::fabs(h - _way_d(own_verge)) < REACHED) return own_verge;
  const bool near_strip = std::fabs(h - _way_d(Way::STRIP)) < REACHED;
  if (near_strip && by_works) return Way::STRIP;

  // Beside the lanes it keeps its turns small: it goes on straight ahead, or backs straight,
  // to the way it is facing (or has behind it) when that way is the one it wants.
  const Collisions::Flat f = forward_2d();
  const glm::vec3 n = _level->road.normal(x);
  const double across = f.x * n.x + f.y * n.z;  // how fast its heading gains lateral distance
  const auto straight_to = [&](Way way) {
    if (std::fabs(across) < STRAIGHT_ACROSS) return false;
    const double t = (_way_d(way) - h) / across;  // metres along its heading, < 0 behind it
    if (t < -REVERSE_REACH || t > 2.0 * REVERSE_REACH) return false;
    const glm::vec3 at = here + glm::vec3(static_cast<float>(f.x * t), 0.0F, static_cast<float>(f.y * t));
    // Not where a car stands in the way: the ground its leading end sweeps over.
    const Collisions::Flat dir = t < 0.0 ? -f : f;
    const double lead = HALF_LENGTH + std::fabs(t) * 0.5;
    const Footprint swath = Collisions::footprint(Collisions::flat(here) + dir * lead, dir, std::fabs(t) * 0.5, HALF_WIDTH);
    if (_traffic->car_in(swath, CLEARANCE, _target.get()) != nullptr) return false;
    _route.push_back(at);
    x = _road_x(at);
    return true;
  };
  const Way wanted = goal == Way::VERGE_B ? Way::VERGE_B : (on_a && by_works ? Way::STRIP : Way::VERGE_A);
  if (straight_to(wanted)) return wanted;
  // Else straight to the way on its own side, when that is another.
  const Way own = on_a && by_works ? Way::STRIP : own_verge;
  if (own != wanted && straight_to(own)) return own;
  if (on_verge) {
    // On a verge short of its line: straight onto the line if it can, else across to it.
    if (!straight_to(own_verge)) _route.push_back(_level->road.point(x, _way_d(own_verge), 0.0));
    return own_verge;
  }
  if (on_a && by_works) {
    // Along the road beside the open lane (at home, say): onto the strip ahead along its
    // heading, a slight turn.
    const glm::vec3 ahead = here + glm::vec3(static_cast<float>(f.x), 0.0F, static_cast<float>(f.y));
    const double dir = _road_x(ahead) >= x ? 1.0 : -1.0;
    x = std::clamp(x + dir * HOME_RUN, _strip_lo, _strip_hi);
    _route.push_back(_level->road.point(x, _way_d(Way::STRIP), 0.0));
    return Way::STRIP;
  }
  // Beside a lane (after a lift, say): straight across to the verge of its own side.
  const Way way = on_a ? Way::VERGE_A : Way::VERGE_B;
  _route.push_back(_level->road.point(x, _way_d(way), 0.0));
  return way;
}

double RecoveryCrew::_crossing_x(double from_x, double to_x) const {
  double best_free = from_x;
  double best_free_cost = std::numeric_limits<double>::infinity();
  double best = std::clamp(from_x, _strip_lo, _strip_hi);
  double best_cost = std::numeric_limits<double>::infinity();
  const double lo = std::max(ROUTE_X_MIN, _level->zone_start_x);
  const double hi = std::min(GameConfig::MAP_LENGTH - ROUTE_X_MIN, _level->zone_end_x);
  for (double x = std::floor(lo); x <= hi; x += 1.0) {
    // Inside the works only the open lane carries traffic; elsewhere both do.
    const bool by_works = x >= _strip_lo && x <= _strip_hi;
    const double cost = std::fabs(from_x - x) + std::fabs(x - to_x) + (by_works ? 0.0 : OFF_WORKS_COST);
    if (cost < best_cost && by_works) {
      best_cost = cost;
      best = x;
    }
    if (cost >= best_free_cost) continue;
    // The digger's path over the road at x, between the verges.
    const glm::vec3 c = _level->road.point(x, 0.0, 0.0);
    const glm::vec3 n = _level->road.normal(x);
    const Footprint path = Collisions::footprint(Collisions::flat(c), Collisions::flat_direction(n),
                                                 VERGE_D - HALF_LENGTH, HALF_WIDTH);
    if (_traffic->car_in(path, CLEARANCE + 0.5) == nullptr) {
      best_free_cost = cost;
      best_free = x;
    }
  }
  return best_free_cost < std::numeric_limits<double>::infinity() ? best_free : best;
}

void RecoveryCrew::_route_to(Way goal, double goal_x) {
  double x = 0.0;
  Way way = _join_way(x, goal);
  const RoadCurve& road = _level->road;
  const auto across = [&](double at, Way to) {
    _leg(x, at, way);
    _route.push_back(road.point(at, _way_d(to), 0.0));
    way = to;
    x = at;
  };
  const auto in_strip = [this](double at) { return at >= _strip_lo && at <= _strip_hi; };
  // Between the strip and the verge of home's side anywhere along the strip; over the open
  // lane only at a crossing chosen for the trip (a verge-to-verge crossing may lie outside the
  // works, where it crosses both lanes).
  if (way == Way::STRIP && goal == Way::VERGE_A) across(std::clamp(goal_x, _strip_lo, _strip_hi), Way::VERGE_A);
  if (way == Way::VERGE_A && goal == Way::STRIP) across(std::clamp(goal_x, _strip_lo, _strip_hi), Way::STRIP);
  if (way != goal) {
    const double at = _crossing_x(x, goal_x);
    if (way == Way::STRIP && !in_strip(at)) across(std::clamp(at, _strip_lo, _strip_hi), Way::VERGE_A);
    if (way == Way::VERGE_B) {
      const bool to_strip = goal == Way::STRIP && in_strip(at);
      across(at, to_strip ? Way::STRIP : Way::VERGE_A);
      if (way != goal) across(std::clamp(goal_x, _strip_lo, _strip_hi), Way::STRIP);
    } else {
      across(at, Way::VERGE_B);
    }
  }
  _leg(x, goal_x, way);
}

void RecoveryCrew::_plan_route(const glm::vec3& p) {
  _route.clear();
  if (_in_reach(p)) return;
  const double t = _lateral(p);
  const double x = std::clamp(_road_x(p), ROUTE_X_MIN, GameConfig::MAP_LENGTH - ROUTE_X_MIN);
  const bool on_a = std::fabs(t) <= CENTRED ? true : (t > 0.0) == (_side_a > 0.0);
  if (std::fabs(t) <= VERGE_LATERAL && x >= _strip_lo - STRIP_REACH_ALONG && x <= _strip_hi + STRIP_REACH_ALONG) {
    // On the road beside the works: from the strip, across the open lane.
    _route_to(Way::STRIP, std::clamp(x, _strip_lo, _strip_hi));
  } else {
    _route_to(on_a ? Way::VERGE_A : Way::VERGE_B, x);
  }
}

void RecoveryCrew::_go_home() {
  _route.clear();
  const glm::vec3 here = _digger_position();
  if (flat_distance(here, _home) >= 1.0) {
    // Onto the strip behind home, then in along home's heading.
    _route_to(Way::STRIP, std::clamp(_home_x - _home_dir * HOME_RUN, _strip_lo, _strip_hi));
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
  // It turns on the spot before it moves, and keeps turning while it moves; a way point a
  // short way straight behind it, it backs to (out of a tight spot, without turning there).
  const double want = detmath::atan2(-to_z, to_x);
  const double off = angle_difference(want, _digger_yaw());
  const bool back = dist <= REVERSE_REACH && std::fabs(off) > REVERSE_ANGLE;
  const double step = std::min(dist, SPEED * dt);
  glm::vec3 next = here;
  bool edging = false;
  if (_turn_towards(back ? want + detmath::PI : want, dt, true)) {
    next.x = static_cast<float>(here.x + to_x / dist * step);
    next.z = static_cast<float>(here.z + to_z / dist * step);
  } else if (_turn_held) {
    // A car beside it holds the turn up: it edges on along its heading when that still
    // brings it nearer the way point, else backs off a little, and turns again from there.
    const Collisions::Flat f = forward_2d();
    const double yaw_now = _digger_yaw();
    const auto edge = [&](double sign) {
      glm::vec3 p = here;
      p.x = static_cast<float>(here.x + sign * f.x * step);
      p.z = static_cast<float>(here.z + sign * f.y * step);
      return p;
    };
    if (std::fabs(off) < detmath::PI / 2.0 && !_car_in_the_way(edge(1.0), yaw_now)) {
      next = edge(1.0);
    } else if (!_car_in_the_way(edge(-1.0), yaw_now)) {
      next = edge(-1.0);
    } else {
      return;
    }
    edging = true;  // still held up: the time goes on counting
  } else {
    return;
  }
  const double yaw = _digger_yaw();
  // It waits at a lane's edge for moving traffic coming to where it would be; once any part
  // of it is in a lane it does not wait for moving cars (they stop for the digger).
  if (_traffic->lanes_busy(footprint(next, yaw, _lane_margin(next))) && !_traffic->in_lanes(footprint(here, yaw))) {
    return;
  }
  // Nor does it drive onto a queue jumper's route in front of the jumper.
  if (_traffic->jumper_coming(footprint(next, yaw)) && !_traffic->jumper_coming(footprint(here, yaw))) return;
  // A car in the way, moving or not, holds it up.
  if (_car_in_the_way(next, yaw)) {
    _held_for += dt;
    _stuck_for += dt;
    return;
  }
  if (!edging) {
    _held_for = 0.0;
    _stuck_for = 0.0;
  }
  _set_digger_position(next);
}

bool RecoveryCrew::_car_in_the_way(const glm::vec3& to, double to_yaw) const {
  const Footprint then = footprint(to, to_yaw);
  // Boxed in for long, it squeezes by with only a hand's breadth to spare (never touching).
  const double clearance = _stuck_for > SQUEEZE_AFTER_SECONDS ? SQUEEZE_CLEARANCE : CLEARANCE;
  _traffic->cars_in(then, clearance, _target.get(), _near_then);
  if (_near_then.empty()) return false;
  // It never comes nearer than CLEARANCE to a car, unless it comes no nearer than it is (a
  // car drew up to it, or ran into it: it may drive away, or along it).
  const Collisions::Rect now_rect = Collisions::rect_of(corners());
  const Collisions::Rect then_rect = Collisions::rect_of(then);
  for (const Car* c : _near_then) {
    const Collisions::Rect r = _traffic->car_rect(*c);
    if (Collisions::separation(then_rect, r) < Collisions::separation(now_rect, r) - 1e-9) {
      _blocker = c;
      return true;
    }
  }
  return false;
}

bool RecoveryCrew::_detour_round(const Car& car) {
  const glm::vec3 here = _digger_position();
  const glm::vec3 at = car.global_position();
  const double d = _lateral(at);
  if (std::fabs(d) <= VERGE_LATERAL || std::fabs(_lateral(here)) <= VERGE_LATERAL) return false;
  const double side = d > 0.0 ? 1.0 : -1.0;
  const double x0 = _road_x(here);
  const double bx = _road_x(at);
  const double dir = bx >= x0 ? 1.0 : -1.0;
  const double past = bx + dir * (car.half_length + HALF_LENGTH + DETOUR_CLEAR);
  if (past < ROUTE_X_MIN || past > GameConfig::MAP_LENGTH - ROUTE_X_MIN) return false;
  // Out beyond the car standing on the verge, past it, and back onto the verge line; the
  // rest of the old route from there on.
  std::erase_if(_route, [&](const glm::vec3& w) { return (_road_x(w) - x0) * dir < (past - x0) * dir; });
  const RoadCurve& road = _level->road;
  const double out = side * (VERGE_D + DETOUR_OUT);
  _route.insert(_route.begin(), {road.point(x0, out, 0.0), road.point(past, out, 0.0), road.point(past, side * VERGE_D, 0.0)});
  // Nose to nose with it, it first backs off a little, to have room to turn.
  const Collisions::Flat f = forward_2d();
  if (f.x * (at.x - here.x) + f.y * (at.z - here.z) > 0.0) {
    const auto back = static_cast<float>(DETOUR_BACK);
    _route.insert(_route.begin(), here - glm::vec3(static_cast<float>(f.x) * back, 0.0F, static_cast<float>(f.y) * back));
  }
  return true;
}

double RecoveryCrew::_lane_margin(const glm::vec3& p) const {
  // Where a lane runs slantwise across the road (through a taper), a long car's corners
  // reach that much farther out of its corridor.
  const double x = _road_x(p);
  const glm::vec3 along = _level->road.tangent(x);
  double slant = 0.0;
  for (const LanePath& lane : _level->lanes) {
    const glm::vec3 f = lane.forward_at(lane.s_at_x(x));
    slant = std::max(slant, std::fabs(static_cast<double>(f.x) * along.z - static_cast<double>(f.z) * along.x));
  }
  return LANE_MARGIN + slant * LONGEST_HALF_CAR;
}

bool RecoveryCrew::_turn_towards(double yaw, double dt, bool check_room) {
  _turn_held = false;
  const double current = _digger_yaw();
  const double diff = angle_difference(yaw, current);
  const bool facing = std::fabs(diff) < FACING;
  if (facing) _turn_sense = 0.0;
  const double most = TURN_RATE * dt;
  // The way round: the shorter, unless it has taken the longer because a car was in the way.
  const auto turned_by = [&](double sense) {
    const double left = sense * diff >= 0.0 ? std::fabs(diff) : detmath::TAU - std::fabs(diff);
    return current + sense * std::min(left, most);
  };
  const double shorter = diff >= 0.0 ? 1.0 : -1.0;
  double turned = turned_by(_turn_sense != 0.0 ? _turn_sense : shorter);
  if (check_room && turned != current) {
    const glm::vec3 here = _digger_position();
    // Swinging its ends into a lane is entering it: it waits for moving traffic there (and
    // does without the last of a turn it is already facing within).
    const bool in_lanes_now = _traffic->in_lanes(footprint(here, current));
    const auto waits = [&](double t) {
      return _traffic->lanes_busy(footprint(here, t, _lane_margin(here))) && !in_lanes_now;
    };
    if (waits(turned)) return facing;
    if (_car_in_the_way(here, turned)) {
      if (facing) return true;
      // Its end would swing into a car: round the other way, if that is clear.
      const double other = turned_by(_turn_sense != 0.0 ? -_turn_sense : -shorter);
      if (_turn_sense == 0.0 && !waits(other) && !_car_in_the_way(here, other)) {
        _turn_sense = -shorter;
        turned = other;
      } else {
        _held_for += dt;
        _stuck_for += dt;
        _turn_held = true;
        return false;
      }
    }
  }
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

RecoveryCrew::Pose& RecoveryCrew::_digger_frame(const Node& d) const {
  Pose& p = _pose;
  const Node* parent = d.top_level ? nullptr : d.parent();
  if (p.frame_valid && p.node == &d && p.parent == parent &&
      (parent == nullptr || _frame_fixed || _parent_frame.current(*parent))) {
    return p;
  }
  p.node = &d;
  p.parent = parent;
  // As Node's own global_position, global_basis and set_global_position work them out.
  if (parent != nullptr) {
    p.parent_world = _parent_frame.transform(*parent);
    p.parent_basis = _parent_frame.basis(*parent);
  }
  p.have_inverse = false;
  p.frame_valid = true;
  p.position_valid = false;
  p.yaw_valid = false;
  return p;
}

void RecoveryCrew::hold_frame() {
  _frame_fixed = false;
  if (const Node* d = digger.get()) (void)_digger_frame(*d);
  _frame_fixed = true;
}

void RecoveryCrew::release_frame() { _frame_fixed = false; }

const glm::vec3& RecoveryCrew::_digger_world_position(const Node& d) const {
  Pose& p = _digger_frame(d);
  // Compared bit for bit: only the very same placement gives the very same world position.
  if (p.position_valid && std::memcmp(&p.local_position, &d.position(), sizeof(glm::vec3)) == 0) return p.position;
  p.local_position = d.position();
  p.position = p.parent == nullptr ? p.local_position : glm::vec3(p.parent_world * glm::vec4(p.local_position, 1.0F));
  p.position_valid = true;
  return p.position;
}

const RecoveryCrew::Pose& RecoveryCrew::_digger_world_yaw(const Node& d) const {
  Pose& p = _digger_frame(d);
  // Bit for bit too: a zero turned negative can turn the yaw by a whole turn.
  if (p.yaw_valid && std::memcmp(&p.local_basis, &d.basis(), sizeof(glm::mat3)) == 0) return p;
  p.local_basis = d.basis();
  const glm::mat3 basis = p.parent == nullptr ? p.local_basis : p.parent_basis * p.local_basis;
  p.yaw = detmath::atan2(-static_cast<double>(basis[0].z), static_cast<double>(basis[0].x));
  p.forward = {detmath::cos(p.yaw), -detmath::sin(p.yaw)};
  p.yaw_valid = true;
  return p;
}

glm::vec3 RecoveryCrew::_digger_position() const {
  const Node* d = digger.get();
  return d != nullptr ? _digger_world_position(*d) : _home;
}

double RecoveryCrew::_digger_yaw() const {
  const Node* d = digger.get();
  if (d == nullptr) return 0.0;
  return _digger_world_yaw(*d).yaw;
}

void RecoveryCrew::_set_digger_position(const glm::vec3& p) {
  Node* d = digger.get();
  if (d == nullptr) return;
  Pose& frame = _digger_frame(*d);
  if (frame.parent == nullptr) {
    d->set_position(p);
    return;
  }
  if (!frame.have_inverse) {
    frame.parent_inverse = glm::inverse(frame.parent_world);
    frame.have_inverse = true;
  }
  d->set_position(glm::vec3(frame.parent_inverse * glm::vec4(p, 1.0F)));
}

void RecoveryCrew::_set_digger_yaw(double yaw) {
  Node* d = digger.get();
  if (d == nullptr) return;
  const auto c = static_cast<float>(detmath::cos(yaw));
  const auto s = static_cast<float>(detmath::sin(yaw));
  glm::mat3 world(glm::vec3(c, 0.0F, -s), glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(s, 0.0F, c));
  const Pose& frame = _digger_frame(*d);
  if (frame.parent != nullptr) world = glm::transpose(frame.parent_basis) * world;
  d->set_basis(world);
}

double RecoveryCrew::_lateral(const glm::vec3& p) const {
  return _level ? _level->road.lateral(p.x, p.z) : 0.0;
}

// ---- footprint ----------------------------------------------------------------------------

Collisions::Footprint RecoveryCrew::footprint(const glm::vec3& pos, double yaw, double margin) {
  const Collisions::Flat forward(detmath::cos(yaw), -detmath::sin(yaw));
  return Collisions::footprint(Collisions::flat(pos), forward, HALF_LENGTH + margin, HALF_WIDTH + margin);
}

Collisions::Footprint RecoveryCrew::corners(double margin) const {
  return footprint(_digger_position(), _digger_yaw(), margin);
}

Collisions::Flat RecoveryCrew::forward_2d() const {
  const Node* d = digger.get();
  if (d == nullptr) return {detmath::cos(0.0), -detmath::sin(0.0)};
  return _digger_world_yaw(*d).forward;
}
