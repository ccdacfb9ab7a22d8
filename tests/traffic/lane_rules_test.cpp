// The lane rules alone: the stretches footprints block, the standing leader a lane car takes
// from them, and when moving traffic is coming to a footprint. Their use by the manager (lane
// cars stopping for the digger, the crew waiting for traffic) is tested through its step and
// its public queries in traffic_collisions_test.cpp and recovery_crew_test.cpp.
#include "traffic/lane_rules.h"

#include <vector>

#include <gtest/gtest.h>

#include "traffic_fixtures.h"

namespace {

using Collisions::Flat;
using Collisions::LaneInterval;

// A footprint facing along +x, from x0 to x1 and z0 to z1.
Collisions::Footprint box(double x0, double x1, double z0, double z1) {
  return Collisions::footprint(Flat((x0 + x1) / 2, (z0 + z1) / 2), Flat(1.0, 0.0), (x1 - x0) / 2, (z1 - z0) / 2);
}

// The east lane of the straight level runs along z = 34.5 from x = 0, so s is x there.
TEST(LaneRules, FootprintsBlockTheStretchTheyIntrudeOnInTheirOrder) {
  const LanePath lane = traffic_test::straight_lane(traffic_test::EAST_Z, true);
  const std::vector<Collisions::Footprint> blocking = {
      box(40.0, 44.0, 33.5, 35.5),  // across the lane
      box(10.0, 12.0, 36.0, 38.0),  // beside it, 1.5 m off the centre line: its corridor edge is 1.2
      box(20.0, 21.0, 35.6, 36.6),  // just reaching in: 1.1 m off
  };
  std::vector<LaneInterval> out = {{0.0, 1.0}};  // cleared first
  LaneRules::obstacles(lane, blocking, out);
  ASSERT_EQ(out.size(), 2U);
  EXPECT_NEAR(out[0].s_min, 40.0, 1e-4);
  EXPECT_NEAR(out[0].s_max, 44.0, 1e-4);
  EXPECT_NEAR(out[1].s_min, 20.0, 1e-4);
  EXPECT_NEAR(out[1].s_max, 21.0, 1e-4);
}

// A lane car with its rear at 10 and front at 14, free road 30 m to its leader at 8 m/s.
TEST(LaneRules, TheNearestObstacleAheadOrAlongsideTheFrontBecomesAStandingLeader) {
  struct Row {
    std::vector<LaneInterval> obstacles;
    double gap, leader_v;
    const char* what;
  };
  const Row rows[] = {
      {{}, 30.0, 8.0, "none"},
      {{{20.0, 24.0}}, 6.0, 0.0, "ahead, nearer than the leader"},
      {{{50.0, 54.0}}, 30.0, 8.0, "ahead, beyond the leader"},
      {{{50.0, 54.0}, {20.0, 24.0}}, 6.0, 0.0, "the nearer of two"},
      {{{20.0, 24.0}, {50.0, 54.0}}, 6.0, 0.0, "the nearer of two, the other way round"},
      {{{2.0, 9.0}}, 30.0, 8.0, "wholly behind the rear"},
      // Beside the car but ending short of its front: driving on only leaves it behind (a
      // queue jumper cutting in behind a lane car must not hold that car up for good).
      {{{2.0, 10.0}}, 30.0, 8.0, "ending right at the rear"},
      {{{12.0, 13.0}}, 30.0, 8.0, "beside the car, ending short of its front"},
      {{{9.0, 14.0}}, 0.05, 0.0, "beside the car up to its front bumper: touching, gap 5 cm"},
      {{{12.0, 15.0}}, 0.05, 0.0, "beside the car and reaching past its front: touching"},
      {{{14.0, 16.0}}, 0.05, 0.0, "at the front bumper"},
  };
  for (const Row& r : rows) {
    double gap = 30.0;
    double leader_v = 8.0;
    LaneRules::obstacle_ahead(r.obstacles, 10.0, 14.0, gap, leader_v);
    EXPECT_DOUBLE_EQ(gap, r.gap) << r.what;
    EXPECT_EQ(leader_v, r.leader_v) << r.what;
  }
}

// The stretch a footprint covers is 40 to 44; the lane car is 4 m long; coming means within
// 14 m of its front.
TEST(LaneRules, OnlyMovingTrafficComingOrStillPassingMakesALaneBusy) {
  const LaneInterval covered{40.0, 44.0};
  struct Row {
    double rear_s, v;
    bool busy;
    const char* what;
  };
  const Row rows[] = {
      {23.0, 8.0, true, "moving, front 13 m short"},
      {21.0, 8.0, false, "moving, front 15 m short"},
      {23.0, 0.5, false, "creeping at 0.5 m/s counts as standing"},
      {23.0, 0.51, true, "just moving"},
      {38.0, 0.0, false, "standing inside the stretch: in the way, not traffic"},
      {43.9, 8.0, true, "moving, its rear not yet past the far end"},
      {44.0, 8.0, false, "moving, its rear just past the far end"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(LaneRules::traffic_coming(covered, r.rear_s, r.rear_s + 4.0, r.v), r.busy) << r.what;
  }
  EXPECT_FALSE(LaneRules::traffic_coming(LaneInterval{}, 43.0, 47.0, 8.0)) << "a footprint clear of the lane";
}

// The route start check of a queue jumper: anything covering its route from its centre (s = 0)
// up to the reach is in its way.
TEST(LaneRules, ReachCountsWhatIsAheadWithinReachOrAlongside) {
  struct Row {
    LaneInterval covered;
    bool within;
  };
  const Row rows[] = {{{5.0, 9.0}, true},   {{14.4, 18.0}, true}, {{14.5, 18.0}, false},
                      {{-3.0, 0.0}, false}, {{-3.0, 0.1}, true},  {{}, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(LaneRules::reaches(r.covered, 0.0, 0.0, 14.5), r.within) << r.covered.s_min << ".." << r.covered.s_max;
  }
}

}  // namespace
