#include "traffic/traffic_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "core/det_math.h"
#include "core/game_config.h"
#include "core/seed_util.h"
#include "scene/camera.h"
#include "scene/label_placement.h"
#include "scene/material.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "traffic/bypass.h"
#include "traffic/lane_entry.h"
#include "traffic/recovery_crew.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr glm::vec3 UP{0.0F, 1.0F, 0.0F};
constexpr Color STOP_LINE_COLOUR{0.95F, 0.95F, 0.92F};
constexpr glm::vec3 STOP_LINE_SIZE{0.4F, 0.02F, static_cast<float>(GameConfig::LANE_WIDTH - 0.3)};
constexpr double LIGHT_ROADSIDE_RADIUS = 0.45;

const char* dir_name(Dir dir) { return dir == EAST ? "East" : "West"; }

double screen_distance(const glm::vec2& a, const glm::vec2& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

TrafficManager::TrafficManager(std::string node_name) : Node(std::move(node_name)) {}

TrafficManager::~TrafficManager() = default;

// ---- set-up -------------------------------------------------------------------------------

void TrafficManager::setup(std::shared_ptr<LevelData> data, TrafficWorld world) {
  if (!data) return;
  level = std::move(data);
  _remesh = std::move(world.remesh);
  _car_looks = world.car_looks;
  _rng.set_seed(static_cast<std::uint64_t>(SeedUtil::stream(level->seed_value, SALT_TRAFFIC)));
  _rogue_rng.set_seed(static_cast<std::uint64_t>(SeedUtil::stream(level->seed_value, SALT_ROGUES)));
  _motion_rng.set_seed(static_cast<std::uint64_t>(SeedUtil::stream(level->seed_value, SALT_MOTION)));
  _refresh_frame();

  _spawn_timer[EAST] = _rng.randf_range(0.5, 2.0);
  _spawn_timer[WEST] = _rng.randf_range(1.5, 3.5);

  for (const Dir dir : {EAST, WEST}) {
    auto* light = make_child<TrafficLight>();
    light->setup(dir, level->light_positions[dir], level->light_yaws[dir]);
    lights[dir] = light;

    // The stop line is only drawn, never tested.
    const LanePath& lane = level->lanes[dir];
    const double stop = level->stop_s[dir];
    auto material = std::make_shared<Material>();
    material->albedo_color = STOP_LINE_COLOUR;
    auto* line = make_child<MeshNode>(MeshBuilders::box(STOP_LINE_SIZE, material),
                                      std::string("StopLine_") + dir_name(dir));
    const glm::vec3 forward = lane.forward_at(stop);
    line->set_basis(glm::mat3(forward, UP, glm::cross(forward, UP)));
    line->set_position(lane.position_at(stop) + glm::vec3(0.0F, 0.01F, 0.0F));
    line->cast_shadow = false;
    _stop_lines[dir] = line;

    const glm::vec3& p = level->light_positions[dir];
    _roadside.push_back({light, Flat(p.x, p.z), LIGHT_ROADSIDE_RADIUS, true, false});
  }

  _collect_roadside(world.prop_nodes);

  crew = make_child<RecoveryCrew>("RecoveryCrew");
  crew->setup(this, level, world.digger);

  running = true;
}

// ---- the step -----------------------------------------------------------------------------

void TrafficManager::step(double dt) {
  if (!level) return;
  _refresh_frame();
  if (crew != nullptr) crew->hold_frame();
  elapsed += dt;
  if (_ramp_on) _follow_ramp();
  lights[EAST]->advance(dt);
  lights[WEST]->advance(dt);
  _refresh_obstacles();
  _spawn(EAST, dt);
  _spawn(WEST, dt);
  _update_lane(EAST, dt);
  _update_lane(WEST, dt);
  _maybe_go_rogue(dt);
  _update_loose(dt);
  _detect_crashes();
  if (crew != nullptr) {
    crew->step(dt);
    crew->release_frame();
  }
  _watch_progress();
  _labels.parent = nullptr;  // a phase run by itself places labels from the tree
}

void TrafficManager::set_impatience_ramp(double full_at_seconds) {
  _ramp_on = true;
  _ramp_full_at = full_at_seconds;
  _follow_ramp();
}

void TrafficManager::_follow_ramp() {
  // How far the drivers have come from their normal patience to the impatient one, 0 to 1.
  const double k = _ramp_full_at > 0.0 ? std::clamp(elapsed / _ramp_full_at, 0.0, 1.0) : 1.0;
  if (k >= 1.0) {
    // Exactly the impatient values, as the --impatient game has them.
    rogue_patience = IMPATIENT_ROGUE_PATIENCE;
    rogue_chance = IMPATIENT_ROGUE_CHANCE;
    return;
  }
  rogue_patience = ROGUE_PATIENCE_SECONDS + (IMPATIENT_ROGUE_PATIENCE - ROGUE_PATIENCE_SECONDS) * k;
  rogue_chance = ROGUE_CHANCE_PER_SECOND + (IMPATIENT_ROGUE_CHANCE - ROGUE_CHANCE_PER_SECOND) * k;
}

void TrafficManager::_count_wait(const Car& car, bool was_honking) {
  if (car.is_honking() && !was_honking) honks += 1;
  if (!car.crashed && !car.stuck && car.wait_time > longest_wait) longest_wait = car.wait_time;
}

void TrafficManager::_check_cleared(Car& car) {
  if (car.cleared_works || car.crashed || car.front_s() < level->stop_s[car.dir]) return;
  const double x = _world_position(car).x;
  const bool out = car.dir == EAST ? x - car.half_length >= level->zone_end_x : x + car.half_length <= level->zone_start_x;
  if (!out) return;
  car.cleared_works = true;
  cleared_works.emit(&car);
}

void TrafficManager::_watch_progress() {
  if (passed != _progress_passed || recovered != _progress_recovered) {
    _progress_passed = passed;
    _progress_recovered = recovered;
    _progress_at = elapsed;
    return;
  }
  if (elapsed - _progress_at < GIVE_WAY_AFTER) return;
  // Nothing has got through and nothing has been towed for a long while: something is waiting
  // for something that waits for it. The least harmful blocker gives way. First a queue jumper
  // standing on its route or at its end: its driver gives up there (stuck, it is towed away
  // like any other).
  _progress_at = elapsed;
  // The one nearest the digger first: that is the one the crew is most likely held up by.
  Car* blocker = nullptr;
  double nearest = INF;
  const glm::vec3 digger = crew != nullptr ? crew->digger_position() : glm::vec3(0.0F);
  for (Car* car : _loose) {
    if (!car->bypass || car->crashed || car->stuck || car->winched || car->v > LaneRules::MOVING_SPEED) continue;
    if (car->bypass->phase != Bypass::DRIVE && car->bypass->phase != Bypass::DONE) continue;
    const glm::vec3 d = _world_position(*car) - digger;
    const double dist = static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z;
    if (dist < nearest) {
      nearest = dist;
      blocker = car;
    }
  }
  if (blocker != nullptr) {
    gave_way += 1;
    _get_stuck(*blocker, "BOGGED!", false);
    return;
  }
  // Else the digger, when it is out on the road: it winches its car over what boxes it in, or
  // sets the job aside and heads home, making do with the least room.
  if (crew != nullptr && crew->away() && crew->give_way()) gave_way += 1;
}

void TrafficManager::_refresh_frame() {
  _frame = _own_frame.transform(*this);
  _frame_identity = _frame == glm::mat4(1.0F);
  _labels = Car::LabelFrame{};
  _labels.parent = this;
  _labels.parent_to_world = _frame;
}


// ---- spawning -----------------------------------------------------------------------------

Car* TrafficManager::_make_car(Dir dir, ModelLibrary::Vehicle kind, double speed, int colour_index) {
  auto* car = make_child<Car>();
  car->setup(level->lanes[dir], dir, kind, colour_index, speed, _car_looks);
  car->serial = _next_serial++;
  _lane(dir).push_back(car);
  spawned += 1;
  return car;
}

void TrafficManager::_spawn(Dir dir, double dt) {
  double& timer = _spawn_timer[dir];
  timer -= dt;
  if (timer > 0.0) return;

  const ModelLibrary::Vehicle kind = SpawnRule::vehicle_for(_rng.randf());
  const double length = ModelLibrary::vehicle_size(kind).x;
  const std::vector<Car*>& lane = _lane(dir);
  // Room behind the last car, and before every standing obstacle.
  bool blocked = !lane.empty() && !SpawnRule::has_room(length, lane.back()->rear_s(), lane.back()->v);
  for (const LaneInterval& o : _obstacles[dir]) {
    if (!SpawnRule::has_room(length, o.s_min, 0.0)) blocked = true;
  }
  if (blocked) {
    // The kind is thrown away: the next attempt draws again, so a shorter car may fit sooner.
    timer = SPAWN_RETRY;
    return;
  }

  const double speed = _rng.randf_range(SpawnRule::SPEED_MIN, SpawnRule::SPEED_MAX);
  const auto colour = static_cast<int>(_rng.randi_range(0, static_cast<std::int64_t>(ModelLibrary::CAR_COLOURS.size()) - 1));
  _make_car(dir, kind, speed, colour);
  // What the old timer ran below zero is dropped.
  timer = SpawnRule::interval(elapsed, _rng.randf());
}

// ---- lane update --------------------------------------------------------------------------

bool TrafficManager::_in_zone(const Car& car) const {
  const double stop_s = level->stop_s[car.dir];
  if (car.front_s() < stop_s) return false;
  // A car its light still holds, stopped a hand's breadth past the line, has not gone into
  // the works: it waits with its queue (else the other side would wait for it for ever).
  if (StopRule::before_line(car.front_s(), stop_s) && StopRule::holds(lights[car.dir]->state, car.amber_choice)) {
    return false;
  }
  const double x = _world_position(car).x;
  if (car.dir == EAST) return x - car.half_length < level->zone_end_x;
  return x + car.half_length > level->zone_start_x;
}

void TrafficManager::_update_lane(Dir dir, double dt) {
  std::vector<Car*>& lane = _lane(dir);
  const TrafficLight::State light = lights[dir]->state;
  const double stop_s = level->stop_s[dir];
  _removed.clear();

  for (std::size_t i = 0; i < lane.size(); ++i) {
    Car& car = *lane[i];
    car.step_motion(dt);  // a wreck's spin, before the crash pass looks at it
    if (car.crashed) {
      // A wreck stays put and still holds up the car behind it.
      car.update_patience(dt, _labels);
      continue;
    }

    double gap = INF;
    double leader_v = car.v;
    if (i > 0) {
      const Car& leader = *lane[i - 1];
      gap = leader.rear_s() - car.front_s();
      leader_v = leader.v;
    }

    LaneRules::obstacle_ahead(_obstacles[dir], car.rear_s(), car.front_s(), gap, leader_v);
    // The circle the digger has still to turn in is kept clear by the cars coming to it; one
    // already in it drives out of it (it stops only for the digger itself).
    const LaneInterval& reserve = _turn_reserve[dir];
    if (!reserve.is_empty() && car.front_s() <= reserve.s_min && reserve.s_min - car.front_s() < gap) {
      gap = std::max(reserve.s_min - car.front_s(), LaneRules::TOUCHING_GAP);
      leader_v = 0.0;
    }

    const double front = car.front_s();
    if (StopRule::before_line(front, stop_s)) {
      const double line_gap = StopRule::line_gap(front, stop_s);
      // Asked before the comparison: it records the car's amber decision.
      if (StopRule::must_stop(light, car.amber_choice, car.v, line_gap) && line_gap < gap) {
        gap = line_gap;
        leader_v = 0.0;
      }
    } else {
      car.amber_choice = Car::UNDECIDED;
    }

    const double desired = car.desired_speed * (_in_zone(car) ? WORKS_SPEED_FACTOR : 1.0);
    const double accel = Idm::acceleration(car.v, desired, gap, car.v - leader_v);
    car.v = std::max(0.0, car.v + accel * dt);
    const double old_s = car.s;
    car.s += car.v * dt;
    // A car standing in a queue is where it was drawn last: placing it again would change
    // nothing (anything else that turns or moves a lane car places it itself).
    if (car.s != old_s) car.sync_transform();

    const bool was_honking = car.is_honking();
    car.update_patience(dt, _labels);
    _count_wait(car, was_honking);
    if (car.is_honking()) anger += ANGER_POINTS_PER_SECOND * dt;
    if (car.s != old_s) _check_cleared(car);

    if (car.rear_s() > car.path.length) {
      passed += 1;
      car_passed.emit(&car);
      _removed.push_back(&car);
    }
  }

  if (_removed.empty()) return;
  std::erase_if(lane, [this](Car* c) { return std::find(_removed.begin(), _removed.end(), c) != _removed.end(); });
  for (Car* c : _removed) c->queue_free();
  _removed.clear();
}

// ---- queue jumpers and loose cars ---------------------------------------------------------

void TrafficManager::_maybe_go_rogue(double dt) {
  if (!rogues_enabled) return;
  for (const Dir dir : {EAST, WEST}) {
    if (lights[dir]->state == TrafficLight::GREEN || _bypass_active(dir)) continue;
    const double stop_s = level->stop_s[dir];
    for (Car* car : _lane(dir)) {
      if (car->crashed || car->wait_time < rogue_patience) continue;
      if (stop_s - car->s < Bypass::MIN_START_BEHIND) continue;
      // Only cars that got this far draw, front car first.
      if (_rogue_rng.randf() >= rogue_chance * dt) continue;
      std::shared_ptr<Bypass> route = Bypass::plan(*level, *car);
      // Blocked, it goes on waiting (and honking) in its lane.
      if (!route || !_route_start_clear(*car, *route)) continue;
      // At most one new jumper per direction and step (and the lane list changes here).
      _start_bypass(*car, std::move(route));
      break;
    }
  }
}

bool TrafficManager::_route_start_clear(const Car& car, const Bypass& route) const {
  const double reach = Bypass::PULL_OUT_LENGTH + car.half_length;
  for (const std::vector<Car*>* list : {&_east, &_west, &_loose}) {
    for (const Car* other : *list) {
      if (other == &car || !(other->crashed || other->stuck)) continue;
      // The route runs from the car's centre (s = 0): anything at or behind it is not ahead.
      if (LaneRules::reaches(Collisions::intrusion(route.path, _car_footprint(*other)), 0.0, 0.0, reach)) return false;
    }
  }
  // Nor while the digger is out on any part of the route: the jumper would run into it.
  if (_digger_out() && !Collisions::intrusion(route.path, crew->corners()).is_empty()) return false;
  return true;
}

bool TrafficManager::_digger_ahead(const Car& car) const {
  if (!_digger_out()) return false;
  const LaneInterval i = Collisions::intrusion(car.bypass->path, crew->corners());
  if (i.is_empty() || i.s_max < car.rear_s()) return false;
  // Where it is already touching the digger it has hit it (the crash test's business).
  const double gap = i.s_min - car.front_s();
  return gap > 0.0 && gap < LaneEntry::room_needed(car.v, 0.0);
}

bool TrafficManager::_hold_short(Car& car, double distance, double short_by) {
  if (distance < short_by) {
    car.v = 0.0;
    return true;
  }
  car.v = std::min(car.v, std::sqrt(2.0 * JUMPER_BRAKE * (distance - short_by)));
  return false;
}

double TrafficManager::_wreck_gap_on_route(const Car& car) const {
  double gap = INF;
  const double x = _world_position(car).x;
  for (const std::vector<Car*>* list : {&_east, &_west, &_loose}) {
    for (const Car* other : *list) {
      if (other == &car || other->winched || !(other->crashed || other->stuck)) continue;
      const Collisions::Rect r = _car_rect(*other);
      // Most wrecks are nowhere near: only those within a route's reach along x are measured.
      if (std::fabs(r.centre.x - x) > WRECK_LOOKAHEAD) continue;
      const LaneInterval i = Collisions::intrusion(car.bypass->path, Collisions::footprint(r));
      if (i.is_empty() || i.s_max < car.rear_s()) continue;
      gap = std::min(gap, std::max(i.s_min - car.front_s(), 0.0));
    }
  }
  return gap;
}

bool TrafficManager::_works_clear_for(Dir dir) const {
  const Dir other = dir == EAST ? WEST : EAST;
  if (lights[other]->state != TrafficLight::RED) return false;
  // In the works it would meet them head-on: lane cars, and the other side's own jumpers
  // past their cut-in.
  if (zone_count(other) > 0) return false;
  // Nor while one is still to come through them, having chosen to go at amber.
  const double stop_s = level->stop_s[other];
  for (const Car* car : cars(other)) {
    if (car->amber_choice == Car::GO && car->front_s() < stop_s && !car->crashed) return false;
  }
  return true;
}

bool TrafficManager::_bypass_active(Dir dir) const {
  for (const Car* car : _loose) {
    if (car->dir == dir && car->bypass && !car->stuck && !car->crashed) return true;
  }
  return false;
}

void TrafficManager::_start_bypass(Car& car, std::shared_ptr<Bypass> route) {
  const glm::vec3 lane_forward = car.path.forward_at(car.s);
  std::erase(_lane(car.dir), &car);
  _loose.push_back(&car);
  car.calm();
  car.go_offroad();
  car.path = route->path;
  car.s = 0.0;
  car.v = 0.0;
  car.heading = route->path.forward_at(0.0);
  car.bypass = std::move(route);
  // The yaw that turns the route's direction into the lane's: the car first still faces
  // along its lane and turns onto the route while the route's pivot phase lasts.
  const glm::vec3& f = car.heading;
  const double angle = detmath::atan2(static_cast<double>(f.z) * lane_forward.x - static_cast<double>(f.x) * lane_forward.z,
                                      static_cast<double>(f.x) * lane_forward.x + static_cast<double>(f.z) * lane_forward.z);
  car.pivot(angle, Bypass::PIVOT_SECONDS);
  rogues += 1;
  rogue_started.emit(&car);
}

void TrafficManager::_collapse_under(Car& car) {
  const Bypass& route = *car.bypass;
  const glm::vec3 pos = _world_position(car);
  // From the bank toward the road.
  const glm::vec3 toward = -level->road.normal(pos.x) * static_cast<float>(route.side);
  const Flat toward_flat(toward.x, toward.z);
  const BlockRect area = Landslide::collapse(level->grid, level->road, Flat(pos.x, pos.z), toward_flat, _rogue_rng);
  if (area.has_area() && _remesh) _remesh(area);

  // The car lands on its own side of the road, on the kerb or the outer part of its lane.
  const double x = static_cast<double>(pos.x) + static_cast<double>(car.heading.x) * 1.5;
  const double w = _rogue_rng.randf_range(2.4, 4.4);
  glm::vec3 dest = level->road.point(x, route.side * w, 0.0);
  const int from_y = static_cast<int>(std::round(static_cast<double>(pos.y))) + 1;
  dest.y = static_cast<float>(level->grid.ground_below(static_cast<int>(std::floor(dest.x)),
                                                       static_cast<int>(std::floor(dest.z)), from_y) + 1);
  // It rolls over toward the road.
  const glm::vec3 right = glm::cross(car.heading, UP);
  const double roll_size = _rogue_rng.randf_range(0.6, 1.3);
  const double roll_to = glm::dot(right, toward) > 0.0F ? roll_size : -roll_size;

  car.set_stuck();
  // Pitched a little either way as it lands: the one draw of a topple from the motion stream.
  car.topple(dest, roll_to, _motion_rng.randf_range(-Car::TOPPLE_PITCH, Car::TOPPLE_PITCH));
  stuck_count += 1;
  landslides += 1;
  landslide.emit(pos);
}

bool TrafficManager::_can_rejoin(const Car& car) const {
  const double lane_s = car.bypass->lane_s;
  const double front = lane_s + car.half_length;
  const double rear = lane_s - car.half_length;
  // Whatever else stands in the lane ahead (the digger, a car that left its lane) it must be
  // able to stop short of, as of a standing car.
  const LanePath& lane = level->lanes[car.dir];
  const auto blocks = [&](const Footprint& f) {
    return LaneRules::reaches(Collisions::intrusion(lane, f), rear, front, LaneEntry::room_needed(car.v, 0.0));
  };
  if (_digger_out() && blocks(crew->corners())) return false;
  for (const Car* other : _loose) {
    if (other != &car && blocks(_car_footprint(*other))) return false;
  }
  for (const Car* other : cars(car.dir)) {
    if (other->s > lane_s) {
      if (other->rear_s() - front < LaneEntry::room_needed(car.v, other->v)) return false;
    } else {
      // Only the first car behind matters; it already treats the waiting jumper as an
      // obstacle, so it has only to be able to stop short of it.
      return rear - other->front_s() >= LaneEntry::closing_distance(other->v, car.v);
    }
  }
  return true;
}

void TrafficManager::_rejoin(Car& car) {
  std::erase(_loose, &car);
  const double lane_s = car.bypass->lane_s;
  car.go_onroad(level->lanes[car.dir], lane_s);
  car.amber_choice = Car::GO;  // it has jumped the light: it goes
  std::vector<Car*>& lane = _lane(car.dir);
  const auto at = std::find_if(lane.begin(), lane.end(), [&car](const Car* c) { return !(c->s > car.s); });
  lane.insert(at, &car);
}

void TrafficManager::_update_loose(double dt) {
  // A copy: cars may leave the loose list during the loop.
  _loose_copy.assign(_loose.begin(), _loose.end());
  for (Car* car : _loose_copy) {
    if (car->winched) continue;  // the crew moves it
    car->step_motion(dt);  // a turn-out, a crash spin or a topple: placed before anything reads it
    const bool was_honking = car->is_honking();
    car->update_patience(dt, _labels);
    _count_wait(*car, was_honking);
    if (car->is_honking()) anger += ANGER_POINTS_PER_SECOND * dt;
    if (car->crashed || car->stuck || !car->bypass) continue;
    Bypass& route = *car->bypass;
    if (route.phase == Bypass::DONE) {
      // At the end of its route and waiting for room in its lane (standing there, it is an
      // obstacle to the lane's cars).
      if (_can_rejoin(*car)) _rejoin(*car);
      continue;
    }
    if (route.phase == Bypass::DRIVE && _digger_ahead(*car)) {
      // It sees the works digger on the verge ahead and waits for it to move off its way.
      car->v = 0.0;
      continue;
    }
    // A wreck or a stuck car on its route ahead it stops short of, as it would in its lane,
    // rather than ploughing into it (the next jumper would only do the same).
    if (route.phase == Bypass::DRIVE && _hold_short(*car, _wreck_gap_on_route(*car), LaneEntry::room_needed(0.0, 0.0))) {
      continue;
    }
    // It cuts back in only where the other side is not using the works: it brakes to wait on
    // the bank short of the cut-in, as a car waits at its light.
    if (route.phase == Bypass::DRIVE && car->s < route.cut_s && !_works_clear_for(car->dir) &&
        _hold_short(*car, route.cut_s - car->s, CUT_IN_WAIT)) {
      continue;
    }
    switch (route.step(*car, dt, level->grid, _rogue_rng)) {
      case Bypass::Event::STUCK:
        _get_stuck(*car, route.reason, route.hit_hard);
        break;
      case Bypass::Event::LANDSLIDE:
        _collapse_under(*car);
        break;
      case Bypass::Event::REJOIN:
        if (_can_rejoin(*car)) {
          _rejoin(*car);
        } else {
          car->v = 0.0;  // held at the route's end
        }
        break;
      case Bypass::Event::NONE:
        // Only a car driving its route can hit anything beside it (not one still turning).
        if (route.phase == Bypass::DRIVE) _hit_roadside(*car);
        break;
    }
  }
}

void TrafficManager::_get_stuck(Car& car, std::string_view reason, bool hard) {
  if (car.bypass) car.bypass->phase = Bypass::STUCK;
  car.set_stuck();
  if (hard) car.puff();
  stuck_count += 1;
  car_stuck.emit(&car, reason);
}

void TrafficManager::take_car(Car* car) {
  if (car == nullptr) return;
  std::vector<Car*>& lane = _lane(car->dir);
  std::erase(lane, car);
  if (std::find(_loose.begin(), _loose.end(), car) == _loose.end()) _loose.push_back(car);
}

void TrafficManager::release_car(Car* car) {
  if (car == nullptr) return;
  const auto it = std::find(_loose.begin(), _loose.end(), car);
  if (it == _loose.end()) return;
  _loose.erase(it);
  recovered += 1;
}

// ---- counts, lists and the score ----------------------------------------------------------

int TrafficManager::score() const {
  return passed * POINTS_PER_CAR - crashes * POINTS_PER_CRASH - static_cast<int>(std::trunc(anger));
}

std::vector<Car*> TrafficManager::all_cars() const {
  std::vector<Car*> out;
  out.reserve(all_car_count());
  out.insert(out.end(), _east.begin(), _east.end());
  out.insert(out.end(), _west.begin(), _west.end());
  out.insert(out.end(), _loose.begin(), _loose.end());
  return out;
}

void TrafficManager::cars_needing_tow(std::vector<Car*>& out) const {
  out.clear();
  for (const std::vector<Car*>* list : {&_east, &_west, &_loose}) {
    for (Car* c : *list) {
      if (c->needs_tow()) out.push_back(c);
    }
  }
}

std::vector<Car*> TrafficManager::cars_needing_tow() const {
  std::vector<Car*> out;
  cars_needing_tow(out);
  return out;
}

int TrafficManager::zone_count(Dir dir) const {
  if (!level) return 0;
  int n = 0;
  for (const Car* c : cars(dir)) n += _in_zone(*c) ? 1 : 0;
  // A queue jumper past its cut-in is coming into the works as surely as a lane car past its
  // line: the other side must not get the lane until it is through.
  for (const Car* c : _loose) {
    if (c->dir != dir || !c->bypass || c->winched) continue;
    const Bypass& route = *c->bypass;
    if (route.phase == Bypass::DONE) {
      ++n;
    } else if (c->s >= route.cut_s && route.phase != Bypass::PIVOT) {
      // One that stopped for good there is in the works only where it stands in a lane; on
      // the bank it waits for the crew without holding the other side up.
      if (!(c->stuck || c->crashed) || in_lanes(_car_footprint(*c))) ++n;
    }
  }
  return n;
}

int TrafficManager::queue_count(Dir dir) const {
  if (!level) return 0;
  const double stop_s = level->stop_s[dir];
  int n = 0;
  for (const Car* c : cars(dir)) {
    const double front = c->front_s();
    if (front < stop_s && stop_s - front < QUEUE_REACH) ++n;
  }
  return n;
}

// ---- taps ---------------------------------------------------------------------------------

TapTarget TrafficManager::pick_tap(const glm::vec2& screen_pos, const Camera& camera) const {
  if (!level) return {};
  const glm::vec2 view = camera.view_size();
  const double reach = std::max(TAP_REACH_MIN, TAP_REACH_VIEW_FRACTION * view.y);

  // Every drawn target (a light's lamp, its foot, its TAP hint; a wreck's point, its TOW?)
  // competes by its pixels from the tap; the nearest within reach wins whoever owns it, and of
  // two at one distance (both 0 inside overlapping labels, say) the nearer to the camera.
  TapCandidate best{reach, INF};
  const TrafficLight* best_light = nullptr;
  for (const TrafficLight* light : lights) {
    TapCandidate c = _tap_point(screen_pos, camera, light->tap_point());
    // The base only counts when it is in front of the camera too: a point behind it
    // projects to a mirrored, meaningless spot.
    c = std::min(c, _tap_point(screen_pos, camera, light->global_position()));
    // The "TAP" hint floats above the light and says to tap: a tap on it is one on the light.
    c = std::min(c, _tap_label(screen_pos, camera, light->hint()));
    if (c < best) {
      best = c;
      best_light = light;
    }
  }

  const Car* best_car = nullptr;
  for (const Car* car : cars_needing_tow()) {
    TapCandidate c = _tap_point(screen_pos, camera, car->global_position() + glm::vec3(0.0F, 1.0F, 0.0F));
    // Its "TOW?" floats well above the car, and it is what the player taps.
    c = std::min(c, _tap_label(screen_pos, camera, car->tow_label()));
    if (c < best) {
      best = c;
      best_car = car;
      best_light = nullptr;
    }
  }

  if (best_car != nullptr) return {TapTarget::CAR, EAST, best_car->serial};
  if (best_light == nullptr) return {};
  return {TapTarget::LIGHT, best_light == lights[EAST] ? EAST : WEST, -1};
}

TrafficManager::TapCandidate TrafficManager::_tap_point(const glm::vec2& screen_pos, const Camera& camera,
                                                        const glm::vec3& point) {
  if (camera.is_position_behind(point)) return {};
  const glm::vec3 forward = -camera.global_basis()[2];
  return {screen_distance(screen_pos, camera.world_to_screen(point, camera.view_size())),
          static_cast<double>(glm::dot(forward, point - camera.global_position()))};
}

TrafficManager::TapCandidate TrafficManager::_tap_label(const glm::vec2& screen_pos, const Camera& camera,
                                                        const TextLabel* label) {
  if (label == nullptr || label->text.empty() || !label->is_visible_in_tree()) return {};
  LabelPlacement p;
  if (label->drawn.known) {
    // Where the label pass drew it last: a label thinned out or under a panel is no target.
    if (!label->drawn.shown) return {};
    p.min = label->drawn.min;
    p.max = label->drawn.max;
    p.depth = label->drawn.depth;
  } else {
    // Not drawn yet (or no renderer): placed as the label pass places it, nudged into view.
    p = place_label(camera, camera.view_size(), *label, label->global_position());
    if (!p.visible) return {};
    const glm::vec2 shift = label_shift_into_view(p.min, p.max, camera.view_size());
    p.min += shift;
    p.max += shift;
  }
  const double d = label_rect_distance(p, screen_pos);
  if (d > LABEL_TAP_MARGIN) return {};
  return {d, static_cast<double>(p.depth)};
}

bool TrafficManager::apply_tap(const TapTarget& target) {
  if (!level) return false;
  switch (target.kind) {
    case TapTarget::NONE:
      return false;
    case TapTarget::LIGHT: {
      TrafficLight* light = lights[target.light == EAST ? EAST : WEST];
      if (light == nullptr) return false;
      // At amber the light ignores it, but the tap was on the light all the same.
      light->tap();
      if (!_any_tapped) {
        _any_tapped = true;
        for (TrafficLight* l : lights) l->show_hint(false);
      }
      return true;
    }
    case TapTarget::CAR: {
      Car* car = _needing_tow(target.car);
      if (car == nullptr || crew == nullptr || !crew->request(car)) return false;
      // The wreck it crashed with goes too: one tap clears a head-on pair.
      if (Car* partner = _needing_tow(car->crash_partner)) crew->request(partner);
      return true;
    }
  }
  return false;
}

Car* TrafficManager::_needing_tow(int serial) const {
  if (serial < 0) return nullptr;
  for (const std::vector<Car*>* list : {&_east, &_west, &_loose}) {
    for (Car* car : *list) {
      if (car->serial == serial) return car->needs_tow() ? car : nullptr;
    }
  }
  return nullptr;
}

bool TrafficManager::handle_tap(const glm::vec2& screen_pos, const Camera& camera) {
  return apply_tap(pick_tap(screen_pos, camera));
}
