// TrafficSeam: the one way into TrafficManager's insides, for the traffic's own tests and
// benchmarks only (the game never includes this). It places cars by hand, runs one phase of the
// step alone (the lane update, the queue jumpers, the crash pass, ...), and reaches the
// random streams, spawn timers and lane obstacles a white-box test pins. Everything a test can
// see through the public step and queries (cars, loose_cars, roadside, obstacles, lanes_busy,
// car_in, ...) it should see there instead.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/rng.h"
#include "traffic/traffic_manager.h"

struct TrafficSeam {
  using Manager = TrafficManager;

  // ---- placing cars by hand ----
  // A new car at the start of its lane, as spawning makes it (no draws), last in the lane.
  static Car* make_car(Manager& m, Dir dir, ModelLibrary::Vehicle kind, double speed, int colour) {
    return m._make_car(dir, kind, speed, colour);
  }
  // (Off the road, a placed car goes to the loose list with the public take_car.)
  // Takes a car out of every list without counting it anywhere, as if it had gone some other
  // way; the caller frees it.
  static void forget(Manager& m, Car* car) {
    std::erase(m._lane(car->dir), car);
    std::erase(m._loose, car);
  }

  // ---- timers, streams and working state ----
  // Seconds until a direction's next spawn attempt (the public spawn_timer reads it), or both.
  static void set_spawn_timer(Manager& m, Dir dir, double seconds) { m._spawn_timer[dir] = seconds; }
  static void set_spawn_timers(Manager& m, double seconds) { m._spawn_timer = {seconds, seconds}; }
  static Rng& rng(Manager& m) { return m._rng; }
  static Rng& rogue_rng(Manager& m) { return m._rogue_rng; }
  static Rng& motion_rng(Manager& m) { return m._motion_rng; }
  static std::array<std::vector<Collisions::LaneInterval>, 2>& obstacles(Manager& m) { return m._obstacles; }
  static std::vector<Manager::Roadside>& roadside(Manager& m) { return m._roadside; }
  static MeshNode* stop_line(const Manager& m, Dir dir) { return m._stop_lines[dir]; }

  // ---- one phase of the step alone (steps 3 to 8, see traffic_manager.h) ----
  static void refresh_obstacles(Manager& m) { m._refresh_obstacles(); }
  static void spawn(Manager& m, Dir dir, double dt) { m._spawn(dir, dt); }
  static void update_lane(Manager& m, Dir dir, double dt) { m._update_lane(dir, dt); }
  static void maybe_go_rogue(Manager& m, double dt) { m._maybe_go_rogue(dt); }
  static void update_loose(Manager& m, double dt) { m._update_loose(dt); }
  static void detect_crashes(Manager& m) { m._detect_crashes(); }
  static void hit_roadside(Manager& m, Car& car) { m._hit_roadside(car); }

  // ---- the queue jumpers' own rules and events ----
  static bool bypass_active(const Manager& m, Dir dir) { return m._bypass_active(dir); }
  static bool can_rejoin(const Manager& m, const Car& car) { return m._can_rejoin(car); }
  static void rejoin(Manager& m, Car& car) { m._rejoin(car); }
  static void get_stuck(Manager& m, Car& car, std::string_view reason, bool hard) { m._get_stuck(car, reason, hard); }
};
