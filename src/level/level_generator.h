// Level generation: from a level seed to the complete level record. Every draw comes from a
// generator seeded by a seed stream of the level seed, in a fixed order, so one seed always
// gives one level.
#pragma once

#include <cstdint>

#include "core/game_config.h"
#include "core/rng.h"
#include "level/level_data.h"

namespace LevelGenerator {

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

}  // namespace LevelGenerator
