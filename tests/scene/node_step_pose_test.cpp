// A node the simulation moves keeps its pose at the start of each step and is drawn between
// that pose and its current one: positions and scales straight between the two, the rotation
// along the shorter arc; alpha 0 is the kept pose, 1 the current one. Only a pose kept for the
// step the tree shows counts.
#include <cmath>
#include <cstdint>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "scene/node.h"
#include "scene/scene_tree.h"

namespace {

constexpr double PI = std::numbers::pi;

// The yaw of a transform's local +x axis, as Node::yaw reads it.
double yaw_of(const glm::mat4& m) { return std::atan2(-m[0].z, m[0].x); }
float length_of(const glm::vec4& axis) { return glm::length(glm::vec3(axis)); }

TEST(NodeStepPose, TheBlendRunsFromTheKeptPoseToTheCurrentOne) {
  struct Case {
    double alpha;
    glm::vec3 position;
    double yaw;
    float scale;
  };
  // Kept: at (2, 1, −4), yaw 0, scale 1. Now: at (6, 3, 0), yaw 90°, scale 3.
  for (const Case& c : {Case{0.0, {2.0F, 1.0F, -4.0F}, 0.0, 1.0F}, Case{0.25, {3.0F, 1.5F, -3.0F}, PI / 8.0, 1.5F},
                        Case{0.5, {4.0F, 2.0F, -2.0F}, PI / 4.0, 2.0F}, Case{1.0, {6.0F, 3.0F, 0.0F}, PI / 2.0, 3.0F},
                        // Outside 0..1 it stays at the nearer end.
                        Case{-0.5, {2.0F, 1.0F, -4.0F}, 0.0, 1.0F}, Case{1.5, {6.0F, 3.0F, 0.0F}, PI / 2.0, 3.0F}}) {
    Node n;
    n.set_position({2.0F, 1.0F, -4.0F});
    n.keep_step_pose(7);
    n.set_position({6.0F, 3.0F, 0.0F});
    n.set_yaw(PI / 2.0);
    n.set_scale(3.0);
    const glm::mat4 m = n.blended_transform(c.alpha);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[3][i], c.position[i], 1e-5F) << "alpha " << c.alpha << " axis " << i;
    EXPECT_NEAR(yaw_of(m), c.yaw, 1e-5) << "alpha " << c.alpha;
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(length_of(m[axis]), c.scale, 1e-5F) << "alpha " << c.alpha;
    // The rotation stays a rotation: the axes square to each other.
    EXPECT_NEAR(glm::dot(glm::vec3(m[0]), glm::vec3(m[2])), 0.0F, 1e-4F);
    EXPECT_NEAR(m[0].y, 0.0F, 1e-6F);
  }
}

TEST(NodeStepPose, AtTheEndsTheBlendIsTheKeptOrTheCurrentTransform) {
  Node n;
  n.set_position({1.0F, 2.0F, 3.0F});
  n.set_yaw(0.3);
  n.set_scale(glm::vec3(1.0F, 2.0F, 0.5F));
  const glm::mat4 kept = n.transform();
  n.keep_step_pose(1);
  n.set_position({-5.0F, 0.0F, 8.0F});
  n.look_along({0.0F, -1.0F, 1.0F});  // a tilt too, not only a yaw
  n.set_scale(2.0);
  const glm::mat4 now = n.transform();
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      EXPECT_NEAR(n.blended_transform(0.0)[col][row], kept[col][row], 1e-5F) << col << "," << row;
      EXPECT_EQ(n.blended_transform(1.0)[col][row], now[col][row]) << col << "," << row;
    }
  }
}

TEST(NodeStepPose, TheRotationTurnsTheShorterWayRound) {
  struct Case {
    double from, to, halfway;
  };
  // From 170° to −170° is 20° through 180°, not 340° through 0°.
  for (const Case& c : {Case{170.0, -170.0, 180.0}, Case{-170.0, 170.0, 180.0}, Case{10.0, -10.0, 0.0},
                        Case{0.0, 90.0, 45.0}, Case{90.0, 0.0, 45.0}}) {
    Node n;
    n.set_yaw(c.from * PI / 180.0);
    n.keep_step_pose(3);
    n.set_yaw(c.to * PI / 180.0);
    const double got = yaw_of(n.blended_transform(0.5)) * 180.0 / PI;
    // Compared as angles: 180° and −180° are one.
    const double off = std::remainder(got - c.halfway, 360.0);
    EXPECT_NEAR(off, 0.0, 1e-3) << c.from << " -> " << c.to << " gave " << got;
  }
}

TEST(NodeStepPose, OnlyAPoseKeptForTheShownStepWithBlendingCounts) {
  Node never;
  EXPECT_EQ(never.kept_step(), -1);
  EXPECT_FALSE(never.blends_in_step(-1));  // nothing kept matches no step, not even "none"
  EXPECT_FALSE(never.blends_in_step(0));

  Node kept;
  kept.keep_step_pose(12);
  EXPECT_EQ(kept.kept_step(), 12);
  EXPECT_TRUE(kept.blends_in_step(12));
  EXPECT_FALSE(kept.blends_in_step(11));
  EXPECT_FALSE(kept.blends_in_step(13));  // a later step: it was not kept then

  // Noted without blending: the step is known, the node is drawn where it is.
  Node noted;
  noted.keep_step_pose(12, false);
  EXPECT_EQ(noted.kept_step(), 12);
  EXPECT_FALSE(noted.blends_in_step(12));
}

// Owes its rotation as a car does (placed from what it kept when it deferred).
class Owing : public Node {
 public:
  double owed = 0.0;
  void owe(double yaw) {
    owed = yaw;
    defer_basis();
  }

 protected:
  void place_basis() override { set_yaw(owed); }
};

TEST(NodeStepPose, AnOwedRotationIsPlacedBeforeItIsKept) {
  Owing n;
  n.owe(PI / 2.0);
  n.keep_step_pose(1);
  n.owe(PI);
  // Kept at 90°, now at 180°: halfway is 135°, not the 90° an unplaced rotation would give.
  EXPECT_NEAR(yaw_of(n.blended_transform(0.0)), PI / 2.0, 1e-5);
  EXPECT_NEAR(yaw_of(n.blended_transform(0.5)), 3.0 * PI / 4.0, 1e-5);
  EXPECT_NEAR(std::fabs(yaw_of(n.blended_transform(1.0))), PI, 1e-5);
}

TEST(SceneTreeStepBlend, HoldsTheShownStepAndAClampedAlpha) {
  SceneTree tree;
  EXPECT_EQ(tree.blend_step(), -1);  // nothing is drawn blended until the game says so
  struct Case {
    double in, out;
  };
  for (const Case& c : {Case{0.25, 0.25}, Case{0.0, 0.0}, Case{1.0, 1.0}, Case{-2.0, 0.0}, Case{7.0, 1.0},
                        Case{std::nan(""), 0.0}}) {
    tree.set_step_blend(40, c.in);
    EXPECT_EQ(tree.blend_step(), 40);
    EXPECT_EQ(tree.blend_alpha(), c.out) << c.in;
  }
}

}  // namespace
