/*
 * Checks when tasks, coroutines started on a SceneTree, are resumed and when they are destroyed.
 * Each test starts small coroutines, steps the tree with frames of a fixed length and compares the
 * frame numbers or counters they wrote through pointers to the test's locals. Those locals must
 * outlive any task that can still write to them. A task may be started with an owner node, which
 * decides whether its scaled timers count during a pause and ends the task when the node is freed.
 */
#include "scene/task.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scene/node.h"
#include "scene/scene_tree.h"

namespace {

// Notes the frame number at each resumption.
Task frame_steps(SceneTree* tree, int steps, std::vector<std::uint64_t>* frames) {
  for (int i = 0; i < steps; ++i) {
    co_await tree->next_frame();
    frames->push_back(tree->frame_count());
  }
}

// A caller sets *resumed_at to 0 beforehand; it stays 0 if the timer does not end, since the first
// frame already counts as 1.
Task wait_timer(SceneTree* tree, double seconds, bool real, std::uint64_t* resumed_at) {
  if (real) {
    co_await tree->real_timer(seconds);
  } else {
    co_await tree->timer(seconds);
  }
  *resumed_at = tree->frame_count();
}

// Sets a flag when the coroutine frame holding it is destroyed.
struct DestroyedFlag {
  bool* flag;
  explicit DestroyedFlag(bool* f) : flag(f) {}
  // A copy would set the flag when it died, while the coroutine frame still lived.
  DestroyedFlag(const DestroyedFlag&) = delete;
  DestroyedFlag& operator=(const DestroyedFlag&) = delete;
  ~DestroyedFlag() { *flag = true; }
};

Task guarded_wait(SceneTree* tree, bool* destroyed, int* resumes) {
  // The loop below has no exit, so this local dies only when the suspended coroutine frame itself
  // is destroyed.
  const DestroyedFlag guard(destroyed);
  for (;;) {
    co_await tree->next_frame();
    ++*resumes;
  }
}

TEST(SceneTask, NextFrameResumesOncePerFrameAtTheEndOfThatFrame) {
  SceneTree tree;
  std::vector<std::uint64_t> frames;
  const TaskRef ref = tree.start(frame_steps(&tree, 3, &frames));
  EXPECT_TRUE(frames.empty()) << "runs only up to its first wait";
  EXPECT_TRUE(ref.is_running());
  // Two frames more than the task has steps, so a surplus resumption would show up as a fourth
  // entry.
  for (int i = 0; i < 5; ++i) tree.frame(0.016);
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_FALSE(ref.is_running());
  EXPECT_EQ(tree.running_task_count(), 0U);
}

TEST(SceneTask, NextFrameKeepsComingWhilePaused) {
  SceneTree tree;
  tree.set_paused(true);
  std::vector<std::uint64_t> frames;
  tree.start(frame_steps(&tree, 2, &frames), &tree.root());
  tree.frame(0.016);
  tree.frame(0.016);
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2}));
}

TEST(SceneTask, TimersCountScaledOrRealTime) {
  struct Case {
    const char* what;
    bool real;
    double time_scale;
    bool paused;
    // 0 stands for not resumed within the eight frames.
    std::uint64_t expected_frame;  // frames of 0.25 real seconds
  };
  // The wait is 1 second: at speed 2 a frame counts 0.25 * 2 = 0.5, so it ends in frame 2; a real
  // timer ignores the speed and needs 4 * 0.25. Quarters add up exactly in binary, so no rounding
  // shifts the frame.
  const Case cases[] = {
      {"scaled at speed 1", false, 1.0, false, 4},
      {"scaled at speed 2", false, 2.0, false, 2},
      {"real at speed 3", true, 3.0, false, 4},
      {"real while paused", true, 1.0, true, 4},
      {"scaled while paused never ends", false, 1.0, true, 0},
  };
  for (const Case& c : cases) {
    SceneTree tree;
    tree.set_time_scale(c.time_scale);
    tree.set_paused(c.paused);
    std::uint64_t resumed_at = 0;
    tree.start(wait_timer(&tree, 1.0, c.real, &resumed_at));
    for (int i = 0; i < 8; ++i) tree.frame(0.25);
    EXPECT_EQ(resumed_at, c.expected_frame) << c.what;
  }
}

TEST(SceneTask, TimerBegunDuringAFrameCountsFromTheNextOne) {
  SceneTree tree;
  std::uint64_t from_update = 0;
  std::uint64_t after_frame_wait = 0;
  // Started by a node's update in frame 1: the frame it began in does not count.
  struct Starter : Node {
    std::uint64_t* out = nullptr;
    void update(double) override {
      // Frame 1 is excluded, so 0.5 seconds is made up of frames 2 and 3. The coroutine has its
      // own copy of the pointer, which is why out can be cleared straight afterwards to start only
      // one task.
      if (out != nullptr) tree()->start(wait_timer(tree(), 0.5, false, out), this);
      out = nullptr;
    }
  };
  tree.root().make_child<Starter>()->out = &from_update;
  // Captures nothing: a coroutine lambda's captures stay in the closure object, while its
  // parameters are copied into the coroutine frame.
  auto later = [](SceneTree* t, std::uint64_t* out) -> Task {
    co_await t->next_frame();  // resumed at the end of frame 1
    // Begun at the end of frame 1, this too counts only frames 2 and 3.
    co_await t->real_timer(0.5);
    *out = t->frame_count();
  };
  tree.start(later(&tree, &after_frame_wait));
  for (int i = 0; i < 5; ++i) tree.frame(0.25);
  EXPECT_EQ(from_update, 3U);
  EXPECT_EQ(after_frame_wait, 3U);
}

TEST(SceneTask, ScaledTimerOfAnAlwaysOwnerRunsWhilePaused) {
  SceneTree tree;
  auto* hud = tree.root().make_child<Node>();
  hud->process_mode = ProcessMode::ALWAYS;
  auto* level = tree.root().make_child<Node>();
  tree.set_paused(true);
  std::uint64_t hud_done = 0;
  std::uint64_t level_done = 0;
  tree.start(wait_timer(&tree, 0.5, false, &hud_done), hud);
  tree.start(wait_timer(&tree, 0.5, false, &level_done), level);
  for (int i = 0; i < 4; ++i) tree.frame(0.25);
  EXPECT_EQ(hud_done, 2U);
  EXPECT_EQ(level_done, 0U);
  // The four paused frames added nothing to the level's timer, so its 0.5 seconds come from frames
  // 5 and 6.
  tree.set_paused(false);
  tree.frame(0.25);
  tree.frame(0.25);
  EXPECT_EQ(level_done, 6U);
}

TEST(SceneTask, FrameDrawnWaitsForTheRenderer) {
  SceneTree tree;
  std::vector<std::uint64_t> frames;
  auto shot = [](SceneTree* t, std::vector<std::uint64_t>* out) -> Task {
    co_await t->frame_drawn();
    out->push_back(t->frame_count());
  };
  tree.start(shot(&tree, &frames));
  tree.frame(0.016);
  tree.frame(0.016);
  EXPECT_TRUE(frames.empty()) << "frames alone do not count as drawn";
  // Resumes the task within this call, without another frame, so the count it notes is still 2.
  tree.notify_frame_drawn();
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{2}));
}

TEST(SceneTask, TaskOfADestroyedOwnerIsDestroyedNotResumed) {
  SceneTree tree;
  auto* owner = tree.root().make_child<Node>();
  bool destroyed = false;
  int resumes = 0;
  const TaskRef ref = tree.start(guarded_wait(&tree, &destroyed, &resumes), owner);
  tree.frame(0.016);
  EXPECT_EQ(resumes, 1);
  // Marked during the frame's updates: the wait at the end of that frame is dropped.
  struct Killer : Node {
    Node* victim = nullptr;
    void update(double) override {
      if (victim != nullptr) victim->queue_free();
      // Forgets the node after marking it, as the pointer would dangle in the next frame's update.
      victim = nullptr;
    }
  };
  tree.root().make_child<Killer>()->victim = owner;
  tree.frame(0.016);
  EXPECT_EQ(resumes, 1);
  EXPECT_TRUE(destroyed) << "the coroutine frame goes with its owner";
  EXPECT_FALSE(ref.is_running());
  // Further frames would reveal a wait that had only been put off instead of dropped.
  for (int i = 0; i < 3; ++i) tree.frame(0.016);
  EXPECT_EQ(resumes, 1);
}

TEST(SceneTask, OwnerDestroyedWhileTheTaskWaitsInsideAnAwaitedTask) {
  SceneTree tree;
  auto* owner = tree.root().make_child<Node>();
  bool inner_destroyed = false;
  int inner_resumes = 0;
  bool outer_continued = false;
  auto outer = [](SceneTree* t, bool* d, int* r, bool* cont) -> Task {
    // Only the outer task is given the owner. The inner one is the one waiting on the tree, so
    // freeing the owner has to reach it through the task that awaits it.
    co_await guarded_wait(t, d, r);
    *cont = true;
  };
  tree.start(outer(&tree, &inner_destroyed, &inner_resumes, &outer_continued), owner);
  tree.frame(0.016);
  owner->queue_free();
  tree.frame(0.016);
  tree.frame(0.016);
  EXPECT_EQ(inner_resumes, 1);
  EXPECT_TRUE(inner_destroyed);
  EXPECT_FALSE(outer_continued);
}

TEST(SceneTask, AwaitingATaskContinuesWhenItEnds) {
  SceneTree tree;
  std::vector<std::uint64_t> inner_frames;
  std::uint64_t outer_after = 0;
  auto level_start = [](SceneTree* t, std::vector<std::uint64_t>* frames) -> Task {
    co_await frame_steps(t, 2, frames);  // "wait two frames"
  };
  auto dispatch = [level_start](SceneTree* t, std::vector<std::uint64_t>* frames, std::uint64_t* after) -> Task {
    // Three tasks deep: frame_steps ends in frame 2, and both tasks awaiting it must continue in
    // that same frame. The captured level_start lives in the closure, so dispatch has to be alive
    // when this line runs.
    co_await level_start(t, frames);
    *after = t->frame_count();
  };
  tree.start(dispatch(&tree, &inner_frames, &outer_after));
  for (int i = 0; i < 4; ++i) tree.frame(0.016);
  EXPECT_EQ(inner_frames, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(outer_after, 2U) << "continues in the same frame the awaited task ends";
}

TEST(SceneTask, CancelledTaskIsNeverResumedAgain) {
  SceneTree tree;
  bool destroyed = false;
  int resumes = 0;
  const TaskRef ref = tree.start(guarded_wait(&tree, &destroyed, &resumes));
  tree.frame(0.016);
  ref.cancel();
  // The handle reports the end at once; that the coroutine frame is gone is checked only after the
  // next frame.
  EXPECT_FALSE(ref.is_running());
  tree.frame(0.016);
  EXPECT_EQ(resumes, 1);
  EXPECT_TRUE(destroyed);
}

TEST(SceneTask, TaskEndingItsOwnOwnerFinishesItsStepAndStops) {
  SceneTree tree;
  auto* owner = tree.root().make_child<Node>();
  int steps = 0;
  auto body = [](SceneTree* t, Node* self, int* count) -> Task {
    co_await t->next_frame();
    ++*count;
    self->queue_free();
    ++*count;  // the node is only marked: this line still runs safely
    // The owner is freed before this wait would end, so the third increment is not reached and the
    // count stays at 2.
    co_await t->next_frame();
    ++*count;
  };
  tree.start(body(&tree, owner, &steps), owner);
  for (int i = 0; i < 3; ++i) tree.frame(0.016);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(tree.root().child_count(), 0U);
}

TEST(SceneTask, TreeDestroyedWithWaitingTasksFreesTheirFrames) {
  // Declared outside the block because the guard writes to it while the tree is being destroyed.
  bool destroyed = false;
  int resumes = 0;
  {
    SceneTree tree;
    auto* owner = tree.root().make_child<Node>();
    tree.start(guarded_wait(&tree, &destroyed, &resumes), owner);
    tree.frame(0.016);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(resumes, 1);
}

}  // namespace
