// Cars joining lane traffic: at the lane's mouth and rejoining after jumping the queue, only
// where they can stop behind the car ahead; and over whole runs on real levels, no two cars of
// one lane inside each other outside a crash.
#include "traffic/lane_entry.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "traffic/bypass.h"
#include "traffic/traffic_manager.h"
#include "traffic/traffic_seam.h"
#include "traffic_fixtures.h"
#include "traffic_run.h"

namespace {

using traffic_test::TrafficScene;

constexpr double DT = 1.0 / 30.0;

TEST(LaneEntry, RoomIsTheClosingDistanceAtTheBrakingCapPlusTheJamGap) {
  struct Row {
    double v, leader_v, room;
  };
  // (v² − leader_v²) / 18 + 1.6, worked by hand.
  for (const Row& r : {Row{9.6, 0.0, 6.72}, Row{6.0, 0.0, 3.6}, Row{9.0, 3.0, 5.6}, Row{6.0, 6.0, 1.6},
                       Row{6.0, 11.0, 1.6}, Row{0.0, 0.0, 1.6}}) {
    EXPECT_NEAR(LaneEntry::room_needed(r.v, r.leader_v), r.room, 1e-12) << r.v << " behind " << r.leader_v;
  }
}

// A last car standing a few metres into the lane: a newcomer is let in only where it can stop
// behind it, and then never ends up inside it.
TEST(LaneEntry, NewCarBehindAStandingLastCarStopsShortOfIt) {
  int admitted = 0;
  for (double rear = 5.0; rear <= 20.0; rear += 0.5) {
    TrafficScene scene;
    Car* last = scene.car(EAST, rear + 2.0, 0.0);  // a sedan: rear at `rear`
    TrafficSeam::set_spawn_timer(*scene.traffic, EAST, 0.0);
    scene.traffic->step(DT);
    scene.quiet();
    const std::vector<Car*>& lane = scene.traffic->cars(EAST);
    if (lane.size() == 1) continue;  // turned away
    ++admitted;
    ASSERT_EQ(lane.size(), 2U) << rear;
    const Car* newcomer = lane[1];
    for (int i = 0; i < 20 * 30; ++i) {
      scene.traffic->step(DT);
      ASSERT_GE(last->rear_s() - newcomer->front_s(), 0.0) << "last car's rear at " << rear << ", after " << i << " steps";
    }
  }
  EXPECT_GT(admitted, 0) << "nothing was ever let in";
}

// A jumper at the end of its route next to cars of its lane: it rejoins only when it can stop
// behind the car ahead and the car behind can stop behind it; until then it stands there.
TEST(LaneEntry, JumperRejoinsOnlyWithRoomAheadAndBehind) {
  struct Row {
    const char* what;
    double ahead_rear;  // the rear of the car ahead, relative to the jumper's front (none if NaN)
    double ahead_v;
    double behind_front;  // the front of the car behind, relative to the jumper's rear
    double behind_v;
    bool rejoins;
  };
  const double none = std::nan("");
  const Row rows[] = {
      {"empty lane", none, 0.0, none, 0.0, true},
      {"standing car 2 m ahead", 2.0, 0.0, none, 0.0, false},
      {"standing car 4 m ahead", 4.0, 0.0, none, 0.0, true},
      {"car 2 m ahead driving off faster", 2.0, 8.0, none, 0.0, true},
      {"fast car 3 m behind", none, 0.0, -3.0, 10.0, false},
      {"fast car 8 m behind", none, 0.0, -8.0, 10.0, true},
      {"standing car 0.5 m behind", none, 0.0, -0.5, 0.0, true},
  };
  for (const Row& r : rows) {
    TrafficScene scene;
    Car* jumper = scene.loose_car(EAST, 59.5, 34.5);
    jumper->bypass = std::make_shared<Bypass>();
    jumper->bypass->phase = Bypass::DONE;
    jumper->bypass->lane_s = 59.5;
    jumper->v = 6.0;
    if (!std::isnan(r.ahead_rear)) scene.car(EAST, 59.5 + 2.0 + r.ahead_rear + 2.0, r.ahead_v, ModelLibrary::SEDAN, 12.0);
    if (!std::isnan(r.behind_front)) scene.car(EAST, 59.5 - 2.0 + r.behind_front - 2.0, r.behind_v, ModelLibrary::SEDAN, 12.0);
    TrafficSeam::update_loose(*scene.traffic, DT);
    const std::vector<Car*>& lane = scene.traffic->cars(EAST);
    EXPECT_EQ(std::find(lane.begin(), lane.end(), jumper) != lane.end(), r.rejoins) << r.what;
    EXPECT_EQ(jumper->offroad, !r.rejoins) << r.what;
  }
}

// Real levels with the director, patient and impatient drivers: every step, no car of a lane
// is inside another outside a crash, no head-on pair passed through each other, and every car
// made is still here, passed or towed away.
TEST(LaneEntry, NoCarOfALaneEverInsideAnotherOverWholeRuns) {
  for (const bool impatient : {false, true}) {
    for (const std::int64_t seed : {12345, 1, 2, 3}) {
      traffic_test::TrafficRun run(seed, traffic_test::Player::DIRECTOR, impatient);
      run.liveness = false;  // those are TrafficLiveness's; here only the lanes' checks
      for (int i = 0; i < 600 * 30 && run.faults.empty(); ++i) run.step();
      std::string faults;
      for (const std::string& f : run.faults) faults += "\n  " + f;
      EXPECT_TRUE(run.faults.empty()) << "seed " << seed << (impatient ? " impatient" : "") << faults;
    }
  }
}

}  // namespace
