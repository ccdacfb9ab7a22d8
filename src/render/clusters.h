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

// Which way a triangle faces, for culling whole groups of back faces before the GPU sees
// them: FACING_POS_X ... FACING_NEG_Z for a triangle whose normal lies along an axis (the
// game's triangles are clockwise seen from the front), FACING_ANY for any other.
inline constexpr int FACING_ANY = -1;
inline constexpr int FACING_POS_X = 0;
inline constexpr int FACING_NEG_X = 1;
inline constexpr int FACING_POS_Y = 2;
inline constexpr int FACING_NEG_Y = 3;
inline constexpr int FACING_POS_Z = 4;
inline constexpr int FACING_NEG_Z = 5;
int facing_of(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
// Whether a triangle facing that way anywhere in the box can show its front to an eye there
// (conservative: false only when every such triangle is seen from behind).
bool can_face(int facing, const Aabb& box, const glm::vec3& eye);

