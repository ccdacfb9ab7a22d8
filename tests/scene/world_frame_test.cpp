// WorldFrame keeps a node's world transform between looks; whatever changed in between (the
// node or one of its ancestors moved, turned or scaled, or made top-level), what it gives must
// be what the tree gives, bit for bit.
#include "scene/world_frame.h"

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "scene/node.h"

namespace {

// Three levels of ancestors with a mix of offsets, turns and a scale, so that a change at any
// level shows in the node's world transform. The raw pointers refer to nodes below root and are
// valid only as long as this object; other belongs to no tree.
struct Chain {
  Node root{"Root"};
  Node* grand = nullptr;
  Node* parent = nullptr;
  Node* node = nullptr;
  std::unique_ptr<Node> other = std::make_unique<Node>("Other");

  Chain() {
    grand = root.make_child<Node>("Grand");
    grand->set_position({1.0F, 2.0F, 3.0F});
    grand->set_yaw(0.4);
    parent = grand->make_child<Node>("Parent");
    parent->set_position({-0.5F, 0.0F, 2.0F});
    parent->set_scale(1.5);
    node = parent->make_child<Node>("Node");
    node->set_position({0.25F, 1.0F, -4.0F});
    node->set_yaw(-1.1);
    other->set_position({9.0F, 0.0F, 9.0F});
    other->set_yaw(2.0);
  }
};

// Compares bits, not values: 0.0 and -0.0 count as different, and a result that is merely close
// fails.
bool same(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0; }
bool same(const glm::mat3& a, const glm::mat3& b) { return std::memcmp(&a, &b, sizeof(glm::mat3)) == 0; }

TEST(WorldFrame, AlwaysTheTreesTransformWhateverChangedBetweenLooks) {
  struct Case {
    const char* what;
    std::function<void(Chain&)> change;
  };
  // The last two cases assign a member directly instead of calling a setter, so the change has to
  // be noticed without one.
  const Case cases[] = {
      {"the node moved", [](Chain& c) { c.node->set_position({0.25F, 1.0F, -3.5F}); }},
      {"the node turned", [](Chain& c) { c.node->rotate_y(0.2); }},
      {"the node scaled", [](Chain& c) { c.node->set_scale(2.0); }},
      {"the parent moved", [](Chain& c) { c.parent->set_position({-0.5F, 0.5F, 2.0F}); }},
      {"the parent scaled", [](Chain& c) { c.parent->set_scale(0.5); }},
      {"the grandparent turned", [](Chain& c) { c.grand->set_yaw(-0.3); }},
      {"the root moved", [](Chain& c) { c.root.set_position({0.0F, 0.0F, 5.0F}); }},
      {"the node made top-level", [](Chain& c) { c.node->top_level = true; }},
      {"the parent made top-level", [](Chain& c) { c.parent->top_level = true; }},
  };
  for (const Case& c : cases) {
    // A new chain and frame for each case, so changes do not add up and the first look starts with
    // nothing kept.
    Chain chain;
    WorldFrame frame;
    ASSERT_TRUE(same(frame.transform(*chain.node), chain.node->global_transform())) << c.what << ": first look";
    ASSERT_TRUE(frame.current(*chain.node)) << c.what;
    const glm::mat4 before = chain.node->global_transform();
    c.change(chain);
    // Without a real change, a frame that kept its old transform would pass the checks below.
    ASSERT_FALSE(same(chain.node->global_transform(), before)) << c.what << ": the case changes nothing";
    // Has to be asked before the next transform call, which brings the frame up to date again.
    EXPECT_FALSE(frame.current(*chain.node)) << c.what;
    EXPECT_TRUE(same(frame.transform(*chain.node), chain.node->global_transform())) << c.what;
    EXPECT_TRUE(same(frame.basis(*chain.node), chain.node->global_basis())) << c.what;
    EXPECT_TRUE(frame.current(*chain.node)) << c.what << ": after the new look";
  }
}

TEST(WorldFrame, AnotherNodeIsNotTakenForTheOneLookedAtBefore) {
  Chain chain;
  WorldFrame frame;
  (void)frame.transform(*chain.node);
  // Nothing has moved here: the frame is out of date only because it was filled from a different
  // node.
  EXPECT_FALSE(frame.current(*chain.parent));
  EXPECT_TRUE(same(frame.transform(*chain.parent), chain.parent->global_transform()));
  EXPECT_TRUE(same(frame.transform(*chain.other), chain.other->global_transform()));
}

}  // namespace
