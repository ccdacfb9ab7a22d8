// The liveness harness itself (traffic_run.h): the watchful player keeps its rhythm and is not
// held for ever by a wreck, and the checks do report the faults they are there for.
#include <gtest/gtest.h>

#include <string>

#include "traffic_fixtures.h"
#include "traffic_run.h"

namespace {

using traffic_test::Fault;
using traffic_test::Player;
using traffic_test::TrafficRun;
using traffic_test::TrafficScene;
using traffic_test::WatchfulPlayer;

struct WatchfulCase {
  const char* what;
  bool wreck_in_zone;     // an east car crashed inside the works zone
  double west_green_at;   // when the west side gets its green, s
  int gave_up;
};

class Watchful : public testing::TestWithParam<WatchfulCase> {};

// East gets green first; after its ten seconds and the amber, west waits for the zone to
// clear and a second's look, or for the player to give up a minute after the tap.
TEST_P(Watchful, GivesTheOtherSideGreenOnceTheZoneIsClearOrAfterAMinute) {
  const WatchfulCase c = GetParam();
  TrafficScene scene;
  if (c.wreck_in_zone) scene.car(EAST, 60.0, 0.0)->crash(1.0);
  WatchfulPlayer player;
  double east_amber_at = -1.0;
  double west_green_at = -1.0;
  for (int i = 0; i < 30 * 120 && west_green_at < 0.0; ++i) {
    player.act(*scene.traffic);
    if (i == 0) {
      EXPECT_EQ(scene.light(EAST).state, TrafficLight::GREEN);
    }
    if (east_amber_at < 0.0 && scene.light(EAST).state == TrafficLight::AMBER) east_amber_at = scene.traffic->elapsed;
    if (scene.light(WEST).state == TrafficLight::GREEN) west_green_at = scene.traffic->elapsed;
    if (west_green_at < 0.0) {
      EXPECT_NE(scene.light(WEST).state, TrafficLight::GREEN);
    }
    scene.traffic->step(TrafficRun::DT);
  }
  EXPECT_NEAR(east_amber_at, WatchfulPlayer::GREEN_SECONDS, 2 * TrafficRun::DT) << c.what;
  EXPECT_NEAR(west_green_at, c.west_green_at, 2 * TrafficRun::DT) << c.what;
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::RED) << c.what;
  EXPECT_EQ(player.gave_up, c.gave_up) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Zone, Watchful,
    testing::Values(
        WatchfulCase{"clear zone", false,
                     WatchfulPlayer::GREEN_SECONDS + TrafficLight::AMBER_SECONDS + WatchfulPlayer::LOOK_SECONDS, 0},
        WatchfulCase{"wreck in the zone", true, WatchfulPlayer::GREEN_SECONDS + WatchfulPlayer::GIVE_UP_SECONDS, 1}),
    [](const testing::TestParamInfo<WatchfulCase>& info) { return info.param.wreck_in_zone ? "Wreck" : "Clear"; });

// Cars flow, then both lights go red and stay so (and nobody jumps the queue): once the zone
// has emptied nothing passes,
// and two minutes after the last car passed the run reports the stall from that car's time,
// with the lights and the zone's cars.
TEST(TrafficRunChecks, ReportsAStallFromTheLastCarThatPassed) {
  TrafficRun run(12345, Player::WATCHFUL, false, false);
  run.run_for(200.0);
  ASSERT_GT(run.traffic->passed, 0);
  ASSERT_EQ(run.fault_counts[static_cast<int>(Fault::STALL)], 0) << run.fault_report();
  run.traffic->lights[EAST]->force_state(TrafficLight::RED);
  run.traffic->lights[WEST]->force_state(TrafficLight::RED);
  run.traffic->rogues_enabled = false;  // nobody drives round the red
  for (std::int64_t i = Simulation::steps_in(300.0); i > 0; --i) {  // no player any more
    run.sim->step();
    run.check();
  }
  EXPECT_EQ(run.fault_counts[static_cast<int>(Fault::STALL)], 1) << run.fault_report();
  EXPECT_GE(run.worst_stall.from, 200.0) << "the cars in the zone at the red still got through";
  EXPECT_NEAR(run.worst_stall.seconds, run.traffic->elapsed - run.worst_stall.from, 1e-9);
  EXPECT_GE(run.worst_stall.seconds, TrafficRun::STALL_SECONDS);
  ASSERT_FALSE(run.faults.empty());
  const std::string& f = run.faults.back();
  EXPECT_NE(f.find("seed 12345, watchful player, patient drivers"), std::string::npos) << f;
  EXPECT_NE(f.find("since t=" + traffic_test::fixed(run.worst_stall.from) + " s"), std::string::npos) << f;
  EXPECT_NE(f.find("lights east RED, west RED"), std::string::npos) << f;
  EXPECT_NE(f.find("the digger home"), std::string::npos) << f;
}

// A car standing where the parked digger stands is reported once, by its number, and the
// other checks say nothing of it.
TEST(TrafficRunChecks, ReportsACarInsideTheParkedDiggerOnce) {
  TrafficRun run(12345, Player::DIRECTOR, false, false);
  run.run_for(1.0);
  ASSERT_EQ(run.traffic->crew->state, RecoveryCrew::HOME);
  ASSERT_EQ(run.fault_total(), 0) << run.fault_report();
  Car* car = TrafficSeam::make_car(*run.traffic, EAST, ModelLibrary::SEDAN, 10.0, 0);
  run.traffic->take_car(car);
  car->go_offroad();
  car->ground_pos = run.traffic->crew->home();
  car->heading = glm::vec3(1.0F, 0.0F, 0.0F);
  car->v = 0.0;
  car->sync_transform();
  for (int i = 0; i < 30; ++i) run.check();
  EXPECT_EQ(run.fault_counts[static_cast<int>(Fault::IN_PARKED_DIGGER)], 1) << run.fault_report();
  EXPECT_EQ(run.fault_total(), 1) << run.fault_report();
  ASSERT_EQ(run.faults.size(), 1U);
  EXPECT_NE(run.faults[0].find(run.name(car) + " at ("), std::string::npos) << run.faults[0];
  EXPECT_NE(run.faults[0].find("inside the digger parked at"), std::string::npos) << run.faults[0];
}

}  // namespace
