// What the renderer's start waits for besides the GL driver: the label font's bake (every
// ASCII glyph as a signed-distance bitmap), which the game runs on a worker from the start of
// main while the window and the GL context come up.
#include <benchmark/benchmark.h>

#include "text/sdf_font.h"

namespace {

void BM_LabelFontBake(benchmark::State& state) {
  for (auto _ : state) {
    SdfFont font;
    benchmark::DoNotOptimize(font.load_builtin());
  }
}
BENCHMARK(BM_LabelFontBake)->Unit(benchmark::kMillisecond);

}  // namespace

// The terrain's shadow casters of a whole level (seed 12345, all 50 chunks' opaque faces), as
// the renderer builds them when it first uploads the chunks.
#include <vector>

#include "core/game_config.h"
#include "level/level_generator.h"
#include "render/shadow_caster.h"
#include "voxel/chunk_mesher.h"
#include "world/world_builder.h"

namespace {

void BM_TerrainCastersOfALevel(benchmark::State& state) {
  const std::shared_ptr<LevelData> level = LevelGenerator::generate(12345);
  std::vector<MeshArrays> faces;
  std::size_t plants = 0;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    ChunkMesher::ChunkData data = ChunkMesher::build(level->grid, i % WorldBuilder::CHUNKS_X,
                                                     i / WorldBuilder::CHUNKS_X, GameConfig::CHUNK_SIZE);
    plants += data.plants.indices.size() / 3;
    faces.push_back(std::move(data.opaque).to_arrays());
  }
  std::size_t in = 0;
  std::size_t out = 0;
  for (auto _ : state) {
    in = out = 0;
    for (const MeshArrays& f : faces) {
      const MeshArrays c = build_terrain_caster(f, 8.0F);
      in += f.indices.size() / 3;
      out += c.indices.size() / 3;
    }
    benchmark::DoNotOptimize(out);
  }
  state.counters["triangles_in"] = static_cast<double>(in);
  state.counters["triangles_out"] = static_cast<double>(out);
  state.counters["plant_triangles"] = static_cast<double>(plants);  // alpha-cut, cast as they are
}
BENCHMARK(BM_TerrainCastersOfALevel)->Unit(benchmark::kMillisecond);

}  // namespace
