// Shifts run headless: par is the director's shift of the same level, flags and length, the
// same however it is run (all at once, or a slice a frame as the game carries it along), and the
// stars part the director from a player who does nothing. The figures for the director, a
// careless player (both lights green) and a player who switches on a timer without looking are
// printed for the record.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shift_rules.h"
#include "game/shift_run.h"
#include "traffic/simulation.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"

namespace {

void ensure_materials() {
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
}

ShiftRun::Setup shift_of(std::int64_t seed, double seconds, ShiftRun::Lights lights = ShiftRun::Lights::DIRECTOR) {
  ShiftRun::Setup setup;
  setup.seed = seed;
  setup.shift_seconds = seconds;
  setup.run_seconds = seconds;
  setup.lights = lights;
  return setup;
}

void expect_same_tally(const ShiftRules::Tally& a, const ShiftRules::Tally& b) {
  EXPECT_EQ(a.passed, b.passed);
  EXPECT_EQ(a.crashes, b.crashes);
  EXPECT_EQ(a.anger, b.anger);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.longest_wait, b.longest_wait);
  EXPECT_EQ(a.honks, b.honks);
}

TEST(ShiftRun, ParIsTheSameForTheSameSeedFlagsAndLength) {
  ensure_materials();
  ShiftRun first(shift_of(4711, 120.0));
  first.run_all();
  ShiftRun again(shift_of(4711, 120.0));
  again.run_all();
  expect_same_tally(first.tally(), again.tally());
  EXPECT_EQ(first.summary_lines()[2], again.summary_lines()[2]);
  EXPECT_EQ(first.summary_lines()[3], again.summary_lines()[3]);
  EXPECT_GT(first.tally().passed, 0);

  // Another length, other flags: another par.
  ShiftRun longer(shift_of(4711, 240.0));
  longer.run_all();
  EXPECT_GT(longer.tally().passed, first.tally().passed);
  ShiftRun::Setup calm = shift_of(4711, 120.0);
  calm.flags.rogues_enabled = false;
  ShiftRun no_jumpers(calm);
  no_jumpers.run_all();
  EXPECT_NE(no_jumpers.summary_lines()[3], first.summary_lines()[3]);
}

// The game runs par a slice a frame: slices of any size must give the run made at once.
TEST(ShiftRun, RunInSlicesItEndsAsRunAtOnce) {
  ensure_materials();
  ShiftRun whole(shift_of(20, 90.0));
  whole.run_all();
  ShiftRun sliced(shift_of(20, 90.0));
  int slices = 0;
  while (!sliced.run_for(std::chrono::microseconds(50))) ++slices;
  EXPECT_GT(slices, 1);
  EXPECT_TRUE(sliced.done());
  EXPECT_EQ(sliced.session().simulation()->steps(), Simulation::steps_in(90.0));
  expect_same_tally(sliced.tally(), whole.tally());
  // Nothing runs past the end.
  EXPECT_TRUE(sliced.run_for(std::chrono::microseconds(1000)));
  EXPECT_EQ(sliced.session().simulation()->steps(), Simulation::steps_in(90.0));
}

// The lights switched on a timer, without looking at the road: the east light green first,
// then every `period` seconds the green one goes (amber, then red) and `gap` seconds later the
// other one turns green.
std::vector<ShiftRun::TimedTap> timer_taps(double seconds, double period, double gap) {
  std::vector<ShiftRun::TimedTap> taps;
  const auto light = [](Dir dir) { return TapTarget{.kind = TapTarget::LIGHT, .light = dir, .car = -1}; };
  taps.push_back({0, light(EAST)});
  Dir green = EAST;
  for (double t = period; t + gap < seconds; t += period + gap) {
    taps.push_back({Simulation::steps_in(t), light(green)});
    green = green == EAST ? WEST : EAST;
    taps.push_back({Simulation::steps_in(t + gap), light(green)});
  }
  return taps;
}

// The stars on 25 seeds of a default shift: the director earns all three (par is its own
// shift, so this holds the thresholds to what it does), a careless player none.
TEST(ShiftRun, TheDirectorEarnsThreeStarsAndACarelessPlayerNone) {
  ensure_materials();
  constexpr double SHIFT = ShiftRules::DEFAULT_SHIFT_SECONDS;
  int director_three = 0;
  int careless_none = 0;
  int timer_stars[ShiftRules::MAX_STARS + 1] = {};
  for (std::int64_t seed = 1; seed <= 25; ++seed) {
    ShiftRun director(shift_of(seed, SHIFT));
    director.run_all();
    const ShiftRules::Par par = par_of(director.tally());
    const int director_stars = ShiftRules::stars(director.tally(), par, true);
    director_three += director_stars == 3 ? 1 : 0;

    ShiftRun careless(shift_of(seed, SHIFT, ShiftRun::Lights::NOBODY));
    careless.run_all();
    const int careless_stars = ShiftRules::stars(careless.tally(), par, true);
    careless_none += careless_stars == 0 ? 1 : 0;

    ShiftRun::Setup timed = shift_of(seed, SHIFT, ShiftRun::Lights::TAPS);
    timed.taps = timer_taps(SHIFT, 10.0, 9.0);
    ShiftRun timer(timed);
    timer.run_all();
    const int timer_star_count = ShiftRules::stars(timer.tally(), par, true);
    ++timer_stars[timer_star_count];
    std::printf("seed %2lld par %3d cars %d crashes %5d | director %d | careless %3d cars %2d crashes %6d: %d | "
                "timer %3d cars %2d crashes %5d: %d\n",
                static_cast<long long>(seed), par.passed, par.crashes, par.score, director_stars,
                careless.tally().passed, careless.tally().crashes, careless.tally().score, careless_stars,
                timer.tally().passed, timer.tally().crashes, timer.tally().score, timer_star_count);
  }
  std::printf("director 3 stars on %d of 25; careless 0 stars on %d of 25; timer player stars 0/1/2/3: %d/%d/%d/%d\n",
              director_three, careless_none, timer_stars[0], timer_stars[1], timer_stars[2], timer_stars[3]);
  EXPECT_GE(director_three, 20);
  EXPECT_GE(careless_none, 20);
}

}  // namespace
