// Clusters: a big mesh's triangles (a terrain chunk) sorted into square columns of the ground,
// each with its own bounds, so every view and shadow cascade culls the parts it cannot see
// instead of drawing the whole chunk. Triangle order within a surface does not matter to an
// opaque or alpha-cut surface, so sorting them changes nothing on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "render/bounds.h"
#include "scene/mesh.h"

struct TriangleCluster {
  std::uint32_t first_triangle = 0;  // in the reordered triangle list
  std::uint32_t triangle_count = 0;
  Aabb bounds;
};

struct ClusteredTriangles {
  std::vector<std::uint32_t> order;  // triangle indices of the surface, cluster by cluster
  std::vector<TriangleCluster> clusters;
};

// Sorts the triangles by the column (cell × cell metres in x and z) that holds their centre,
// columns row by row (z, then x along the row) and triangles in their original order within
// a column.
ClusteredTriangles cluster_triangles(const MeshArrays& arrays, float cell);
