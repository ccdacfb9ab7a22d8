/*
 * Connects handlers that log or count their calls, emits, and compares the result. Most tests
 * change something from inside a handler or between emissions: connections, nested emissions, or
 * the life of the node that owns a handler or the signal itself.
 */
#include "scene/signal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/node.h"
#include "scene/scene_tree.h"

namespace {

TEST(SceneSignal, HandlersRunInConnectOrderWithTheArguments) {
  Signal<int, std::string> stuck;
  std::vector<std::string> log;
  stuck.connect([&log](int car, const std::string& why) { log.push_back("toast " + std::to_string(car) + why); });
  stuck.connect([&log](int car, const std::string&) { log.push_back("count " + std::to_string(car)); });
  stuck.emit(3, " BOGGED!");
  EXPECT_EQ(log, (std::vector<std::string>{"toast 3 BOGGED!", "count 3"}));
}

TEST(SceneSignal, DisconnectAndConnectDuringAnEmission) {
  Signal<> tapped;
  std::vector<int> log;
  // Declared ahead of the first handler, which captures it by reference and reads it only at emit,
  // after the real id is stored.
  Connection second = 0;
  tapped.connect([&] {
    log.push_back(1);
    tapped.disconnect(second);
    tapped.connect([&log] { log.push_back(3); });
  });
  second = tapped.connect([&log] { log.push_back(2); });
  tapped.emit();
  EXPECT_EQ(log, (std::vector<int>{1})) << "the disconnected one is skipped, the new one waits";
  log.clear();
  // Drops the handlers that log 1 and 3, which would otherwise run again below.
  tapped.disconnect_all();
  tapped.connect([&log] { log.push_back(4); });
  tapped.emit();
  EXPECT_EQ(log, (std::vector<int>{4}));
}

TEST(SceneSignal, EmittingAgainFromAHandlerNests) {
  Signal<int> passed;
  std::vector<int> log;
  passed.connect([&](int depth) {
    log.push_back(depth);
    // The limit ends the recursion: emitting 1 leads to 2, then 3, which emits no more.
    if (depth < 3) passed.emit(depth + 1);
  });
  passed.emit(1);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(SceneSignal, HandlerOfADyingOrDestroyedOwnerIsDropped) {
  SceneTree tree;
  Signal<> crashed;
  auto* hud = tree.root().make_child<Node>();
  int hud_calls = 0;
  int free_calls = 0;
  crashed.connect(*hud, [&hud_calls] { ++hud_calls; });
  crashed.connect([&free_calls] { ++free_calls; });
  crashed.emit();
  EXPECT_EQ(crashed.connection_count(), 2U);
  hud->queue_free();
  crashed.emit();  // marked: already skipped
  tree.frame(0.016);
  crashed.emit();  // destroyed: forgotten
  EXPECT_EQ(hud_calls, 1);
  EXPECT_EQ(free_calls, 3);
  // Only the handler without an owner is left; it ran in all three emissions, the hud's only in
  // the first.
  EXPECT_EQ(crashed.connection_count(), 1U);
}

TEST(SceneSignal, HandlerMayDestroyTheSignalOwnerAndLaterHandlersStillRun) {
  SceneTree tree;
  struct Light : Node {
    Signal<int> state_changed;
  };
  auto* light = tree.root().make_child<Light>();
  std::vector<int> seen;
  light->state_changed.connect(*light, [light, &seen](int s) {
    seen.push_back(s);
    light->queue_free();
  });
  // Has no owner, so the mark on light does not silence it: it still adds 2 + 100.
  light->state_changed.connect([&seen](int s) { seen.push_back(s + 100); });
  light->state_changed.emit(2);
  EXPECT_EQ(seen, (std::vector<int>{2, 102}));
  tree.frame(0.016);
  EXPECT_EQ(tree.root().child_count(), 0U);
}

}  // namespace
