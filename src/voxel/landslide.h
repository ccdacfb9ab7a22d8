// Landslide: a patch of soft verge bank giving way under a queue jumper. The top one or two
// soft blocks of every column in a small disc fall away, each dropping a block of dirt a
// little further toward the road where the ground there lies low enough; the grid's column
// summaries are brought up to date and the area whose meshes must be rebuilt is returned.
#pragma once

#include <functional>
#include <optional>

#include <glm/vec2.hpp>

class Rng;
class VoxelGrid;

// A rectangle of grid columns: x and z of its first column and its extent along each axis.
struct BlockRect {
  int x = 0;
  int z = 0;
  int size_x = 0;
  int size_z = 0;

  bool has_area() const { return size_x > 0 && size_z > 0; }
  friend bool operator==(const BlockRect&, const BlockRect&) = default;
};

namespace Landslide {

// Signed distance of a flat point (x, z) from the road's centre line: the level road's
// `lateral`. Taken as a function so the voxel module needs nothing from the level module,
// which is built on top of it; the overloads below accept the road itself.
using Lateral = std::function<double(double x, double z)>;

inline constexpr double RADIUS = 2.6;             // of the collapsing disc, m
inline constexpr double SPILL_DISTANCE = 2.0;     // from a removed column to where it lands, m
inline constexpr double SPILL_MIN_LATERAL = 5.5;  // no spill lands nearer the centre line, m

// Collapses the bank around `centre` (flat x, z). `toward` is the flat unit direction from
// the bank toward the road; `rng` gives one depth draw (1 or 2) per column of the disc that
// is off the road. Returns the changed columns grown by one on every side (the area to
// remesh), or the empty rectangle when nothing fell.
BlockRect collapse(VoxelGrid& grid, const Lateral& lateral, const glm::dvec2& centre,
                   const glm::dvec2& toward, Rng& rng);

// Drops one dirt block on the ground of the column under `at`, when that column is far
// enough from the road and its ground lies at least two blocks below from_y. Returns the
// column (x, z) it landed in, if any. Does not touch the column summaries.
std::optional<glm::ivec2> _spill(VoxelGrid& grid, const Lateral& lateral, const glm::dvec2& at,
                                 int from_y);

template <class Road>
  requires requires(const Road& road) { road.lateral(0.0, 0.0); }
BlockRect collapse(VoxelGrid& grid, const Road& road, const glm::dvec2& centre,
                   const glm::dvec2& toward, Rng& rng) {
  return collapse(grid, Lateral([&road](double x, double z) { return road.lateral(x, z); }),
                  centre, toward, rng);
}

template <class Road>
  requires requires(const Road& road) { road.lateral(0.0, 0.0); }
std::optional<glm::ivec2> _spill(VoxelGrid& grid, const Road& road, const glm::dvec2& at,
                                 int from_y) {
  return _spill(grid, Lateral([&road](double x, double z) { return road.lateral(x, z); }), at,
                from_y);
}

}  // namespace Landslide
