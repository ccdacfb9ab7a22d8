// Level generation: from a level seed to the complete level record. Every draw comes from a
// generator seeded by a seed stream of the level seed, in a fixed order, so one seed always
// gives one level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_config.h"
#include "core/rng.h"
#include "level/level_data.h"

namespace LevelGenerator {

class RoadColumns;  // stage_support.h: the road sampled at every column centre

// Salts of the level's seed streams.
inline constexpr std::int64_t SALT_ROAD = 1;
inline constexpr std::int64_t SALT_TERRAIN = 2;
inline constexpr std::int64_t SALT_TREES = 3;  // + 100: tree density noise, + 200: species noise
inline constexpr std::int64_t SALT_WORKS = 4;
inline constexpr std::int64_t SALT_BANKS = 5;  // + 100: bank crest noise

// Distance of a lane centre from the road's centre line.
inline constexpr double LANE_OFFSET = GameConfig::LANE_WIDTH * 0.5;

// A new generator seeded with the seed stream of (level seed, salt).
Rng _rng(std::int64_t seed, std::int64_t salt);

// Length, start and closed direction of the works, and the works zone around them.
void _plan_works(LevelData& level, Rng& rng);

// Lateral sign of the closed lane: -1 when the east-bound lane is dug up, +1 otherwise.
double _closed_sign(const LevelData& level);

// Lateral offset of a direction's lane centre at x. The closed direction swings across into
// the open lane over the taper before the works and back after them.
double lane_offset(const LevelData& level, Dir direction, double x);

// The two lane paths (321 points each, every 0.5 m) and each direction's stop position.
void _build_lanes(LevelData& level);

// ---- The whole pipeline --------------------------------------------------------------------

// A complete level for a seed: road, works plan, terrain, dug works, banks, forest, lanes,
// lights and props. The same seed always gives an equal record. Shared, because the world
// builder, the traffic manager and the recovery crew all hold it for the level's life.
std::shared_ptr<LevelData> generate(std::int64_t seed);

// ---- Terrain, dug works and verge banks (terrain.cpp) --------------------------------------

// The y of each column's surface block, at index x * MAP_WIDTH + z. A working array of the
// generator: the terrain makes it, the banks raise it, the forest reads it.
using HeightMap = std::vector<int>;
inline std::size_t height_index(int x, int z) {
  return static_cast<std::size_t>(x) * GameConfig::MAP_WIDTH + z;
}

// Fills the whole grid: the road bed with its dashed centre line and kerbs, and natural
// ground rising away from the road, with sand and water in the hollows.
HeightMap _terrain(LevelData& level, std::int64_t seed);
// Each stage can take the road's column samples from the caller, so a whole generation
// samples the road once instead of once a stage.
HeightMap _terrain(LevelData& level, std::int64_t seed, const RoadColumns& road);

// Digs up the closed lane: gravel patches, a trench in the middle and a spoil heap west of it.
void _dig_works(LevelData& level);
void _dig_works(LevelData& level, const RoadColumns& road);

// A soft dirt bank beside each approach to the works zone, on that direction's own side.
// Two draws from `rng`: the east bank's length, then the west bank's.
void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed, Rng& rng);
void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed, Rng& rng,
                  const RoadColumns& road);
// The same with the bank generator of the seed.
void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed);

// ---- Forest and ground cover (forest.cpp) --------------------------------------------------

// Trees and ground cover on every grass column at least 6.5 m from the centre line and two
// columns inside the map's edge; draws from `rng` in column order.
void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed, Rng& rng);
void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed, Rng& rng,
             const RoadColumns& road);
// The same with the forest generator of the seed.
void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed);

// True when no trunk stands within r columns of (x, z); columns off the map are ignored.
bool _clear_around(const std::vector<std::uint8_t>& occupancy, int x, int z, int r);

// Writes the block only over air or a plant, so leaves never replace a trunk or the ground.
void _soft_set(VoxelGrid& grid, int x, int y, int z, Blocks::Block block);

// An oak or birch with its trunk base at (x, y, z): nine draws (trunk height, then the eight
// corners of the two lower crown layers).
void _broadleaf(VoxelGrid& grid, int x, int y, int z, Rng& rng, Blocks::Block log,
                Blocks::Block leaves, int min_trunk, int max_trunk);

// A pine with its trunk base at (x, y, z): one draw, the trunk height 6 to 9.
void _pine(VoxelGrid& grid, int x, int y, int z, Rng& rng);

// ---- Lights and props (props.cpp) ----------------------------------------------------------

// The point d metres across the road at x, standing on the highest opaque block of its own
// column (never on water or plants; y = 0 over a column with nothing opaque).
glm::vec3 _ground_point(const LevelData& level, double x, double d);

// Appends a prop at _ground_point (x, d).
void _add(LevelData& level, PropKind kind, double x, double d, double yaw);

// Light positions and yaws, then every prop in placement order. Needs the column summaries.
void _place_props(LevelData& level);

}  // namespace LevelGenerator
