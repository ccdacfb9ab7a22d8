#include "render/scene_snapshot.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "scene/particle_emitter.h"
#include "scene/scene_tree.h"
#include "scene/sprite.h"
#include "scene/text_label.h"

namespace {

std::shared_ptr<Mesh> cube() { return MeshBuilders::box({1.0F, 1.0F, 1.0F}, std::make_shared<Material>()); }

TEST(RenderSceneSnapshot, TransformsComposeDownTheTreeAndHiddenSubtreesAreSkipped) {
  SceneTree tree;
  auto mesh = cube();
  Node* props = tree.root().make_child<Node>("Props");
  props->set_position({10.0F, 0.0F, 0.0F});
  props->set_yaw(3.14159265 / 2.0);
  auto* cone = props->make_child<MeshNode>(mesh, "cone");
  cone->set_position({2.0F, 0.0F, 0.0F});  // local +x of a yaw of 90° is world −z
  auto* label = cone->make_child<TextLabel>("hint");
  label->text = "TAP";
  label->top_level = true;  // placed in world coordinates
  label->set_position({1.0F, 2.0F, 3.0F});
  Node* hidden = tree.root().make_child<Node>("hidden");
  hidden->visible = false;
  hidden->make_child<MeshNode>(mesh)->make_child<PointLight>();
  auto* chunk = tree.root().make_child<MeshNode>(mesh, "Chunk_0");
  chunk->cast_shadow = false;

  SceneSnapshot s;
  s.collect(tree);
  ASSERT_EQ(s.meshes.size(), 2U);
  const glm::vec3 cone_at(s.meshes[0].world[3]);
  EXPECT_NEAR(cone_at.x, 10.0F, 1e-5F);
  EXPECT_NEAR(cone_at.z, -2.0F, 1e-5F);
  EXPECT_FALSE(s.meshes[0].identity);
  EXPECT_TRUE(s.meshes[1].identity);
  EXPECT_FALSE(s.meshes[1].cast_shadow);
  EXPECT_NEAR(s.meshes[0].bounds.min.z, -2.5F, 1e-5F);
  EXPECT_NEAR(s.meshes[0].bounds.max.x, 10.5F, 1e-5F);
  EXPECT_TRUE(s.omnis.empty());
  ASSERT_EQ(s.labels.size(), 1U);
  EXPECT_EQ(s.labels[0].anchor, glm::vec3(1.0F, 2.0F, 3.0F));

  // Collecting again starts afresh.
  cone->visible = false;
  s.collect(tree);
  EXPECT_EQ(s.meshes.size(), 1U);
  EXPECT_TRUE(s.labels.empty());
}

TEST(RenderSceneSnapshot, LightsCarryLinearRadianceAndDirection) {
  SceneTree tree;
  auto* sun = tree.root().make_child<DirectionalLight>("Sun");
  sun->look_along({0.0F, -1.0F, 0.0F});
  sun->energy = 1.25;
  sun->color = Color(1.0F, 0.5F, 0.0F);
  sun->shadow_enabled = true;
  sun->shadow_max_distance = 114.0;
  auto* dark = tree.root().make_child<DirectionalLight>("Moon");
  dark->energy = 0.0;  // gives no light: left out
  Node* lamp_post = tree.root().make_child<Node>();
  lamp_post->set_position({40.0F, 13.0F, 30.0F});
  auto* lamp = lamp_post->make_child<PointLight>();
  lamp->set_position({0.4375F, 4.8F, 0.0F});
  lamp->energy = 2.2;
  lamp->range = 11.0;
  lamp_post->make_child<PointLight>()->energy = 0.0;

  SceneSnapshot s;
  s.collect(tree);
  ASSERT_EQ(s.suns.size(), 1U);
  EXPECT_NEAR(s.suns[0].direction.y, -1.0F, 1e-5F);
  EXPECT_NEAR(s.suns[0].radiance.x, 1.25F, 1e-5F);
  EXPECT_NEAR(s.suns[0].radiance.y, srgb_to_linear(0.5F) * 1.25F, 1e-5F);
  EXPECT_TRUE(s.suns[0].shadow);
  EXPECT_FLOAT_EQ(s.suns[0].shadow_max_distance, 114.0F);
  ASSERT_EQ(s.omnis.size(), 1U);
  EXPECT_NEAR(s.omnis[0].position.x, 40.4375F, 1e-4F);
  EXPECT_NEAR(s.omnis[0].position.y, 17.8F, 1e-4F);
  EXPECT_FLOAT_EQ(s.omnis[0].range, 11.0F);
}

TEST(RenderSceneSnapshot, EveryLiveParticleIsOneTintedInstance) {
  SceneTree tree;
  auto* smoke = tree.root().make_child<ParticleEmitter>("smoke");
  smoke->set_position({5.0F, 13.0F, 5.0F});
  smoke->mesh = cube();
  smoke->amount = 6;
  smoke->lifetime = 1.0;
  smoke->explosiveness = 1.0;
  smoke->color_start = Color(1.0F, 0.0F, 0.0F);
  smoke->color_end = Color(1.0F, 0.0F, 0.0F);
  smoke->scale_min = smoke->scale_max = 0.5;
  smoke->gravity = glm::vec3(0.0F);
  smoke->simulate(0.1);
  ASSERT_EQ(smoke->alive_count(), 6U);

  SceneSnapshot s;
  s.collect(tree);
  ASSERT_EQ(s.meshes.size(), 6U);
  for (const MeshInstance& m : s.meshes) {
    EXPECT_EQ(m.mesh, &smoke->mesh);
    EXPECT_EQ(m.tint, glm::vec4(1.0F, 0.0F, 0.0F, 1.0F));
    EXPECT_FALSE(m.identity);
    EXPECT_NEAR(m.world[0][0], 0.5F, 1e-6F);  // the particle's scale
    EXPECT_NEAR(m.world[3].y, 13.0F, 1e-4F);  // emitted at the emitter, no speed, no gravity
  }
}

// A car as the traffic moves it: a node under a moved parent, with its model as a child and a
// label in world coordinates; each kept its pose when the step began, then the step moved it.
struct SteppedCar {
  SceneTree tree;
  std::shared_ptr<Mesh> mesh = cube();
  Node* traffic = nullptr;
  Node* car = nullptr;
  MeshNode* model = nullptr;
  TextLabel* label = nullptr;

  SteppedCar() {
    traffic = tree.root().make_child<Node>("Traffic");
    traffic->set_position({100.0F, 0.0F, 0.0F});
    car = traffic->make_child<Node>("Car");
    model = car->make_child<MeshNode>(mesh, "Model");
    model->set_position({0.0F, 1.0F, 0.0F});  // the model stands on the car's origin
    label = car->make_child<TextLabel>("Honk");
    label->text = "HONK!";
    label->top_level = true;
    car->set_position({0.0F, 0.0F, 0.0F});
    label->set_position({100.0F, 3.0F, 0.0F});
    car->keep_step_pose(5);
    label->keep_step_pose(5);
    // The step drives the car 10 m along x and turns it a quarter to the left.
    car->set_position({10.0F, 0.0F, 0.0F});
    car->set_yaw(3.14159265 / 2.0);
    label->set_position({110.0F, 3.0F, 0.0F});
  }
};

TEST(RenderSceneSnapshot, WhatKeptItsStepPoseIsDrawnBetweenTheTwoPoses) {
  struct Case {
    std::int64_t shown_step;
    double alpha;
    float x;      // of the car, its model and its label, in the world
    float yaw_deg;
  };
  for (const Case& c : {Case{5, 0.0, 100.0F, 0.0F}, Case{5, 0.5, 105.0F, 45.0F}, Case{5, 1.0, 110.0F, 90.0F},
                        Case{5, 0.25, 102.5F, 22.5F},
                        // Another step than the one the poses were kept for, or none: drawn as is.
                        Case{6, 0.5, 110.0F, 90.0F}, Case{-1, 0.0, 110.0F, 90.0F}}) {
    SteppedCar scene;
    scene.tree.set_step_blend(c.shown_step, c.alpha);
    SceneSnapshot s;
    s.collect(scene.tree);
    ASSERT_EQ(s.meshes.size(), 1U);
    const glm::mat4& world = s.meshes[0].world;
    const std::string what = "step " + std::to_string(c.shown_step) + " alpha " + std::to_string(c.alpha);
    // The model is a child: it goes with its car's blend.
    EXPECT_NEAR(world[3].x, c.x, 1e-4F) << what;
    EXPECT_NEAR(world[3].y, 1.0F, 1e-5F) << what;
    EXPECT_NEAR(std::atan2(-world[0].z, world[0].x) * 180.0F / 3.14159265F, c.yaw_deg, 1e-3F) << what;
    // Its bounds are those of the drawn placement.
    EXPECT_NEAR(0.5F * (s.meshes[0].bounds.min.x + s.meshes[0].bounds.max.x), c.x, 1e-4F) << what;
    ASSERT_EQ(s.labels.size(), 1U);
    EXPECT_NEAR(s.labels[0].anchor.x, c.x, 1e-4F) << what;
    EXPECT_NEAR(s.labels[0].anchor.y, 3.0F, 1e-5F) << what;
  }
}

TEST(RenderSceneSnapshot, ANodeWithoutAPoseOfTheShownStepIsDrawnWhereItIs) {
  SteppedCar scene;
  // A car made during the step never kept a pose; one merely noted (blend off) counts as none.
  Node* fresh = scene.traffic->make_child<Node>("NewCar");
  fresh->set_position({40.0F, 0.0F, 0.0F});
  fresh->make_child<MeshNode>(scene.mesh, "Model");
  Node* noted = scene.traffic->make_child<Node>("Noted");
  noted->keep_step_pose(5, false);
  noted->set_position({60.0F, 0.0F, 0.0F});
  noted->make_child<MeshNode>(scene.mesh, "Model");
  scene.tree.set_step_blend(5, 0.5);
  SceneSnapshot s;
  s.collect(scene.tree);
  ASSERT_EQ(s.meshes.size(), 3U);
  EXPECT_NEAR(s.meshes[0].world[3].x, 105.0F, 1e-4F);  // the kept car, halfway
  EXPECT_NEAR(s.meshes[1].world[3].x, 140.0F, 1e-5F);
  EXPECT_NEAR(s.meshes[2].world[3].x, 160.0F, 1e-5F);
}

TEST(RenderSceneSnapshot, LightSelectionKeepsTheNearestInView) {
  std::vector<OmniLight> lights;
  for (int i = 0; i < 12; ++i) {
    OmniLight o;
    o.position = glm::vec3(10.0F * static_cast<float>(i), 18.0F, 36.0F);
    o.range = 11.0F;
    lights.push_back(o);
  }
  OmniLight behind;
  behind.position = glm::vec3(80.0F, 18.0F, 400.0F);
  lights.push_back(behind);
  const glm::mat4 vp = glm::perspective(glm::radians(40.0F), 16.0F / 9.0F, 0.3F, 600.0F) *
                       glm::lookAt(glm::vec3(80, 55, 66), glm::vec3(80, 13, 36), glm::vec3(0, 1, 0));
  const Frustum view = Frustum::from_matrix(vp);
  const std::vector<std::size_t> picked = select_omni_lights(lights, view, {80.0F, 13.0F, 36.0F}, 8);
  ASSERT_EQ(picked.size(), 8U);
  EXPECT_EQ(picked[0], 8U);  // the lamp at x = 80 is nearest the pivot
  for (const std::size_t i : picked) EXPECT_NE(i, 12U);
  for (std::size_t k = 1; k < picked.size(); ++k) {
    EXPECT_LE(std::abs(lights[picked[k - 1]].position.x - 80.0F), std::abs(lights[picked[k]].position.x - 80.0F));
  }
}

}  // namespace
