#include "traffic/recovery_crew.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "scene/material.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "traffic/car.h"
#include "traffic/crew_geometry.h"
#include "traffic/traffic_manager.h"

// The crew's job choice and its state machine. Its other parts: crew_route.cpp (the ways it
// drives and how it drives them), crew_winch.cpp (the cable, winch and lift), crew_pose.cpp
// (the digger's world pose and footprint).

namespace {

constexpr Color CABLE_COLOUR{0.12F, 0.12F, 0.12F};

}  // namespace

using crew_geometry::flat_distance;
using crew_geometry::sign_of;
using crew_geometry::yaw_towards;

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
      _lift(dt);
      _update_cable();
      if (_lift_left <= 0.0) {
        // Lifted and shrunk away: the car leaves the scene as the crew moves on.
        if (Car* car = _target.get(); _alive(car)) car->queue_free();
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
      } else if (_turn_towards(_home_yaw, dt, true) && _turned_home()) {
        // Back at home and facing its old heading (a car beside it holds the turn up): it
        // parks exactly as it stood, since parked it is no obstacle to the open lane.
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
  // Held up just short of its car, it pays out more cable and winches from where it stands.
  if (_winch_from_here(LONG_PULL, false)) return;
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
  _put_target_aside();
  _next_job();
}

void RecoveryCrew::_put_target_aside() {
  if (!_alive(_target.get())) return;
  _set_aside.push_back({_target, _clock + SET_ASIDE_SECONDS});
  _jobs.push_back({_target, _target_since});
}

bool RecoveryCrew::_winch_from_here(double beyond, bool across) {
  const Car* car = _target.get();
  if (!_alive(car) || !_in_reach(car->global_position(), beyond, across)) return false;
  _held_for = 0.0;
  state = TURN;
  return true;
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

bool RecoveryCrew::_in_reach(const glm::vec3& p, double beyond, bool across) const {
  const glm::vec3 here = _digger_position();
  const double h = _lateral(here);
  // From a verge the digger never winches across the road (a car on the centre line counts
  // as across from either verge).
  if (!across && std::fabs(h) > VERGE_LATERAL && sign_of(h) != sign_of(_lateral(p))) return false;
  return flat_distance(here, p) <= WINCH_RANGE + beyond;
}

bool RecoveryCrew::give_way() {
  if (state == HOME || state == WINCH || state == LIFT) return false;
  // Boxed in on its way, it winches its car over what boxes it in when the cable reaches.
  if (state == TRAVEL && _winch_from_here(STANDSTILL_PULL, true)) return true;
  _put_target_aside();
  _target.reset();
  _stuck_for = SQUEEZE_AFTER_SECONDS + 1.0;
  _held_for = 0.0;
  _go_home();
  return true;
}
