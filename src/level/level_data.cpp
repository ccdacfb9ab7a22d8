/*
 * Sizes the level's grid from the map constants and turns directions into yaws.
 */
#include "level/level_data.h"

#include "core/det_math.h"
#include "core/game_config.h"

LevelData::LevelData()
    : grid(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH) {}

// Height is ignored; (0, 0, -1) gives atan2(1, 0), a positive quarter turn.
double LevelData::yaw_for(const glm::vec3& direction) {
  return detmath::atan2(-static_cast<double>(direction.z), static_cast<double>(direction.x));
}
