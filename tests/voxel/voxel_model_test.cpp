/*
 * Builds small voxel models and checks the meshes they turn into. paint hands out a palette index
 * for a colour and material kind, set_cell and box store that index in cells, and build_mesh emits
 * faces where a filled cell borders an empty one or the model's edge, grouped into one surface per
 * kind. Index 0 means an empty cell. Surfaces are recognised by their shared material, so the
 * fixture calls test_materials::ensure before each test.
 */
#include "voxel/voxel_model.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "materials_once.h"

namespace {

using Kind = SharedMaterials::Kind;

constexpr Color RED{0.8F, 0.1F, 0.1F};
constexpr Color BLUE{0.1F, 0.2F, 0.9F};

class VoxelModelTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
};

// Surfaces of a mesh by kind, found through the shared material each one carries.
const MeshArrays* surface_of(const Mesh& mesh, Kind kind) {
  for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
    // Kinds are told apart by comparing the material with the shared one, as a surface is not
    // looked up by kind. The result points into the mesh, so the mesh must outlive it; nullptr
    // means no surface has this kind.
    if (mesh.surface(i).material == SharedMaterials::for_kind(kind)) return &mesh.surface(i).arrays;
  }
  return nullptr;
}

int faces_with_normal(const MeshArrays& a, const glm::vec3& n) {
  int count = 0;
  // Each face owns four vertices in a row with one normal, so reading every fourth normal counts
  // faces. Exact comparison works because the normals are whole unit axes.
  for (std::size_t v = 0; v < a.normals.size(); v += 4) count += a.normals[v] == n;
  return count;
}

// Every triangle runs clockwise seen from the side its normal points to.
void expect_clockwise(const MeshArrays& a) {
  for (std::size_t t = 0; t + 2 < a.indices.size(); t += 3) {
    const glm::vec3 p0 = a.positions[a.indices[t]];
    const glm::vec3 p1 = a.positions[a.indices[t + 1]];
    const glm::vec3 p2 = a.positions[a.indices[t + 2]];
    const glm::vec3 n = a.normals[a.indices[t]];
    // The cross product of the two edges points towards a viewer who sees the corners run
    // counter-clockwise, so a negative dot product means clockwise. A triangle with no area gives
    // 0 and fails too. ASSERT leaves only this helper, not the calling test.
    ASSERT_LT(glm::dot(glm::cross(p1 - p0, p2 - p0), n), 0.0F) << "triangle " << t / 3;
  }
}

TEST_F(VoxelModelTest, SingleCellIsSixFlatColouredFacesWithADarkerBottom) {
  VoxelModel m(1, 1, 1, 0.2);
  const int p = m.paint(RED);
  m.set_cell(0, 0, 0, p);
  const auto mesh = m.build_mesh();
  ASSERT_EQ(mesh->surface_count(), 1U);
  EXPECT_EQ(mesh->surface(0).material, SharedMaterials::for_kind(Kind::PAINT));
  const MeshArrays& a = mesh->surface(0).arrays;
  ASSERT_TRUE(a.is_valid());
  // Faces share no vertices, since each needs its own normals: 6 faces of 4 vertices make 24, and
  // two triangles a face make 36 indices.
  EXPECT_EQ(a.vertex_count(), 24U);
  EXPECT_EQ(a.indices.size(), 36U);
  EXPECT_EQ(a.uvs.size(), 24U);
  for (std::size_t v = 0; v < a.positions.size(); ++v) {
    const glm::vec3 q = a.positions[v];
    EXPECT_FLOAT_EQ(std::fabs(q.x), 0.1F);
    EXPECT_FLOAT_EQ(std::fabs(q.z), 0.1F);
    EXPECT_TRUE(q.y == 0.0F || q.y == 0.2F) << q.y;
    EXPECT_EQ(a.uvs[v], glm::vec2(0.0F));
    const bool bottom = a.normals[v] == glm::vec3(0, -1, 0);
    if (bottom) {
      EXPECT_EQ(q.y, 0.0F);
    }
    // Shading is baked into the vertex colours: the downward face has its rgb scaled by 0.6, so
    // red 0.8 becomes 0.48, while alpha stays 1.
    const glm::vec4 expected = bottom ? glm::vec4(RED.r * 0.6F, RED.g * 0.6F, RED.b * 0.6F, 1.0F)
                                      : glm::vec4(RED.r, RED.g, RED.b, 1.0F);
    EXPECT_EQ(a.colors[v], expected) << "vertex " << v;
  }
  for (const glm::vec3 n : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                            glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
    EXPECT_EQ(faces_with_normal(a, n), 1);
  }
  expect_clockwise(a);
}

TEST_F(VoxelModelTest, PaletteKeepsOneEntryPerColourAndKind) {
  VoxelModel m(1, 1, 1, 1.0);
  // Indices start at 1 because 0 is kept for empty cells.
  EXPECT_EQ(m.paint(RED), 1);
  EXPECT_EQ(m.paint(RED), 1);
  EXPECT_EQ(m.paint(RED, Kind::GLASS), 2);
  EXPECT_EQ(m.paint(RED, Kind::PAINT), 1);
  Color nudged = RED;
  // Colours are matched exactly, not within a tolerance, so even this step gets its own entry.
  nudged.g = std::nextafter(nudged.g, 1.0F);  // the smallest step there is
  EXPECT_EQ(m.paint(nudged), 3);
  EXPECT_EQ(m.paint(RED.with_alpha(0.5F)), 4);
  // Only handed-out entries are counted; the empty index 0 is not.
  EXPECT_EQ(m.palette_size(), 4U);
  EXPECT_EQ(m.palette_colour(3), nudged);
  EXPECT_EQ(m.palette_kind(2), Kind::GLASS);
}

TEST_F(VoxelModelTest, BoxesAreInclusiveClippedAndOverwrite) {
  VoxelModel m(4, 2, 2, 1.0);
  const int p = m.paint(RED);
  const int q = m.paint(BLUE);
  const auto row = [&m](int y, int z) {
    std::vector<int> cells;
    for (int x = 0; x < m.size_x; ++x) cells.push_back(m.get_cell(x, y, z));
    return cells;
  };
  m.box(3, 0, 0, 1, 0, 0, p);  // x1 < x0: nothing
  EXPECT_EQ(row(0, 0), (std::vector<int>{0, 0, 0, 0}));
  m.box(-2, 0, 0, 1, 0, 0, p);  // clipped to x 0 and 1
  EXPECT_EQ(row(0, 0), (std::vector<int>{p, p, 0, 0}));
  EXPECT_EQ(row(1, 0), (std::vector<int>{0, 0, 0, 0}));
  m.box(1, 0, 0, 9, 1, 1, q);  // overwrites, both ends inclusive
  EXPECT_EQ(row(0, 0), (std::vector<int>{p, q, q, q}));
  EXPECT_EQ(row(1, 1), (std::vector<int>{0, q, q, q}));
  m.box(2, 0, 0, 2, 1, 1, 0);  // 0 erases
  EXPECT_EQ(row(0, 1), (std::vector<int>{0, q, 0, q}));
  // Only 1 and 2 have been handed out so far, so the write is ignored and the cell keeps p.
  m.box(0, 0, 0, 0, 0, 0, 7);  // an index never handed out is not stored
  EXPECT_EQ(m.get_cell(0, 0, 0), p);
  m.set_cell(4, 0, 0, p);
  EXPECT_EQ(m.get_cell(4, 0, 0), 0);
  // A cell is one byte: entry 256 exists in the palette but cannot be stored (it would
  // wrap to 0 and erase).
  for (int i = 0; i < 300; ++i) m.paint(Color(static_cast<float>(i) / 300.0F, 0.5F, 0.5F));
  // Makes sure entry 256 really exists, so that the refusal below comes from the byte limit and
  // not from an unknown index.
  ASSERT_GE(m.palette_size(), 256U);
  m.set_cell(1, 1, 1, 256);
  EXPECT_EQ(m.get_cell(1, 1, 1), q);
  m.set_cell(1, 1, 1, 255);
  EXPECT_EQ(m.get_cell(1, 1, 1), 255);
  EXPECT_EQ(m.get_cell(-1, 0, 0), 0);
}

TEST_F(VoxelModelTest, TouchingKindsHideTheFacesBetweenThem) {
  // Glass first in scan order, paint beside it: two surfaces in the order the scan meets
  // their kinds (not the palette order), neither with a face on the shared side.
  VoxelModel m(2, 1, 1, 0.5);
  // Paint gets index 1 and glass 2, the reverse of the order in which the cells are met, so the
  // two possible surface orders can be told apart.
  const int paint = m.paint(RED);
  const int glass = m.paint(BLUE, Kind::GLASS);
  m.set_cell(0, 0, 0, glass);
  m.set_cell(1, 0, 0, paint);
  const auto mesh = m.build_mesh();
  ASSERT_EQ(mesh->surface_count(), 2U);
  EXPECT_EQ(mesh->surface(0).material, SharedMaterials::for_kind(Kind::GLASS));
  EXPECT_EQ(mesh->surface(1).material, SharedMaterials::for_kind(Kind::PAINT));
  const MeshArrays& g = mesh->surface(0).arrays;
  const MeshArrays& p = mesh->surface(1).arrays;
  // Five faces of 4 vertices: the sixth, on the shared plane x = 0, is left out on both sides.
  EXPECT_EQ(g.vertex_count(), 20U);
  EXPECT_EQ(p.vertex_count(), 20U);
  EXPECT_EQ(faces_with_normal(g, {1, 0, 0}), 0);
  EXPECT_EQ(faces_with_normal(p, {-1, 0, 0}), 0);
  for (const glm::vec3& v : g.positions) EXPECT_LE(v.x, 0.0F);
  for (const glm::vec3& v : p.positions) EXPECT_GE(v.x, 0.0F);
  for (std::size_t v = 0; v < g.colors.size(); ++v) {
    const float shade = g.normals[v].y < 0.0F ? 0.6F : 1.0F;
    EXPECT_EQ(g.colors[v], glm::vec4(BLUE.r * shade, BLUE.g * shade, BLUE.b * shade, 1.0F));
  }
}

TEST_F(VoxelModelTest, EnclosedGlassGivesNoSurface) {
  VoxelModel m(3, 3, 3, 0.1);
  const int paint = m.paint(RED);
  const int glass = m.paint(BLUE, Kind::GLASS);
  m.box(0, 0, 0, 2, 2, 2, paint);
  // All six neighbours of the centre are filled, so the glass has no visible face. The paint faces
  // around it are hidden too, leaving 6 * 9 * 4 = 216 vertices, and no empty glass surface is
  // added.
  m.set_cell(1, 1, 1, glass);
  const auto mesh = m.build_mesh();
  ASSERT_EQ(mesh->surface_count(), 1U);
  EXPECT_EQ(mesh->surface(0).material, SharedMaterials::for_kind(Kind::PAINT));
  EXPECT_EQ(mesh->surface(0).arrays.vertex_count(), 6U * 9U * 4U);  // 9 faces a side
  EXPECT_EQ(surface_of(*mesh, Kind::GLASS), nullptr);
  expect_clockwise(mesh->surface(0).arrays);
}

TEST_F(VoxelModelTest, ModelIsCentredOnItsFootprintAndStandsOnTheGround) {
  struct Case {
    int sx, sy, sz;
    double edge;
  };
  // Odd and even sizes are both covered. A width of 7 cells at 0.5 spans -1.75 to 1.75, so the
  // centre may fall inside a cell, while y starts at 0 and is not centred.
  const Case cases[] = {{7, 2, 2, 0.5}, {4, 3, 5, 0.2}, {1, 1, 1, 0.125}};
  for (const Case& c : cases) {
    VoxelModel m(c.sx, c.sy, c.sz, c.edge);
    m.box(0, 0, 0, c.sx - 1, c.sy - 1, c.sz - 1, m.paint(RED));
    const auto mesh = m.build_mesh();
    const auto e = static_cast<float>(c.edge);
    EXPECT_FLOAT_EQ(mesh->aabb_min().x, -0.5F * c.sx * e) << c.sx;
    EXPECT_FLOAT_EQ(mesh->aabb_max().x, 0.5F * c.sx * e) << c.sx;
    EXPECT_FLOAT_EQ(mesh->aabb_min().z, -0.5F * c.sz * e) << c.sz;
    EXPECT_FLOAT_EQ(mesh->aabb_max().z, 0.5F * c.sz * e) << c.sz;
    EXPECT_FLOAT_EQ(mesh->aabb_min().y, 0.0F);
    EXPECT_FLOAT_EQ(mesh->aabb_max().y, c.sy * e);
  }
  // A single cell at x = 0 of a 7-wide model spans -3.5 to -2.5 cells.
  VoxelModel m(7, 1, 1, 0.5);
  // Centring uses the model's full width, not the filled cells; otherwise this lone cell would
  // span -0.25 to 0.25.
  m.set_cell(0, 0, 0, m.paint(RED));
  const auto mesh = m.build_mesh();
  EXPECT_FLOAT_EQ(mesh->aabb_min().x, -1.75F);
  EXPECT_FLOAT_EQ(mesh->aabb_max().x, -1.25F);
}

TEST_F(VoxelModelTest, EmptyModelGivesAnEmptyMesh) {
  VoxelModel m(3, 3, 3, 0.2);
  // A palette entry that no cell uses adds no surface. The mesh object is still returned, just
  // without surfaces.
  m.paint(RED);
  EXPECT_EQ(m.build_mesh()->surface_count(), 0U);
}

}  // namespace
