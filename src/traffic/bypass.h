// Bypass: the route of one queue jumper along the verge bank past its light, and the stepping
// of the car along it over the voxel ground. A plain record owned by its car (`Car::bypass`);
// the traffic manager decides who jumps and turns what a step reports into counters, events,
// landslides and rejoining. The crash tests read `pull_out_safe` and stuck handling sets
// `phase`.
//
// The route leaves the lane with a quadratic ease-out that reaches OFF_D from the centre line
// PULL_OUT_LENGTH metres of x after the start, runs along the bank past the stop line, and
// between CUT_IN_START and CUT_IN_END past the line blends smoothly back onto the lane.
//
// Ground: a surface height is the y of the lowest free cell above a column's ground (the road
// gives 13). A rise of one block under a front corner is climbed, two beach the car; drops
// count at most three blocks. Every random draw comes from the caller's queue-jumper stream.
#pragma once

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "level/lane_path.h"
#include "voxel/blocks.h"
#include "voxel/model_library.h"

class Car;
class LevelData;
class Rng;
class VoxelGrid;

class Bypass {
 public:
  enum Phase : int {
    PIVOT = 0,  // turning from the lane onto the route
    DRIVE = 1,
    STUCK = 2,  // stopped for good: stuck, toppled or crashed
    DONE = 3,   // reached the lane again
  };
  // What one step of the car along its route led to (scoped: its STUCK is not the phase).
  enum class Event : int { NONE = 0, STUCK = 1, LANDSLIDE = 2, REJOIN = 3 };

  static constexpr double OFF_D = 7.6;             // route's distance from the centre line on the bank, m
  static constexpr double PULL_OUT_LENGTH = 14.5;  // the ease-out from the lane, m
  static constexpr double MIN_START_BEHIND = 12.0;  // least distance before the stop line to start, m
  static constexpr double CUT_IN_START = 2.5;       // past the line, where the route turns back, m
  static constexpr double CUT_IN_END = 9.5;         // past the line, where it meets the lane, m
  static constexpr double PIVOT_SECONDS = 0.8;
  static constexpr double SPEED = 6.0;   // on the bank, m/s
  static constexpr double ACCEL = 2.5;   // m/s²
  static constexpr double HARD_HIT_SPEED = 3.0;  // stopped faster than this, the car smokes, m/s
  static constexpr double SLIDE_PER_METRE = 0.012;  // on high ground, per unit of vehicle weight
  static constexpr int HIGH_GROUND = 15;  // centre surface at least two blocks above the road
  static constexpr double POINT_SPACING = 0.5;  // of x between route points, m

  LanePath path;        // the route
  double lane_s = 0.0;  // arc length on the car's own lane where the route meets it again
  double cut_s = 0.0;   // arc length on the route where it starts back toward the lane
  double side = 1.0;    // +1 or −1: the side of the road the route runs on
  Phase phase = PIVOT;
  // Still easing out of its lane: it cannot crash with the cars of that lane, it only blocks them.
  bool pull_out_safe = true;
  bool hit_hard = false;  // beached faster than HARD_HIT_SPEED (it smokes)
  std::string reason;     // "BEACHED!", "SPLASH!" or "BOGGED!" once the ground stops it

  // A route for a car on its lane, or none when the car is less than MIN_START_BEHIND
  // before its stop line measured in x.
  static std::shared_ptr<Bypass> plan(const LevelData& level, const Car& car);
  // Moves the car one step along the route. Draws twice from rng in every driving step that
  // got past the ground probe, and never otherwise.
  Event step(Car& car, double dt, const VoxelGrid& grid, Rng& rng);
  static double weight(ModelLibrary::Vehicle kind);
  // Chance of bogging per metre driven with the wheels standing on this block.
  static double bog_per_metre(Blocks::Block ground);

 private:
  friend struct BypassSeam;  // the route's own tests

  static constexpr int _WALL = 1 << 20;  // surface value of a rise the car cannot climb

  // The ground probe's findings and the car's eased height, kept between steps.
  double _pivot_left = PIVOT_SECONDS;
  double _ride_y = 0.0;  // smoothed height of the car's origin
  int _level = 0;        // the surface height the car is on
  int _front_h = 0;
  int _rear_h = 0;
  int _left_h = 0;
  int _right_h = 0;
  int _centre_surface = 0;
  Blocks::Block _centre_block = Blocks::AIR;   // what the wheels are in
  Blocks::Block _centre_ground = Blocks::AIR;  // what the wheels stand on

  // How far across from its lane toward the bank a route point lies, 0 on the lane, 1 on
  // the bank: t is the route's x distance from its start, past_cut the x distance past the
  // point where it turns back (negative before it).
  static double _blend(double t, double past_cut);
  // Reads the ground under the car at its route position; false (storing nothing) when a
  // front corner meets a wall.
  bool _probe(const Car& car, const VoxelGrid& grid);
  // The surface height at a point for a car on the surface `level`, or _WALL.
  static int _surface(const VoxelGrid& grid, const glm::vec3& point, int level);
  // Eases the car's height and tilt toward the probed ground and places it on the route.
  void _place(Car& car, double dt);
};
