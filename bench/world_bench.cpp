// Turning a level into scene objects: meshing all 50 chunks on one thread, the whole world
// build with its thread group (run under `taskset -c 0,1` for the two-core figure), a
// landslide's remesh, and the first meshing of every model.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "level/level_generator.h"
#include "voxel/chunk_mesher.h"
#include "voxel/model_library.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/world_builder.h"

namespace {

constexpr std::int64_t SEEDS[] = {1, 12345, 987654321, 4242};
constexpr int SEED_COUNT = sizeof SEEDS / sizeof SEEDS[0];

void ensure_materials() {
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
}

const std::vector<std::shared_ptr<LevelData>>& levels() {
  static const std::vector<std::shared_ptr<LevelData>> all = [] {
    std::vector<std::shared_ptr<LevelData>> out;
    for (const std::int64_t seed : SEEDS) out.push_back(LevelGenerator::generate(seed));
    return out;
  }();
  return all;
}

// All chunks of one level, one after the other on this thread; the counters give the size
// of that level's terrain. The 50 results are kept until the level is done, as the builder
// keeps them, and dropped outside the timing.
void BM_MeshAllChunksOneThread(benchmark::State& state) {
  const LevelData& level = *levels()[static_cast<std::size_t>(state.range(0))];
  std::vector<ChunkMesher::ChunkData> results(WorldBuilder::CHUNK_COUNT);
  for (auto _ : state) {
    for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
      results[static_cast<std::size_t>(i)] =
          ChunkMesher::build(level.grid, i % WorldBuilder::CHUNKS_X, i / WorldBuilder::CHUNKS_X,
                             GameConfig::CHUNK_SIZE);
    }
    benchmark::DoNotOptimize(results.data());
    state.PauseTiming();
    results.assign(WorldBuilder::CHUNK_COUNT, {});
    state.ResumeTiming();
  }
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    const ChunkMesher::ChunkData data = ChunkMesher::build(
        level.grid, i % WorldBuilder::CHUNKS_X, i / WorldBuilder::CHUNKS_X, GameConfig::CHUNK_SIZE);
    for (const ChunkMesher::Surface* s : {&data.opaque, &data.plants, &data.water}) {
      vertices += s->vertices.size();
      triangles += s->indices.size() / 3;
    }
  }
  state.counters["seed"] = static_cast<double>(SEEDS[state.range(0)]);
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["quads/s"] = benchmark::Counter(static_cast<double>(triangles / 2) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshAllChunksOneThread)->DenseRange(0, SEED_COUNT - 1)->Unit(benchmark::kMillisecond);

// The whole build (terrain meshes, chunk objects, props and lamps) with the given number of
// threads. The model meshes are cached before timing, as they are after the first level.
void BM_WorldBuild(benchmark::State& state) {
  ensure_materials();
  const int threads = static_cast<int>(state.range(0));
  int next = 0;
  {
    Node warm;
    WorldBuilder(1).build(levels()[0], warm);
  }
  for (auto _ : state) {
    auto root = std::make_unique<Node>("Level");
    WorldBuilder builder(threads);
    builder.build(levels()[static_cast<std::size_t>(next++ % SEED_COUNT)], *root);
    benchmark::DoNotOptimize(builder.prop_nodes.data());
    state.PauseTiming();
    root.reset();  // the level root goes at the next level start, not here
    state.ResumeTiming();
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_WorldBuild)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A landslide's remesh at its worst: an area on the corner of four chunks.
void BM_RemeshFourChunks(benchmark::State& state) {
  ensure_materials();
  Node root;
  WorldBuilder builder(1);
  builder.build(levels()[1], root);
  for (auto _ : state) builder.remesh({78, 30, 5, 5});  // chunks (4..5, 1..2)
}
BENCHMARK(BM_RemeshFourChunks)->Unit(benchmark::kMicrosecond);

// Building and meshing every model once, as the first level of a run does (the cache itself
// cannot be emptied, so this measures the builders and build_mesh directly).
void BM_MeshAllModels(benchmark::State& state) {
  ensure_materials();
  using namespace ModelLibrary;
  for (auto _ : state) {
    for (int c = 0; c < 10; ++c) {
      const Color& body = CAR_COLOURS[static_cast<std::size_t>(c)];
      benchmark::DoNotOptimize(_sedan(body, 20, false).build_mesh());
      benchmark::DoNotOptimize(_sedan(body, 17, true).build_mesh());
      benchmark::DoNotOptimize(_van(body).build_mesh());
      benchmark::DoNotOptimize(_truck(body).build_mesh());
    }
    for (VoxelModel (*prop)() : {_cone, _barrier, _sign, _digger, _worker, _traffic_light, _street_lamp}) {
      benchmark::DoNotOptimize(prop().build_mesh());
    }
  }
}
BENCHMARK(BM_MeshAllModels)->Unit(benchmark::kMillisecond);

}  // namespace
