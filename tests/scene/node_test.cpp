#include "scene/node.h"

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <gtest/gtest.h>

#include "scene/scene_tree.h"

namespace {

constexpr double PI = 3.14159265358979323846;

void expect_vec_near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5F) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void expect_orthonormal(const glm::mat3& m) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(glm::length(m[i]), 1.0F, 1e-5F);
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(glm::dot(m[i], m[j]), 0.0F, 1e-5F);
  }
  // Right-handed: x × y = z.
  expect_vec_near(glm::cross(m[0], m[1]), m[2]);
}

TEST(SceneNode, YawTurnsLocalXTowardsMinusZ) {
  struct Case {
    double yaw;
    glm::vec3 x_axis;
  };
  const Case cases[] = {
      {0.0, {1, 0, 0}},
      {PI / 2, {0, 0, -1}},  // a prop with yaw π/2 faces world −z
      {PI, {-1, 0, 0}},
      {-PI / 2, {0, 0, 1}},
      {0.3, {static_cast<float>(std::cos(0.3)), 0, static_cast<float>(-std::sin(0.3))}},
  };
  for (const Case& c : cases) {
    Node n;
    n.set_yaw(c.yaw);
    expect_vec_near(n.basis()[0], c.x_axis);
    expect_vec_near(n.basis()[1], {0, 1, 0});
    expect_orthonormal(n.basis());
    // Reading the yaw back gives the same direction (angles compared on the circle).
    const double back = n.yaw();
    EXPECT_NEAR(std::cos(back), std::cos(c.yaw), 1e-6);
    EXPECT_NEAR(std::sin(back), std::sin(c.yaw), 1e-6);
  }
}

TEST(SceneNode, ScaleSurvivesEveryKindOfReorientation) {
  const glm::vec3 squash(1.15F, 0.9F, 1.15F);
  Node n;
  n.set_scale(squash);
  n.set_position({3, 4, 5});

  n.set_yaw(1.1);
  EXPECT_EQ(n.scale(), squash);
  n.rotate_y(-0.4);
  EXPECT_EQ(n.scale(), squash);
  n.look_along({1, -2, 0.5F});
  EXPECT_EQ(n.scale(), squash);
  // A car-style orientation set from a heading every step.
  const glm::vec3 f = glm::normalize(glm::vec3(0.6F, 0.0F, -0.8F));
  const glm::vec3 up(0, 1, 0);
  n.set_basis(glm::mat3(f, up, glm::cross(f, up)));
  EXPECT_EQ(n.scale(), squash);

  // The drawn transform carries both the new rotation and the animated scale.
  const glm::mat4 m = n.global_transform();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(glm::length(glm::vec3(m[axis])), squash[axis], 1e-5F);
    expect_vec_near(glm::normalize(glm::vec3(m[axis])), n.basis()[axis]);
  }
  expect_vec_near(glm::vec3(m[3]), {3, 4, 5});
}

TEST(SceneNode, SetBasisKeepsTheRotationOrthonormal) {
  Node n;
  // A skewed, scaled frame: x is kept as the direction, the rest is squared up.
  n.set_basis(glm::mat3(glm::vec3(2, 0, 0), glm::vec3(0.5F, 3, 0), glm::vec3(0, 0, 7)));
  expect_orthonormal(n.basis());
  expect_vec_near(n.basis()[0], {1, 0, 0});
  expect_vec_near(n.basis()[1], {0, 1, 0});
  EXPECT_EQ(n.scale(), glm::vec3(1.0F));
  // A degenerate frame is refused rather than turned into NaNs.
  n.set_yaw(0.5);
  const glm::mat3 before = n.basis();
  n.set_basis(glm::mat3(0.0F));
  EXPECT_EQ(n.basis(), before);
}

TEST(SceneNode, ChildFollowsParentButWorldPlacedChildIgnoresIt) {
  SceneTree tree;
  Node* parent = tree.root().make_child<Node>("Car");
  parent->set_position({10, 0, 5});
  parent->set_yaw(PI / 2);
  parent->set_scale(2.0);

  Node* follower = parent->make_child<Node>("Model");
  follower->set_position({1, 0, 0});
  Node* label = parent->make_child<Node>("Honk");
  label->top_level = true;
  label->set_position({1, 2, 3});
  Node* under_label = label->make_child<Node>("Under");
  under_label->set_position({0, 1, 0});

  // Local +x of the parent points to −z, scaled by 2.
  expect_vec_near(follower->global_position(), {10, 0, 3});
  expect_vec_near(label->global_position(), {1, 2, 3});
  expect_vec_near(glm::vec3(label->global_transform()[3]), {1, 2, 3});
  expect_vec_near(label->global_basis()[0], {1, 0, 0});
  // Below a world-placed node, placement composes with it alone.
  expect_vec_near(under_label->global_position(), {1, 3, 3});

  // Moving the parent moves the follower and not the label.
  parent->set_position({-4, 1, 0});
  expect_vec_near(follower->global_position(), {-4, 1, -2});
  expect_vec_near(label->global_position(), {1, 2, 3});
}

TEST(SceneNode, GlobalAndLocalPointsRoundTrip) {
  SceneTree tree;
  Node* a = tree.root().make_child<Node>();
  a->set_position({5, -2, 1});
  a->set_yaw(0.8);
  a->set_scale(glm::vec3(1.5F, 0.5F, 2.0F));
  Node* b = a->make_child<Node>();
  b->set_position({0.5F, 1, -1});
  b->set_yaw(-2.0);

  const glm::vec3 p(0.25F, -0.75F, 3.0F);
  expect_vec_near(b->to_local(b->to_global(p)), p, 1e-4F);
  b->set_global_position({7, 8, 9});
  expect_vec_near(b->global_position(), {7, 8, 9}, 1e-4F);
  // The world rotation has no scale in it.
  expect_orthonormal(b->global_basis());
}

TEST(SceneNode, LookAlongPointsMinusZAtTheTarget) {
  const glm::vec3 dirs[] = {{0, 0, -1}, {1, 0, 0}, {0.3F, -0.9F, 0.2F}, {0, -1, 0}, {0, 1, 0}};
  for (const glm::vec3& d : dirs) {
    Node n;
    n.set_scale(3.0);
    n.look_along(d);
    expect_orthonormal(n.basis());
    expect_vec_near(-n.basis()[2], glm::normalize(d));
    if (std::fabs(d.y) < 0.99F) {
      EXPECT_GT(n.basis()[1].y, 0.0F) << "up stays up";
    }
    EXPECT_EQ(n.scale(), glm::vec3(3.0F));
  }
  // Under a turned parent the world direction is what counts.
  SceneTree tree;
  Node* parent = tree.root().make_child<Node>();
  parent->set_yaw(1.0);
  Node* cam = parent->make_child<Node>();
  cam->set_position({0, 5, 0});
  cam->look_at({4, 0, -3});
  expect_vec_near(-cam->global_basis()[2], glm::normalize(glm::vec3(4, 0, -3) - cam->global_position()));
}

TEST(SceneNode, ChildrenKeepInsertionOrderAndPathsFindThem) {
  SceneTree tree;
  Node* level = tree.root().make_child<Node>("Level");
  level->make_child<Node>("Terrain");
  Node* traffic = level->make_child<Node>("Traffic");
  level->make_child<Node>("Traffic");  // a duplicate name: the first wins
  ASSERT_EQ(level->child_count(), 3U);
  EXPECT_EQ(level->child(0)->name, "Terrain");
  EXPECT_EQ(level->child(1), traffic);
  EXPECT_EQ(level->child(7), nullptr);
  EXPECT_EQ(tree.root().find("Level/Traffic"), traffic);
  EXPECT_EQ(tree.root().find("Level/Missing"), nullptr);
  EXPECT_EQ(traffic->parent(), level);
  EXPECT_EQ(traffic->tree(), &tree);
}

TEST(SceneNode, VisibilityAndProcessModeAreInherited) {
  SceneTree tree;
  Node* hud = tree.root().make_child<Node>();
  hud->process_mode = ProcessMode::ALWAYS;
  Node* toast = hud->make_child<Node>();
  Node* level = tree.root().make_child<Node>();
  Node* car = level->make_child<Node>();
  EXPECT_EQ(toast->effective_process_mode(), ProcessMode::ALWAYS);
  EXPECT_EQ(car->effective_process_mode(), ProcessMode::PAUSABLE);

  hud->visible = false;
  EXPECT_FALSE(toast->is_visible_in_tree());
  EXPECT_TRUE(toast->visible);
  EXPECT_TRUE(car->is_visible_in_tree());
}

}  // namespace
