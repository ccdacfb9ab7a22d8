/*
 * Builds a level's terrain chunks and prop nodes under a root node and checks the resulting scene
 * tree, meshes and materials against what the mesher and model library give directly. Levels come
 * either from the generator with a fixed seed or from an empty record with a few blocks set by
 * hand. After a first build, some tests edit the grid and call remesh with the changed area, then
 * tell rebuilt chunks from untouched ones by comparing mesh pointers. Geometry is compared byte
 * for byte, so the results must also be identical for different thread counts.
 */
#include "world/world_builder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../voxel/materials_once.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "voxel/model_library.h"
#include "voxel/shared_materials.h"
#include "world/lamp_pool.h"

namespace {

using namespace Blocks;
using ChunkMesher::ChunkData;

constexpr std::int64_t SEED = 424242;

// Runs test_materials::ensure() before each test body, ahead of the first request to
// SharedMaterials or ModelLibrary. Tests that mesh or compare materials belong on this fixture;
// the thread count test at the end builds nothing and does without it.
class WorldBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
};

// Sizes are compared first, so memcmp never reads past the shorter vector. The empty case is
// settled before memcmp because an empty vector's data() may be null, which memcmp must not be
// given. Comparing raw bytes is stricter than comparing values: 0.0 and -0.0 count as different.
template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool same_bytes(const MeshArrays& a, const MeshArrays& b) {
  return same_bytes(a.positions, b.positions) && same_bytes(a.normals, b.normals) &&
         same_bytes(a.uvs, b.uvs) && same_bytes(a.colors, b.colors) &&
         same_bytes(a.indices, b.indices);
}

// The surfaces a chunk mesh must hold for the mesher's data: opaque, plants, water, each
// only when not empty, with the terrain, plants and water materials.
void expect_mesh_of(const Mesh& mesh, const ChunkData& data, int index) {
  // The order of this table is the surface order the mesh must have.
  const std::pair<const ChunkMesher::Surface*, std::shared_ptr<Material>> parts[] = {
      {&data.opaque, SharedMaterials::terrain()},
      {&data.plants, SharedMaterials::plants()},
      {&data.water, SharedMaterials::water()},
  };
  // Counts the surfaces expected so far, and so is also the index in the mesh of the next one.
  // With no plants, water is looked for at index 1, not 2.
  std::size_t s = 0;
  for (const auto& [surface, material] : parts) {
    if (surface->is_empty()) continue;
    // Guards the surface(s) calls below. A failed ASSERT leaves only this helper, and the calling
    // test carries on with its next chunk.
    ASSERT_LT(s, mesh.surface_count()) << "chunk " << index;
    EXPECT_EQ(mesh.surface(s).material, material) << "chunk " << index << " surface " << s;
    // The conversion runs on a temporary copy, which leaves the caller's const data as it was.
    EXPECT_TRUE(same_bytes(mesh.surface(s).arrays, ChunkMesher::Surface(*surface).to_arrays()))
        << "chunk " << index << " surface " << s;
    ++s;
  }
  // The loop finds missing or misplaced surfaces; this finds extra ones at the end.
  EXPECT_EQ(mesh.surface_count(), s) << "chunk " << index;
}

// A level record with an all-air grid and no props, to be filled by hand.
std::shared_ptr<LevelData> empty_level() { return std::make_shared<LevelData>(); }

TEST_F(WorldBuilderTest, GeneratedLevelHasFiftyChunkObjectsMatchingTheMesher) {
  const auto level = LevelGenerator::generate(SEED);
  // The root is declared before the builder and so outlives it; the builder's accessors hand out
  // plain pointers to nodes in this tree.
  Node root("Level");
  WorldBuilder builder;
  builder.build(level, root);

  ASSERT_EQ(root.child_count(), 2U);
  Node* terrain = root.child(0);
  EXPECT_EQ(terrain->name, "Terrain");
  EXPECT_EQ(root.child(1)->name, "Props");
  EXPECT_EQ(builder.terrain_root(), terrain);
  ASSERT_EQ(terrain->child_count(), 50U);
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    auto* node = dynamic_cast<MeshNode*>(terrain->child(static_cast<std::size_t>(i)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "Chunk_" + std::to_string(i));
    EXPECT_EQ(builder.chunk_node(i), node);
    EXPECT_EQ(node->position(), glm::vec3(0.0F));
    ASSERT_NE(node->mesh, nullptr);
    // Chunks are numbered row by row, ten along x: index 12 is x 2, z 1, and index 49 is x 9, z 4.
    const ChunkData data = ChunkMesher::build(level->grid, i % 10, i / 10, GameConfig::CHUNK_SIZE);
    expect_mesh_of(*node->mesh, data, i);
  }
  // The last chunk covers x 144 to 159 and z 64 to 71.
  const MeshArrays& last = builder.chunk_node(49)->mesh->surface(0).arrays;
  // The upper bounds are inclusive because the far face of block 159 has its vertices at 160. The
  // map is 72 deep, so this last row of chunks holds 8 blocks in z instead of 16.
  for (const glm::vec3& p : last.positions) {
    ASSERT_GE(p.x, 144.0F);
    ASSERT_LE(p.x, 160.0F);
    ASSERT_GE(p.z, 64.0F);
    ASSERT_LE(p.z, 72.0F);
  }
}

TEST_F(WorldBuilderTest, PropNodesFollowTheLevelsPropsInOrder) {
  const auto level = LevelGenerator::generate(SEED);
  Node root("Level");
  WorldBuilder builder;
  builder.build(level, root);

  const std::vector<Prop>& props = level->props;
  Node* props_root = root.find_child("Props");
  ASSERT_NE(props_root, nullptr);
  ASSERT_EQ(builder.prop_nodes.size(), props.size());
  ASSERT_EQ(props_root->child_count(), props.size());
  std::vector<PointLight*> lamps;
  int diggers = 0;
  for (std::size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE("prop " + std::to_string(i));
    MeshNode* node = builder.prop_nodes[i];
    EXPECT_EQ(props_root->child(i), node);
    EXPECT_TRUE(node->name.empty());
    EXPECT_EQ(node->position(), props[i].position);
    // The first basis column is the prop's local +x in world space. A turn by yaw about the y axis
    // takes (1, 0, 0) to (cos yaw, 0, -sin yaw), hence the minus sign on z.
    const glm::vec3 x_axis = node->basis()[0];
    EXPECT_NEAR(x_axis.x, std::cos(props[i].yaw), 1e-6);
    EXPECT_NEAR(x_axis.z, -std::sin(props[i].yaw), 1e-6);
    std::shared_ptr<Mesh> expected;
    // Meshes are compared by pointer, so props of one kind must share the library's mesh and not
    // hold copies.
    switch (props[i].kind) {
      case PropKind::CONE: expected = ModelLibrary::cone_mesh(); break;
      case PropKind::BARRIER: expected = ModelLibrary::barrier_mesh(); break;
      case PropKind::SIGN: expected = ModelLibrary::sign_mesh(); break;
      case PropKind::DIGGER: expected = ModelLibrary::digger_mesh(); break;
      case PropKind::WORKER: expected = ModelLibrary::worker_mesh(); break;
      case PropKind::STREET_LAMP: expected = ModelLibrary::street_lamp_mesh(); break;
    }
    EXPECT_EQ(node->mesh, expected);
    if (props[i].kind == PropKind::DIGGER) {
      ++diggers;
      EXPECT_EQ(builder.digger, node);
    }
    if (props[i].kind != PropKind::STREET_LAMP) {
      EXPECT_EQ(node->child_count(), 0U);
      continue;
    }
    ASSERT_EQ(node->child_count(), 1U);
    auto* light = dynamic_cast<PointLight*>(node->child(0));
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->child_count(), 1U) << "the lamp's pool";
    // The light is pushed onto lamps only at the end of the pass, so lamps.size() is still this
    // lamp's own index here.
    EXPECT_EQ(builder.lamp_pools.at(lamps.size()), light->child(0));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->position().x, 0.4375F);
    EXPECT_FLOAT_EQ(light->position().y, 4.8F);
    EXPECT_FLOAT_EQ(light->position().z, 0.0F);
    EXPECT_EQ(light->energy, 0.0);
    EXPECT_EQ(light->range, 11.0);
    EXPECT_EQ(light->color, Color(1.0F, 0.82F, 0.55F));
    EXPECT_FALSE(light->shadow_enabled);
    lamps.push_back(light);
  }
  EXPECT_EQ(diggers, 1);
  EXPECT_GE(lamps.size(), 3U);
  // Comparing whole vectors of pointers also fixes the order: lights are listed in the order of
  // their props.
  EXPECT_EQ(builder.lamp_lights, lamps);
  EXPECT_EQ(builder.lamp_pools.size(), lamps.size());
}

TEST_F(WorldBuilderTest, PropYawTurnsItsLocalAxes) {
  const auto level = empty_level();
  // acos(-1) / 2 is a quarter turn, which takes local +x to world -z.
  level->props.push_back({PropKind::STREET_LAMP, {20.0F, 13.0F, 30.0F}, std::acos(-1.0) / 2.0});
  level->props.push_back({PropKind::CONE, {21.0F, 13.0F, 30.0F}, 0.0});
  Node root;
  WorldBuilder builder(1);
  builder.build(level, root);
  ASSERT_EQ(builder.prop_nodes.size(), 2U);
  EXPECT_EQ(builder.digger, nullptr);
  const glm::vec3 x_axis = builder.prop_nodes[0]->basis()[0];
  EXPECT_NEAR(x_axis.x, 0.0F, 1e-6);
  EXPECT_NEAR(x_axis.z, -1.0F, 1e-6);
  // The lamp's light turns with it: 0.4375 m along local +x is 0.4375 m toward world -z.
  ASSERT_EQ(builder.lamp_lights.size(), 1U);
  const glm::vec3 light = builder.lamp_lights[0]->global_position();
  EXPECT_NEAR(light.x, 20.0F, 1e-5);
  // The prop stands at y 13 and the light hangs 4.8 above it, giving 17.8.
  EXPECT_NEAR(light.y, 17.8F, 1e-5);
  EXPECT_NEAR(light.z, 30.0F - 0.4375F, 1e-5);
  // Its pool lies on the ground 1.8 m out along the arm, turned the same way, a child of the
  // light so it shows only while the lamp is lit.
  ASSERT_EQ(builder.lamp_pools.size(), 1U);
  MeshNode* pool = builder.lamp_pools[0];
  EXPECT_EQ(pool->parent(), builder.lamp_lights[0]);
  EXPECT_EQ(pool->mesh, LampPool::mesh());
  EXPECT_FALSE(pool->cast_shadow);
  const glm::vec3 at = pool->global_position();
  // Measured from its parent light, the pool is 1.8 - 0.4375 = 1.3625 m further along the arm and
  // 4.8 - 0.04 = 4.76 m lower.
  EXPECT_NEAR(at.x, 20.0F, 1e-5);
  EXPECT_NEAR(at.y, 13.04F, 1e-5);
  EXPECT_NEAR(at.z, 30.0F - 1.8F, 1e-5);
}

TEST_F(WorldBuilderTest, EmptyChunksGetNoObjectAndSurfacesComeInTheirOrder) {
  const auto level = empty_level();
  VoxelGrid& g = level->grid;
  // Chunk 0: stone, a tall grass on it and a water cell beside; chunk 1: stone only.
  g.set_block(3, 0, 3, STONE);
  g.set_block(3, 1, 3, TALL_GRASS);
  g.set_block(5, 0, 5, WATER);
  // x 20 / 16 gives chunk column 1, and z 4 is in row 0.
  g.set_block(20, 0, 4, STONE);
  g.recalc_columns();
  Node root;
  WorldBuilder builder(2);
  builder.build(level, root);
  ASSERT_EQ(builder.terrain_root()->child_count(), 2U);
  EXPECT_EQ(builder.terrain_root()->child(0)->name, "Chunk_0");
  EXPECT_EQ(builder.terrain_root()->child(1)->name, "Chunk_1");
  for (int i = 2; i < WorldBuilder::CHUNK_COUNT; ++i) EXPECT_EQ(builder.chunk_node(i), nullptr);
  const Mesh& both = *builder.chunk_node(0)->mesh;
  ASSERT_EQ(both.surface_count(), 3U);
  EXPECT_EQ(both.surface(0).material, SharedMaterials::terrain());
  EXPECT_EQ(both.surface(1).material, SharedMaterials::plants());
  EXPECT_EQ(both.surface(2).material, SharedMaterials::water());
  const Mesh& stone = *builder.chunk_node(1)->mesh;
  ASSERT_EQ(stone.surface_count(), 1U);
  EXPECT_EQ(stone.surface(0).material, SharedMaterials::terrain());
}

TEST_F(WorldBuilderTest, RemeshKeepsEmptiedChunksAndAddsNewOnes) {
  const auto level = empty_level();
  VoxelGrid& g = level->grid;
  g.set_block(5, 3, 5, STONE);
  g.recalc_columns();
  Node root;
  WorldBuilder builder;
  builder.build(level, root);
  Node* terrain = builder.terrain_root();
  ASSERT_EQ(terrain->child_count(), 1U);
  MeshNode* chunk0 = builder.chunk_node(0);
  ASSERT_NE(chunk0, nullptr);

  g.set_block(5, 3, 5, AIR);
  g.set_block(40, 3, 20, STONE);  // chunk (2, 1) = 12
  g.recalc_column(5, 5);
  g.recalc_column(40, 20);
  // The area is x, z and then the two sizes, so this names column (5, 5) alone. The stone at (40,
  // 20) is already in the grid, but its chunk gets no object until an area covering it is passed.
  builder.remesh({5, 5, 1, 1});
  EXPECT_EQ(builder.chunk_node(0), chunk0) << "the emptied chunk keeps its object";
  ASSERT_NE(chunk0->mesh, nullptr);
  EXPECT_EQ(chunk0->mesh->surface_count(), 0U);
  EXPECT_EQ(builder.chunk_node(12), nullptr);

  builder.remesh({40, 20, 1, 1});
  ASSERT_EQ(terrain->child_count(), 2U);
  EXPECT_EQ(terrain->child(1), builder.chunk_node(12));
  EXPECT_EQ(terrain->child(1)->name, "Chunk_12");
  // A lone block shows six faces of four vertices each.
  EXPECT_EQ(builder.chunk_node(12)->mesh->surface(0).arrays.vertex_count(), 24U);

  builder.remesh({40, 20, 0, 5});  // no area: nothing
  builder.remesh({40, 20, 5, 0});
  EXPECT_EQ(terrain->child_count(), 2U);
}

TEST_F(WorldBuilderTest, RemeshRebuildsExactlyTheChunksUnderTheArea) {
  const auto level = LevelGenerator::generate(SEED);
  Node root;
  WorldBuilder builder;
  builder.build(level, root);
  struct Case {
    BlockRect area;
    std::set<int> chunks;
  };
  // An area's end is exclusive: start 16 with size 16 covers 16 to 31 and stays in chunk 11, while
  // start 15 with size 2 covers 15 and 16 and touches four chunks. The last area lies wholly west
  // of the map, at x -10 to -6, and still rebuilds the edge chunks of rows 3 and 4.
  const Case cases[] = {
      {{29, 19, 6, 6}, {11, 12}},
      {{-1, -1, 3, 3}, {0}},
      {{158, 70, 4, 4}, {49}},
      {{15, 15, 2, 2}, {0, 1, 10, 11}},
      {{16, 16, 16, 16}, {11}},
      {{-10, 60, 5, 30}, {30, 40}},  // clamped on both axes
  };
  for (const Case& c : cases) {
    // Holding the old meshes keeps them alive, so a new mesh cannot land at a freed address and
    // pass for the old one.
    std::vector<std::shared_ptr<Mesh>> before;
    for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) before.push_back(builder.chunk_node(i)->mesh);
    builder.remesh(c.area);
    std::set<int> rebuilt;
    for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
      const auto& now = builder.chunk_node(i)->mesh;
      if (now == before[static_cast<std::size_t>(i)]) continue;
      rebuilt.insert(i);
      // The grid did not change, so neither did the arrays.
      ASSERT_EQ(now->surface_count(), before[static_cast<std::size_t>(i)]->surface_count());
      for (std::size_t s = 0; s < now->surface_count(); ++s) {
        EXPECT_TRUE(same_bytes(now->surface(s).arrays, before[static_cast<std::size_t>(i)]->surface(s).arrays));
      }
    }
    EXPECT_EQ(rebuilt, c.chunks) << c.area.x << ", " << c.area.z << " size " << c.area.size_x
                                 << " x " << c.area.size_z;
  }
}

TEST_F(WorldBuilderTest, LandslideThenRemeshLeavesEveryChunkCurrent) {
  const auto level = LevelGenerator::generate(SEED);
  Node root;
  WorldBuilder builder;
  builder.build(level, root);
  // Walk the banks beside the road until one gives way.
  Rng rng(11);
  BlockRect area;
  // The inner break leaves only the loop over the two sides; the has_area() test here is what ends
  // the walk.
  for (double x = 4.0; x < 156.0 && !area.has_area(); x += 1.0) {
    for (const double side : {-1.0, 1.0}) {
      const glm::vec3 p = level->road.point(x, side * 7.0, 0.0);
      const glm::vec3 n = level->road.normal(x);
      area = Landslide::collapse(level->grid, level->road, {p.x, p.z}, {-n.x * side, -n.z * side}, rng);
      if (area.has_area()) break;
    }
  }
  ASSERT_TRUE(area.has_area()) << "no bank slid anywhere along the road";
  std::vector<std::shared_ptr<Mesh>> before;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) before.push_back(builder.chunk_node(i)->mesh);
  builder.remesh(area);
  int rebuilt = 0;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    rebuilt += builder.chunk_node(i)->mesh != before[static_cast<std::size_t>(i)];
  }
  // Four is the number of chunks that meet at one corner.
  EXPECT_GE(rebuilt, 1);
  EXPECT_LE(rebuilt, 4);
  // All chunks are checked, not just the rebuilt ones, so a block changed outside the returned
  // area would show up as an outdated mesh.
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    const ChunkData fresh = ChunkMesher::build(level->grid, i % 10, i / 10, GameConfig::CHUNK_SIZE);
    expect_mesh_of(*builder.chunk_node(i)->mesh, fresh, i);
  }
}

TEST_F(WorldBuilderTest, ChunkMeshesDoNotDependOnTheThreadCount) {
  const auto level = LevelGenerator::generate(SEED + 1);
  Node reference_root;
  WorldBuilder reference(1);
  EXPECT_EQ(reference.thread_count(), 1);
  reference.build(level, reference_root);
  // These counts run from two threads up to one for each chunk.
  for (const int threads : {2, 3, 8, 50}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Node root;
    WorldBuilder builder(threads);
    EXPECT_EQ(builder.thread_count(), threads);
    builder.build(level, root);
    ASSERT_EQ(builder.terrain_root()->child_count(), reference.terrain_root()->child_count());
    for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
      const Mesh& a = *reference.chunk_node(i)->mesh;
      const Mesh& b = *builder.chunk_node(i)->mesh;
      // Children must stand in chunk order whichever thread finishes first.
      EXPECT_EQ(builder.terrain_root()->child(static_cast<std::size_t>(i))->name,
                reference.terrain_root()->child(static_cast<std::size_t>(i))->name);
      ASSERT_EQ(a.surface_count(), b.surface_count()) << "chunk " << i;
      for (std::size_t s = 0; s < a.surface_count(); ++s) {
        EXPECT_TRUE(same_bytes(a.surface(s).arrays, b.surface(s).arrays)) << "chunk " << i;
        EXPECT_EQ(a.surface(s).material, b.surface(s).material);
      }
    }
  }
}

TEST(WorldBuilderThreads, DefaultThreadCountIsClampedToOneToEight) {
  const int n = WorldBuilder::default_thread_count();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 8);
  WorldBuilder builder;
  EXPECT_EQ(builder.thread_count(), n);
  // Zero asks for the default again, not for a single thread.
  builder.set_thread_count(0);
  EXPECT_EQ(builder.thread_count(), n);
  builder.set_thread_count(500);
  EXPECT_EQ(builder.thread_count(), WorldBuilder::CHUNK_COUNT);  // no use for more
}

}  // namespace
