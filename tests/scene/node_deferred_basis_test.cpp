// A node may owe its rotation (defer_basis) and work it out only when something needs it. Every
// way of reading the rotation, the node's transform or a child's world transform must see the
// rotation placed, and a rotation set over an owed one must not be undone by it later.
#include "scene/node.h"

#include <cmath>
#include <functional>
#include <memory>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

namespace {

// Owes a yaw: place_basis turns it by `owed` (counting the calls).
class Lazy : public Node {
 public:
  double owed = 0.0;
  int placed = 0;
  void owe(double yaw) {
    owed = yaw;
    defer_basis();
  }

 protected:
  void place_basis() override {
    ++placed;
    set_yaw(owed);
  }
};

glm::mat3 yawed(double yaw) {
  Node n;
  n.set_yaw(yaw);
  return n.basis();
}

void expect_mat_eq(const glm::mat4& got, const glm::mat4& want, const char* what) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_EQ(got[c][r], want[c][r]) << what << " [" << c << "][" << r << "]";
  }
}

TEST(NodeDeferredBasis, EveryReadSeesTheOwedRotationPlacedOnce) {
  struct Case {
    const char* what;
    std::function<void(Lazy&, Node& child)> read;
  };
  const Case cases[] = {
      {"basis", [](Lazy& n, Node&) { (void)n.basis(); }},
      {"transform", [](Lazy& n, Node&) { (void)n.transform(); }},
      {"global_transform", [](Lazy& n, Node&) { (void)n.global_transform(); }},
      {"global_basis", [](Lazy& n, Node&) { (void)n.global_basis(); }},
      {"yaw", [](Lazy& n, Node&) { (void)n.yaw(); }},
      {"to_global", [](Lazy& n, Node&) { (void)n.to_global({1.0F, 0.0F, 0.0F}); }},
      {"a child's global_position", [](Lazy&, Node& c) { (void)c.global_position(); }},
      {"a child's global_basis", [](Lazy&, Node& c) { (void)c.global_basis(); }},
      {"a child's set_global_position", [](Lazy&, Node& c) { c.set_global_position({1.0F, 2.0F, 3.0F}); }},
  };
  for (const Case& c : cases) {
    Lazy eager;  // the same placement made at once
    eager.set_position({4.0F, 1.0F, -2.0F});
    eager.set_yaw(0.7);
    Lazy lazy;
    lazy.set_position({4.0F, 1.0F, -2.0F});
    Node* child = lazy.make_child<Node>("Child");
    child->set_position({1.0F, 0.0F, 0.5F});
    lazy.owe(0.7);
    EXPECT_EQ(lazy.placed, 0) << c.what;
    c.read(lazy, *child);
    EXPECT_EQ(lazy.placed, 1) << c.what;
    expect_mat_eq(lazy.transform(), eager.transform(), c.what);
    EXPECT_EQ(lazy.placed, 1) << c.what << ": placed again though nothing was owed";
  }
}

TEST(NodeDeferredBasis, ARotationSetOverAnOwedOneStays) {
  struct Case {
    const char* what;
    std::function<void(Lazy&)> set;
    glm::mat3 want;
  };
  const Case cases[] = {
      {"set_basis", [](Lazy& n) { n.set_basis(yawed(-1.2)); }, yawed(-1.2)},
      {"set_yaw", [](Lazy& n) { n.set_yaw(-1.2); }, yawed(-1.2)},
      // Turned from the owed rotation, not from the one before it.
      {"rotate_y", [](Lazy& n) { n.rotate_y(0.5); },
       [] {
         Node e;
         e.set_yaw(0.7);
         e.rotate_y(0.5);
         return e.basis();
       }()},
  };
  for (const Case& c : cases) {
    Lazy n;
    n.set_yaw(2.0);
    n.owe(0.7);
    c.set(n);
    EXPECT_EQ(n.placed, 1) << c.what;
    const glm::mat3 got = n.basis();
    for (int col = 0; col < 3; ++col) {
      for (int r = 0; r < 3; ++r) EXPECT_EQ(got[col][r], c.want[col][r]) << c.what << " [" << col << "][" << r << "]";
    }
  }
}

TEST(NodeDeferredBasis, APositionChangeDoesNotPlaceTheRotation) {
  Lazy n;
  n.owe(0.3);
  n.set_position({1.0F, 2.0F, 3.0F});
  EXPECT_EQ(n.position(), glm::vec3(1.0F, 2.0F, 3.0F));
  EXPECT_EQ(n.placed, 0);
  EXPECT_NEAR(n.yaw(), 0.3, 1e-6);
  EXPECT_EQ(n.placed, 1);
}

}  // namespace
