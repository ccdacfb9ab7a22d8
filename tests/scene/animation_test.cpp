/*
 * Checks the easing curves, then the animations that use them to move values over time. An
 * animation is a chain of steps (tracks, intervals, callbacks) driven either by advance() with a
 * time in seconds or, when a node owns it, by SceneTree::frame(). An AnimationRef lets a test ask
 * about or stop an animation even after the tree has dropped it. The later tests cover how the
 * chains follow their node: pausing, time scale, destruction, and animations started from inside a
 * callback.
 */
#include "scene/animation.h"

#include <cmath>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "scene/easing.h"
#include "scene/node.h"
#include "scene/scene_tree.h"

namespace {

// 1/16 s frames: every duration below is a whole number of them, exactly representable.
constexpr double FRAME = 1.0 / 16.0;

TEST(SceneEasing, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (const Ease e : {Ease::LINEAR, Ease::SINE_IN_OUT, Ease::QUAD_IN, Ease::QUAD_OUT, Ease::BACK_OUT}) {
    // Compared exactly, not within a tolerance: other tests here expect a finished track to sit
    // precisely on its target.
    EXPECT_EQ(ease(e, 0.0), 0.0) << static_cast<int>(e);
    EXPECT_EQ(ease(e, 1.0), 1.0) << static_cast<int>(e);
    EXPECT_EQ(ease(e, -0.5), 0.0) << "clamped below";
    EXPECT_EQ(ease(e, 1.5), 1.0) << "clamped above";
  }
}

TEST(SceneEasing, CurvesHaveTheirCharacter) {
  EXPECT_DOUBLE_EQ(ease(Ease::LINEAR, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(ease(Ease::QUAD_IN, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(ease(Ease::QUAD_OUT, 0.5), 0.75);
  EXPECT_NEAR(ease(Ease::SINE_IN_OUT, 0.5), 0.5, 1e-12);
  // Sine in-out is symmetric about the middle and flat at both ends.
  for (const double t : {0.1, 0.2, 0.35}) {
    EXPECT_NEAR(ease(Ease::SINE_IN_OUT, t) + ease(Ease::SINE_IN_OUT, 1.0 - t), 1.0, 1e-12);
  }
  // Near the start the curve lies below the straight line, which is what flat at the end means
  // here.
  EXPECT_LT(ease(Ease::SINE_IN_OUT, 0.05), 0.05);
  // The non-overshooting curves never leave [0, 1] and never go back.
  for (const Ease e : {Ease::LINEAR, Ease::SINE_IN_OUT, Ease::QUAD_IN, Ease::QUAD_OUT}) {
    double last = 0.0;
    for (int i = 1; i <= 100; ++i) {
      const double v = ease(e, i / 100.0);
      EXPECT_GE(v, last);
      EXPECT_LE(v, 1.0);
      last = v;
    }
  }
}

TEST(SceneEasing, BackOutOvershootsAndSettles) {
  double peak = 0.0;
  double peak_t = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    const double t = i / 1000.0;
    const double v = ease(Ease::BACK_OUT, t);
    // The strict comparison keeps the first time at which the highest sample occurs.
    if (v > peak) {
      peak = v;
      peak_t = t;
    }
  }
  EXPECT_GT(peak, 1.05) << "a visible overshoot";
  EXPECT_LT(peak, 1.15) << "but not a wild one";
  EXPECT_GT(peak_t, 0.4);
  EXPECT_LT(peak_t, 0.8);
  // Coming back down to 1 after the peak, and rising fast at the start.
  EXPECT_GT(ease(Ease::BACK_OUT, 0.95), 1.0);
  EXPECT_GT(ease(Ease::BACK_OUT, 0.2), 0.5);
  // The toast: 1.3 → 1.0 with back-out dips below 1.0 before settling.
  double lowest = 2.0;
  // An eased value above 1 carries the lerp past its target: at 1.1 it gives 1.3 - 0.3 × 1.1 =
  // 0.97. A peak above 1.05 therefore always reaches below 0.985.
  for (int i = 0; i <= 100; ++i) lowest = std::min(lowest, animation_lerp(1.3, 1.0, ease(Ease::BACK_OUT, i / 100.0)));
  EXPECT_LT(lowest, 0.99);
}

TEST(SceneAnimation, SequenceWithIntervalFiresItsCallbackOnTheRightFrame) {
  SceneTree tree;
  Node* hud = tree.root().make_child<Node>();
  double value = -1.0;
  int fired_at = 0;
  // Declared outside the loop because the callback captures it by reference to note the frame in
  // which it ran.
  int frame = 0;
  hud->animate()
      .track([&value](double v) { value = v; }, 0.0, 1.0, 4 * FRAME)  // frames 1-4
      .interval(8 * FRAME)                                            // frames 5-12
      .callback([&fired_at, &frame] { fired_at = frame; });
  std::vector<double> values;
  for (frame = 1; frame <= 14; ++frame) {
    tree.frame(FRAME);
    values.push_back(value);
  }
  EXPECT_DOUBLE_EQ(values[0], 0.25);
  EXPECT_DOUBLE_EQ(values[1], 0.5);
  EXPECT_DOUBLE_EQ(values[3], 1.0);
  EXPECT_DOUBLE_EQ(values[10], 1.0) << "the interval holds the value";
  // The track and the interval take 4 + 8 frames and a callback takes no time, so it runs in the
  // frame that ends the interval, not in the one after.
  EXPECT_EQ(fired_at, 12);
  EXPECT_EQ(hud->running_animation_count(), 0U);
}

TEST(SceneAnimation, TimeLeftOverAtTheEndOfAStepGoesToTheNext) {
  // Belongs to no node, so nothing but the advance() calls below moves it and the time steps can
  // be any size.
  auto a = std::make_shared<Animation>();
  double first = 0.0;
  double second = 0.0;
  a->track([&first](double v) { first = v; }, 0.0, 1.0, 0.75)
      .track([&second](double v) { second = v; }, 0.0, 1.0, 1.0);
  a->advance(0.5);
  EXPECT_DOUBLE_EQ(first, 0.5 / 0.75);
  EXPECT_EQ(second, 0.0);
  a->advance(0.5);  // 0.25 s ends the first step, 0.25 s goes to the second
  EXPECT_EQ(first, 1.0);
  EXPECT_DOUBLE_EQ(second, 0.25);
  // Far more time than is left; the track must stop at its end value and not run on past it.
  a->advance(10.0);
  EXPECT_EQ(second, 1.0);
  EXPECT_TRUE(a->is_finished());
}

TEST(SceneAnimation, ParallelStepsRunTogetherAndTheNextWaitsForTheLongest) {
  auto a = std::make_shared<Animation>();
  glm::vec3 pos(0.0F);
  double roll = 0.0;
  double pitch = 0.0;
  bool after = false;
  // The topple: three parallel animations, then something after them.
  a->track([&pos](glm::vec3 v) { pos = v; }, glm::vec3(0.0F), glm::vec3(4.0F, -2.0F, 0.0F), 0.75, Ease::QUAD_IN);
  // parallel() makes the next step start together with the one before it instead of after it.
  // Without it the three tracks would run one after another.
  a->parallel().track([&roll](double v) { roll = v; }, 0.0, 1.0, 0.75, Ease::QUAD_IN);
  a->parallel().track([&pitch](double v) { pitch = v; }, 0.0, 0.2, 0.5);
  a->callback([&after] { after = true; });
  a->advance(0.375);
  EXPECT_FLOAT_EQ(pos.x, 4.0F * 0.25F);  // quadratic ease-in at half time
  EXPECT_DOUBLE_EQ(roll, 0.25);
  // This track is linear and lasts 0.5 s, so after 0.375 s it is three quarters done, while the
  // other two are only half way through their 0.75 s.
  EXPECT_DOUBLE_EQ(pitch, 0.2 * 0.75);
  a->advance(0.25);
  EXPECT_DOUBLE_EQ(pitch, 0.2) << "the shorter track has ended";
  // At 0.625 s the pitch track is over but the two longer ones are not, so the callback still has
  // to wait. The next 0.125 s brings the total to 0.75 s.
  EXPECT_FALSE(after);
  a->advance(0.125);
  EXPECT_EQ(pos, glm::vec3(4.0F, -2.0F, 0.0F));
  EXPECT_TRUE(after);
}

TEST(SceneAnimation, StoppingHalfWayLeavesTheValueWhereItWas) {
  SceneTree tree;
  Node* car = tree.root().make_child<Node>();
  car->set_scale(0.01);
  bool finished = false;
  Animation& pop = car->animate().scale_to(*car, glm::vec3(1.0F), 8 * FRAME);
  pop.finished.connect([&finished] { finished = true; });
  // Taken while the animation is alive. The Animation& belongs to the running animation, whereas
  // this handle may still be used once the tree has let go of it.
  const AnimationRef ref = pop.ref();
  for (int i = 0; i < 3; ++i) tree.frame(FRAME);
  const glm::vec3 mid = car->scale();
  // Three of eight frames: 0.01 + 0.99 × 3/8 = 0.38125.
  EXPECT_NEAR(mid.x, 0.01F + 0.99F * 3.0F / 8.0F, 1e-6F);
  ref.stop();
  EXPECT_FALSE(ref.is_running());
  for (int i = 0; i < 10; ++i) tree.frame(FRAME);
  EXPECT_EQ(car->scale(), mid);
  EXPECT_FALSE(finished) << "a stopped animation does not report finishing";
  ref.stop();  // stopping again, after the tree dropped it, is harmless
}

TEST(SceneAnimation, TrackToStartsFromTheValueWhenItsStepBegins) {
  SceneTree tree;
  Node* body = tree.root().make_child<Node>();
  // The squash: out to the squashed scale, then back from wherever that left it.
  body->animate()
      .scale_to(*body, glm::vec3(1.2F, 0.8F, 1.2F), 2 * FRAME)
      .scale_to(*body, glm::vec3(1.0F), 4 * FRAME, Ease::BACK_OUT);
  tree.frame(FRAME);
  // Half way from 1.0 to 0.8. The second step must start from the 0.8 reached here; had it taken
  // its start value when the chain was built, it would run from 1.0 to 1.0 and show nothing.
  EXPECT_NEAR(body->scale().y, 0.9F, 1e-6F);
  tree.frame(FRAME);
  EXPECT_NEAR(body->scale().y, 0.8F, 1e-6F);
  tree.frame(FRAME);
  // Back-out from 0.8 towards 1.0: a quarter of the way in time is well past a quarter.
  EXPECT_GT(body->scale().y, 0.8F + 0.2F * 0.5F);
  for (int i = 0; i < 3; ++i) tree.frame(FRAME);
  EXPECT_EQ(body->scale(), glm::vec3(1.0F));
}

TEST(SceneAnimation, PausedNodesAnimationsStandStillWhileAlwaysNodesRun) {
  SceneTree tree;
  Node* car = tree.root().make_child<Node>();
  Node* hud = tree.root().make_child<Node>();
  hud->process_mode = ProcessMode::ALWAYS;
  double spin = 0.0;
  double opacity = 1.0;
  car->animate().track([&spin](double v) { spin = v; }, 0.0, 1.0, 8 * FRAME);
  hud->animate().track([&opacity](double v) { opacity = v; }, 1.0, 0.0, 8 * FRAME);
  tree.frame(FRAME);
  tree.set_paused(true);
  for (int i = 0; i < 3; ++i) tree.frame(FRAME);
  // The car moved only in the one frame before the pause, while the HUD, set to ALWAYS, also ran
  // through the three paused ones and has done four of eight.
  EXPECT_DOUBLE_EQ(spin, 1.0 / 8.0);
  EXPECT_DOUBLE_EQ(opacity, 1.0 - 4.0 / 8.0);
  tree.set_paused(false);
  tree.set_time_scale(2.0);
  tree.frame(FRAME);
  // One frame at double speed counts as two, on top of the single one from before the pause.
  EXPECT_DOUBLE_EQ(spin, 3.0 / 8.0) << "scaled frame time";
}

TEST(SceneAnimation, AnimationsOfADestroyedNodeEndWithIt) {
  SceneTree tree;
  Node* car = tree.root().make_child<Node>();
  Node* model = car->make_child<Node>();
  // Setters that touch the node itself, as the game's do.
  int calls = 0;
  auto& spin = car->animate().track([car, &calls](double v) {
    ++calls;
    car->set_yaw(v);
  }, 0.0, 1.0, 1.0);
  const AnimationRef spin_ref = spin.ref();
  // An animation on the child node, to show that destroying the parent ends those of its children
  // too.
  const AnimationRef model_ref = model->animate().scale_to(*model, glm::vec3(2.0F), 1.0).ref();
  tree.frame(FRAME);
  EXPECT_EQ(calls, 1);
  car->queue_free();
  tree.frame(FRAME);  // marked: no more steps, then destroyed
  // The setter uses the node, so it must not be called again once the node is marked, even though
  // the node still exists when this frame begins.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(spin_ref.is_running());
  EXPECT_FALSE(model_ref.is_running());
  spin_ref.stop();
  tree.frame(FRAME);
}

TEST(SceneAnimation, CallbackThatDestroysTheCarEndsTheLift) {
  SceneTree tree;
  Node* traffic = tree.root().make_child<Node>();
  Node* car = traffic->make_child<Node>();
  // Becomes false once the node is destroyed, so the test can ask about the car without touching a
  // dangling pointer.
  const NodeRef<Node> ref(car);
  int after = 0;
  // Raise, shrink, destroy at the end of that frame; nothing after it may run.
  car->animate()
      .position_to(*car, glm::vec3(0, 2.2F, 0), 4 * FRAME)
      .scale_to(*car, glm::vec3(0.01F), 2 * FRAME)
      .callback([car] { car->queue_free(); })
      .interval(FRAME)
      .callback([&after] { ++after; });
  // Four frames of raising and two of shrinking; the callback runs in the sixth, and the node goes
  // at the end of that same frame.
  for (int i = 0; i < 6; ++i) tree.frame(FRAME);
  EXPECT_FALSE(ref) << "destroyed at the end of the frame its lift ended";
  // Enough frames for the interval and the last callback to have run if the chain had outlived its
  // node.
  for (int i = 0; i < 4; ++i) tree.frame(FRAME);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(traffic->child_count(), 0U);
}

TEST(SceneAnimation, NewAnimationStartedByACallbackBeginsNextFrame) {
  SceneTree tree;
  Node* hud = tree.root().make_child<Node>();
  double value = 0.0;
  AnimationRef toast;
  hud->animate().callback([hud, &value, &toast] {
    // Stopping first and then storing the new reference lets a later toast replace an earlier one.
    // The first time round the reference is still empty, and stop() does nothing.
    toast.stop();
    toast = hud->animate().track([&value](double v) { value = v; }, 0.0, 1.0, 4 * FRAME).ref();
  });
  tree.frame(FRAME);
  // The new track must not take a share of the frame whose callback started it; its first quarter
  // comes with the next frame.
  EXPECT_EQ(value, 0.0);
  tree.frame(FRAME);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_TRUE(toast.is_running());
}

}  // namespace
