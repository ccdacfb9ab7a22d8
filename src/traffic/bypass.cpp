#include "traffic/bypass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/det_math.h"
#include "core/game_config.h"
#include "core/rng.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "level/stage_support.h"
#include "traffic/car.h"
#include "voxel/voxel_grid.h"

namespace {

constexpr double CORNER_REACH = 0.9;  // the wheels stand this far out toward the car's corners
constexpr double TILT_BASE = 1.8;     // pitch and roll compare heights over 1.8 half sizes
constexpr double EASE_RATE = 10.0;    // height and tilt follow the ground at this rate, 1/s
constexpr int MAX_DROP = 3;           // a deeper drop counts as this many blocks

double move_toward(double from, double to, double delta) {
  if (from < to) return std::min(from + delta, to);
  return std::max(from - delta, to);
}

double ease(double from, double to, double k) { return from + (to - from) * k; }

}  // namespace

// ---- planning -----------------------------------------------------------------------------

double Bypass::_blend(double t, double past_cut) {
  const double q = std::min(t / PULL_OUT_LENGTH, 1.0);
  const double out = 1.0 - (1.0 - q) * (1.0 - q);
  const double back = 1.0 - LevelGenerator::smoothstep(0.0, 1.0, past_cut / (CUT_IN_END - CUT_IN_START));
  return std::min(out, back);
}

std::shared_ptr<Bypass> Bypass::plan(const LevelData& level, const Car& car) {
  const double sx = car.dir == EAST ? 1.0 : -1.0;
  const double stop_x = car.dir == EAST ? level.zone_start_x : level.zone_end_x;
  const glm::vec3 start = car.position();
  const double x0 = start.x;
  if ((stop_x - x0) * sx < MIN_START_BEHIND) return nullptr;

  auto route = std::make_shared<Bypass>();
  // The bank on the car's own side of the road.
  route->side = GameConfig::east_side() * sx;
  const double x_cut = stop_x + sx * CUT_IN_START;
  const double x_join = stop_x + sx * CUT_IN_END;
  const double total = (x_join - x0) * sx;
  const double bank_d = route->side * OFF_D;

  std::vector<glm::vec3> points;
  points.reserve(static_cast<std::size_t>(total / POINT_SPACING) + 2);
  for (int i = 0;; ++i) {
    const double u = POINT_SPACING * i;
    const double t = std::min(u, total);
    const double x = x0 + sx * t;
    const double lane_d = LevelGenerator::lane_offset(level, car.dir, x);
    const double d = lane_d + (bank_d - lane_d) * _blend(t, (x - x_cut) * sx);
    points.push_back(level.road.point(x, d, GameConfig::DRIVE_SURFACE_Y));
    if (u >= total) break;  // the point at t = total ends the route on the lane
  }
  route->path = LanePath(std::move(points));
  route->lane_s = level.lanes[car.dir].s_at_x(x_join);
  route->cut_s = route->path.s_at_x(x_cut);

  route->_ride_y = start.y;
  route->_level = static_cast<int>(std::round(static_cast<double>(start.y)));  // halves away from zero
  route->_front_h = route->_rear_h = route->_left_h = route->_right_h = route->_level;
  return route;
}

double Bypass::weight(ModelLibrary::Vehicle kind) {
  switch (kind) {
    case ModelLibrary::HATCH: return 0.9;
    case ModelLibrary::SEDAN: return 1.0;
    case ModelLibrary::VAN: return 1.5;
    case ModelLibrary::TRUCK: return 2.4;
  }
  return 1.0;
}

double Bypass::bog_per_metre(Blocks::Block ground) {
  switch (ground) {
    case Blocks::DIRT: return 0.006;
    case Blocks::GRASS: return 0.002;
    case Blocks::SAND: return 0.03;
    case Blocks::GRAVEL: return 0.001;
    default: return 0.0;
  }
}

// ---- stepping -----------------------------------------------------------------------------

Bypass::Event Bypass::step(Car& car, double dt, const VoxelGrid& grid, Rng& rng) {
  if (phase == PIVOT) {
    // The car turns on the spot: it does not move along the route, not even in the step
    // that ends the turn.
    _pivot_left -= dt;
    if (_pivot_left <= 0.0) phase = DRIVE;
    _place(car, dt);
    return Event::NONE;
  }
  if (phase != DRIVE) return Event::NONE;

  car.v = move_toward(car.v, SPEED, ACCEL * dt);
  const double old_s = car.s;
  car.s = std::min(car.s + car.v * dt, path.length);
  if (!_probe(car, grid)) {
    car.s = old_s;
    hit_hard = car.v > HARD_HIT_SPEED;
    reason = "BEACHED!";
    phase = STUCK;
    car.v = 0.0;
    return Event::STUCK;
  }
  const double moved = car.s - old_s;
  if (car.s > PULL_OUT_LENGTH) pull_out_safe = false;
  _place(car, dt);

  // Both rolls are drawn in every step that got this far, whatever comes of them.
  const double bog_roll = rng.randf();
  const double slide_roll = rng.randf();

  if (_centre_block == Blocks::WATER) {
    reason = "SPLASH!";
    phase = STUCK;
    car.v = 0.0;
    return Event::STUCK;
  }
  if (bog_roll < bog_per_metre(_centre_ground) * moved) {
    reason = "BOGGED!";
    phase = STUCK;
    car.v = 0.0;
    return Event::STUCK;
  }
  if (_centre_surface >= HIGH_GROUND && slide_roll < SLIDE_PER_METRE * weight(car.vehicle) * moved) {
    // The manager brings the bank down and topples the car; its speed is left to it.
    phase = STUCK;
    pull_out_safe = false;
    return Event::LANDSLIDE;
  }
  if (car.s >= path.length) {
    phase = DONE;
    return Event::REJOIN;
  }
  return Event::NONE;
}

int Bypass::_surface(const VoxelGrid& grid, const glm::vec3& point, int level) {
  const int x = static_cast<int>(std::floor(point.x));
  const int z = static_cast<int>(std::floor(point.z));
  const int top = grid.ground_below(x, z, level + 1);
  if (top >= level + 1) return _WALL;  // a rise of two blocks or more
  return std::max(top + 1, level - MAX_DROP);
}

bool Bypass::_probe(const Car& car, const VoxelGrid& grid) {
  const glm::vec3 c = path.position_at(car.s);
  const glm::vec3 f = path.forward_at(car.s);
  const glm::vec3 r(-f.z, 0.0F, f.x);  // f × up: the car's right
  const auto along = static_cast<float>(CORNER_REACH * car.half_length);
  const auto across = static_cast<float>(CORNER_REACH * car.half_width);
  const glm::vec3 front = c + f * along;
  const glm::vec3 rear = c - f * along;

  const int fl = _surface(grid, front - r * across, _level);
  const int fr = _surface(grid, front + r * across, _level);
  if (fl == _WALL || fr == _WALL) return false;
  // A wall behind the car is only a step up: it is leaving it, not climbing it.
  const int rl = std::min(_surface(grid, rear - r * across, _level), _level + 1);
  const int rr = std::min(_surface(grid, rear + r * across, _level), _level + 1);

  _front_h = std::max(fl, fr);
  _rear_h = std::max(rl, rr);
  _left_h = std::max(fl, rl);
  _right_h = std::max(fr, rr);
  _centre_surface = std::min(_surface(grid, c, _level), _level + 1);

  const int cx = static_cast<int>(std::floor(c.x));
  const int cz = static_cast<int>(std::floor(c.z));
  _centre_block = grid.get_block(cx, _centre_surface, cz);
  _centre_ground = grid.get_block(cx, _centre_surface - 1, cz);
  _level = std::max(_front_h, _rear_h);
  return true;
}

void Bypass::_place(Car& car, double dt) {
  const double k = std::min(1.0, EASE_RATE * dt);
  _ride_y = ease(_ride_y, (_front_h + _rear_h) / 2.0, k);
  car.pitch = ease(car.pitch, detmath::atan2(_front_h - _rear_h, TILT_BASE * car.half_length), k);
  car.roll = ease(car.roll, detmath::atan2(_left_h - _right_h, TILT_BASE * car.half_width), k);
  const glm::vec3 c = path.position_at(car.s);
  car.ground_pos = glm::vec3(c.x, static_cast<float>(_ride_y), c.z);
  car.heading = path.forward_at(car.s);
  car.sync_transform();
}
