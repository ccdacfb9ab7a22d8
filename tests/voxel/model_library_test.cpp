/*
 * Checks the voxel models and meshes of ModelLibrary against hand-worked sizes, cells, palettes
 * and cache keys. Tests of cells read a VoxelModel straight from the underscore builders, while
 * tests of meshes go through the mesh functions and look at surfaces, bounds and pointer identity.
 * Surfaces are recognised by the SharedMaterials object they carry, so the fixture calls
 * test_materials::ensure() before each of its tests. Meshes stay cached between calls, so the
 * cache test depends on which keys have been asked for already.
 */
#include "voxel/model_library.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/common.hpp>

#include "materials_once.h"

namespace {

using namespace ModelLibrary;
using Kind = SharedMaterials::Kind;

// Tests that build models or meshes use this fixture; the size test is a plain TEST because it
// only compares numbers and needs no materials.
class ModelLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
};

// The kinds of a mesh's surfaces, in surface order, read back from their shared materials.
std::vector<Kind> surface_kinds(const Mesh& mesh) {
  // A surface whose material belongs to no kind adds nothing, and a material shared by two kinds
  // would add two entries, so either case shows up as a list of the wrong length.
  std::vector<Kind> kinds;
  for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
    for (int k = 0; k < SharedMaterials::KIND_COUNT; ++k) {
      if (mesh.surface(i).material == SharedMaterials::for_kind(static_cast<Kind>(k))) {
        kinds.push_back(static_cast<Kind>(k));
      }
    }
  }
  return kinds;
}

bool same_arrays(const Mesh& a, const Mesh& b) {
  // Equal counts are needed first, because the loop uses a's count to index b's surfaces.
  if (a.surface_count() != b.surface_count()) return false;
  for (std::size_t i = 0; i < a.surface_count(); ++i) {
    const MeshArrays& x = a.surface(i).arrays;
    const MeshArrays& y = b.surface(i).arrays;
    // Vertex data must agree exactly, with no tolerance, and the materials must be the same object
    // rather than merely alike.
    if (x.positions != y.positions || x.normals != y.normals || x.colors != y.colors ||
        x.indices != y.indices || a.surface(i).material != b.surface(i).material) {
      return false;
    }
  }
  return true;
}

TEST(ModelLibrarySizes, VehicleSizesAreCellCountsTimesTwentyCentimetres) {
  struct Case {
    int kind;
    glm::vec3 size;
  };
  // With 0.2 m cells the sedan is 20 × 8 × 9 cells: 20 × 0.2 = 4.0 m long, 1.6 m high and 1.8 m
  // wide. Kinds 7 and -1 name no vehicle and get the truck's size, one from above the valid range
  // and one from below.
  const Case cases[] = {
      {SEDAN, {4.0F, 1.6F, 1.8F}}, {HATCH, {3.4F, 1.6F, 1.8F}}, {VAN, {4.6F, 2.2F, 2.0F}},
      {TRUCK, {6.4F, 3.0F, 2.2F}}, {7, {6.4F, 3.0F, 2.2F}},     {-1, {6.4F, 3.0F, 2.2F}},
  };
  for (const Case& c : cases) {
    const glm::vec3 s = vehicle_size(c.kind);
    EXPECT_FLOAT_EQ(s.x, c.size.x) << c.kind;
    EXPECT_FLOAT_EQ(s.y, c.size.y) << c.kind;
    EXPECT_FLOAT_EQ(s.z, c.size.z) << c.kind;
  }
}

TEST_F(ModelLibraryTest, VehicleMeshesAreCachedPerKindAndColourIndexAsGiven) {
  const auto a = vehicle_mesh(SEDAN, 3);
  EXPECT_EQ(vehicle_mesh(SEDAN, 3), a);
  EXPECT_EQ(_cached("vehicle_0_3"), a);
  // This check has to run before index 13 is first requested; an earlier request would have filled
  // the key and the lookup would no longer be null.
  EXPECT_EQ(_cached("vehicle_0_13"), nullptr);
  // Index 13 gets a mesh object of its own although its arrays equal those of 3, because the key
  // holds the index as passed and not the colour it leads to.
  const auto b = vehicle_mesh(SEDAN, 13);
  EXPECT_NE(b, a);
  EXPECT_EQ(_cached("vehicle_0_13"), b);
  EXPECT_TRUE(same_arrays(*a, *b)) << "13 paints the colour of 3";
  // Shows that the colour really reaches the arrays; otherwise the equality of 3 and 13 would
  // prove nothing.
  EXPECT_FALSE(same_arrays(*a, *vehicle_mesh(SEDAN, 4)));
  const auto truck = vehicle_mesh(TRUCK, 2);
  EXPECT_EQ(_cached("vehicle_3_2"), truck);
  // A kind beyond VAN is a truck, under the truck's key.
  EXPECT_EQ(vehicle_mesh(9, 2), truck);
}

TEST_F(ModelLibraryTest, VehicleMeshMatchesItsModelAndSize) {
  struct Case {
    int kind;
    std::function<VoxelModel()> model;
  };
  // Must be the entry for the index 5 passed to vehicle_mesh below, or the colour arrays would
  // differ.
  const Color body = CAR_COLOURS[5];
  // The hatch comes from the sedan's builder, with a length of 17 cells and the flag set, against
  // 20 and false for the sedan.
  const Case cases[] = {
      {SEDAN, [&] { return _sedan(body, 20, false); }},
      {HATCH, [&] { return _sedan(body, 17, true); }},
      {VAN, [&] { return _van(body); }},
      {TRUCK, [&] { return _truck(body); }},
  };
  for (const Case& c : cases) {
    const auto mesh = vehicle_mesh(c.kind, 5);
    const VoxelModel m = c.model();
    // The right-hand mesh is built afresh from the model, so the cached mesh is compared by
    // content and not with itself.
    EXPECT_TRUE(same_arrays(*mesh, *m.build_mesh())) << c.kind;
    const glm::vec3 size = vehicle_size(c.kind);
    EXPECT_FLOAT_EQ(static_cast<float>(m.size_x * m.voxel_size), size.x);
    // The bounds follow the filled cells, so a match with the nominal size means that cells reach
    // both ends of the box in x and z.
    EXPECT_FLOAT_EQ(mesh->aabb_max().x - mesh->aabb_min().x, size.x) << c.kind;
    EXPECT_FLOAT_EQ(mesh->aabb_max().z - mesh->aabb_min().z, size.z) << c.kind;
    EXPECT_FLOAT_EQ(mesh->aabb_min().y, 0.0F);
    // Four kinds, in the order the scan meets them: body and bumper, tail lights at the
    // back, then the glass, then the headlights at the front.
    EXPECT_EQ(surface_kinds(*mesh),
              (std::vector<Kind>{Kind::PAINT, Kind::TAILLIGHT, Kind::GLASS, Kind::HEADLIGHT}))
        << c.kind;
  }
}

TEST_F(ModelLibraryTest, CarPalettesInTheirStatedOrder) {
  const Color body = CAR_COLOURS[0];
  const VoxelModel sedan = _sedan(body, 20, false);
  // Index 0 stands for an empty cell, so palette entries count from 1 and entry i is found at
  // sedan_palette[i - 1]: index 3 is GLASS, at position 2.
  const std::vector<std::pair<Color, Kind>> sedan_palette = {
      {body, Kind::PAINT},          {TRIM, Kind::PAINT},      {GLASS, Kind::GLASS},
      {HEAD, Kind::HEADLIGHT},      {TAIL, Kind::TAILLIGHT},  {DARK, Kind::PAINT}};
  // Stops on a wrong count before the loop looks up indices 1 to 6.
  ASSERT_EQ(sedan.palette_size(), sedan_palette.size());
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(sedan.palette_colour(i), sedan_palette[i - 1].first) << i;
    EXPECT_EQ(sedan.palette_kind(i), sedan_palette[i - 1].second) << i;
  }
  EXPECT_EQ(_sedan(body, 17, true).palette_size(), 6U);
  const VoxelModel van = _van(body);
  ASSERT_EQ(van.palette_size(), 6U);
  EXPECT_EQ(van.palette_colour(6), DARK) << "added by the wheels";
  EXPECT_EQ(van.palette_kind(6), Kind::PAINT);
  const VoxelModel truck = _truck(body);
  ASSERT_EQ(truck.palette_size(), 7U);
  // In the truck index 2 is an off-white and DARK sits at 3, where the sedan and the van have it
  // at 6.
  EXPECT_EQ(truck.palette_colour(2), Color(0.9F, 0.9F, 0.88F));
  EXPECT_EQ(truck.palette_colour(3), DARK);
}

TEST_F(ModelLibraryTest, SedanWheelsAndCabin) {
  const VoxelModel m = _sedan(CAR_COLOURS[1], 20, false);
  // Palette indices of _sedan. The trailing underscores keep TRIM_ and GLASS_ apart from the
  // library's colours, and the hub shares index 2 with the trim.
  constexpr int BODY = 1, TRIM_ = 2, GLASS_ = 3, TYRE = 6, HUB = 2;
  // Each wheel is a 3 × 3 square, one cell thick, on the outermost layer of a side: z 0 or z 8 of
  // nine. For wx = 14 it covers x 14 to 16 and y 0 to 2, with its hub at x 15, y 1.
  for (const int wx : {3, 14}) {
    for (const int z : {0, 8}) {
      for (int x = wx; x <= wx + 2; ++x) {
        for (int y = 0; y <= 2; ++y) {
          const bool hub = x == wx + 1 && y == 1;
          EXPECT_EQ(m.get_cell(x, y, z), hub ? HUB : TYRE) << x << ", " << y << ", " << z;
        }
      }
    }
  }
  // One layer in from the wheel the body is still there, so a wheel replaces only the outer cells.
  for (int x = 3; x <= 5; ++x) {
    for (int y = 1; y <= 2; ++y) EXPECT_EQ(m.get_cell(x, y, 1), BODY) << x << ", " << y;
  }
  EXPECT_EQ(m.get_cell(2, 0, 0), 0) << "nothing under the body between the wheels";
  EXPECT_EQ(m.get_cell(0, 1, 4), TRIM_);
  // Cabin from x 5 to 13, pillars at 5, 9 and 13 on both sides, glass between.
  for (int x = 4; x <= 14; ++x) {
    const bool cabin = x >= 5 && x <= 13;
    const bool pillar = x == 5 || x == 9 || x == 13;
    // At z 1 the row runs along the side windows and meets the pillars; at z 4, the middle of the
    // car, the same height is glass all through the cabin. Row y 7 is the roof.
    EXPECT_EQ(m.get_cell(x, 5, 1), cabin ? (pillar ? BODY : GLASS_) : 0) << x;
    EXPECT_EQ(m.get_cell(x, 5, 4), cabin ? GLASS_ : 0) << x;
    EXPECT_EQ(m.get_cell(x, 7, 4), cabin ? BODY : 0) << x;
  }
  // The hatch's cabin runs from 2 to 10 with a pillar at 6, and its wheels stand at 3 and 11.
  const VoxelModel h = _sedan(CAR_COLOURS[1], 17, true);
  EXPECT_EQ(h.get_cell(2, 5, 1), BODY);
  EXPECT_EQ(h.get_cell(6, 5, 1), BODY);
  EXPECT_EQ(h.get_cell(7, 5, 1), GLASS_);
  EXPECT_EQ(h.get_cell(11, 0, 1), 0);
  EXPECT_EQ(h.get_cell(1, 5, 4), 0);
  // The hatch's second pair of wheels starts at 17 - 6 = 11, as the sedan's starts at 20 - 6 = 14.
  // So x 12 is the hub, 13 the last tyre column and 14 is empty.
  EXPECT_EQ(h.get_cell(12, 1, 0), HUB);
  EXPECT_EQ(h.get_cell(13, 0, 8), TYRE);
  EXPECT_EQ(h.get_cell(14, 0, 8), 0);
}

TEST_F(ModelLibraryTest, BarrierBoardIsStripedTwoCellsAtATime) {
  const VoxelModel m = _barrier();
  const int red = 2, white = 3;
  // A cell is red when x / 2, rounded down, is even: x = 5 gives 2 and is red, x = 7 gives 3 and
  // is white.
  const std::vector<int> expected = {red,   red,   white, white, red,   red,   white, white,
                                     red,   red,   white, white, red,   red,   white, white};
  for (const int y : {5, 6}) {
    for (const int z : {0, 1}) {
      std::vector<int> row;
      for (int x = 0; x < 16; ++x) row.push_back(m.get_cell(x, y, z));
      EXPECT_EQ(row, expected) << y << ", " << z;
    }
  }
  EXPECT_EQ(m.palette_kind(4), Kind::AMBER);
  EXPECT_EQ(m.get_cell(7, 8, 1), 4);
  EXPECT_EQ(m.get_cell(1, 0, 0), 1);
  EXPECT_EQ(m.get_cell(3, 0, 0), 0);
}

TEST_F(ModelLibraryTest, SignDiamondWithBorderAndFigure) {
  const VoxelModel m = _sign();
  const int leg = 1, yellow = 2, black = 3;
  struct Cell {
    int y, z, value;
  };
  // The diamond is centred on y 12, z 5, and d = |y - 12| + |z - 5| decides its outline: 5 is the
  // black border, less is yellow unless the figure covers it, more is outside. For (11, 1) d = 1 +
  // 4 = 5, black; for (12, 1) d = 4, yellow; for (7, 4) d = 6, empty. The black cells at d below
  // 5, such as (11, 3) and (9, 4), belong to the figure.
  const Cell cells[] = {
      {12, 0, black},  {12, 1, yellow}, {12, 5, black},  {12, 10, black}, {7, 5, black},
      {17, 5, black},  {8, 5, yellow},  {16, 5, yellow}, {13, 5, black},  {11, 3, black},
      {9, 4, black},   {9, 6, black},   {9, 5, yellow},  {11, 4, yellow}, {14, 5, yellow},
      {7, 4, 0},       {17, 4, 0},      {7, 0, 0},       {6, 5, 0},       {6, 1, leg},
      {0, 9, leg},     {8, 1, leg},     {9, 1, 0},       {11, 1, black},  {12, 1, yellow},
  };
  for (const Cell& c : cells) {
    for (const int x : {0, 1}) {
      EXPECT_EQ(m.get_cell(x, c.y, c.z), c.value) << x << ", " << c.y << ", " << c.z;
    }
  }
}

TEST_F(ModelLibraryTest, PropMeshesAreCachedUnderTheirKeys) {
  struct Case {
    const char* key;
    std::shared_ptr<Mesh> (*mesh)();
    // Kinds in surface order, so the right kinds in another order fail too.
    std::vector<Kind> kinds;
  };
  const Case cases[] = {
      {"cone", cone_mesh, {Kind::PAINT}},
      {"barrier", barrier_mesh, {Kind::PAINT, Kind::AMBER}},
      {"sign", sign_mesh, {Kind::PAINT}},
      {"digger", digger_mesh, {Kind::PAINT, Kind::GLASS, Kind::AMBER}},
      {"worker", worker_mesh, {Kind::PAINT}},
      {"traffic_light", traffic_light_mesh, {Kind::PAINT}},
      {"street_lamp", street_lamp_mesh, {Kind::PAINT, Kind::LAMP}},
  };
  for (const Case& c : cases) {
    const auto mesh = c.mesh();
    ASSERT_NE(mesh, nullptr) << c.key;
    // The second call must return the first call's object, and the cache must hold that same
    // object under the key.
    EXPECT_EQ(c.mesh(), mesh) << c.key;
    EXPECT_EQ(_cached(c.key), mesh) << c.key;
    EXPECT_EQ(surface_kinds(*mesh), c.kinds) << c.key;
    for (std::size_t i = 0; i < mesh->surface_count(); ++i) {
      EXPECT_TRUE(mesh->surface(i).arrays.is_valid()) << c.key;
    }
  }
}

TEST_F(ModelLibraryTest, PropMeshBounds) {
  // Bounds of the filled cells: models are centred on their whole box, so one whose cells do
  // not fill it (the digger has nothing at x = 0) sits off centre.
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> (*mesh)();
    glm::vec3 lo, hi;
  };
  // The digger's box is 26 cells of 0.2 m and spans -2.6 to 2.6 m. With column x = 0 empty its
  // mesh starts one cell later, at -2.6 + 0.2 = -2.4.
  const Case cases[] = {
      {"cone", cone_mesh, {-0.385F, 0.0F, -0.385F}, {0.385F, 1.1F, 0.385F}},
      {"barrier", barrier_mesh, {-1.0F, 0.0F, -0.125F}, {1.0F, 1.125F, 0.125F}},
      {"sign", sign_mesh, {-0.125F, 0.0F, -0.6875F}, {0.125F, 2.25F, 0.6875F}},
      {"digger", digger_mesh, {-2.4F, 0.0F, -1.2F}, {2.6F, 3.2F, 1.2F}},
      {"worker", worker_mesh, {-0.1875F, 0.0F, -0.375F}, {0.1875F, 1.875F, 0.375F}},
      {"traffic_light", traffic_light_mesh, {-0.4F, 0.0F, -0.4F}, {0.4F, 6.0F, 0.4F}},
      // A 6 m box of 48 cells whose highest filled row, the arm, is 45: 5.75 m of mesh.
      {"street_lamp", street_lamp_mesh, {-0.75F, 0.0F, -0.25F}, {0.75F, 5.75F, 0.25F}},
  };
  for (const Case& c : cases) {
    const auto mesh = c.mesh();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(mesh->aabb_min()[axis], c.lo[axis], 1e-5) << c.name << " axis " << axis;
      EXPECT_NEAR(mesh->aabb_max()[axis], c.hi[axis], 1e-5) << c.name << " axis " << axis;
    }
  }
  const VoxelModel lamp = _street_lamp();
  // 48 × 0.125 comes out as 6.0 without rounding, while 0.77 and 1.1 have no exact binary form and
  // get a small tolerance.
  EXPECT_DOUBLE_EQ(lamp.size_y * lamp.voxel_size, 6.0);
  const VoxelModel cone = _cone();
  EXPECT_NEAR(cone.size_x * cone.voxel_size, 0.77, 1e-12);
  EXPECT_NEAR(cone.size_y * cone.voxel_size, 1.1, 1e-12);
}

TEST_F(ModelLibraryTest, StreetLampHeadHangsJustUnderTheGlowingFace) {
  const auto mesh = street_lamp_mesh();
  const MeshArrays* lamp = nullptr;
  for (std::size_t i = 0; i < mesh->surface_count(); ++i) {
    if (mesh->surface(i).material == SharedMaterials::for_kind(Kind::LAMP)) lamp = &mesh->surface(i).arrays;
  }
  // Fatal, because the loop below reads through this pointer.
  ASSERT_NE(lamp, nullptr);
  // The start values lie far outside the mesh, so the first position replaces them; a surface
  // without positions would leave them in place and fail the checks.
  glm::vec3 lo(1e9F);
  glm::vec3 hi(-1e9F);
  for (const glm::vec3& p : lamp->positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  EXPECT_FLOAT_EQ(lo.x, 0.125F);
  EXPECT_FLOAT_EQ(hi.x, 0.75F);
  EXPECT_FLOAT_EQ(lo.z, -0.25F);
  EXPECT_FLOAT_EQ(hi.z, 0.25F);
  EXPECT_FLOAT_EQ(lo.y, 5.125F);
  // The head is centred under the lamp face: x is (0.125 + 0.75) / 2 = 0.4375, z is 0, and y is
  // 5.125 - 0.025 = 5.1.
  EXPECT_FLOAT_EQ(STREET_LAMP_HEAD.x, (lo.x + hi.x) / 2.0F);
  EXPECT_FLOAT_EQ(STREET_LAMP_HEAD.z, (lo.z + hi.z) / 2.0F);
  EXPECT_NEAR(STREET_LAMP_HEAD.y, lo.y - 0.025F, 1e-6);
  // The pole's centre stands 0.625 m behind the origin.
  const MeshArrays& pole = mesh->surface(0).arrays;
  // Surface 0 is the PAINT one, and its smallest x is the pole's outer face at -0.75. Adding half
  // the pole's thickness, 0.125, gives -0.625.
  float pole_min_x = 1e9F;
  for (const glm::vec3& p : pole.positions) pole_min_x = std::min(pole_min_x, p.x);
  EXPECT_FLOAT_EQ(pole_min_x + 0.125F, -0.625F);
}

TEST_F(ModelLibraryTest, DiggerCabAndArm) {
  const VoxelModel m = _digger();
  const int track = 1, steel = 2, yellow = 3, dark_yellow = 4, glass = 5, amber = 6;
  struct Cell {
    int x, y, z, value;
  };
  // Several cells pin an edge: the track ends at x 17, so 18 is empty; amber at y 15 fills the top
  // row of a height of 16 × 0.2 = 3.2 m; and x 25 is the last column, whose far side lies at +2.6
  // m.
  const Cell cells[] = {
      {1, 0, 0, track},   {17, 2, 11, track},     {4, 2, 5, steel},   {3, 4, 5, dark_yellow},
      {4, 4, 5, yellow},  {12, 10, 3, glass},     {11, 10, 1, yellow}, {16, 12, 5, yellow},
      {12, 14, 3, yellow}, {13, 15, 3, amber},     {5, 10, 8, track},  {20, 12, 7, yellow},
      {21, 13, 7, yellow}, {22, 4, 6, yellow},    {23, 2, 7, steel},  {25, 0, 7, track},
      {25, 1, 7, steel},  {18, 0, 0, 0},          {0, 5, 5, 0},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(m.get_cell(c.x, c.y, c.z), c.value) << c.x << ", " << c.y << ", " << c.z;
  }
}

}  // namespace
