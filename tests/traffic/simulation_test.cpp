// The simulation's clock: frame time in, fixed steps out. A frame never makes a longer step,
// however long it was or however fast the game runs; the rest of a frame carries over into
// the next one, and what a huge frame runs is capped instead of freezing the game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "traffic/auto_director.h"
#include "traffic/simulation.h"
#include "traffic_fixtures.h"

namespace {

using traffic_test::TrafficScene;

TEST(Simulation, FramesRunWholeFixedStepsAndCarryTheRestOver) {
  struct Case {
    double frame;  // scaled seconds, every frame alike
    int frames;
    std::int64_t steps;  // in all
  };
  const double s = Simulation::STEP;
  for (const Case& c : {Case{1.0 / 60.0, 60, 30}, Case{1.0 / 30.0, 30, 30}, Case{0.05, 20, 30}, Case{0.01, 10, 3},
                        Case{3.0 / 60.0, 20, 30}, Case{0.25, 4, 30}, Case{s * 0.999, 1, 0}, Case{s, 1, 1},
                        Case{0.0, 10, 0}, Case{-1.0, 10, 0}}) {
    TrafficScene scene;
    Simulation sim(*scene.traffic);
    for (int i = 0; i < c.frames; ++i) sim.advance(c.frame);
    EXPECT_EQ(sim.steps(), c.steps) << c.frame << " s x " << c.frames;
    // Every step is exactly one STEP of simulated time.
    EXPECT_NEAR(scene.traffic->elapsed, static_cast<double>(c.steps) * s, 1e-9) << c.frame;
    EXPECT_GE(sim.alpha(), 0.0);
    EXPECT_LT(sim.alpha(), 1.0);
  }
}

TEST(Simulation, AlphaSaysHowFarTheFrameIsPastTheLatestStep) {
  TrafficScene scene;
  Simulation sim(*scene.traffic);
  sim.advance(Simulation::STEP * 0.25);
  EXPECT_EQ(sim.steps(), 0);
  EXPECT_NEAR(sim.alpha(), 0.25, 1e-9);
  sim.advance(Simulation::STEP * 1.5);
  EXPECT_EQ(sim.steps(), 1);
  EXPECT_NEAR(sim.alpha(), 0.75, 1e-9);
}

TEST(Simulation, AHugeFrameRunsAtMostTheCapAndDropsTheRest) {
  for (const double dt : {4.5, 2.5e8, 1e300, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
    TrafficScene scene;
    Simulation sim(*scene.traffic);
    const int ran = sim.advance(dt);
    const int expected = std::isfinite(dt) ? Simulation::MAX_STEPS_PER_ADVANCE : 0;
    EXPECT_EQ(ran, expected) << dt;
    EXPECT_TRUE(std::isfinite(scene.traffic->elapsed)) << dt;
    // Nothing piles up for the frames after it.
    EXPECT_EQ(sim.advance(0.0), 0) << dt;
  }
}

TEST(Simulation, TheStepLimitStopsAdvanceExactlyThere) {
  TrafficScene scene;
  Simulation sim(*scene.traffic);
  sim.set_step_limit(Simulation::steps_in(1.0));
  for (int i = 0; i < 200; ++i) sim.advance(1.0 / 60.0);
  EXPECT_EQ(sim.steps(), 30);
  EXPECT_TRUE(sim.at_step_limit());
  EXPECT_NEAR(sim.seconds(), 1.0, 1e-12);
}

// Both run the lights within the steps: the director decides in every step, before the
// traffic moves, so the same steps give the same lights however the frames fell.
TEST(Simulation, TheDirectorDecidesInEveryStepWhateverTheFrames) {
  const auto lights_after = [](double frame, int frames) {
    TrafficScene scene;
    AutoDirector director(*scene.traffic);
    Simulation sim(*scene.traffic, &director);
    for (int i = 0; i < frames; ++i) sim.advance(frame);
    return std::pair{sim.steps(), scene.traffic->lights[WEST]->state};
  };
  // The west light turns green at the first step past a second of clearing: step 31.
  EXPECT_EQ(lights_after(1.0 / 30.0, 31), (std::pair{std::int64_t{31}, TrafficLight::GREEN}));
  EXPECT_EQ(lights_after(1.0 / 30.0, 30).second, TrafficLight::RED);
  // One long frame of 31 steps does the same as 31 short ones.
  EXPECT_EQ(lights_after(31.0 / 30.0, 1), (std::pair{std::int64_t{31}, TrafficLight::GREEN}));
}


// before_step comes first in every step, told how many ran before it: the traffic has not
// moved yet, and what it does (a recorded tap played back) acts on that very step.
TEST(Simulation, BeforeStepOpensEveryStepWithTheStepsRunBeforeIt) {
  TrafficScene scene;
  Simulation sim(*scene.traffic);
  std::vector<std::int64_t> told;
  bool traffic_not_yet_stepped = true;
  sim.before_step = [&](std::int64_t step) {
    told.push_back(step);
    if (sim.steps() != step) traffic_not_yet_stepped = false;
    if (std::fabs(scene.traffic->elapsed - static_cast<double>(step) * Simulation::STEP) > 1e-9) {
      traffic_not_yet_stepped = false;
    }
  };
  // Frames of uneven length, and steps run directly.
  for (const double frame : {0.5 / 30.0, 2.5 / 30.0, 0.0, 4.0 / 30.0}) sim.advance(frame);
  sim.step();
  sim.step();
  std::vector<std::int64_t> want(static_cast<std::size_t>(sim.steps()));
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::int64_t>(i);
  EXPECT_EQ(sim.steps(), 9);
  EXPECT_EQ(told, want);
  EXPECT_TRUE(traffic_not_yet_stepped);
}

TEST(Simulation, ATapGivenBeforeAStepActsInThatStep) {
  TrafficScene scene;
  // A car standing at the east line, held by the red light.
  Car* car = scene.car(EAST, traffic_test::ZONE_START_X - 3.0, 0.0);
  Simulation sim(*scene.traffic);
  constexpr std::int64_t TAP_AT = 10;
  sim.before_step = [&](std::int64_t step) {
    if (step == TAP_AT) scene.traffic->apply_tap({TapTarget::LIGHT, EAST, -1});
  };
  for (std::int64_t i = 0; i < TAP_AT; ++i) sim.step();
  EXPECT_EQ(car->v, 0.0);
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::RED);
  sim.step();
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::GREEN);
  EXPECT_GT(car->v, 0.0) << "the car saw the green in the step the tap came before";
}

}  // namespace
