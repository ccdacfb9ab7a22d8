// A real level's traffic run step by step as the headless run steps it, with the checks that
// must hold after every step: no two cars of one lane inside each other outside a crash, no
// head-on pair that swapped places without a crash, and every car made accounted for. A fault
// is kept as a sentence naming the time and the cars, so a failing test says what went wrong.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../voxel/materials_once.h"
#include "level/level_generator.h"
#include "scene/scene_tree.h"
#include "traffic/auto_director.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"
#include "world/world_builder.h"

namespace traffic_test {

// Who runs the lights: the director, or the careless player who leaves both green and taps
// every wreck at once.
enum class Player { DIRECTOR, CARELESS };

struct TrafficRun {
  static constexpr double DT = 1.0 / 30.0;

  std::shared_ptr<LevelData> level;
  SceneTree tree;
  WorldBuilder world{1};
  TrafficManager* traffic = nullptr;
  std::unique_ptr<AutoDirector> director;
  Player player;
  std::vector<std::string> faults;  // the first few broken checks

  // car_looks: whether cars get their model and headlight pool (the headless run leaves them out).
  TrafficRun(std::int64_t seed, Player who, bool impatient, bool car_looks = true)
      : level(LevelGenerator::generate(seed)), player(who) {
    test_materials::ensure();
    world.build(level, tree.root());
    traffic = tree.root().make_child<TrafficManager>("Traffic");
    if (impatient) {  // as the game's --impatient flag sets them
      traffic->rogue_patience = 6.0;
      traffic->rogue_chance = TrafficManager::ROGUE_CHANCE_PER_SECOND * 10.0;
    }
    TrafficWorld parts{world.digger, world.prop_nodes, [this](const BlockRect& area) { world.remesh(area); }};
    parts.car_looks = car_looks;
    traffic->setup(level, std::move(parts));
    traffic->running = false;
    if (who == Player::CARELESS) {
      traffic->lights[EAST]->force_state(TrafficLight::GREEN);
      traffic->lights[WEST]->force_state(TrafficLight::GREEN);
    } else {
      director = std::make_unique<AutoDirector>(*traffic);
    }
  }

  void step() {
    if (director) director->update(DT);
    if (player == Player::CARELESS) {
      for (Car* car : traffic->cars_needing_tow()) traffic->crew->request(car);
    }
    traffic->step(DT);
    check();
  }

  void fault(const std::string& what) {
    if (faults.size() < 5) faults.push_back("t=" + std::to_string(traffic->elapsed) + " s: " + what);
  }

  void check() {
    for (const Dir dir : {EAST, WEST}) {
      const std::vector<Car*>& lane = traffic->cars(dir);
      for (std::size_t i = 1; i < lane.size(); ++i) {
        const Car& ahead = *lane[i - 1];
        const Car& car = *lane[i];
        const double gap = ahead.rear_s() - car.front_s();
        if (gap < 0.0 && !ahead.crashed && !car.crashed) {
          fault(std::string(dir == EAST ? "east" : "west") + " car at s=" + std::to_string(car.s) + " is " +
                std::to_string(-gap) + " m inside the car ahead");
        }
      }
    }
    _check_head_on();
    const int live = static_cast<int>(traffic->all_car_count());
    if (traffic->spawned != traffic->passed + traffic->recovered + live) {
      fault("spawned " + std::to_string(traffic->spawned) + " != passed " + std::to_string(traffic->passed) +
            " + recovered " + std::to_string(traffic->recovered) + " + live " + std::to_string(live));
    }
  }

 private:
  // Opposing lane cars that share the road's width (in the works zone both use the open
  // lane): their order along x may only change through a crash.
  struct Pair {
    const Car* east;
    const Car* west;
    bool west_ahead;  // the west-bound car is further along +x
  };
  std::vector<Pair> _pairs;

  double _across(const Car& car) const {
    return LevelGenerator::lane_offset(*level, car.dir, static_cast<double>(car.position().x));
  }

  void _check_head_on() {
    std::vector<Pair> now;
    for (const Car* e : traffic->cars(EAST)) {
      for (const Car* w : traffic->cars(WEST)) {
        if (std::abs(_across(*e) - _across(*w)) >= e->half_width + w->half_width) continue;
        const bool west_ahead = w->position().x > e->position().x;
        for (const Pair& p : _pairs) {
          if (p.east == e && p.west == w && p.west_ahead != west_ahead && !e->crashed && !w->crashed) {
            fault("an east car at x=" + std::to_string(e->position().x) + " and a west car at x=" +
                  std::to_string(w->position().x) + " passed through each other");
          }
        }
        now.push_back({e, w, west_ahead});
      }
    }
    _pairs.swap(now);
  }
};

}  // namespace traffic_test
