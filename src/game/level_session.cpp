/*
 * Builds one running level in stages that lean on each other. replace makes the root,
 * generate_and_build fills it with the level and its world, add_traffic sets the traffic manager
 * up on both, and add_director and add_simulation are then built on that manager. Each stage
 * dereferences what an earlier one left, so the order is a precondition. The director has to come
 * before the simulation, which receives its pointer once, when it is constructed.
 */
#include "game/level_session.h"

#include <utility>

#include "core/shift_rules.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "scene/node.h"
#include "scene/scene_tree.h"
#include "traffic/traffic_manager.h"
#include "traffic/traffic_world.h"
#include "world/world_builder.h"

LevelSession::LevelSession() = default;
LevelSession::~LevelSession() = default;

void LevelSession::replace(Node& parent) {
  if (_root != nullptr) _root->queue_free();
  // Taken down in the reverse order of building: the simulation was given the director's pointer,
  // and both were built on the traffic manager.
  _simulation.reset();
  _director.reset();
  _traffic = nullptr;
  // The old builder points into the old level's objects, which go at the end of this frame.
  _previous_world = std::move(_world);
  _root = parent.make_child<Node>("Level");
  _root->process_mode = ProcessMode::PAUSABLE;
}

std::array<std::uint64_t, 2> LevelSession::generate_and_build(std::int64_t seed, int threads) {
  const std::uint64_t t0 = SceneTree::real_time_ms_of(*_root);
  _seed = seed;
  _level = LevelGenerator::generate(seed);
  const std::uint64_t t1 = SceneTree::real_time_ms_of(*_root);
  _world = std::make_unique<WorldBuilder>(threads);
  _world->build(_level, *_root);
  const std::uint64_t t2 = SceneTree::real_time_ms_of(*_root);
  return {t1 - t0, t2 - t1};
}

TrafficWorld LevelSession::traffic_world() const {
  WorldBuilder* world = _world.get();
  // The remesh callback holds the bare builder pointer, so it may be called only while that
  // builder lives. After replace that is until release_previous or the next replace.
  return {world->digger, world->prop_nodes, [world](const BlockRect& area) { world->remesh(area); }};
}

TrafficManager& LevelSession::add_traffic(const Options::OptionTable& args, bool car_looks) {
  return add_traffic(Options::traffic_flags(args), car_looks);
}

TrafficManager& LevelSession::add_traffic(const Options::TrafficFlags& flags, bool car_looks) {
  _traffic = _root->make_child<TrafficManager>("Traffic");
  apply_traffic_flags(flags, *_traffic);
  TrafficWorld world = traffic_world();
  world.car_looks = car_looks;
  _traffic->setup(_level, std::move(world));
  return *_traffic;
}

void LevelSession::add_director() { _director = std::make_unique<AutoDirector>(*_traffic); }

Simulation& LevelSession::add_simulation() {
  _simulation = std::make_unique<Simulation>(*_traffic, _director.get());
  return *_simulation;
}

void LevelSession::release_previous() { _previous_world.reset(); }

void apply_traffic_flags(const Options::OptionTable& args, TrafficManager& traffic) {
  apply_traffic_flags(Options::traffic_flags(args), traffic);
}

void apply_shift(double shift_seconds, const Options::TrafficFlags& flags, TrafficManager& traffic) {
  if (shift_seconds <= 0.0 || flags.impatient) return;
  traffic.set_impatience_ramp(shift_seconds - ShiftRules::FULLY_IMPATIENT_BEFORE_END);
}

// The rogue switch is written either way; patience and chance change only with the impatient flag
// and otherwise keep the manager's own values.
void apply_traffic_flags(const Options::TrafficFlags& flags, TrafficManager& traffic) {
  traffic.rogues_enabled = flags.rogues_enabled;
  if (flags.impatient) {
    traffic.rogue_patience = TrafficManager::IMPATIENT_ROGUE_PATIENCE;
    traffic.rogue_chance = TrafficManager::IMPATIENT_ROGUE_CHANCE;
  }
}
