/*
 * Checks how a mesh's surfaces are joined into runs and how draw requests are joined into batches.
 * surface_runs and shadow_runs join neighbouring surfaces of equal state, for the picture and for
 * the shadows, and give each run a StateKey. build_batches takes requests carrying such a key and
 * returns batches that point into two shared lists, parts and instances, by a first index and a
 * count. Its flag chooses between grouping requests freely and keeping them in order from far to
 * near, where only neighbours may merge.
 */
#include "render/batches.h"

#include <memory>

#include <gtest/gtest.h>

#include "render/surface_runs.h"
#include "scene/mesh_builders.h"

namespace {

// Each call makes a new material, so surfaces that end up in one run do so because their states
// are equal, not because they share an object.
std::shared_ptr<Material> opaque() { return std::make_shared<Material>(); }

// Alpha blending moves a surface to the ALPHA pass and keeps it out of the shadow runs.
std::shared_ptr<Material> blended() {
  auto m = std::make_shared<Material>();
  m->blend = Material::Blend::ALPHA;
  return m;
}

// The shape plays no part in these tests; the surfaces differ by their materials alone.
MeshArrays quad() { return MeshBuilders::flat_quad_arrays({1.0F, 1.0F}); }

TEST(RenderSurfaceRuns, ConsecutiveSurfacesWithOneStateShareADraw) {
  auto paint = opaque();
  auto glass = opaque();
  glass->roughness = 0.12;
  auto lamp = opaque();
  lamp->emission_enabled = true;
  lamp->emission_energy = 4.0;
  // Terrain, plants and water all use this one texture, so it cannot be what splits the chunk into
  // three runs.
  auto atlas = std::make_shared<Texture>(std::make_shared<Image>(4, 4));
  auto plants = opaque();
  plants->albedo_texture = atlas;
  plants->alpha_scissor = true;
  plants->cull = Material::Cull::DISABLED;
  auto water = blended();
  water->albedo_texture = atlas;

  Mesh car;  // paint, glass and lamps differ only in values: one run
  car.add_surface(quad(), paint);
  car.add_surface(quad(), glass);
  car.add_surface(quad(), lamp);
  const auto car_runs = surface_runs(car);
  ASSERT_EQ(car_runs.size(), 1U);
  EXPECT_EQ(car_runs[0].surface_count, 3U);

  Mesh chunk;  // terrain, plants, water: three states
  auto terrain = opaque();
  terrain->albedo_texture = atlas;
  chunk.add_surface(quad(), terrain);
  chunk.add_surface(quad(), plants);
  chunk.add_surface(quad(), water);
  const auto runs = surface_runs(chunk);
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(runs[0].key.pass, RenderPass::OPAQUE);
  EXPECT_EQ(runs[1].key.pass, RenderPass::SCISSOR);
  EXPECT_EQ(runs[2].key.pass, RenderPass::ALPHA);
  EXPECT_EQ(runs[0].key.texture, atlas->id());

  // Only the opaque surfaces throw shadows; the plants keep their texture for the cut.
  const auto shadows = shadow_runs(chunk);
  ASSERT_EQ(shadows.size(), 2U);
  // 0 means no texture. The terrain has one in its colour run, but a solid caster does not need
  // it, and dropping it lets casters of different textures share a state.
  EXPECT_EQ(shadows[0].key.texture, 0U);
  EXPECT_EQ(shadows[1].key.texture, atlas->id());
  // first_surface counts in the mesh's own surfaces: the plants were added second, so it is 1.
  EXPECT_EQ(shadows[1].first_surface, 1U);
}

// The changed surface stands between two plain ones. Three runs show that the change splits on
// both sides, and that the outer two, though equal in state, do not merge across it.
TEST(RenderSurfaceRuns, EachStateChangeSplitsTheRun) {
  struct Case {
    const char* what;
    void (*change)(Material&);
  };
  const Case cases[] = {
      {"face culling", [](Material& m) { m.cull = Material::Cull::DISABLED; }},
      {"additive blending", [](Material& m) { m.blend = Material::Blend::ADDITIVE; }},
      {"no depth writes", [](Material& m) { m.depth_write = false; }},
      {"no depth test", [](Material& m) { m.depth_test = false; }},
      {"a texture", [](Material& m) { m.albedo_texture = std::make_shared<Texture>(); }},
      {"the mist program", [](Material& m) { m.shader = Material::Shader::GROUND_MIST; }},
  };
  for (const Case& c : cases) {
    auto changed = opaque();
    c.change(*changed);
    Mesh m;
    m.add_surface(quad(), opaque());
    m.add_surface(quad(), changed);
    m.add_surface(quad(), opaque());
    EXPECT_EQ(surface_runs(m).size(), 3U) << c.what;
  }
  // Two mist materials never merge: each reads its own parameters.
  auto mist_a = opaque();
  auto mist_b = opaque();
  mist_a->shader = mist_b->shader = Material::Shader::GROUND_MIST;
  Mesh mist;
  mist.add_surface(quad(), mist_a);
  mist.add_surface(quad(), mist_b);
  EXPECT_EQ(surface_runs(mist).size(), 2U);
  // The mist program throws no shadow, even on materials that are otherwise plain opaque ones.
  EXPECT_TRUE(shadow_runs(mist).empty());
}

// `instance` is the number the caller knows the object by and comes back in BatchList::instances.
// `identity` says the mesh is drawn without a transform of its own, which lets different
// geometries share one multi-draw.
DrawRequest request(std::uint32_t geometry, StateKey key, std::uint32_t instance, bool identity, float depth = 0.0F) {
  DrawRequest r;
  r.geometry = geometry;
  r.key = key;
  r.instance = instance;
  r.identity = identity;
  r.depth = depth;
  return r;
}

// 91 requests become three batches. Different geometries merge as parts of one multi-draw if they
// have no transform; one geometry at many transforms merges as instances of a single part.
TEST(RenderBatches, TerrainChunksOfOneMaterialBecomeOneMultiDraw) {
  StateKey terrain;
  terrain.texture = 7;
  StateKey props;
  std::vector<DrawRequest> requests;
  for (std::uint32_t chunk = 0; chunk < 50; ++chunk) requests.push_back(request(chunk, terrain, chunk, true));
  // Forty cones sharing one geometry at their own transforms, and a lone digger.
  for (std::uint32_t i = 0; i < 40; ++i) requests.push_back(request(100, props, 50 + i, false));
  requests.push_back(request(101, props, 90, false));

  const BatchList list = build_batches(requests, false);
  ASSERT_EQ(list.batches.size(), 3U);
  int multi = 0;
  int instanced = 0;
  int single = 0;
  for (const Batch& b : list.batches) {
    // The batches are told apart by their counts and not by their place in the list, so their
    // order is left open.
    if (b.part_count == 50) {
      ++multi;
      EXPECT_EQ(b.instance_count, 1U);
      EXPECT_EQ(b.key, terrain);
    } else if (b.instance_count == 40) {
      ++instanced;
      EXPECT_EQ(list.parts[b.first_part].geometry, 100U);
    } else {
      ++single;
      EXPECT_EQ(list.instances[b.first_instance], 90U);
    }
  }
  // Three batches alone would not prove the split; these counts show that each kind came up
  // exactly once.
  EXPECT_EQ(multi, 1);
  EXPECT_EQ(instanced, 1);
  EXPECT_EQ(single, 1);
  EXPECT_EQ(list.instances.size(), 42U);  // one for the multi-draw, 40, 1
}

TEST(RenderBatches, MovedMeshesAndOtherStatesStaySeparate) {
  StateKey a;
  StateKey b;
  b.cull = Material::Cull::DISABLED;
  // Identity requests of different states, and one of the same geometry moved somewhere:
  // a moved mesh cannot join a multi-draw, which has one transform for all its parts.
  const std::vector<DrawRequest> requests = {request(1, a, 0, true), request(2, b, 1, true), request(3, a, 2, true),
                                             request(4, a, 3, false)};
  // Geometries 1 and 3 merge although 2 was asked for between them, since unordered requests may
  // be regrouped. 2 differs in state and 4 is moved, which makes three batches with four parts.
  const BatchList list = build_batches(requests, false);
  ASSERT_EQ(list.batches.size(), 3U);
  std::size_t parts = 0;
  for (const Batch& batch : list.batches) parts += batch.part_count;
  EXPECT_EQ(parts, 4U);
}

TEST(RenderBatches, OrderedPassesDrawFarToNearAndMergeOnlyNeighbours) {
  StateKey water;
  water.pass = RenderPass::ALPHA;
  StateKey glass;
  glass.pass = RenderPass::ALPHA;
  glass.texture = 3;
  std::vector<DrawRequest> requests = {
      request(1, water, 0, true, 40.0F),  // near water chunk
      request(2, water, 1, true, 90.0F),  // far water chunk
      request(3, water, 2, true, 70.0F),
      request(9, glass, 3, false, 60.0F),  // a window between them
  };
  // By depth the order is 90, 70, 60, 40: water, water, glass, water. Merging the last chunk with
  // the first two would draw it before the window it stands in front of, and blending depends on
  // that order.
  const BatchList list = build_batches(requests, true);
  ASSERT_EQ(list.batches.size(), 3U);
  // Far water chunks 2 (90 m) and 3 (70 m) merge, then the window, then the near chunk.
  EXPECT_EQ(list.batches[0].part_count, 2U);
  EXPECT_EQ(list.parts[list.batches[0].first_part].geometry, 2U);
  EXPECT_EQ(list.parts[list.batches[0].first_part + 1].geometry, 3U);
  EXPECT_EQ(list.batches[1].key, glass);
  EXPECT_EQ(list.parts[list.batches[2].first_part].geometry, 1U);

  // Equal depths keep the order they were asked in.
  std::vector<DrawRequest> ties = {request(5, glass, 0, false, 10.0F), request(6, glass, 1, false, 10.0F)};
  const BatchList tie_list = build_batches(ties, true);
  // The state is equal, but these are two geometries with transforms of their own, so they can be
  // neither parts nor instances of one batch.
  ASSERT_EQ(tie_list.batches.size(), 2U);
  EXPECT_EQ(tie_list.instances[tie_list.batches[0].first_instance], 0U);
}

// The same geometry three times in a row, with nothing between, becomes one instanced draw. The
// instance list keeps the far-to-near order 30, 20, 10, so blending within the draw stays right.
TEST(RenderBatches, OrderedRepeatsOfOneMeshInstanceOnlyWhenAdjacent) {
  StateKey sheet;
  sheet.pass = RenderPass::MIST;
  const std::vector<DrawRequest> requests = {request(4, sheet, 0, false, 30.0F), request(4, sheet, 1, false, 20.0F),
                                             request(4, sheet, 2, false, 10.0F)};
  const BatchList list = build_batches(requests, true);
  ASSERT_EQ(list.batches.size(), 1U);
  EXPECT_EQ(list.batches[0].instance_count, 3U);
  EXPECT_EQ(list.instances, (std::vector<std::uint32_t>{0, 1, 2}));
}

// The opposite of the ordered passes: depths 20, 50, 80 give geometries 2, 3, 1. Drawing near
// parts first lets the depth test reject hidden pixels behind them.
TEST(RenderBatches, MultiDrawPartsGoNearToFar) {
  StateKey terrain;
  const std::vector<DrawRequest> requests = {request(1, terrain, 0, true, 80.0F), request(2, terrain, 1, true, 20.0F),
                                             request(3, terrain, 2, true, 50.0F)};
  const BatchList list = build_batches(requests, false);
  ASSERT_EQ(list.batches.size(), 1U);
  ASSERT_EQ(list.batches[0].part_count, 3U);
  EXPECT_EQ(list.parts[0].geometry, 2U);
  EXPECT_EQ(list.parts[1].geometry, 3U);
  EXPECT_EQ(list.parts[2].geometry, 1U);
}

}  // namespace
