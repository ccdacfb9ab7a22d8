#include "render/clusters.h"

#include <set>

#include <gtest/gtest.h>

#include "scene/mesh_builders.h"

namespace {

// A strip of unit quads along x from x0, at height y, facing up.
void add_strip(MeshArrays& a, float x0, int quads, float z, float y) {
  for (int i = 0; i < quads; ++i) {
    const auto start = static_cast<std::int32_t>(a.positions.size());
    const float x = x0 + static_cast<float>(i);
    a.positions.insert(a.positions.end(), {{x, y, z}, {x, y, z + 1}, {x + 1, y, z + 1}, {x + 1, y, z}});
    MeshBuilders::add_quad_indices(a, start);
  }
}

TEST(RenderClusters, EveryTriangleLandsOnceInTheColumnOfItsCentre) {
  MeshArrays a;
  add_strip(a, 0.0F, 16, 0.0F, 13.0F);   // across two 8 m columns
  add_strip(a, 0.0F, 16, 12.0F, 20.0F);  // the next row of columns, higher up
  const ClusteredTriangles c = cluster_triangles(a, 8.0F);
  ASSERT_EQ(c.clusters.size(), 4U);
  std::set<std::uint32_t> seen;
  std::uint32_t next = 0;
  for (const TriangleCluster& cl : c.clusters) {
    EXPECT_EQ(cl.first_triangle, next);  // clusters tile the order without gaps
    next += cl.triangle_count;
    EXPECT_EQ(cl.triangle_count, 16U);   // 8 quads of 2 triangles
    for (std::uint32_t i = cl.first_triangle; i < cl.first_triangle + cl.triangle_count; ++i) {
      const std::uint32_t t = c.order[i];
      seen.insert(t);
      for (int k = 0; k < 3; ++k) {
        const glm::vec3& p = a.positions[static_cast<std::size_t>(a.indices[t * 3 + k])];
        for (int axis = 0; axis < 3; ++axis) {
          EXPECT_GE(p[axis], cl.bounds.min[axis]);
          EXPECT_LE(p[axis], cl.bounds.max[axis]);
        }
      }
    }
    EXPECT_LE(cl.bounds.max.x - cl.bounds.min.x, 8.0F);
  }
  EXPECT_EQ(next, a.triangle_count());
  EXPECT_EQ(seen.size(), a.triangle_count());
  // Row by row: the low row's two columns along x, then the high row's.
  EXPECT_FLOAT_EQ(c.clusters[0].bounds.max.y, 13.0F);
  EXPECT_FLOAT_EQ(c.clusters[1].bounds.min.x, 8.0F);
  EXPECT_FLOAT_EQ(c.clusters[2].bounds.min.y, 20.0F);
}

TEST(RenderClusters, WithinAColumnTrianglesKeepTheirOrder) {
  MeshArrays a;
  add_strip(a, 0.0F, 4, 0.0F, 0.0F);
  add_strip(a, 100.0F, 1, 0.0F, 0.0F);
  add_strip(a, 4.0F, 2, 0.0F, 0.0F);  // back in the first column
  const ClusteredTriangles c = cluster_triangles(a, 8.0F);
  ASSERT_EQ(c.clusters.size(), 2U);
  EXPECT_EQ(c.order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 8, 9}));
  EXPECT_TRUE(cluster_triangles(MeshArrays{}, 8.0F).clusters.empty());
}

}  // namespace
