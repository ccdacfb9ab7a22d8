// LevelSession: one level as it runs, without anything that shows it: the generated level, its
// "Level" root node (pausable: the world, the traffic, the cars and the lights follow the
// global pause), the world builder that made its blocks and props, the traffic manager, the
// director when one runs the lights, and the simulation that steps them together.
//
// The headless run and the game's level start both build their level through it, so the two
// generate, build and set up the traffic the same way; the game then adds what shows it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "game/options.h"
#include "traffic/auto_director.h"
#include "traffic/simulation.h"

class LevelData;
class Node;
class TrafficManager;
class WorldBuilder;
struct TrafficWorld;

class LevelSession {
 public:
  LevelSession();
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // Lets the current level go (its root node is freed at the end of the frame; its builder
  // is kept until release_previous, since it points into that node's objects) and makes a new,
  // empty root under parent.
  void replace(Node& parent);
  // Generates the level of the seed and builds its world under the root, meshing with
  // `threads` threads (0: the world builder's default); answers how long each part took
  // (generate, mesh), in milliseconds of the tree's real-time clock.
  std::array<std::uint64_t, 2> generate_and_build(std::int64_t seed, int threads = 0);
  // Creates the traffic manager under the root, with the option table's traffic flags
  // (no-rogues, impatient), and sets it up on the level. car_looks false leaves out the parts
  // a car is only seen by (the headless run draws nothing).
  TrafficManager& add_traffic(const Options::OptionTable& args, bool car_looks);
  TrafficManager& add_traffic(const Options::TrafficFlags& flags, bool car_looks);
  // Lets the automatic director run the lights of the traffic.
  void add_director();
  // The simulation stepping the traffic and the director, if any.
  Simulation& add_simulation();
  // Frees the builder of the level replaced last, once its objects are gone.
  void release_previous();

  std::int64_t seed() const { return _seed; }
  const std::shared_ptr<LevelData>& level() const { return _level; }
  Node* root() const { return _root; }
  WorldBuilder* world() const { return _world.get(); }
  TrafficManager* traffic() const { return _traffic; }
  AutoDirector* director() const { return _director.get(); }
  Simulation* simulation() const { return _simulation.get(); }
  // What the traffic needs of the level's world (its digger, prop objects and remesh).
  TrafficWorld traffic_world() const;

 private:
  std::int64_t _seed = 0;
  std::shared_ptr<LevelData> _level;
  Node* _root = nullptr;
  std::unique_ptr<WorldBuilder> _world;
  std::unique_ptr<WorldBuilder> _previous_world;
  TrafficManager* _traffic = nullptr;
  std::unique_ptr<AutoDirector> _director;
  std::unique_ptr<Simulation> _simulation;
};

// Applies no-rogues and impatient from the option table to a traffic manager (before its setup).
void apply_traffic_flags(const Options::OptionTable& args, TrafficManager& traffic);
void apply_traffic_flags(const Options::TrafficFlags& flags, TrafficManager& traffic);
// The drivers of a shift grow impatient over it, reaching the impatient drivers' patience a
// minute before its end (ShiftRules::FULLY_IMPATIENT_BEFORE_END); they are so from the start
// with the impatient flag. A shift of 0 (the endless game) leaves them as they are.
void apply_shift(double shift_seconds, const Options::TrafficFlags& flags, TrafficManager& traffic);
