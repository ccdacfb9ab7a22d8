// The chunk mesher over a generated level: every chunk has terrain, the chunks together are
// the whole map meshed at once, and every array is ready to become a mesh surface.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "level/level_generator.h"
#include "mesh_quads.h"
#include "voxel/chunk_mesher.h"

namespace {

using mesh_test::Quad;

// The level is generated on the first call and kept until the program ends, so the returned
// reference stays good.
const LevelData& level_12345() {
  static const std::shared_ptr<LevelData> level = LevelGenerator::generate(12345);
  return *level;
}

// Turns a quad into 4 x 7 + 4 = 32 numbers. Vectors compare element by element, so lists of these
// can be sorted and two meshes compared whatever order their quads were built in.
std::vector<float> key(const Quad& q) {
  std::vector<float> k;
  for (int c = 0; c < 4; ++c) {
    k.insert(k.end(), {q.pos[c].x, q.pos[c].y, q.pos[c].z, q.uv[c].x, q.uv[c].y, q.colour[c].r, q.colour[c].a});
  }
  k.insert(k.end(), {q.normal.x, q.normal.y, q.normal.z, q.flipped ? 1.0F : 0.0F});
  return k;
}

void add_keys(std::vector<std::vector<float>>& keys, const ChunkMesher::Surface& s) {
  for (const Quad& q : mesh_test::quads(s)) keys.push_back(key(q));
}

TEST(ChunkMesherLevel, FiftyChunksMakeTheWholeMap) {
  const VoxelGrid& grid = level_12345().grid;
  constexpr int CS = GameConfig::CHUNK_SIZE;
  std::vector<std::vector<float>> opaque, plants, water;
  // Ten chunks along x and five along z: chunk 37 is cx = 7, cz = 3. The last row in z sticks out
  // over the map's edge, hence the std::min in the bound below.
  for (int i = 0; i < 50; ++i) {
    const int cx = i % 10;
    const int cz = i / 10;
    ChunkMesher::ChunkData d = ChunkMesher::build(grid, cx, cz, CS);
    ASSERT_FALSE(d.opaque.is_empty()) << "chunk " << i;
    for (const Quad& q : mesh_test::quads(d.opaque)) {
      ASSERT_GE(q.cell.x, cx * CS);
      ASSERT_LT(q.cell.x, cx * CS + CS);
      ASSERT_GE(q.cell.z, cz * CS);
      ASSERT_LT(q.cell.z, std::min(cz * CS + CS, GameConfig::MAP_WIDTH));
    }
    // The keys must be taken before the surfaces are moved into arrays further down, since the
    // move takes their storage.
    add_keys(opaque, d.opaque);
    add_keys(plants, d.plants);
    add_keys(water, d.water);
    for (ChunkMesher::Surface* s : {&d.opaque, &d.plants, &d.water}) {
      // A chunk may have no water or plants, and an empty surface is not turned into arrays.
      if (s->is_empty()) continue;
      const MeshArrays arrays = std::move(*s).to_arrays();
      ASSERT_TRUE(arrays.is_valid()) << "chunk " << i;
    }
  }
  // Chunk 10 begins just past the end of the map and has to come out empty.
  EXPECT_TRUE(ChunkMesher::build(grid, 10, 0, CS).opaque.is_empty());
  EXPECT_FALSE(plants.empty());

  // A chunk as large as the map's length covers everything at once and has no inner borders, so it
  // shows what the fifty should add up to.
  const ChunkMesher::ChunkData whole = ChunkMesher::build(grid, 0, 0, GameConfig::MAP_LENGTH);
  std::vector<std::vector<float>> all_opaque, all_plants, all_water;
  add_keys(all_opaque, whole.opaque);
  add_keys(all_plants, whole.plants);
  add_keys(all_water, whole.water);
  for (auto* v : {&opaque, &plants, &water, &all_opaque, &all_plants, &all_water}) std::sort(v->begin(), v->end());
  // Comparing sizes first gives a short, readable failure; the comparisons below use EXPECT_TRUE
  // so as not to print thousands of numbers.
  EXPECT_EQ(opaque.size(), all_opaque.size());
  EXPECT_TRUE(opaque == all_opaque);
  EXPECT_TRUE(plants == all_plants);
  EXPECT_TRUE(water == all_water);
}

}  // namespace
