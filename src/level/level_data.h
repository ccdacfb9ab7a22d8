// The level record: everything generation produces for the rest of the game. Created and
// filled by the level generator, then read-only apart from its grid, which landslides change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "level/lane_path.h"
#include "level/road_curve.h"
#include "voxel/voxel_grid.h"

// Direction of travel; the index of every per-direction pair in the game.
enum Dir : int {
  EAST = 0,  // toward +x
  WEST = 1,  // toward -x
};

enum class PropKind : int {
  CONE = 0,
  BARRIER = 1,
  SIGN = 2,
  DIGGER = 3,
  WORKER = 4,
  STREET_LAMP = 5,
};

class LevelData {
 public:
  struct Prop {
    PropKind kind = PropKind::CONE;
    glm::vec3 position{0.0F};  // the foot of the prop on the ground
    double yaw = 0.0;
  };

  LevelData();

  std::int64_t seed_value = 0;
  VoxelGrid grid;
  RoadCurve road;
  std::vector<LanePath> lanes;  // indexed by Dir: east path, then west path
  std::array<double, 2> stop_s{0.0, 0.0};  // arc length of each direction's stop line
  std::array<glm::vec3, 2> light_positions{glm::vec3(0.0F), glm::vec3(0.0F)};
  std::array<double, 2> light_yaws{0.0, 0.0};
  double works_start_x = 0.0;  // x where the dug lane begins (a whole number)
  double works_end_x = 0.0;
  double taper_length = 7.0;
  Dir closed_dir = EAST;  // the direction whose own lane is dug up
  double zone_start_x = 0.0;  // west end of the works zone: east-bound stop line
  double zone_end_x = 0.0;    // east end: west-bound stop line
  std::vector<Prop> props;    // in placement order; paired with scene objects by index

  // The yaw that turns local +x into the given horizontal direction.
  static double yaw_for(const glm::vec3& direction);
};

using Prop = LevelData::Prop;
