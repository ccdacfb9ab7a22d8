#include "voxel/landslide.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "core/game_config.h"
#include "core/rng.h"
#include "voxel/blocks.h"
#include "voxel/voxel_grid.h"

namespace Landslide {

namespace {

// The road, its kerb and the first half metre beyond never slide.
constexpr double STABLE_LATERAL = GameConfig::KERB_HALF_WIDTH + 0.5;

struct ColumnBox {
  glm::ivec2 lo{1 << 30, 1 << 30};
  glm::ivec2 hi{-1, -1};

  void include(glm::ivec2 column) {
    lo = glm::min(lo, column);
    hi = glm::max(hi, column);
  }
  bool empty() const { return hi.x < 0; }
};

}  // namespace

std::optional<glm::ivec2> _spill(VoxelGrid& grid, const Lateral& lateral, const glm::dvec2& at,
                                 int from_y) {
  const int x = static_cast<int>(std::floor(at.x));
  const int z = static_cast<int>(std::floor(at.y));
  if (std::fabs(lateral(x + 0.5, z + 0.5)) < SPILL_MIN_LATERAL) return std::nullopt;
  const int ground = grid.ground_below(x, z, from_y);
  // The landing column must lie at least two blocks below the block that fell.
  if (ground < 0 || ground >= from_y - 1) return std::nullopt;
  grid.set_block(x, ground + 1, z, Blocks::DIRT);  // over air, a plant or water alike
  return glm::ivec2(x, z);
}

BlockRect collapse(VoxelGrid& grid, const Lateral& lateral, const glm::dvec2& centre,
                   const glm::dvec2& toward, Rng& rng) {
  ColumnBox changed;
  const int x0 = static_cast<int>(std::floor(centre.x - RADIUS));
  const int x1 = static_cast<int>(std::floor(centre.x + RADIUS));
  const int z0 = static_cast<int>(std::floor(centre.y - RADIUS));
  const int z1 = static_cast<int>(std::floor(centre.y + RADIUS));
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      const glm::dvec2 c(x + 0.5, z + 0.5);
      const glm::dvec2 off = c - centre;
      if (std::sqrt(off.x * off.x + off.y * off.y) > RADIUS) continue;
      if (std::fabs(lateral(c.x, c.y)) < STABLE_LATERAL) continue;
      int top = grid.ground_below(x, z, grid.size_y - 1);
      // Drawn for every column of the disc off the road, whether or not anything falls, so
      // the stream's position never depends on the terrain.
      const auto depth = rng.randi_range(1, 2);
      const glm::dvec2 landing = c + toward * SPILL_DISTANCE;
      int removed = 0;
      while (removed < depth && top > GameConfig::ROAD_Y &&
             Blocks::is_soft(grid.get_block(x, top, z))) {
        if (Blocks::is_plant(grid.get_block(x, top + 1, z))) grid.set_block(x, top + 1, z, Blocks::AIR);
        grid.set_block(x, top, z, Blocks::AIR);
        if (const auto landed = _spill(grid, lateral, landing, top)) changed.include(*landed);
        ++removed;
        --top;
      }
      if (removed > 0) changed.include({x, z});
    }
  }
  if (changed.empty()) return {};
  for (int x = changed.lo.x; x <= changed.hi.x; ++x) {
    for (int z = changed.lo.y; z <= changed.hi.y; ++z) grid.recalc_column(x, z);
  }
  return {changed.lo.x - 1, changed.lo.y - 1, changed.hi.x - changed.lo.x + 3,
          changed.hi.y - changed.lo.y + 3};
}

}  // namespace Landslide
