// The ground of a level: road bed and natural terrain, the dug works in the closed lane, and
// the soft verge banks that queue jumpers drive over.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/det_math.h"
#include "core/noise.h"
#include "core/seed_util.h"
#include "level/level_generator.h"
#include "level/stage_support.h"

namespace LevelGenerator {

namespace {

using namespace Blocks;
using GameConfig::MAP_HEIGHT;
using GameConfig::MAP_LENGTH;
using GameConfig::MAP_WIDTH;
using GameConfig::ROAD_Y;
using GameConfig::WATER_LEVEL;

// Fills y = from .. to of a column (both inside the grid).
inline void fill(Block* column, int from, int to, Block block) {
  if (to >= from) std::fill(column + from, column + to + 1, block);
}

// The road bed under the asphalt: rock, a gravel layer, then the surface.
void road_bed(Block* column, Block surface) {
  fill(column, 0, ROAD_Y - 2, STONE);
  column[ROAD_Y - 1] = GRAVEL;
  column[ROAD_Y] = surface;
}

// Which surface the road shows at x, ad metres from the centre line: 0 the kerb, 1 asphalt,
// 2 the centre line's paint, which is dashed: 3 m of paint, 3 m of gap, from x = 0.
int road_surface_index(int x, double ad) {
  if (ad >= GameConfig::ROAD_HALF_WIDTH) return 0;
  return ad < 0.5 && (x / 3) % 2 == 0 ? 2 : 1;
}

// Natural ground of surface height h: rock, three layers of dirt, grass or (at and below the
// water level) sand, and water filling the hollow up to the water level.
void natural_column(Block* column, int h) {
  fill(column, 0, h - 4, STONE);
  fill(column, h - 3, h - 1, DIRT);
  column[h] = h <= WATER_LEVEL ? SAND : GRASS;
  fill(column, h + 1, WATER_LEVEL, WATER);
}

// The terrain writes every column whole over an all-air grid, and every column it writes is
// one of a few images: the road bed under each of its three surfaces, or natural ground of
// each height the clamp allows. Copying a ready image is cheaper than filling layer by layer.
constexpr int LOWEST_GROUND = 3;
constexpr int HIGHEST_GROUND = MAP_HEIGHT - 14;

class ColumnImages {
 public:
  using Image = std::array<Block, MAP_HEIGHT>;

  ColumnImages() {
    const Block surfaces[3] = {KERB, ASPHALT, ASPHALT_LINE};
    for (int i = 0; i < 3; ++i) {
      _road[i].fill(AIR);
      road_bed(_road[i].data(), surfaces[i]);
    }
    for (int h = LOWEST_GROUND; h <= HIGHEST_GROUND; ++h) {
      Image& image = _natural[h - LOWEST_GROUND];
      image.fill(AIR);
      natural_column(image.data(), h);
    }
  }

  // The road bed at x, ad metres from the centre line (inside the kerb's half width).
  const Image& road(int x, double ad) const { return _road[road_surface_index(x, ad)]; }
  // Natural ground whose surface block is at h (LOWEST_GROUND .. HIGHEST_GROUND).
  const Image& natural(int h) const { return _natural[h - LOWEST_GROUND]; }

 private:
  std::array<Image, 3> _road{};
  std::array<Image, HIGHEST_GROUND - LOWEST_GROUND + 1> _natural{};
};

const ColumnImages& column_images() {
  static const ColumnImages images;
  return images;
}

// The valley's shape u^1.6 over u in [0, 1], read from a table of detmath::pow by linear
// interpolation: a tenth of the cost of pow. Only the rounded height of a column survives,
// so the table's value is used only where it cannot change the rounding (see _terrain).
class ValleyCurve {
 public:
  static constexpr int STEPS = 1024;
  // u^1.6 is convex, so the chord over [a, b] errs by at most (b - a)(f'(b) - f'(a)) / 4,
  // largest on the first step: 0.4 h^1.6 for h = 1 / STEPS (6.1e-6), plus a few ulps.
  static constexpr double MAX_ERROR = 6.2e-6;

  ValleyCurve() {
    for (int i = 0; i <= STEPS; ++i) _table[i] = detmath::pow(static_cast<double>(i) / STEPS, 1.6);
  }
  double approx(double u) const {
    const double p = u * STEPS;
    const int i = std::min(static_cast<int>(p), STEPS - 1);
    return _table[i] + (_table[i + 1] - _table[i]) * (p - i);
  }

 private:
  std::array<double, STEPS + 1> _table{};
};

const ValleyCurve& valley_curve() {
  static const ValleyCurve curve;
  return curve;
}

constexpr double VALLEY_DEPTH = 9.0;
// A column whose unrounded height lies this close to a half is computed with pow itself:
// comfortably more than the table's error carried through the blend (9 x MAX_ERROR).
constexpr double ROUNDING_GUARD = 2e-4;
static_assert(ROUNDING_GUARD > 2.0 * VALLEY_DEPTH * ValleyCurve::MAX_ERROR);

}  // namespace

HeightMap _terrain(LevelData& level, std::int64_t seed) {
  return _terrain(level, seed, RoadColumns(level.road));
}

HeightMap _terrain(LevelData& level, std::int64_t seed, const RoadColumns& road) {
  Noise hills(SeedUtil::stream(seed, SALT_TERRAIN), 4);
  hills.set_frequency(0.025);

  VoxelGrid& grid = level.grid;
  const ColumnImages& images = column_images();
  HeightMap heights(static_cast<std::size_t>(MAP_LENGTH) * MAP_WIDTH, ROAD_Y);
  // A row of columns at a time: first where each lies from the road, then the hills' noise
  // at the columns beyond the flat verge all in one call, then the columns themselves.
  std::array<double, MAP_WIDTH> lateral{};
  std::array<double, MAP_WIDTH> rise{};  // how far the hills' shape shows, 0 on the flat verge
  std::array<double, MAP_WIDTH> xs{};
  std::array<double, MAP_WIDTH> zs{};
  std::array<double, MAP_WIDTH> noise{};
  for (int x = 0; x < MAP_LENGTH; ++x) {
    std::size_t sampled = 0;
    for (int z = 0; z < MAP_WIDTH; ++z) {
      lateral[z] = std::fabs(road.lateral(x, z));
      // Up to 4.5 m the verge is flat at road level whatever the hills do, so the noise is
      // only worth sampling beyond it (the blend below gives exactly 12 there).
      rise[z] = smoothstep(4.5, 13.0, lateral[z]);
      if (lateral[z] >= GameConfig::KERB_HALF_WIDTH && rise[z] > 0.0) {
        xs[sampled] = x;
        zs[sampled] = z;
        ++sampled;
      }
    }
    hills.get_noise_2d_many(xs.data(), zs.data(), sampled, noise.data());
    std::size_t next = 0;
    for (int z = 0; z < MAP_WIDTH; ++z) {
      // A column's cells are consecutive bytes from y = 0 up, so each column is one copy.
      Block* column = &grid.data[grid.index_of(x, 0, z)];
      const double ad = lateral[z];
      if (ad < GameConfig::KERB_HALF_WIDTH) {
        std::memcpy(column, images.road(x, ad).data(), MAP_HEIGHT);
        heights[height_index(x, z)] = ROAD_Y;
        continue;
      }
      const double t = rise[z];
      double h_exact = ROAD_Y;
      if (t > 0.0) {
        const double n = noise[next++];
        // The ground climbs away from the road, by up to 9 blocks 36 m from the centre line.
        const double u = std::clamp((ad - 4.0) / 32.0, 0.0, 1.0);
        const auto blend = [n, t](double shape) {
          const double valley = shape * VALLEY_DEPTH;
          const double natural = 12.0 + 6.0 * n + valley - 1.0;
          return 12.0 + (natural - 12.0) * t;
        };
        h_exact = blend(valley_curve().approx(u));
        if (std::fabs(h_exact - (std::floor(h_exact) + 0.5)) < ROUNDING_GUARD) {
          h_exact = blend(detmath::pow(u, 1.6));  // too near a half to trust the table
        }
      }
      const int h =
          std::clamp(static_cast<int>(std::round(h_exact)), LOWEST_GROUND, HIGHEST_GROUND);
      std::memcpy(column, images.natural(h).data(), MAP_HEIGHT);
      heights[height_index(x, z)] = h;
    }
  }
  return heights;
}

void _dig_works(LevelData& level) { _dig_works(level, RoadColumns(level.road)); }

void _dig_works(LevelData& level, const RoadColumns& road) {
  Noise patches(level.seed_value);  // seeded with the level seed itself
  patches.set_frequency(0.2);

  VoxelGrid& grid = level.grid;
  const double cs = _closed_sign(level);
  const double mid = (level.works_start_x + level.works_end_x) / 2.0;
  const int x_from = static_cast<int>(level.works_start_x) + 1;
  const int x_to = static_cast<int>(level.works_end_x) - 2;
  for (int x = std::max(x_from, 0); x <= std::min(x_to, MAP_LENGTH - 1); ++x) {
    const bool trench_x = mid - 3.0 <= x && x <= mid + 3.0;
    const bool heap_x = mid - 9.0 <= x && x <= mid - 6.0;
    const bool heap_top_x = mid - 8.0 <= x && x <= mid - 7.0;
    for (int z = 0; z < MAP_WIDTH; ++z) {
      const double d = road.lateral(x, z) * cs;  // toward the closed lane's outer edge
      if (d < 0.4 || d > 3.0) continue;
      if (patches.get_noise_2d(x, z) > -0.1) grid.set_block(x, ROAD_Y, z, GRAVEL);
      const bool in_band = d >= 1.0 && d <= 2.6;
      if (trench_x && in_band) {
        grid.set_block(x, ROAD_Y, z, AIR);
        grid.set_block(x, ROAD_Y - 1, z, AIR);
        grid.set_block(x, ROAD_Y - 2, z, DIRT);
      }
      if (heap_x && in_band) {
        grid.set_block(x, ROAD_Y + 1, z, DIRT);
        if (heap_top_x && d >= 1.4 && d <= 2.2) grid.set_block(x, ROAD_Y + 2, z, DIRT);
      }
    }
  }
}

void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed) {
  Rng rng = _rng(seed, SALT_BANKS);
  _embankments(level, heights, seed, rng);
}

void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed, Rng& rng) {
  _embankments(level, heights, seed, rng, RoadColumns(level.road));
}

void _embankments(LevelData& level, HeightMap& heights, std::int64_t seed, Rng& rng,
                  const RoadColumns& road) {
  Noise crest_noise(SeedUtil::stream(seed, SALT_BANKS + 100));  // one field for both banks
  crest_noise.set_frequency(0.09);

  VoxelGrid& grid = level.grid;
  for (const Dir dir : {EAST, WEST}) {
    const double side = dir == EAST ? GameConfig::east_side() : -GameConfig::east_side();
    const double stop_x = dir == EAST ? level.zone_start_x : level.zone_end_x;
    const double back = dir == EAST ? -1.0 : 1.0;  // upstream, where this traffic comes from
    const double length = rng.randf_range(26.0, 40.0);
    const double near_x = stop_x - back * 4.0;  // the bank starts 4 m inside the zone
    const double far_x = stop_x + back * length;
    const int x_from = std::max(static_cast<int>(std::floor(std::min(near_x, far_x))), 0);
    const int x_to =
        std::min(static_cast<int>(std::ceil(std::max(near_x, far_x))), MAP_LENGTH - 1);
    for (int x = x_from; x <= x_to; ++x) {
      const double along = (x + 0.5 - near_x) * back;
      // Rises over the 4 m up to the stop line, dies away past its far end.
      const double taper = std::min(smoothstep(0.0, 4.0, along),
                                    1.0 - smoothstep(length - 2.0, length + 4.0, along));
      const double crest =
          std::clamp(2.0 + 2.6 * crest_noise.get_noise_1d(x), 0.8, 3.4) * taper;
      for (int z = 0; z < MAP_WIDTH; ++z) {
        const double dd = road.lateral(x, z) * side;
        if (dd < 5.0 || dd > 10.5) continue;
        // A rise from 5 to 7.5 m, a flat top to 9 m, a fall to 10.5 m.
        const double profile = dd < 9.0 ? std::clamp((dd - 5.0) / 2.5, 0.0, 1.0)
                                        : std::clamp((10.5 - dd) / 1.5, 0.0, 1.0);
        const int top = static_cast<int>(std::round(12.0 + crest * profile));
        int& h = heights[height_index(x, z)];
        if (top <= h) continue;
        // The old surface (grass or sand) and any water under the new top become dirt.
        for (int y = h; y <= top; ++y) grid.set_block(x, y, z, DIRT);
        h = top;
      }
    }
  }
}

}  // namespace LevelGenerator
