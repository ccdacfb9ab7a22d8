#include "traffic/collisions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "core/det_math.h"
#include "level/lane_path.h"
#include "scene/mesh_node.h"
#include "traffic/bypass.h"
#include "traffic/car.h"
#include "traffic/lane_entry.h"
#include "traffic/lane_rules.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"

namespace Collisions {

Flat flat_direction(const glm::vec3& d) {
  const Flat f(d.x, d.z);
  const double len2 = f.x * f.x + f.y * f.y;
  if (!(len2 > 1e-12)) return {1.0, 0.0};
  return f / std::sqrt(len2);
}

Footprint footprint(const Flat& centre, const Flat& forward, double half_length, double half_width) {
  const Flat along = forward * half_length;
  const Flat left = perp(forward) * half_width;
  return {centre + along + left, centre + along - left, centre - along - left, centre - along + left};
}

Footprint footprint(const Rect& r) { return footprint(r.centre, r.forward, r.half_length, r.half_width); }

Rect rect_of(const Footprint& corners) {
  const Flat& fl = corners[0];
  const Flat& fr = corners[1];
  const Flat& rr = corners[2];
  const Flat& rl = corners[3];
  Rect r;
  r.centre = (fl + rr) * 0.5;
  const Flat along = fl - rl;
  const double length = std::sqrt(along.x * along.x + along.y * along.y);
  r.forward = length > 0.0 ? along / length : Flat(1.0, 0.0);
  r.half_length = length * 0.5;
  const Flat across = fl - fr;
  r.half_width = std::sqrt(across.x * across.x + across.y * across.y) * 0.5;
  return r;
}

LaneInterval intrusion(const LanePath& lane, const Footprint& corners) {
  // A footprint wholly beyond one end of the path in x is not on it: measured as below, every
  // corner would clamp onto that end, and something far along the line of a short path (a
  // queue jumper's route) would count as standing on its last metre.
  if (!lane.points.empty()) {
    const double x_lo = std::min(lane.points.front().x, lane.points.back().x);
    const double x_hi = std::max(lane.points.front().x, lane.points.back().x);
    const auto before = [x_lo](const Flat& c) { return c.x < x_lo; };
    const auto after = [x_hi](const Flat& c) { return c.x > x_hi; };
    if (std::all_of(corners.begin(), corners.end(), before) || std::all_of(corners.begin(), corners.end(), after)) {
      return {};
    }
  }
  double s_lo = std::numeric_limits<double>::infinity();
  double s_hi = -std::numeric_limits<double>::infinity();
  double lat_lo = std::numeric_limits<double>::infinity();
  double lat_hi = -std::numeric_limits<double>::infinity();
  for (const Flat& c : corners) {
    const double s = lane.s_at_x(c.x);
    const glm::vec3 p = lane.position_at(s);
    const glm::vec3 f = lane.forward_at(s);
    const Flat right(-static_cast<double>(f.z), f.x);
    const double lateral = glm::dot(c - flat(p), right);
    s_lo = std::min(s_lo, s);
    s_hi = std::max(s_hi, s);
    lat_lo = std::min(lat_lo, lateral);
    lat_hi = std::max(lat_hi, lateral);
  }
  if (lat_lo > LANE_CORRIDOR || lat_hi < -LANE_CORRIDOR) return {};
  return {s_lo, s_hi};
}

bool rects_overlap(const Flat& pa, const Flat& fa, double al, double aw, const Flat& pb, const Flat& fb,
                   double bl, double bw) {
  const Flat delta = pb - pa;
  const Flat fa_perp = perp(fa);
  const Flat fb_perp = perp(fb);
  const Flat axes[4] = {fa, fa_perp, fb, fb_perp};
  for (const Flat& n : axes) {
    const double ra = al * std::fabs(glm::dot(fa, n)) + aw * std::fabs(glm::dot(fa_perp, n));
    const double rb = bl * std::fabs(glm::dot(fb, n)) + bw * std::fabs(glm::dot(fb_perp, n));
    if (std::fabs(glm::dot(delta, n)) > ra + rb) return false;
  }
  return true;
}

double separation(const Rect& a, const Rect& b) {
  const Flat delta = b.centre - a.centre;
  const Flat a_perp = perp(a.forward);
  const Flat b_perp = perp(b.forward);
  const Flat axes[4] = {a.forward, a_perp, b.forward, b_perp};
  double best = -std::numeric_limits<double>::infinity();
  for (const Flat& n : axes) {
    const double ra = a.half_length * std::fabs(glm::dot(a.forward, n)) + a.half_width * std::fabs(glm::dot(a_perp, n));
    const double rb = b.half_length * std::fabs(glm::dot(b.forward, n)) + b.half_width * std::fabs(glm::dot(b_perp, n));
    best = std::max(best, std::fabs(glm::dot(delta, n)) - ra - rb);
  }
  return best;
}

bool circle_hits(const Rect& rect, const Flat& c, double r) {
  if (std::fabs(c.x - rect.centre.x) > rect.half_length + r + 0.5) return false;
  const Flat rel = c - rect.centre;
  const double along = std::max(std::fabs(glm::dot(rel, rect.forward)) - rect.half_length, 0.0);
  const double across = std::max(std::fabs(glm::dot(rel, perp(rect.forward))) - rect.half_width, 0.0);
  return along * along + across * across < r * r;
}

}  // namespace Collisions

// ---- the traffic manager's side: cars, the digger and the roadside ------------------------

namespace {

constexpr double SHRINK_LENGTH = 0.95;  // crash tests use a slightly smaller car
constexpr double SHRINK_WIDTH = 0.85;
constexpr double KNOCK_SECONDS = 0.35;
constexpr double KNOCK_ANGLE = 1.5;  // radians of tip
constexpr float KNOCK_SLIDE = 1.2F;  // metres along the push
constexpr double MOVING_SPEED = LaneRules::MOVING_SPEED;
// Beyond the room a car needs to stop, the digger going on into its lane leaves this much, m
// (a step of seeing it late, and some).
constexpr double ENTRY_SPARE = 1.0;

// Rotation by angle about a unit axis (Rodrigues).
glm::mat3 axis_rotation(const glm::vec3& axis, double angle) {
  const auto c = static_cast<float>(detmath::cos(angle));
  const auto s = static_cast<float>(detmath::sin(angle));
  const float t = 1.0F - c;
  const float x = axis.x;
  const float y = axis.y;
  const float z = axis.z;
  // Columns.
  return glm::mat3(glm::vec3(t * x * x + c, t * x * y + s * z, t * x * z - s * y),
                   glm::vec3(t * x * y - s * z, t * y * y + c, t * y * z + s * x),
                   glm::vec3(t * x * z + s * y, t * y * z - s * x, t * z * z + c));
}

}  // namespace

using Collisions::Flat;
using Collisions::Footprint;
using Collisions::LaneInterval;
using Collisions::Rect;

Rect TrafficManager::_car_rect(const Car& car) const {
  glm::vec3 forward = car.forward_axis();
  if (!_frame_identity && !car.top_level) forward = glm::mat3(_frame) * forward;
  return {Collisions::flat(_world_position(car)), Collisions::flat_direction(forward), car.half_length,
          car.half_width};
}

Footprint TrafficManager::_car_footprint(const Car& car) const { return Collisions::footprint(_car_rect(car)); }

Rect TrafficManager::_digger_rect() const {
  const Node* digger = crew != nullptr ? crew->digger.get() : nullptr;
  const glm::vec3 centre = digger != nullptr ? crew->digger_position() : glm::vec3(0.0F);
  return {Collisions::flat(centre), crew != nullptr ? crew->forward_2d() : Flat(1.0, 0.0), RecoveryCrew::HALF_LENGTH,
          RecoveryCrew::HALF_WIDTH};
}

bool TrafficManager::_digger_out() const {
  return crew != nullptr && crew->away() && crew->digger.get() != nullptr;
}

void TrafficManager::_refresh_obstacles() {
  _blocking.clear();
  for (const Car* car : _loose) _blocking.push_back(_car_footprint(*car));
  // The digger counts a little wider: lane cars stop for it standing just beside their
  // corridor too, where a wide car would clip it.
  const bool reserve = _digger_out() && crew->turning();
  if (_digger_out()) _blocking.push_back(crew->corners(DIGGER_OBSTACLE_MARGIN));
  for (const Dir dir : {EAST, WEST}) {
    _turn_reserve[dir] = reserve ? Collisions::intrusion(level->lanes[dir], crew->turn_reserve(DIGGER_OBSTACLE_MARGIN))
                                 : LaneInterval{};
  }
  // As LaneRules::obstacles finds them; most of what blocks stands still (wrecks, stuck cars,
  // the digger at work), so what a footprint the same as the last step's covers is taken
  // from then.
  for (const Dir dir : {EAST, WEST}) {
    const LanePath& lane = level->lanes[dir];
    std::vector<Footprint>& seen = _blocking_seen[dir];
    std::vector<LaneInterval>& covered = _blocking_covered[dir];
    if (_blocking_lane[dir] != &lane) {
      seen.clear();
      covered.clear();
      _blocking_lane[dir] = &lane;
    }
    _obstacles[dir].clear();
    for (std::size_t i = 0; i < _blocking.size(); ++i) {
      const Footprint& f = _blocking[i];
      if (i >= seen.size() || std::memcmp(&seen[i], &f, sizeof(Footprint)) != 0) {
        if (i >= seen.size()) {
          seen.push_back(f);
          covered.push_back(Collisions::intrusion(lane, f));
        } else {
          seen[i] = f;
          covered[i] = Collisions::intrusion(lane, f);
        }
      }
      if (!covered[i].is_empty()) _obstacles[dir].push_back(covered[i]);
    }
    // A wreck of the other direction lying where this lane runs (the shared lane of the works,
    // or spun across the road) stands in its way like any other: cars stop for it rather than
    // drive into it one after another. (A wreck of its own lane is already a leader.)
    for (const Car* car : cars(dir == EAST ? WEST : EAST)) {
      if (!car->crashed) continue;
      const LaneInterval i = Collisions::intrusion(lane, _car_footprint(*car));
      if (!i.is_empty()) _obstacles[dir].push_back(i);
    }
  }
}

const std::array<LaneInterval, 2>& TrafficManager::_lane_intrusions(const Footprint& corners) const {
  const LanePath* lanes = level->lanes.data();
  for (const LaneMemo& m : _lane_memo) {
    if (m.lanes == lanes && std::memcmp(&m.corners, &corners, sizeof(Footprint)) == 0) return m.covered;
  }
  LaneMemo& m = _lane_memo[_lane_memo_next];
  _lane_memo_next = (_lane_memo_next + 1) % _lane_memo.size();
  m.lanes = lanes;
  m.corners = corners;
  m.covered = {Collisions::intrusion(level->lanes[EAST], corners), Collisions::intrusion(level->lanes[WEST], corners)};
  return m.covered;
}

bool TrafficManager::in_lanes(const Footprint& corners) const {
  if (!level) return false;
  const std::array<LaneInterval, 2>& covered = _lane_intrusions(corners);
  return !covered[EAST].is_empty() || !covered[WEST].is_empty();
}

bool TrafficManager::lanes_busy(const Footprint& corners) const {
  if (!level) return false;
  const std::array<LaneInterval, 2>& covered = _lane_intrusions(corners);
  for (const Dir dir : {EAST, WEST}) {
    const LaneInterval i = covered[dir];
    if (i.is_empty()) continue;
    for (const Car* car : cars(dir)) {
      // A moving car counts until its rear, not just its front, has passed the far end: a
      // digger that waited for a car would otherwise pull out into its rear half, and once in
      // a lane it never stops.
      if (LaneRules::traffic_coming(i, car->rear_s(), car->front_s(), car->v)) return true;
    }
  }
  return false;
}

bool TrafficManager::entering_busy_lane(const Footprint& to, const Footprint& from) const {
  if (!level) return false;
  // Copies: the memo behind _lane_intrusions may be rewritten by the second look.
  const std::array<LaneInterval, 2> then = _lane_intrusions(to);
  const std::array<LaneInterval, 2> now = _lane_intrusions(from);
  for (const Dir dir : {EAST, WEST}) {
    if (then[dir].is_empty() || !now[dir].is_empty()) continue;
    for (const Car* car : cars(dir)) {
      // Only a car too near to stop short of it, braking hard: the rest stop for the digger.
      if (car->v > MOVING_SPEED &&
          LaneRules::reaches(then[dir], car->rear_s(), car->front_s(), LaneEntry::room_needed(car->v, 0.0) + ENTRY_SPARE)) {
        return true;
      }
    }
  }
  return false;
}

bool TrafficManager::jumper_coming(const Footprint& corners) const {
  for (const Car* car : _loose) {
    // One standing (waiting for the digger itself, say) is not coming: it is in the way.
    if (!car->bypass || car->crashed || car->stuck || car->winched || car->bypass->phase == Bypass::DONE ||
        !(car->v > MOVING_SPEED)) {
      continue;
    }
    // The stretch of its route the footprint covers, measured on the route as the car is.
    if (LaneRules::reaches(Collisions::intrusion(car->bypass->path, corners), car->rear_s(), car->front_s(), JUMPER_REACH)) {
      return true;
    }
  }
  return false;
}

const Car* TrafficManager::car_in(const Footprint& corners, double clearance, const Car* except) const {
  const Car* found = nullptr;
  _cars_in(corners, clearance, except, [&found](const Car* car) {
    found = car;
    return false;
  });
  return found;
}

void TrafficManager::cars_in(const Footprint& corners, double clearance, const Car* except,
                             std::vector<const Car*>& out) const {
  out.clear();
  _cars_in(corners, clearance, except, [&out](const Car* car) {
    out.push_back(car);
    return true;
  });
}

template <class Found>
void TrafficManager::_cars_in(const Footprint& corners, double clearance, const Car* except, Found&& found) const {
  Rect rect = Collisions::rect_of(corners);
  rect.half_length += clearance;
  rect.half_width += clearance;
  const double reach = rect.half_length + rect.half_width;
  for (const std::vector<Car*>* list : {&_east, &_west, &_loose}) {
    for (const Car* car : *list) {
      if (car == except || car->winched) continue;
      const Rect r = _car_rect(*car);
      if (std::fabs(r.centre.x - rect.centre.x) > reach + r.half_length + r.half_width) continue;
      if (Collisions::rects_overlap(r, rect) && !found(car)) return;
    }
  }
}

bool TrafficManager::_overlap(const Car& a, const Car& b) const {
  Rect ra = _car_rect(a);
  Rect rb = _car_rect(b);
  ra.half_length *= SHRINK_LENGTH;
  ra.half_width *= SHRINK_WIDTH;
  rb.half_length *= SHRINK_LENGTH;
  rb.half_width *= SHRINK_WIDTH;
  return Collisions::rects_overlap(ra, rb);
}

double TrafficManager::_random_away() { return _motion_rng.randf() < 0.5 ? 1.0 : -1.0; }

void TrafficManager::_crash(Car& car, double away) {
  // Only a car that really crashes now draws its spin.
  if (car.crashed) return;
  car.crash(away, _motion_rng.randf_range(Car::CRASH_SPIN_MIN, Car::CRASH_SPIN_MAX));
}

bool TrafficManager::_check_pair(Car& a, Car& b) {
  if (a.crashed && b.crashed) return false;
  const glm::vec3 pa = _world_position(a);
  const glm::vec3 pb = _world_position(b);
  if (std::fabs(static_cast<double>(pa.x) - pb.x) > a.half_length + b.half_length + 1.0) return false;
  if (!_overlap(a, b)) return false;
  // The motion stream's draws of a crash, in this order: the side, then a's spin, then b's
  // (a car already wrecked draws none).
  const double away = _random_away();
  // Each car wrecked here remembers the other, so the player's tap on one tows both.
  if (!a.crashed && a.crash_partner < 0) a.crash_partner = b.serial;
  if (!b.crashed && b.crash_partner < 0) b.crash_partner = a.serial;
  _crash(a, away);
  _crash(b, -away);
  // A crashed queue jumper drives no further.
  if (a.bypass) a.bypass->phase = Bypass::STUCK;
  if (b.bypass) b.bypass->phase = Bypass::STUCK;
  crashes += 1;
  crashed.emit((pa + pb) * 0.5F);
  return true;
}

bool TrafficManager::_hits_digger(const Car& car) const {
  const Rect digger = _digger_rect();
  const double x = _world_position(car).x;
  if (std::fabs(x - digger.centre.x) > car.half_length + RecoveryCrew::HALF_LENGTH + 1.0) return false;
  Rect r = _car_rect(car);
  r.half_length *= SHRINK_LENGTH;
  r.half_width *= SHRINK_WIDTH;
  return Collisions::rects_overlap(r, digger);
}

bool TrafficManager::_circle_hits(const Car& car, const Flat& centre, double radius) const {
  return Collisions::circle_hits(_car_rect(car), centre, radius);
}

void TrafficManager::_fill_extents(const std::vector<Car*>& lane, std::vector<Extent>& out) const {
  out.clear();
  for (const Car* car : lane) out.push_back({_world_position(*car).x, car->half_length});
}

void TrafficManager::_detect_crashes() {
  // Opposing lane traffic; cars of one lane keep apart by car following. Most pairs are far
  // apart along x, so the pair test's own first rejection is made here from a table.
  _fill_extents(_east, _extents[EAST]);
  _fill_extents(_west, _extents[WEST]);
  for (std::size_t i = 0; i < _east.size(); ++i) {
    const Extent& a = _extents[EAST][i];
    for (std::size_t j = 0; j < _west.size(); ++j) {
      const Extent& b = _extents[WEST][j];
      if (std::fabs(a.x - b.x) > a.half_length + b.half_length + 1.0) continue;
      _check_pair(*_east[i], *_west[j]);
    }
  }

  const bool digger_out = _digger_out();
  for (std::size_t i = 0; i < _loose.size(); ++i) {
    Car& a = *_loose[i];
    if (a.winched) continue;
    // Easing out of its lane it only blocks that lane's cars, it cannot crash with them.
    const bool easing_out = a.bypass && a.bypass->pull_out_safe;
    for (const Dir d : {EAST, WEST}) {
      if (easing_out && d == a.dir) continue;
      for (Car* b : cars(d)) _check_pair(a, *b);
    }
    for (std::size_t j = i + 1; j < _loose.size(); ++j) {
      if (!_loose[j]->winched) _check_pair(a, *_loose[j]);
    }
    if (digger_out && !a.stuck && !a.crashed && _hits_digger(a)) {
      jumpers_into_digger += 1;
      _get_stuck(a, "BANG!", true);
    }
  }

  if (!digger_out) return;
  for (const std::vector<Car*>* lane : {&_east, &_west}) {
    for (Car* car : *lane) {
      if (car->crashed || !_hits_digger(*car)) continue;
      // The side, then the spin (it is not wrecked yet: it draws).
      _crash(*car, _random_away());
      crashes += 1;
      lane_cars_into_digger += 1;
      crashed.emit(_world_position(*car));
    }
  }
}

void TrafficManager::_collect_roadside(const std::vector<MeshNode*>& prop_nodes) {
  for (std::size_t i = 0; i < level->props.size(); ++i) {
    const Prop& prop = level->props[i];
    // Paired by index with the world's prop objects; a missing object still blocks, it just
    // cannot be seen falling.
    Node* node = i < prop_nodes.size() ? prop_nodes[i] : nullptr;
    Flat centre(prop.position.x, prop.position.z);
    double radius = 0.0;
    bool solid = false;
    switch (prop.kind) {
      case PropKind::CONE:
        radius = 0.35;
        break;
      case PropKind::BARRIER:
        radius = 0.9;
        break;
      case PropKind::SIGN:
        radius = 0.7;
        break;
      case PropKind::STREET_LAMP:
        // The pole stands behind the lamp's origin, away from the arm.
        radius = 0.2;
        solid = true;
        centre += Flat(-0.625 * detmath::cos(prop.yaw), 0.625 * detmath::sin(prop.yaw));
        break;
      case PropKind::DIGGER:
      case PropKind::WORKER:
        continue;
    }
    _roadside.push_back({node, centre, radius, solid, false});
  }
}

void TrafficManager::_hit_roadside(Car& car) {
  for (Roadside& entry : _roadside) {
    if (entry.knocked || !_circle_hits(car, entry.centre, entry.radius)) continue;
    if (entry.solid) {
      const bool hard = car.v > HARD_HIT_SPEED;
      car.v = 0.0;
      _get_stuck(car, "BANG!", hard);
      return;
    }
    // One car can knock several objects over in one step.
    _knock_over(entry, car.heading);
  }
}

void TrafficManager::_knock_over(Roadside& entry, const glm::vec3& push) {
  entry.knocked = true;
  Node* node = entry.node.get();
  if (node == nullptr) return;
  glm::vec3 axis(push.z, 0.0F, -push.x);
  const float len = glm::length(axis);
  if (!(len > 1e-6F)) return;
  axis /= len;
  const glm::mat3 start_basis = node->global_basis();
  const glm::vec3 start_pos = node->global_position();
  const glm::mat3 to_parent =
      node->parent() != nullptr && !node->top_level ? glm::transpose(node->parent()->global_basis()) : glm::mat3(1.0F);
  // Runs on the animation clock: it does not move within a headless run, but the entry counts
  // as knocked all the same.
  node->animate().track<double>(
      [node, axis, start_basis, start_pos, to_parent, push](double t) {
        node->set_basis(to_parent * (axis_rotation(axis, KNOCK_ANGLE * t) * start_basis));
        node->set_global_position(start_pos + push * (KNOCK_SLIDE * static_cast<float>(t)));
      },
      0.0, 1.0, KNOCK_SECONDS);
}
