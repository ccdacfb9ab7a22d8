/*
 * Builds a level in stages that all write into one shared LevelData. The road comes first, since
 * every later stage measures from it, then the works plan, whose zone and closed direction steer
 * the digging, banks, lanes and props. Road, works, banks and trees each draw from their own
 * salted generator, so an extra draw in one leaves the others' sequences unchanged.
 */
#include "level/level_generator.h"

#include <algorithm>
#include <cmath>

#include "core/seed_util.h"
#include "level/stage_support.h"

namespace LevelGenerator {

Rng _rng(std::int64_t seed, std::int64_t salt) {
  return Rng(static_cast<std::uint64_t>(SeedUtil::stream(seed, salt)));
}

void _plan_works(LevelData& level, Rng& rng) {
  const double length = rng.randf_range(22.0, 36.0);
  // The start's upper bound depends on the length, so the length is drawn first. A length of 30.4
  // and a start of 60.2 give works from 60 to 90 and a zone from 50 to 100.
  level.works_start_x = std::round(rng.randf_range(58.0, 102.0 - length));
  level.works_end_x = level.works_start_x + std::round(length);
  level.taper_length = 7.0;
  level.closed_dir = rng.randf() < 0.5 ? EAST : WEST;
  level.zone_start_x = level.works_start_x - level.taper_length - 3.0;
  level.zone_end_x = level.works_end_x + level.taper_length + 3.0;
}

double _closed_sign(const LevelData& level) {
  return level.closed_dir == EAST ? GameConfig::east_side() : -GameConfig::east_side();
}

double lane_offset(const LevelData& level, Dir direction, double x) {
  const double own = direction == EAST ? GameConfig::east_side() * LANE_OFFSET
                                       : -GameConfig::east_side() * LANE_OFFSET;
  if (direction != level.closed_dir) return own;
  const double ws = level.works_start_x;
  const double we = level.works_end_x;
  const double taper = level.taper_length;
  double t = 0.0;
  if (x >= ws - taper && x < ws) {
    t = smoothstep(ws - taper, ws, x);
  } else if (x >= ws && x <= we) {
    t = 1.0;
  } else if (x > we && x <= we + taper) {
    t = 1.0 - smoothstep(we, we + taper, x);
  }
  // Blends from own to -own: t = 0.5, reached 3.5 m before the works, puts the lane on the centre
  // line.
  return own + (-own - own) * t;
}

void _build_lanes(LevelData& level) {
  constexpr int SAMPLES = GameConfig::MAP_LENGTH * 2 + 1;  // every 0.5 m, both ends included
  const double y = GameConfig::DRIVE_SURFACE_Y;
  // Both lanes pass the same x values, the west one from the far end: the road is sampled
  // once for both (x = MAP_LENGTH - i * 0.5 is exactly sample SAMPLES - 1 - i).
  std::vector<RoadCurve::Sample> road;
  road.reserve(SAMPLES);
  for (int i = 0; i < SAMPLES; ++i) road.push_back(level.road.sample(i * 0.5));
  std::vector<glm::vec3> east;
  std::vector<glm::vec3> west;
  east.reserve(SAMPLES);
  west.reserve(SAMPLES);
  for (int i = 0; i < SAMPLES; ++i) {
    const RoadCurve::Sample& at = road[static_cast<std::size_t>(i)];
    east.push_back(RoadCurve::point(at, lane_offset(level, EAST, at.x), y));
  }
  for (int i = 0; i < SAMPLES; ++i) {
    // Reversed so that the west path's points follow its direction of travel; i = 0 takes sample
    // 320, at x = 160.
    const RoadCurve::Sample& at = road[static_cast<std::size_t>(SAMPLES - 1 - i)];
    west.push_back(RoadCurve::point(at, lane_offset(level, WEST, at.x), y));
  }
  level.lanes.clear();
  level.lanes.emplace_back(std::move(east));
  level.lanes.emplace_back(std::move(west));
  // Needs the lanes stored above, east first, because they are indexed by direction. Each
  // direction stops at the zone end it reaches first.
  level.stop_s = {level.lanes[EAST].s_at_x(level.zone_start_x),
                  level.lanes[WEST].s_at_x(level.zone_end_x)};
}

std::shared_ptr<LevelData> generate(std::int64_t seed) {
  auto level = std::make_shared<LevelData>();  // a 160 x 40 x 72 grid of air
  level->seed_value = seed;
  Rng road_rng = _rng(seed, SALT_ROAD);
  level->road = RoadCurve(road_rng);
  Rng works_rng = _rng(seed, SALT_WORKS);
  _plan_works(*level, works_rng);

  const RoadColumns road(level->road);
  HeightMap heights = _terrain(*level, seed, road);
  // Must follow the terrain, which overwrites whole columns and would fill the trench again.
  _dig_works(*level, road);
  Rng banks_rng = _rng(seed, SALT_BANKS);
  _embankments(*level, heights, seed, banks_rng, road);
  Rng trees_rng = _rng(seed, SALT_TREES);
  _forest(*level, heights, seed, trees_rng, road);
  // solid_top and everything after generation read the column summaries.
  level->grid.recalc_columns();

  _build_lanes(*level);
  _place_props(*level);
  return level;
}

}  // namespace LevelGenerator
