// Shared parts of the soaks: how long they run, the scene census, the heap in use, and the
// checks on one traffic manager that must hold after every step.
//
// Length: HOBRANE_SOAK_HOURS (a decimal number of simulated hours) sets every soak's length;
// without it each soak runs its own short CI length, an eighth of it under the sanitizers
// (which slow the game about tenfold), so all of them together cost CI about a minute and a
// half of CPU. tools/soak.sh runs the full day.
#pragma once

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "level/level_data.h"
#include "scene/node.h"
#include "scene/particle_emitter.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"
#include "voxel/voxel_grid.h"

#if defined(__SANITIZE_ADDRESS__)
#define HOBRANE_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOBRANE_SOAK_SANITIZED 1
#endif
#endif
#ifndef HOBRANE_SOAK_SANITIZED
#define HOBRANE_SOAK_SANITIZED 0
#endif

namespace soak {

inline constexpr bool SANITIZED = HOBRANE_SOAK_SANITIZED != 0;

// Simulated seconds a soak runs: HOBRANE_SOAK_HOURS when set, else ci_seconds (an eighth of
// it under the sanitizers).
inline double soak_seconds(double ci_seconds) {
  if (const char* hours = std::getenv("HOBRANE_SOAK_HOURS"); hours != nullptr && *hours != '\0') {
    return std::strtod(hours, nullptr) * 3600.0;
  }
  return SANITIZED ? ci_seconds / 8.0 : ci_seconds;
}

// Bytes the program holds on its heap now (glibc's count; not meaningful under ASan, whose
// allocator it does not see).
inline std::size_t heap_in_use() { return mallinfo2().uordblks; }

// What the scene holds: nodes, and the animations, particles and emitters among them.
struct Census {
  std::size_t nodes = 0;
  std::size_t car_nodes = 0;  // nodes inside cars (the cars included)
  std::size_t cars = 0;
  std::size_t animations = 0;
  std::size_t particles = 0;
  std::size_t emitters = 0;

  void count(const Node& node, bool in_car = false) {
    ++nodes;
    const bool car = dynamic_cast<const Car*>(&node) != nullptr;
    if (car) ++cars;
    if (car || in_car) ++car_nodes;
    animations += node.running_animation_count();
    if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(&node)) {
      ++emitters;
      particles += emitter->alive_count();
    }
    for (std::size_t i = 0; i < node.child_count(); ++i) count(*node.child(i), car || in_car);
  }
  // The nodes that belong to no car: the level, the world, the crew, the overlays.
  std::size_t other_nodes() const { return nodes - car_nodes; }
};

inline bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The traffic's invariants beyond those of tests/traffic/traffic_run.h, checked after every
// step. A fault is kept as a sentence naming the time; only the first few are kept.
class TrafficChecks {
 public:
  // Cars lie on the map, this far outside its edge at most (lanes run out to the edge).
  static constexpr double MAP_MARGIN = 6.0;

  explicit TrafficChecks(const TrafficManager& traffic) : _traffic(traffic) { _remember(); }

  std::vector<std::string> faults;
  int landslides_checked = 0;

  void check() {
    const TrafficManager& t = _traffic;
    const VoxelGrid& grid = t.level->grid;
    // Every car: finite, on the map, in exactly one list, of that list's direction, alive.
    _seen.clear();
    const auto check_car = [&](const Car* car, const char* list) {
      if (!_seen.insert(car).second) fault(std::string("a car is twice in the lists (") + list + ")");
      const glm::vec3 p = car->position();
      if (!finite(p) || !std::isfinite(car->s) || !std::isfinite(car->v) || !std::isfinite(car->wait_time)) {
        fault(std::string("a ") + list + " car has a position, speed or wait that is not finite");
        return;
      }
      if (car->v < 0.0) fault(std::string("a ") + list + " car drives backwards at " + std::to_string(car->v));
      if (p.x < -MAP_MARGIN || p.x > grid.size_x + MAP_MARGIN || p.z < -MAP_MARGIN || p.z > grid.size_z + MAP_MARGIN ||
          p.y < -MAP_MARGIN || p.y > grid.size_y + MAP_MARGIN) {
        fault(std::string("a ") + list + " car is off the map at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
              ", " + std::to_string(p.z) + ")");
      }
      if (car->is_dying()) fault(std::string("a ") + list + " car was freed but is still listed");
      if (car->parent() != &t) fault(std::string("a ") + list + " car is not the traffic's child");
    };
    for (const Dir dir : {EAST, WEST}) {
      for (const Car* car : t.cars(dir)) {
        check_car(car, dir == EAST ? "east" : "west");
        if (car->dir != dir) fault("a car is in the other direction's lane list");
        if (car->offroad) fault("an off-road car is in a lane list");
      }
    }
    for (const Car* car : t.loose_cars()) check_car(car, "loose");
    // And no car exists that no list holds (a car the traffic forgot would never leave), but
    // for the one the crew is lifting away: released from the lists, it goes when the lift ends.
    const Car* lifted = t.crew != nullptr && t.crew->state == RecoveryCrew::LIFT ? t.crew->target() : nullptr;
    std::size_t alive_children = 0;
    for (std::size_t i = 0; i < t.child_count(); ++i) {
      const auto* car = dynamic_cast<const Car*>(t.child(i));
      if (car == nullptr || car->is_dying() || car == lifted) continue;
      ++alive_children;
      if (_seen.count(car) == 0) fault("a car in the scene is in no list");
    }
    if (alive_children != t.all_car_count()) {
      fault("the lists hold " + std::to_string(t.all_car_count()) + " cars, the scene " + std::to_string(alive_children));
    }

    // Counts only grow, and add up.
    const Counts now = _counts();
    if (now.spawned < _last.spawned || now.passed < _last.passed || now.crashes < _last.crashes ||
        now.rogues < _last.rogues || now.stuck < _last.stuck || now.landslides < _last.landslides ||
        now.recovered < _last.recovered || now.anger < _last.anger || now.elapsed <= _last.elapsed) {
      fault("a count went down");
    }
    if (now.landslides > now.stuck) fault("more landslides than stuck cars");
    if (t.spawned != t.passed + t.recovered + static_cast<int>(t.all_car_count())) {
      fault("spawned " + std::to_string(t.spawned) + " != passed + recovered + live");
    }
    // The score formula.
    const int expected_score = t.passed * TrafficManager::POINTS_PER_CAR - t.crashes * TrafficManager::POINTS_PER_CRASH -
                               static_cast<int>(std::trunc(t.anger));
    if (t.score() != expected_score || !std::isfinite(t.anger)) fault("the score is not the score formula");

    // After a landslide the grid's column summaries must match its cells.
    if (now.landslides > _last.landslides) _check_columns(grid);
    _last = now;
  }

  void fault(const std::string& what) {
    if (faults.size() < 8) faults.push_back("t=" + std::to_string(_traffic.elapsed) + " s: " + what);
  }

 private:
  struct Counts {
    int spawned, passed, crashes, rogues, stuck, landslides, recovered;
    double anger, elapsed;
  };
  Counts _counts() const {
    const TrafficManager& t = _traffic;
    return {t.spawned, t.passed, t.crashes, t.rogues, t.stuck_count, t.landslides, t.recovered, t.anger, t.elapsed};
  }
  void _remember() {
    _last = _counts();
    _last.elapsed = -1.0;
  }
  void _check_columns(const VoxelGrid& grid) {
    ++landslides_checked;
    VoxelGrid fresh = grid;
    fresh.recalc_columns();
    if (fresh.column_top != grid.column_top) fault("a column's top is stale after a landslide");
    if (fresh.solid_floor != grid.solid_floor) fault("a column's solid floor is stale after a landslide");
  }

  const TrafficManager& _traffic;
  Counts _last{};
  std::unordered_set<const Car*> _seen;
};

}  // namespace soak
