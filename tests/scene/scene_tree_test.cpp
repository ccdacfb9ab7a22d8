/*
 * Checks the order, timing and lifetime rules of a frame by filling a scene tree with nodes that
 * log their updates. A frame walks the tree, hands each node that may run the scaled frame time,
 * and destroys the marked nodes at its end. Handlers and update actions change the tree in the
 * middle of that walk, and the shared log then shows who still ran, while the NodeRefs and child
 * counts show who is left.
 */
#include "scene/scene_tree.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/node.h"
#include "scene/signal.h"

namespace {

// Writes its name and frame time into a shared log at every update, then runs an action.
class Recorder : public Node {
 public:
  // A null log is allowed, for tests that only count updates or sum time.
  Recorder(std::string n, std::vector<std::string>* log) : Node(std::move(n)), _log(log) {}
  std::function<void(Recorder&)> on_update;
  double total_dt = 0.0;
  int updates = 0;

  void update(double dt) override {
    ++updates;
    total_dt += dt;
    if (_log != nullptr) _log->push_back(name);
    // Runs last, so the action sees this update already counted: updates is 1 in the first call.
    // The name is logged before the action can change it.
    if (on_update) on_update(*this);
  }

 private:
  // Not owned. The tests declare the log after the tree, so it is gone before the nodes are; that
  // works because only update touches it.
  std::vector<std::string>* _log;
};

TEST(SceneTree, UpdatesParentsBeforeChildrenInTheOrderAdded) {
  SceneTree tree;
  std::vector<std::string> log;
  auto* shell = tree.root().make_child<Recorder>("shell", &log);
  auto* day = shell->make_child<Recorder>("day", &log);
  day->make_child<Recorder>("mist", &log);
  shell->make_child<Recorder>("rig", &log);
  auto* level = shell->make_child<Recorder>("level", &log);
  level->make_child<Recorder>("traffic", &log);
  tree.frame(0.016);
  // Depth first: mist, a child of day, comes before rig, the sibling of day.
  const std::vector<std::string> expected = {"shell", "day", "mist", "rig", "level", "traffic"};
  EXPECT_EQ(log, expected);
}

TEST(SceneTree, PauseStopsPausableNodesWhileAlwaysNodesKeepGoing) {
  struct Case {
    ProcessMode parent;
    ProcessMode child;
    bool paused;
    bool child_updates;
  };
  // INHERIT on both levels ends up pausable, as the first two rows show: the child runs until the
  // tree is paused.
  const Case cases[] = {
      {ProcessMode::INHERIT, ProcessMode::INHERIT, false, true},
      {ProcessMode::INHERIT, ProcessMode::INHERIT, true, false},
      {ProcessMode::PAUSABLE, ProcessMode::ALWAYS, true, true},   // a paused parent does not stop it
      {ProcessMode::ALWAYS, ProcessMode::INHERIT, true, true},    // the overlays' subtrees
      {ProcessMode::ALWAYS, ProcessMode::PAUSABLE, true, false},
      {ProcessMode::ALWAYS, ProcessMode::PAUSABLE, false, true},
  };
  for (const Case& c : cases) {
    SceneTree tree;
    auto* parent = tree.root().make_child<Recorder>("parent", nullptr);
    parent->process_mode = c.parent;
    auto* child = parent->make_child<Recorder>("child", nullptr);
    child->process_mode = c.child;
    tree.set_paused(c.paused);
    tree.frame(0.1);
    tree.frame(0.1);
    EXPECT_EQ(child->updates, c.child_updates ? 2 : 0)
        << "parent " << static_cast<int>(c.parent) << " child " << static_cast<int>(c.child)
        << " paused " << c.paused;
  }
}

TEST(SceneTree, TimeScaleMultipliesTheFrameTimeOfEveryUpdate) {
  SceneTree tree;
  auto* level = tree.root().make_child<Recorder>("level", nullptr);
  auto* hud = tree.root().make_child<Recorder>("hud", nullptr);
  hud->process_mode = ProcessMode::ALWAYS;
  tree.set_time_scale(3.0);
  tree.frame(0.25);
  EXPECT_DOUBLE_EQ(level->total_dt, 0.75);
  EXPECT_DOUBLE_EQ(tree.frame_dt(), 0.75);
  // While paused the overlays still get the scaled time.
  tree.set_paused(true);
  tree.frame(0.25);
  EXPECT_DOUBLE_EQ(level->total_dt, 0.75);
  // 0.25 × 3 = 0.75 from the frame before the pause and 0.75 from the one during it.
  EXPECT_DOUBLE_EQ(hud->total_dt, 1.5);
  // Bad frame times count as nothing.
  tree.set_paused(false);
  tree.frame(-1.0);
  tree.set_time_scale(-2.0);
  tree.frame(1.0);
  // Unchecked, the two bad frames would have added −1 × 3 and then 1 × −2.
  EXPECT_DOUBLE_EQ(level->total_dt, 0.75);
}

TEST(SceneTree, DestructionDuringAnUpdateWaitsForTheEndOfTheFrame) {
  SceneTree tree;
  std::vector<std::string> log;
  auto* a = tree.root().make_child<Recorder>("a", &log);
  auto* a_child = a->make_child<Recorder>("a_child", &log);
  auto* b = tree.root().make_child<Recorder>("b", &log);
  auto* c = tree.root().make_child<Recorder>("c", &log);
  // A NodeRef turns false once its node is destroyed, so it can be tested after the frame, when
  // the raw pointers a, a_child and c would dangle.
  const NodeRef<Node> ref_a(a);
  const NodeRef<Node> ref_a_child(a_child);
  const NodeRef<Node> ref_c(c);
  // b destroys a (already updated) and c (still to come), then reads a, which must still exist.
  b->on_update = [a, c](Recorder&) {
    a->queue_free();
    c->queue_free();
    a->name = "a, read after marking";
  };
  tree.frame(0.016);
  // a and a_child had their turn before b ran; c was marked before its own turn came and is
  // skipped.
  const std::vector<std::string> expected = {"a", "a_child", "b"};
  EXPECT_EQ(log, expected) << "a node marked this frame is not updated any more";
  EXPECT_FALSE(ref_a);
  EXPECT_FALSE(ref_a_child);
  EXPECT_FALSE(ref_c);
  EXPECT_EQ(tree.root().child_count(), 1U);
  EXPECT_EQ(tree.root().child(0), b);
}

TEST(SceneTree, NodeDestroyingItselfAndItsParentMidUpdateIsSafe) {
  SceneTree tree;
  std::vector<std::string> log;
  auto* car = tree.root().make_child<Recorder>("car", &log);
  auto* model = car->make_child<Recorder>("model", &log);
  car->make_child<Recorder>("label", &log);
  // Marking leaves the node linked, so parent() still works on the next line. The mark on car also
  // covers label, which is never marked itself yet must not update.
  model->on_update = [](Recorder& self) {
    self.queue_free();
    self.parent()->queue_free();
    self.queue_free();  // twice is harmless
  };
  tree.frame(0.016);
  tree.frame(0.016);
  const std::vector<std::string> expected = {"car", "model"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(tree.root().child_count(), 0U);
}

TEST(SceneTree, ChildAddedDuringAnUpdateIsUpdatedInTheSamePass) {
  SceneTree tree;
  std::vector<std::string> log;
  auto* spawner = tree.root().make_child<Recorder>("spawner", &log);
  // The child is added while the walk is still at the spawner, before it goes on to the children,
  // so the new node is reached in this pass. The check on updates limits it to one spawn.
  spawner->on_update = [&log](Recorder& self) {
    if (self.updates == 1) self.make_child<Recorder>("spawned", &log);
  };
  tree.frame(0.016);
  const std::vector<std::string> expected = {"spawner", "spawned"};
  EXPECT_EQ(log, expected);
}

TEST(SceneTree, HandlerDestroyingTheEmittersNodeOnlyMarksIt) {
  SceneTree tree;
  struct Emitter : Node {
    Signal<int> crashed;
    void update(double) override { crashed.emit(7); }
  };
  auto* traffic = tree.root().make_child<Emitter>();
  std::vector<int> seen;
  traffic->crashed.connect([traffic, &seen](int v) {
    traffic->queue_free();
    seen.push_back(v);
  });
  // Connected after the destroying handler, still called in the same emission.
  traffic->crashed.connect([traffic, &seen](int v) {
    seen.push_back(traffic->is_queued_for_deletion() ? v * 10 : -1);
  });
  const NodeRef<Node> ref(traffic);
  tree.frame(0.016);
  // The second handler gives 7 × 10 = 70 because it already sees the mark; −1 would mean that
  // queue_free had not taken effect yet.
  EXPECT_EQ(seen, (std::vector<int>{7, 70}));
  EXPECT_FALSE(ref);
  tree.frame(0.016);  // nothing left to emit
  EXPECT_EQ(seen.size(), 2U);
}

}  // namespace
