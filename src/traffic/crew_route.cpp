#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/det_math.h"
#include "core/game_config.h"
#include "level/level_generator.h"
#include "traffic/car.h"
#include "traffic/crew_geometry.h"
#include "traffic/traffic_manager.h"

// The crew's ways: planning a route along the strip and the verges, and driving the digger
// along it without coming into a car.

namespace {

constexpr double ROUTE_X_MIN = 3.0;   // the last verge way point keeps this far from the map's ends
constexpr double CENTRED = 0.1;       // a car this near the centre line is approached from home's side

}  // namespace

using Collisions::Footprint;
using crew_geometry::angle_difference;
using crew_geometry::flat_distance;

// ---- planning a route ---------------------------------------------------------------------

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

bool RecoveryCrew::_turned_home() const {
  return flat_distance(_digger_position(), _home) <= HOME_EXACT &&
         std::fabs(angle_difference(_home_yaw, _digger_yaw())) <= HOME_YAW_EXACT;
}

void RecoveryCrew::_drive(double dt) {
  if (_route.empty()) return;
  const glm::vec3 here = _digger_position();
  const glm::vec3& w = _route.front();
  const double to_x = static_cast<double>(w.x) - here.x;
  const double to_z = static_cast<double>(w.z) - here.z;
  const double dist = std::sqrt(to_x * to_x + to_z * to_z);
  if (dist < REACHED) {
    if (_route.size() == 1 && state == RETURN && dist > HOME_EXACT && !_car_in_the_way(w, _digger_yaw())) {
      // The last bit onto its own spot it creeps straight (no turn beside the open lane):
      // parked a little off, a corner of it could stand in that lane.
      const double step = std::min(dist, SPEED * dt);
      glm::vec3 next = here;
      next.x = static_cast<float>(here.x + to_x / dist * step);
      next.z = static_cast<float>(here.z + to_z / dist * step);
      _set_digger_position(next);
      return;
    }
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
    // It keeps edging the way it went last while that stays clear: turning back at every
    // step, it would only rock between two spots, neither with room to turn.
    const Collisions::Flat f = forward_2d();
    const double yaw_now = _digger_yaw();
    const auto edge = [&](double sign) {
      glm::vec3 p = here;
      p.x = static_cast<float>(here.x + sign * f.x * step);
      p.z = static_cast<float>(here.z + sign * f.y * step);
      return p;
    };
    const bool ahead_nearer = std::fabs(off) < detmath::PI / 2.0;
    const auto clear = [&](double sign) { return (sign < 0.0 || ahead_nearer) && !_car_in_the_way(edge(sign), yaw_now); };
    double sense = _edge_sense != 0.0 ? _edge_sense : (ahead_nearer ? 1.0 : -1.0);
    if (!clear(sense)) sense = -sense;
    if (!clear(sense)) {
      _edge_sense = 0.0;
      return;
    }
    _edge_sense = sense;
    next = edge(sense);
    edging = true;  // still held up: the time goes on counting
  } else {
    return;
  }
  const double yaw = _digger_yaw();
  // It waits at a lane's edge for moving traffic coming to where it would be; once any part
  // of it is in a lane it does not wait for that lane's moving cars (they stop for the
  // digger). Nor does it go on into the other lane in front of a car that could not stop for
  // it there (both footprints with the same margin, so that leaving a lane never reads as
  // entering it).
  const double margin = _lane_margin(next);
  if (_traffic->in_lanes(footprint(here, yaw))) {
    if (_traffic->entering_busy_lane(footprint(next, yaw, margin), footprint(here, yaw, margin))) return;
  } else if (_traffic->lanes_busy(footprint(next, yaw, margin))) {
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
    _edge_sense = 0.0;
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
    if (Collisions::separation(then_rect, r) < Collisions::separation(now_rect, r) - NEARER_MARGIN) {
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
  _turn_pending = !facing;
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
  const bool faces = std::fabs(angle_difference(yaw, _digger_yaw())) < FACING;
  _turn_pending = !faces;
  return faces;
}

bool RecoveryCrew::turning() const {
  if (state == HOME) return false;
  // At work on a car it turns again as soon as it is done with it: the cars that came up to it
  // meanwhile must leave it room.
  if (state == TURN || state == WINCH || state == LIFT) return true;
  return _turn_pending || (state == RETURN && _route.empty() && !_turned_home());
}

Collisions::Footprint RecoveryCrew::turn_reserve(double margin) const {
  // The square round the circle its corners sweep, along its heading.
  return Collisions::footprint(Collisions::flat(_digger_position()), forward_2d(), SWEEP + margin, SWEEP + margin);
}
