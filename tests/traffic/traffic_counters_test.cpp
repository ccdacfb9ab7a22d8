// What the traffic counts for a shift's report, and the drivers' patience running out over a
// shift: the cars' serials, the honks, the longest wait, the works-cleared event and the
// impatience ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"
#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;
using traffic_test::TrafficScene;

constexpr double DT = Simulation::STEP;

// ---- serials ----------------------------------------------------------------------------------

// In a real run with queue jumpers, wrecks and tows: the cars new after each step carry
// exactly the serials from the count made before it up to the count made now, and a car
// keeps its serial whatever happens to it (jumping the queue, crashing, being towed).
TEST(CarSerials, NumberTheCarsInSpawnOrderFromZeroAndNeverChange) {
  TrafficRun run(7, Player::CARELESS, true, false);
  std::map<const Car*, int> serial_of;
  std::set<int> seen;
  int made_before = 0;
  int changed = 0;
  int out_of_order = 0;
  for (int i = 0; i < Simulation::steps_in(240.0); ++i) {
    run.step();
    std::set<int> fresh;
    for (const Car* car : run.traffic->all_cars()) {
      const auto [it, added] = serial_of.try_emplace(car, car->serial);
      if (!added && it->second != car->serial) ++changed;
      if (!seen.contains(car->serial)) fresh.insert(car->serial);
    }
    std::set<int> want;
    for (int s = made_before; s < run.traffic->spawned; ++s) want.insert(s);
    if (fresh != want) ++out_of_order;
    seen.insert(fresh.begin(), fresh.end());
    made_before = run.traffic->spawned;
    // A freed car's address may be taken by a new one: forget the cars gone.
    std::erase_if(serial_of, [&](const auto& kv) {
      const std::vector<Car*> all = run.traffic->all_cars();
      return std::find(all.begin(), all.end(), kv.first) == all.end();
    });
  }
  EXPECT_GT(run.traffic->spawned, 50);
  EXPECT_GT(run.traffic->rogues + run.traffic->crashes, 0) << "the run should see cars leave their lanes";
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(*seen.begin(), 0);
}

TEST(CarSerials, EachTrafficCountsFromZero) {
  TrafficScene a;
  TrafficScene b;
  const Car* a0 = a.car(EAST, 10.0, 0.0);
  const Car* a1 = a.car(WEST, 10.0, 0.0);
  const Car* b0 = b.car(WEST, 10.0, 0.0);
  EXPECT_EQ(a0->serial, 0);
  EXPECT_EQ(a1->serial, 1);
  EXPECT_EQ(b0->serial, 0);
}

// ---- honks and the longest wait ---------------------------------------------------------------

TEST(WaitCounters, HonksCountStartsAndTheLongestWaitLeavesOutWrecksAndStuckCars) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  // Two cars held at the east line's red, one behind the other.
  Car* front = scene.car(EAST, 40.0, 0.0);
  Car* behind = scene.car(EAST, 30.0, 0.0);
  // A wreck in the west lane that had waited long before it crashed, and a stuck car off the
  // road (it honks from the start, its wait set past patience).
  Car* wreck = scene.car(WEST, 20.0, 0.0);
  wreck->wait_time = 500.0;
  wreck->crash(1.0);
  Car* stuck = scene.loose_car(WEST, 120.0, 44.0);
  stuck->set_stuck();
  ASSERT_GT(stuck->wait_time, 20.0);

  const double waited = Car::PATIENCE_SECONDS + 10.0;
  for (int i = 0; i < Simulation::steps_in(waited); ++i) m.step(DT);
  ASSERT_EQ(front->v, 0.0);
  EXPECT_TRUE(front->is_honking());
  EXPECT_TRUE(behind->is_honking());
  EXPECT_TRUE(stuck->is_honking());
  // Three drivers started honking once each, however long they went on.
  EXPECT_EQ(m.honks, 3);
  // The longest wait is the queue's, not the wreck's nor the stuck car's.
  EXPECT_GT(m.longest_wait, Car::PATIENCE_SECONDS);
  EXPECT_DOUBLE_EQ(m.longest_wait, std::max(front->wait_time, behind->wait_time));
  EXPECT_GT(stuck->wait_time, m.longest_wait + 10.0);

  // Green: the queue drives off and stops honking; red again before it reaches the line, it
  // waits anew, and honking again later counts again.
  scene.light(EAST).force_state(TrafficLight::GREEN);
  for (int i = 0; i < Simulation::steps_in(8.0); ++i) m.step(DT);
  EXPECT_FALSE(front->is_honking());
  EXPECT_FALSE(behind->is_honking());
  const double held = m.longest_wait;
  EXPECT_EQ(m.honks, 3);
  scene.light(EAST).force_state(TrafficLight::RED);
  // A new car comes to stand behind the queue's line and waits past patience.
  Car* late = scene.car(EAST, 20.0, 0.0);
  while (!late->is_honking() && m.elapsed < 120.0) m.step(DT);
  EXPECT_TRUE(late->is_honking());
  EXPECT_EQ(m.honks, 4);
  // The queue's wait ended, but the longest stays the longest seen.
  EXPECT_EQ(m.longest_wait, std::max(held, late->wait_time));
}

// ---- the works-cleared event ------------------------------------------------------------------

TEST(WorksCleared, FiresOnceAsTheRearLeavesTheZoneOnEitherSide) {
  struct Case {
    Dir dir;
    double exit_x;  // where the rear leaves the zone
  };
  for (const Case& c : {Case{EAST, traffic_test::ZONE_END_X}, Case{WEST, traffic_test::ZONE_START_X}}) {
    TrafficScene scene;
    TrafficManager& m = *scene.traffic;
    scene.light(c.dir).force_state(TrafficLight::GREEN);
    Car* car = scene.car(c.dir, 10.0, 8.0);
    std::vector<double> rear_at;
    m.cleared_works.connect([&](Car* cleared) {
      EXPECT_EQ(cleared, car);
      const double x = cleared->global_position().x;
      rear_at.push_back(c.dir == EAST ? x - cleared->half_length : x + cleared->half_length);
    });
    double rear_before = 0.0;
    while (m.passed == 0 && m.elapsed < 60.0) {
      const double x = car->global_position().x;
      rear_before = c.dir == EAST ? x - car->half_length : x + car->half_length;
      const std::size_t had = rear_at.size();
      m.step(DT);
      if (rear_at.size() > had) break;
    }
    ASSERT_EQ(rear_at.size(), 1U) << (c.dir == EAST ? "east" : "west");
    // The step that fired is the one the rear crossed the zone's end in.
    const double sense = c.dir == EAST ? 1.0 : -1.0;
    EXPECT_GE(sense * (rear_at[0] - c.exit_x), 0.0);
    EXPECT_LT(sense * (rear_before - c.exit_x), 0.0);
    // On to the end of the lane: no second time.
    while (m.passed == 0 && m.elapsed < 60.0) m.step(DT);
    EXPECT_EQ(m.passed, 1);
    EXPECT_EQ(rear_at.size(), 1U);
  }
}

// On a real level with impatient drivers (jumpers rejoining inside the works, wrecks towed):
// every car that got through cleared the works once, before it passed, and no car twice.
TEST(WorksCleared, EveryCarThroughClearedTheWorksOnceBeforePassing) {
  for (const std::int64_t seed : {3, 12345}) {
    TrafficRun run(seed, Player::DIRECTOR, true, false);
    std::map<int, int> cleared;  // by serial
    int passed_uncleared = 0;
    run.traffic->cleared_works.connect([&](Car* car) { cleared[car->serial] += 1; });
    run.traffic->car_passed.connect([&](Car* car) {
      if (cleared[car->serial] != 1) ++passed_uncleared;
    });
    run.run_for(300.0);
    EXPECT_GT(run.traffic->passed, 40) << seed;
    EXPECT_GT(run.traffic->rogues, 0) << seed;
    EXPECT_EQ(passed_uncleared, 0) << seed;
    int twice = 0;
    for (const auto& [serial, n] : cleared) twice += n > 1 ? 1 : 0;
    EXPECT_EQ(twice, 0) << seed;
    EXPECT_GE(static_cast<int>(cleared.size()), run.traffic->passed) << seed;
  }
}

// ---- the impatience ramp ----------------------------------------------------------------------

TEST(ImpatienceRamp, PatienceAndChanceRunLinearlyToTheImpatientValues) {
  constexpr double P0 = TrafficManager::ROGUE_PATIENCE_SECONDS;
  constexpr double C0 = TrafficManager::ROGUE_CHANCE_PER_SECOND;
  constexpr double P1 = TrafficManager::IMPATIENT_ROGUE_PATIENCE;
  constexpr double C1 = TrafficManager::IMPATIENT_ROGUE_CHANCE;
  EXPECT_EQ(P1, 6.0);
  EXPECT_EQ(C1, 0.4);
  struct Case {
    double full_at;
    double at;  // elapsed after the step
    double part;  // of the way from the normal to the impatient values
  };
  for (const Case& c : {Case{240.0, 0.0, 0.0}, Case{240.0, 60.0, 0.25}, Case{240.0, 120.0, 0.5},
                        Case{240.0, 240.0, 1.0}, Case{240.0, 1000.0, 1.0}, Case{0.0, 0.0, 1.0},
                        Case{-5.0, 30.0, 1.0}}) {
    TrafficScene scene;
    TrafficManager& m = *scene.traffic;
    m.set_impatience_ramp(c.full_at);
    if (c.at > 0.0) {
      m.elapsed = c.at - DT;
      m.step(DT);
    }
    const std::string what = "full at " + std::to_string(c.full_at) + " s, at " + std::to_string(c.at) + " s";
    EXPECT_NEAR(m.rogue_patience, P0 + (P1 - P0) * c.part, 1e-9) << what;
    EXPECT_NEAR(m.rogue_chance, C0 + (C1 - C0) * c.part, 1e-12) << what;
    if (c.part == 1.0) {
      EXPECT_EQ(m.rogue_patience, P1) << what;
      EXPECT_EQ(m.rogue_chance, C1) << what;
    }
  }
  // Without a ramp the values set stay, whatever the time.
  TrafficScene plain;
  plain.traffic->rogue_patience = 17.0;
  plain.traffic->rogue_chance = 0.123;
  plain.traffic->elapsed = 500.0;
  plain.traffic->step(DT);
  EXPECT_EQ(plain.traffic->rogue_patience, 17.0);
  EXPECT_EQ(plain.traffic->rogue_chance, 0.123);
}

// A ramp that is full at once plays exactly the --impatient game, car for car; one that is
// full only late plays the patient game at first and then lets more jumpers go.
TEST(ImpatienceRamp, FullAtOnceIsTheImpatientGameAndALateRampStartsPatient) {
  constexpr std::int64_t SEED = 12345;
  TrafficRun impatient(SEED, Player::DIRECTOR, true, false);
  TrafficRun ramped(SEED, Player::DIRECTOR, false, false);
  ramped.traffic->set_impatience_ramp(0.0);
  for (int i = 0; i < Simulation::steps_in(200.0); ++i) {
    impatient.step();
    ramped.step();
  }
  EXPECT_EQ(traffic_test::first_difference(*impatient.traffic, *ramped.traffic), "");
  EXPECT_GT(impatient.traffic->rogues, 0);

  TrafficRun patient(SEED, Player::DIRECTOR, false, false);
  TrafficRun late(SEED, Player::DIRECTOR, false, false);
  late.traffic->set_impatience_ramp(600.0);
  // In the first seconds the ramp has hardly moved: nobody's patience (35 s) has run out yet,
  // so the runs are alike.
  for (int i = 0; i < Simulation::steps_in(30.0); ++i) {
    patient.step();
    late.step();
  }
  EXPECT_EQ(traffic_test::first_difference(*patient.traffic, *late.traffic), "");
  patient.run_for(570.0);
  late.run_for(570.0);
  EXPECT_GT(late.traffic->rogues, patient.traffic->rogues);
}

}  // namespace
