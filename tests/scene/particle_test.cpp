/*
 * Drives particle emitters and reads back how many particles they made, how many still live, and
 * the age, colour, velocity and place of each. The tests about timing put an emitter in a scene
 * tree and step it in frames of 1/60 s, so burst lengths and lifetimes become frame counts. The
 * tests about launch values call simulate once with a tiny step, which brings out the whole burst
 * before ageing or movement can blur those values.
 */
#include "scene/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "scene/scene_tree.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr double PI = 3.14159265358979323846;

// The dust burst of a toppling car.
void dust_burst(ParticleEmitter& e) {
  e.amount = 30;
  e.lifetime = 1.4;
  e.one_shot = true;
  // The burst is squeezed into the share of the lifetime that explosiveness leaves: 1.4 × (1 −
  // 0.9) = 0.14 s.
  e.explosiveness = 0.9;
  e.direction = {0, 1, 0};
  e.spread = 70.0;
  e.gravity = {0, -9, 0};
  e.initial_velocity_min = 2.0;
  e.initial_velocity_max = 4.0;
  e.scale_min = 0.6;
  e.scale_max = 1.4;
  e.emission_shape = ParticleEmitter::Shape::SPHERE;
  e.emission_sphere_radius = 1.2;
  e.color_start = Color(0.36F, 0.25F, 0.15F);
  e.color_end = Color(0.5F, 0.38F, 0.25F);
}

TEST(SceneParticles, OneShotBurstEmitsItsCountAndEnds) {
  SceneTree tree;
  auto* e = tree.root().make_child<ParticleEmitter>();
  dust_burst(*e);
  int finished = 0;
  e->finished.connect([&finished] { ++finished; });
  // Explosiveness 0.9: everything within the first 0.14 s.
  int frames = 0;
  // Stops after the 0.14 s of emission and well before the first particle reaches 1.4 s, so
  // emitted and alive must both be 30 here.
  while (frames * FRAME < 0.15) {
    tree.frame(FRAME);
    ++frames;
  }
  EXPECT_EQ(e->emitted_count(), 30U);
  EXPECT_EQ(e->alive_count(), 30U);
  EXPECT_FALSE(e->is_emitting());
  // All gone once the last one has lived its 1.4 s; nothing more is emitted.
  while (frames * FRAME < 1.6) {
    tree.frame(FRAME);
    ++frames;
  }
  // The last birth comes by 0.14 s and its death by 1.54 s, so 1.6 s leaves a few frames to spare.
  EXPECT_EQ(e->emitted_count(), 30U);
  EXPECT_EQ(e->alive_count(), 0U);
  EXPECT_FALSE(e->is_active());
  EXPECT_EQ(finished, 1);
  for (int i = 0; i < 60; ++i) tree.frame(FRAME);
  EXPECT_EQ(finished, 1) << "reported once";
}

TEST(SceneParticles, BurstThatEndsFreesItsEmitterWhenAsked) {
  SceneTree tree;
  Node* car = tree.root().make_child<Node>();
  auto* e = car->make_child<ParticleEmitter>();
  dust_burst(*e);
  // The emitter owns this connection to its own signal. queue_free only marks the node, so the
  // emitter outlives the emission it is freed from.
  e->finished.connect(*e, [e] { e->queue_free(); });
  for (int i = 0; i < 120; ++i) tree.frame(FRAME);
  EXPECT_EQ(car->child_count(), 0U);
}

TEST(SceneParticles, ColourMovesFromTheFirstToTheSecondOverEachLife) {
  SceneTree tree;
  auto* e = tree.root().make_child<ParticleEmitter>();
  // The smoke plume: continuous, 24 per 2.2 s.
  e->amount = 24;
  e->lifetime = 2.2;
  e->gravity = {0, 0.6F, 0};
  e->initial_velocity_min = 0.8;
  e->initial_velocity_max = 1.6;
  e->color_start = Color(0.25F, 0.25F, 0.25F);
  e->color_end = Color(0.75F, 0.75F, 0.75F);
  bool saw_young = false;
  bool saw_old = false;
  // 400 frames are about 6.7 s, three lifetimes of 2.2 s, enough to catch particles both just born
  // and about to die. The two flags keep the test from passing with no particle checked.
  for (int i = 0; i < 400; ++i) {
    tree.frame(FRAME);
    for (const auto& p : e->particles()) {
      if (!p.alive) continue;
      const double f = p.age / p.lifetime;
      EXPECT_NEAR(p.color.r, 0.25 + 0.5 * f, 1e-5);
      EXPECT_NEAR(p.color.b, 0.25 + 0.5 * f, 1e-5);
      saw_young = saw_young || f < 0.05;
      saw_old = saw_old || f > 0.95;
    }
  }
  EXPECT_TRUE(saw_young);
  EXPECT_TRUE(saw_old);
}

TEST(SceneParticles, ContinuousEmitterKeepsAtMostItsAmountAlive) {
  SceneTree tree;
  auto* e = tree.root().make_child<ParticleEmitter>();
  e->amount = 8;
  e->lifetime = 0.9;
  std::size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    tree.frame(FRAME);
    most = std::max(most, e->alive_count());
  }
  EXPECT_LE(most, 8U);
  EXPECT_GE(e->alive_count(), 7U) << "a steady stream";
  // 8 per 0.9 s for 5 s.
  EXPECT_NEAR(static_cast<double>(e->emitted_count()), 300 * FRAME / 0.9 * 8.0, 2.0);
  // Stopped (the car crashed): no new particles, the living ones die out.
  e->set_emitting(false);
  const std::size_t emitted = e->emitted_count();
  // One second outlasts the 0.9 s lifetime, so even a particle born in the last frame is gone.
  for (int i = 0; i < 60; ++i) tree.frame(FRAME);
  EXPECT_EQ(e->emitted_count(), emitted);
  EXPECT_EQ(e->alive_count(), 0U);
}

TEST(SceneParticles, ParticlesLeaveWithinTheSpreadAtTheirSpeedAndSize) {
  ParticleEmitter e;
  e.amount = 200;
  e.lifetime = 5.0;
  e.one_shot = true;
  e.explosiveness = 1.0;
  e.direction = {-1.0F, 1.4F, 0.0F};  // the dirt spray
  e.spread = 30.0;
  e.gravity = {0, 0, 0};
  e.initial_velocity_min = 2.0;
  e.initial_velocity_max = 4.0;
  e.scale_min = 0.6;
  e.scale_max = 1.4;
  e.set_position({2, 0, 0});
  // Explosiveness 1 leaves no emission window, so this one step releases all 200. At a speed of 4
  // a particle moves only 4e-6 in it, hence the point-source check below.
  e.simulate(1e-6);
  ASSERT_EQ(e.alive_count(), 200U);
  const glm::vec3 axis = glm::normalize(e.direction);
  float widest = 0.0F;
  for (const auto& p : e.particles()) {
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 2.0F - 1e-4F);
    EXPECT_LE(speed, 4.0F + 1e-4F);
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const float angle = std::acos(std::clamp(glm::dot(p.velocity / speed, axis), -1.0F, 1.0F));
    EXPECT_LE(angle, static_cast<float>(30.0 * PI / 180.0) + 1e-4F);
    widest = std::max(widest, angle);
    EXPECT_GE(p.scale, 0.6F);
    EXPECT_LE(p.scale, 1.4F);
    EXPECT_LT(glm::length(p.position - glm::vec3(2, 0, 0)), 1e-3F) << "a point source at the emitter";
  }
  EXPECT_GT(widest, static_cast<float>(20.0 * PI / 180.0)) << "the cone is used, not just its axis";
}

TEST(SceneParticles, SphereEmissionAndTheEmittersTurnApply) {
  SceneTree tree;
  Node* car = tree.root().make_child<Node>();
  car->set_position({10, 13, 5});
  car->set_yaw(PI / 2);  // facing −z
  auto* e = car->make_child<ParticleEmitter>();
  e->set_position({2, 1, 0});  // over the bonnet, in the car's frame
  e->amount = 100;
  e->one_shot = true;
  e->explosiveness = 1.0;
  e->lifetime = 3.0;
  e->direction = {1, 0, 0};
  e->spread = 0.0;
  e->gravity = {0, 0, 0};
  e->initial_velocity_min = 1.0;
  e->initial_velocity_max = 1.0;
  e->emission_shape = ParticleEmitter::Shape::SPHERE;
  e->emission_sphere_radius = 0.6;
  e->simulate(1e-6);
  // The car's +x points to −z, so the offset (2, 1, 0) lands at (10, 13 + 1, 5 − 2).
  const glm::vec3 centre(10, 14, 3);
  for (const auto& p : e->particles()) {
    EXPECT_LE(glm::length(p.position - centre), 0.6F + 1e-3F);
    EXPECT_NEAR(p.velocity.z, -1.0F, 1e-4F) << "local +x is world −z";
  }
}

TEST(SceneParticles, PausedEmitterStandsStill) {
  SceneTree tree;
  auto* e = tree.root().make_child<ParticleEmitter>();
  e->amount = 10;
  e->lifetime = 1.0;
  e->initial_velocity_min = 1.0;
  e->initial_velocity_max = 1.0;
  for (int i = 0; i < 20; ++i) tree.frame(FRAME);
  // Taken by value: a reference would follow the live particles and compare them with themselves.
  const auto before = e->particles();
  const std::size_t emitted = e->emitted_count();
  tree.set_paused(true);
  for (int i = 0; i < 20; ++i) tree.frame(FRAME);
  EXPECT_EQ(e->emitted_count(), emitted);
  ASSERT_EQ(e->particles().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(e->particles()[i].age, before[i].age);
    EXPECT_EQ(e->particles()[i].position, before[i].position);
  }
}

}  // namespace
