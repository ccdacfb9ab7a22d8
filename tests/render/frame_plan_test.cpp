#include "render/frame_plan.h"

#include <memory>

#include <gtest/gtest.h>

#include "render/geometry_store.h"
#include "render/material_slots.h"
#include "render/quality.h"
#include "render/scene_snapshot.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "scene/scene_tree.h"

namespace {

std::size_t requests_in(const BatchList& list) {
  std::size_t n = 0;
  for (const Batch& b : list.batches) n += static_cast<std::size_t>(b.part_count) * b.instance_count;
  return n;
}

// The renderer's frame preparation runs without GL (the frame benchmark times it so): a box in
// front of the camera twice over (two meshes of one content), one behind it, a sun with
// shadows.
TEST(RenderFramePlan, CullsTheViewSharesGeometryByContentAndFitsTheCascadesRoundWhatIsSeen) {
  SceneTree tree;
  auto* camera = tree.root().make_child<Camera>("Camera");
  camera->make_current();
  const auto material = std::make_shared<Material>();
  auto* ahead = tree.root().make_child<MeshNode>(MeshBuilders::box({1.0F, 1.0F, 1.0F}, material), "ahead");
  ahead->set_position({0.0F, 0.0F, -10.0F});
  auto* beside = tree.root().make_child<MeshNode>(MeshBuilders::box({1.0F, 1.0F, 1.0F}, material), "beside");
  beside->set_position({2.0F, 0.0F, -10.0F});
  auto* behind = tree.root().make_child<MeshNode>(MeshBuilders::box({1.0F, 2.0F, 1.0F}, material), "behind");
  behind->set_position({0.0F, 0.0F, 10.0F});
  auto* sun = tree.root().make_child<DirectionalLight>("Sun");
  sun->shadow_enabled = true;

  SceneSnapshot snapshot;
  snapshot.collect(tree);
  ASSERT_EQ(snapshot.meshes.size(), 3U);
  GeometryStore store;
  MaterialSlots slots;
  FramePlan plan;
  const Quality::Level& full = Quality::levels()[static_cast<std::size_t>(Quality::HIGH)];
  for (std::uint64_t frame = 1; frame <= 2; ++frame) {  // built, then only refreshed
    plan.begin(snapshot, *camera, {1280.0F, 720.0F}, {1280, 720});
    plan.prepare_geometry(store, slots, frame);
    plan.cull(*camera, full, 0.5F, 1024);

    ASSERT_GE(plan.geometry_of[0], 0);
    EXPECT_EQ(plan.geometry_of[0], plan.geometry_of[1]);
    EXPECT_NE(plan.geometry_of[0], plan.geometry_of[2]);
    // The two boxes ahead go out as one instanced draw; the one behind is not drawn.
    ASSERT_EQ(plan.main_unordered.batches.size(), 1U);
    EXPECT_EQ(plan.main_unordered.batches[0].instance_count, 2U);
    EXPECT_EQ(requests_in(plan.main_unordered), 2U);
    EXPECT_TRUE(plan.main_alpha.batches.empty());
    // The receivers are the boxes ahead, 9.5 to 10.5 m along the view; both cascades fit
    // round them and reach the sun's shadow distance.
    EXPECT_NEAR(plan.receiver_near, 9.5F, 1e-4F);
    EXPECT_NEAR(plan.receiver_far, 10.5F, 1e-4F);
    EXPECT_EQ(plan.cascade_count, 2);
    EXPECT_FLOAT_EQ(plan.shadow_end, 100.0F);
    EXPECT_GE(requests_in(plan.cascade_lists[0]), 2U);
    ASSERT_EQ(plan.suns.size(), 1U);
    EXPECT_TRUE(plan.omnis.empty());
  }

  // Without shadows on the sun, no cascade.
  sun->shadow_enabled = false;
  snapshot.collect(tree);
  plan.begin(snapshot, *camera, {1280.0F, 720.0F}, {1280, 720});
  plan.prepare_geometry(store, slots, 3);
  plan.cull(*camera, full, 0.5F, 1024);
  EXPECT_EQ(plan.cascade_count, 0);
  EXPECT_TRUE(plan.cascade_lists[0].batches.empty());
}

}  // namespace
