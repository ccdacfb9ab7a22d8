// Voxel presentation: meshing a whole level's terrain on one thread, chunk by chunk as the
// world builder's tasks do, and painting the atlas and the star field.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/game_config.h"
#include "level/level_generator.h"
#include "voxel/chunk_mesher.h"
#include "voxel/texture_atlas.h"

namespace {

// Meshes a generated level chunk by chunk and counts the geometry produced, then times painting
// the two textures on their own. The level is generated before the timed loop, so only meshing is
// measured, and the grid is read through a const reference.
constexpr int CHUNKS_X = (GameConfig::MAP_LENGTH + GameConfig::CHUNK_SIZE - 1) / GameConfig::CHUNK_SIZE;
// Rounds up so a partial chunk at the edge is still meshed: a width of 33 with chunks of 16 would
// give 48 / 16 = 3.
constexpr int CHUNKS_Z = (GameConfig::MAP_WIDTH + GameConfig::CHUNK_SIZE - 1) / GameConfig::CHUNK_SIZE;

void BM_MeshLevel(benchmark::State& state) {
  const std::shared_ptr<LevelData> level = LevelGenerator::generate(state.range(0));
  const VoxelGrid& grid = level->grid;
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counters describe one level rather than a sum over the
    // iterations.
    vertices = 0;
    triangles = 0;
    for (int i = 0; i < CHUNKS_X * CHUNKS_Z; ++i) {
      // The index runs along x first: with 10 chunks in x, i = 23 is chunk x 3, z 2.
      ChunkMesher::ChunkData d = ChunkMesher::build(grid, i % CHUNKS_X, i / CHUNKS_X, GameConfig::CHUNK_SIZE);
      for (const ChunkMesher::Surface* s : {&d.opaque, &d.plants, &d.water}) {
        vertices += s->vertices.size();
        triangles += s->indices.size() / 3;
      }
      benchmark::DoNotOptimize(d.opaque.vertices.data());
    }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(triangles);
  // Two triangles make a quad, and kIsRate divides the total by the elapsed time: 1000 triangles
  // over 20 passes count as 10000 quads.
  state.counters["quads/s"] = benchmark::Counter(static_cast<double>(triangles / 2) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshLevel)->Arg(12345)->Arg(1)->Arg(987654321)->Unit(benchmark::kMillisecond);

void BM_PaintAtlas(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<Texture> atlas = TextureAtlas::build();
    benchmark::DoNotOptimize(atlas.get());
  }
}
BENCHMARK(BM_PaintAtlas)->Unit(benchmark::kMicrosecond);

void BM_StarField(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<Texture> stars = TextureAtlas::build_stars();
    benchmark::DoNotOptimize(stars.get());
  }
}
BENCHMARK(BM_StarField)->Unit(benchmark::kMicrosecond);

}  // namespace
