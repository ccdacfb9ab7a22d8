// Trees and ground cover. Every column of the forest area makes its draws in a fixed order,
// so the forest is fixed by the level seed; noise decides where trees thicken and which
// species grows where.
#include <algorithm>
#include <cmath>

#include "core/noise.h"
#include "core/seed_util.h"
#include "level/level_generator.h"
#include "level/stage_support.h"

namespace LevelGenerator {

namespace {

using namespace Blocks;
using GameConfig::MAP_LENGTH;
using GameConfig::MAP_WIDTH;

constexpr int EDGE = 2;                    // columns this close to the map edge are left bare
constexpr double COVER_MIN_LATERAL = 6.5;  // nothing grows nearer the centre line
constexpr double TREE_MIN_LATERAL = 8.5;   // no trunk nearer than this
constexpr double TREE_CHANCE_MAX = 0.09;
constexpr int PINE_ABOVE = GameConfig::ROAD_Y + 4;  // higher ground grows only pines

// Leaves by _soft_set over the square |dx|, |dz| <= r of one layer; radius 2 drops the corners.
void pine_layer(VoxelGrid& grid, int x, int y, int z, int r) {
  for (int dx = -r; dx <= r; ++dx) {
    for (int dz = -r; dz <= r; ++dz) {
      if (r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2) continue;
      _soft_set(grid, x + dx, y, z + dz, PINE_LEAVES);
    }
  }
}

}  // namespace

bool _clear_around(const std::vector<std::uint8_t>& occupancy, int x, int z, int r) {
  for (int cx = std::max(x - r, 0); cx <= std::min(x + r, MAP_LENGTH - 1); ++cx) {
    for (int cz = std::max(z - r, 0); cz <= std::min(z + r, MAP_WIDTH - 1); ++cz) {
      if (occupancy[height_index(cx, cz)] != 0) return false;
    }
  }
  return true;
}

void _soft_set(VoxelGrid& grid, int x, int y, int z, Block block) {
  const Block here = grid.get_block(x, y, z);
  if (here == AIR || is_plant(here)) grid.set_block(x, y, z, block);
}

void _broadleaf(VoxelGrid& grid, int x, int y, int z, Rng& rng, Block log, Block leaves,
                int min_trunk, int max_trunk) {
  const int trunk = static_cast<int>(rng.randi_range(min_trunk, max_trunk));
  for (int i = 0; i < trunk; ++i) grid.set_block(x, y + i, z, log);
  const int top = y + trunk;  // the first block above the trunk
  // Two 5 x 5 layers with ragged corners round the trunk's top, then two plus shapes.
  for (int ly = top - 2; ly <= top + 1; ++ly) {
    const bool lower = ly < top;
    const int r = lower ? 2 : 1;
    for (int dx = -r; dx <= r; ++dx) {
      for (int dz = -r; dz <= r; ++dz) {
        if (std::abs(dx) == r && std::abs(dz) == r) {
          if (!lower || rng.randf() < 0.5) continue;
        }
        _soft_set(grid, x + dx, ly, z + dz, leaves);
      }
    }
  }
}

void _pine(VoxelGrid& grid, int x, int y, int z, Rng& rng) {
  const int trunk = static_cast<int>(rng.randi_range(6, 9));
  for (int i = 0; i < trunk; ++i) grid.set_block(x, y + i, z, PINE_LOG);
  // Tiers alternate wide and narrow up the trunk and close to a point near the top.
  int k = 0;
  for (int ly = y + 2; ly <= y + trunk; ++ly, ++k) {
    const int remaining = y + trunk - ly;
    const bool even = k % 2 == 0;
    int r = remaining > 3 && even ? 2 : 1;
    if (remaining <= 1) r = even ? 1 : 0;
    pine_layer(grid, x, ly, z, r);
  }
  _soft_set(grid, x, y + trunk, z, PINE_LEAVES);
  _soft_set(grid, x, y + trunk + 1, z, PINE_LEAVES);  // the tip
}

void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed) {
  Rng rng = _rng(seed, SALT_TREES);
  _forest(level, heights, seed, rng);
}

void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed, Rng& rng) {
  _forest(level, heights, seed, rng, RoadColumns(level.road));
}

void _forest(LevelData& level, const HeightMap& heights, std::int64_t seed, Rng& rng,
             const RoadColumns& road) {
  Noise density(SeedUtil::stream(seed, SALT_TREES + 100));
  density.set_frequency(0.035);
  Noise species(SeedUtil::stream(seed, SALT_TREES + 200));
  species.set_frequency(0.02);

  VoxelGrid& grid = level.grid;
  std::vector<std::uint8_t> occupancy(static_cast<std::size_t>(MAP_LENGTH) * MAP_WIDTH, 0);
  for (int x = EDGE; x < MAP_LENGTH - EDGE; ++x) {
    for (int z = EDGE; z < MAP_WIDTH - EDGE; ++z) {
      const int h = heights[height_index(x, z)];
      // Road, kerb, sand, bank and dug columns are never grass, and neither is a column
      // whose grass an earlier column's stone replaced.
      if (grid.get_block(x, h, z) != GRASS) continue;
      const double ad = std::fabs(road.lateral(x, z));
      if (ad < COVER_MIN_LATERAL) continue;

      const double roll = rng.randf();
      // The chance never exceeds TREE_CHANCE_MAX, so most rolls are decided without
      // sampling the density noise; the outcome is the same either way.
      if (ad > TREE_MIN_LATERAL && roll < TREE_CHANCE_MAX &&
          roll < std::clamp((density.get_noise_2d(x, z) + 0.15) * 0.14, 0.003, 0.09) &&
          _clear_around(occupancy, x, z, 2)) {
        const double s = species.get_noise_2d(x, z);
        if (h > PINE_ABOVE || s > 0.3) {
          _pine(grid, x, h + 1, z, rng);
        } else if (s < -0.25) {
          _broadleaf(grid, x, h + 1, z, rng, BIRCH_LOG, BIRCH_LEAVES, 5, 7);
        } else {
          _broadleaf(grid, x, h + 1, z, rng, OAK_LOG, OAK_LEAVES, 4, 6);
        }
        occupancy[height_index(x, z)] = 1;
        continue;
      }

      const double cover = rng.randf();
      if (cover < 0.006) {
        grid.set_block(x, h + 1, z, COBBLE);
        if (rng.randf() < 0.5) grid.set_block(x + 1, h + 1, z, STONE);
      } else if (cover < 0.02) {
        grid.set_block(x, h + 1, z, OAK_LEAVES);  // a bush
      } else if (cover < 0.25) {
        grid.set_block(x, h + 1, z, TALL_GRASS);
      } else if (cover < 0.28) {
        static constexpr Block FLOWERS[3] = {FLOWER_RED, FLOWER_YELLOW, FLOWER_BLUE};
        grid.set_block(x, h + 1, z, FLOWERS[rng.randi_range(0, 2)]);
      }
    }
  }
}

}  // namespace LevelGenerator
