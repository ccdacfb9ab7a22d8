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

namespace {

// A unit square's first half as the game winds it (clockwise seen from the side its normal
// points to), for each of the six ways.
struct Way {
  glm::vec3 a, b, c;
  int facing;
};

TEST(RenderFacing, AxisTrianglesFaceTheirWayAndTiltedOnesAnyWay) {
  const Way ways[] = {
      {{1, 0, 0}, {1, 1, 1}, {1, 1, 0}, FACING_POS_X}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, FACING_NEG_X},
      {{0, 1, 0}, {1, 1, 1}, {0, 1, 1}, FACING_POS_Y}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, FACING_NEG_Y},
      {{0, 0, 1}, {1, 1, 1}, {1, 0, 1}, FACING_POS_Z}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, FACING_NEG_Z},
      {{0, 0, 0}, {1, 1, 0}, {0, 0.5F, 1}, FACING_ANY},  {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, FACING_ANY},
  };
  for (const Way& w : ways) {
    EXPECT_EQ(facing_of(w.a, w.b, w.c), w.facing) << w.a.x << "," << w.a.y << "," << w.a.z;
    if (w.facing == FACING_ANY) continue;
    // Reversed, the triangle faces the other way along the same axis.
    EXPECT_EQ(facing_of(w.a, w.c, w.b), w.facing ^ 1);
  }
}

TEST(RenderFacing, AGroupIsKeptWhenAnyOfItsBoxFacesTheEye) {
  const Aabb box{{10, 10, 10}, {18, 14, 18}};
  const struct {
    glm::vec3 eye;
    bool shows[6];  // +x -x +y -y +z -z
  } cases[] = {
      {{40, 60, 40}, {true, false, true, false, true, false}},  // above, past the far corner
      {{0, 60, 0}, {false, true, true, false, false, true}},    // above, before the near corner
      {{14, 60, 14}, {true, true, true, false, true, true}},    // straight above: every side
      {{14, 0, 14}, {true, true, false, true, true, true}},     // below: no tops
  };
  for (const auto& c : cases) {
    for (int f = 0; f < 6; ++f) EXPECT_EQ(can_face(f, box, c.eye), c.shows[f]) << "facing " << f;
    EXPECT_TRUE(can_face(FACING_ANY, box, c.eye));
  }
}

}  // namespace
