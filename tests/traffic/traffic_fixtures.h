// Small traffic fixtures: a straight level whose numbers are easy to reason about, a traffic
// manager set up on it inside a scene tree (so removed cars go the usual way), cars placed
// by hand, and the player's camera placed as the camera rig places it.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "../voxel/materials_once.h"
#include "core/det_math.h"
#include "core/game_config.h"
#include "level/lane_path.h"
#include "level/level_data.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"
#include "traffic/traffic_seam.h"
#include "voxel/blocks.h"
#include "world/world_builder.h"

namespace traffic_test {

// What the traffic gets of a built world, as the game hands it over.
inline TrafficWorld world_of(WorldBuilder& world) {
  return {world.digger, world.prop_nodes, [&world](const BlockRect& area) { world.remesh(area); }};
}

// The straight level: the road runs along x at z = 36; the east lane at z = 34.5 from x = 0
// to 160, the west lane at z = 37.5 from x = 160 to 0, both on the drive surface. The works
// zone runs from x = 50 to 90, so the east stop line is at s = 50 and the west one at s = 70.
inline constexpr double ZONE_START_X = 50.0;
inline constexpr double ZONE_END_X = 90.0;
inline constexpr float EAST_Z = 34.5F;
inline constexpr float WEST_Z = 37.5F;
inline constexpr float Y = static_cast<float>(GameConfig::DRIVE_SURFACE_Y);

inline LanePath straight_lane(float z, bool eastward) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i <= 320; ++i) {
    const float x = eastward ? 0.5F * static_cast<float>(i) : 160.0F - 0.5F * static_cast<float>(i);
    pts.emplace_back(x, Y, z);
  }
  return LanePath(std::move(pts));
}

inline std::shared_ptr<LevelData> straight_level(std::int64_t seed = 99) {
  auto level = std::make_shared<LevelData>();
  level->seed_value = seed;
  level->lanes = {straight_lane(EAST_Z, true), straight_lane(WEST_Z, false)};
  level->zone_start_x = ZONE_START_X;
  level->zone_end_x = ZONE_END_X;
  level->works_start_x = 57.0;
  level->works_end_x = 83.0;
  level->closed_dir = WEST;
  level->stop_s = {level->lanes[EAST].s_at_x(ZONE_START_X), level->lanes[WEST].s_at_x(ZONE_END_X)};
  // Each light stands beside its own lane's stop line, facing the traffic it holds.
  level->light_positions = {glm::vec3(ZONE_START_X, Y, 31.0F), glm::vec3(ZONE_END_X, Y, 41.0F)};
  level->light_yaws = {detmath::PI, 0.0};
  return level;
}

// The straight level with solid ground up to the road layer, so everything (the digger too)
// stands and drives at y = 13.
inline std::shared_ptr<LevelData> floored_level() {
  auto level = straight_level();
  for (int x = 0; x < GameConfig::MAP_LENGTH; ++x) {
    for (int z = 0; z < GameConfig::MAP_WIDTH; ++z) level->grid.set_block(x, GameConfig::ROAD_Y, z, Blocks::STONE);
  }
  level->grid.recalc_columns();
  return level;
}

// A traffic manager set up on a level in its own tree, with nothing spawning by itself.
struct TrafficScene {
  SceneTree tree;
  WorldBuilder world{1};
  TrafficManager* traffic = nullptr;

  explicit TrafficScene(std::shared_ptr<LevelData> level = straight_level(), bool spawning = false) {
    test_materials::ensure();
    traffic = tree.root().make_child<TrafficManager>("Traffic");
    traffic->setup(std::move(level), world_of(world));
    traffic->running = false;
    if (!spawning) quiet();
  }

  // No spawns unless a test asks for them.
  void quiet() { TrafficSeam::set_spawn_timers(*traffic, 1e9); }

  // A car on its own lane with its centre at s, moving at v.
  Car* car(Dir dir, double s, double v, ModelLibrary::Vehicle kind = ModelLibrary::SEDAN, double desired = 10.0) {
    Car* c = TrafficSeam::make_car(*traffic, dir, kind, desired, 0);
    c->s = s;
    c->v = v;
    c->sync_transform();
    return c;
  }

  // A car off the road in the loose list (a stand-in for a queue jumper or a towed car), its
  // centre at (x, z) facing heading.
  Car* loose_car(Dir dir, double x, double z, glm::vec3 heading = {1.0F, 0.0F, 0.0F},
                 ModelLibrary::Vehicle kind = ModelLibrary::SEDAN) {
    Car* c = TrafficSeam::make_car(*traffic, dir, kind, 10.0, 0);
    traffic->take_car(c);
    c->go_offroad();
    c->ground_pos = glm::vec3(static_cast<float>(x), Y, static_cast<float>(z));
    c->heading = heading;
    c->v = 0.0;
    c->sync_transform();
    return c;
  }

  TrafficLight& light(Dir dir) { return *traffic->lights[dir]; }
};

// The player's camera as the rig places it: pitch 55°, vertical field of view 40°, near 0.3,
// far 600, looking at pivot from distance, in a view of the given size in logical pixels.
inline Camera* player_camera(SceneTree& tree, const glm::vec3& pivot, double distance, glm::vec2 view) {
  tree.set_view_size(view);
  auto* cam = tree.root().make_child<Camera>("PlayerCamera");
  cam->fov = 40.0;
  cam->near_clip = 0.3;
  cam->far_clip = 600.0;
  const double p = 55.0 * detmath::PI / 180.0;
  cam->set_position(pivot + glm::vec3(0.0F, static_cast<float>(std::sin(p) * distance),
                                      static_cast<float>(std::cos(p) * distance)));
  cam->look_at(pivot);
  return cam;
}

}  // namespace traffic_test
