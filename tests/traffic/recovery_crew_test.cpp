// The recovery crew: requests, choosing jobs, routes along the verges, the reach rule,
// yielding to lane traffic, winching, the lift, the cable, going home and settling.
//
// The scenes are the straight test level (centre line at z = 36, so a point's lateral distance
// is z − 36; east lane at −1.5, west lane at +1.5) with a stone floor at the road layer, and a
// digger at home 4 m north of the centre line, clear of both lane corridors, facing west.
#include "traffic/crew_seam.h"
#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "core/det_math.h"
#include "core/game_config.h"
#include "level/level_generator.h"
#include "scene/mesh_node.h"
#include "traffic/auto_director.h"
#include "traffic/car.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"
#include "traffic/traffic_seam.h"
#include "voxel/blocks.h"

namespace {

using traffic_test::EAST_Z;
using traffic_test::floored_level;
using traffic_test::TrafficScene;
using traffic_test::WEST_Z;
using traffic_test::Y;

constexpr double DT = 1.0 / 30.0;
constexpr float CENTRE_Z = 36.0F;
constexpr glm::vec3 HOME{70.0F, Y, 40.0F};
constexpr double HOME_YAW = detmath::PI;  // facing −x
constexpr float SOUTH_VERGE_Z = CENTRE_Z - static_cast<float>(RecoveryCrew::VERGE_D);
constexpr float NORTH_VERGE_Z = CENTRE_Z + static_cast<float>(RecoveryCrew::VERGE_D);

bool contains(const std::vector<Car*>& list, const Car* car) {
  return std::find(list.begin(), list.end(), car) != list.end();
}

double flat_distance(const glm::vec3& a, const glm::vec3& b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.z) - b.z);
}

double angle_off(double a, double b) {
  double d = std::fmod(a - b, detmath::TAU);
  if (d > detmath::PI) d -= detmath::TAU;
  if (d < -detmath::PI) d += detmath::TAU;
  return std::fabs(d);
}

// The way points where a route turns: a point in line between its neighbours (the verge legs
// are cut into many such) is left out.
std::vector<glm::vec2> turning_points(const glm::vec3& start, std::vector<glm::vec3> route) {
  route.insert(route.begin(), start);
  std::vector<glm::vec2> out;
  for (std::size_t i = 1; i < route.size(); ++i) {
    if (i + 1 < route.size()) {
      const glm::vec2 a(route[i - 1].x, route[i - 1].z);
      const glm::vec2 b(route[i].x, route[i].z);
      const glm::vec2 c(route[i + 1].x, route[i + 1].z);
      const glm::vec2 u = b - a;
      const glm::vec2 v = c - b;
      if (std::fabs(u.x * v.y - u.y * v.x) < 1e-3F && u.x * v.x + u.y * v.y > 0.0F) continue;
    }
    out.emplace_back(route[i].x, route[i].z);
  }
  return out;
}

struct CrewScene {
  TrafficScene scene;
  TrafficManager& traffic;
  RecoveryCrew& crew;
  Node* digger;

  explicit CrewScene(glm::vec3 home = HOME, double yaw = HOME_YAW)
      : scene(floored_level()), traffic(*scene.traffic), crew(*scene.traffic->crew) {
    digger = scene.tree.root().make_child<Node>("Digger");
    digger->set_position(home);
    digger->set_yaw(yaw);
    crew.setup(&traffic, traffic.level, digger);
  }

  VoxelGrid& grid() { return traffic.level->grid; }
  glm::vec3 pos() const { return digger->global_position(); }
  double yaw() const { return digger->yaw(); }
  void place(glm::vec3 p, double yaw) {
    digger->set_position(p);
    digger->set_yaw(yaw);
  }

  // A crashed car standing in its lane with its centre at x.
  Car* wreck(Dir dir, double x) {
    Car* c = scene.car(dir, dir == EAST ? x : 160.0 - x, 0.0);
    c->crash(1.0);
    return c;
  }
  // A stuck car off the road at (x, z).
  Car* stuck(double x, double z) {
    Car* c = scene.loose_car(EAST, x, z);
    c->set_stuck();
    return c;
  }
  // Takes a car out of the traffic and destroys it, as if it had gone some other way.
  void destroy(Car* c) {
    TrafficSeam::forget(traffic, c);
    c->queue_free();
    scene.tree.frame(0.0);
  }

  // Whole traffic steps until done() holds; the number of steps taken, or -1 when it never did.
  int run_until(const std::function<bool()>& done, int max_steps, const std::function<void()>& each = {}) {
    for (int i = 1; i <= max_steps; ++i) {
      traffic.step(DT);
      if (each) each();
      if (done()) return i;
    }
    return -1;
  }
};

// ---- requests -------------------------------------------------------------------------------

TEST(CrewRequest, AcceptsOnlyCarsThatNeedATowAndLeavesTheJobsAloneOtherwise) {
  struct Case {
    const char* what;
    std::function<Car*(CrewScene&)> make;
    bool accepted;
  };
  const Case cases[] = {
      {"no car", [](CrewScene&) { return static_cast<Car*>(nullptr); }, false},
      {"a moving car", [](CrewScene& s) { return s.scene.car(EAST, 30.0, 8.0); }, false},
      {"a stopped car that is neither crashed nor stuck", [](CrewScene& s) { return s.scene.car(EAST, 30.0, 0.0); },
       false},
      {"a wreck already queued",
       [](CrewScene& s) {
         Car* c = s.wreck(EAST, 30.0);
         c->set_tow(Car::QUEUED);
         return c;
       },
       false},
      {"a wreck being winched",
       [](CrewScene& s) {
         Car* c = s.wreck(EAST, 30.0);
         c->start_winch();
         return c;
       },
       false},
      {"a wreck", [](CrewScene& s) { return s.wreck(EAST, 30.0); }, true},
      {"a stuck car", [](CrewScene& s) { return s.stuck(30.0, 28.0); }, true},
  };
  for (const Case& c : cases) {
    CrewScene s;
    Car* first = s.wreck(WEST, 120.0);
    ASSERT_TRUE(s.crew.request(first));
    Car* car = c.make(s);
    const Car::Tow before = car != nullptr ? car->tow : Car::NONE;
    EXPECT_EQ(s.crew.request(car), c.accepted) << c.what;
    if (c.accepted) {
      ASSERT_EQ(s.crew.job_count(), 2U) << c.what;
      EXPECT_EQ(s.crew.job(1), car) << c.what;
      EXPECT_EQ(car->tow, Car::QUEUED) << c.what;
      EXPECT_EQ(car->tow_label()->text, "TOW...") << c.what;
      EXPECT_FALSE(s.crew.request(car)) << c.what << ": a queued car is not queued twice";
      EXPECT_EQ(s.crew.job_count(), 2U) << c.what;
    } else {
      ASSERT_EQ(s.crew.job_count(), 1U) << c.what;
      EXPECT_EQ(s.crew.job(0), first) << c.what;
      if (car != nullptr) {
        EXPECT_EQ(car->tow, before) << c.what;
      }
    }
  }
}

TEST(CrewRequest, WithNothingToDoTheDiggerStaysHome) {
  CrewScene s;
  for (int i = 0; i < 90; ++i) s.traffic.step(DT);
  EXPECT_EQ(s.crew.state, RecoveryCrew::HOME);
  EXPECT_FALSE(s.crew.away());
  EXPECT_EQ(s.pos(), HOME);
  EXPECT_FALSE(s.crew.cable()->visible);
}

// ---- choosing the next job ------------------------------------------------------------------

TEST(CrewJobs, NearestFirstAndOnEqualDistancesTheEarlierRequest) {
  // A car at a lane's z is a wreck in that lane; anywhere else a car stuck off the road.
  struct Spot {
    double x;
    float z;
  };
  struct Case {
    Spot first;   // requested first
    Spot second;  // requested second
    bool first_chosen;
    const char* what;
  };
  // The digger stands at home, (70, 40).
  const Case cases[] = {
      {{40.0, EAST_Z}, {80.0, EAST_Z}, false, "the later request is nearer"},
      {{60.0, EAST_Z}, {80.0, EAST_Z}, true, "equal distances, the earlier one west of the digger"},
      {{80.0, EAST_Z}, {60.0, EAST_Z}, true, "equal distances, the earlier one east of the digger"},
      {{75.0, EAST_Z}, {100.0, EAST_Z}, true, "the earlier request is nearer"},
      // Nearer along the road is not nearer: 10 m along and 30 m across is farther than 20 m
      // along and 5.5 m across.
      {{80.0, 10.0F}, {50.0, EAST_Z}, false, "the later request is nearer, the earlier one nearer along x"},
      {{50.0, EAST_Z}, {80.0, 10.0F}, true, "the earlier request is nearer, the later one nearer along x"},
      {{70.0, 64.0F}, {52.0, WEST_Z}, false, "straight north of the digger but 24 m off, or 18 m west"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    const auto make = [&s](Spot at) {
      if (at.z == EAST_Z) return s.wreck(EAST, at.x);
      if (at.z == WEST_Z) return s.wreck(WEST, at.x);
      return s.stuck(at.x, at.z);
    };
    Car* a = make(c.first);
    Car* b = make(c.second);
    ASSERT_TRUE(s.crew.request(a));
    ASSERT_TRUE(s.crew.request(b));
    s.crew.step(DT);
    EXPECT_EQ(s.crew.state, RecoveryCrew::TRAVEL) << c.what;
    EXPECT_EQ(s.crew.target(), c.first_chosen ? a : b) << c.what;
    ASSERT_EQ(s.crew.job_count(), 1U) << c.what;
    EXPECT_EQ(s.crew.job(0), c.first_chosen ? b : a) << c.what;
  }
}

TEST(CrewJobs, CarsGoneBeforeTheirTurnAreDroppedAndTheDiggerGoesHome) {
  CrewScene s;
  Car* a = s.wreck(EAST, 40.0);
  Car* b = s.stuck(100.0, 30.0);
  ASSERT_TRUE(s.crew.request(a));
  ASSERT_TRUE(s.crew.request(b));
  b->start_winch();  // winched by now: not a job any more
  s.destroy(a);
  s.crew.step(DT);
  EXPECT_EQ(s.crew.job_count(), 0U);
  EXPECT_EQ(s.crew.target(), nullptr);
  EXPECT_EQ(s.crew.state, RecoveryCrew::RETURN);
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::HOME; }, 30), 0);
  EXPECT_EQ(s.pos(), HOME) << "it never had to move";
  EXPECT_EQ(s.traffic.recovered, 0);
}

// ---- reach and routes -----------------------------------------------------------------------

TEST(CrewReach, WithinTenMetresAndNeverAcrossTheRoadFromAVerge) {
  struct Case {
    float digger_z;
    glm::vec3 p;
    bool in_reach;
    const char* what;
  };
  const Case cases[] = {
      {40.0F, {76.0F, Y, 48.0F}, true, "exactly 10 m (6 by 8)"},
      {40.0F, {76.1F, Y, 48.0F}, false, "just over 10 m"},
      {40.0F, {70.0F, Y, 33.0F}, true, "from the road, across the centre line"},
      {40.6F, {70.0F, Y, 35.99F}, false, "from the north verge, a point just south of the centre line"},
      {40.6F, {70.0F, Y, 36.0F}, false, "from the north verge, a point on the centre line"},
      {40.6F, {73.0F, Y, 36.5F}, true, "from the north verge, a point on its own side"},
      {30.0F, {71.0F, Y, 33.0F}, true, "from the south verge, a point on its own side at 3.2 m"},
      {30.0F, {70.0F, Y, 36.01F}, false, "from the south verge, a point just across at 6 m"},
      {40.4F, {70.0F, Y, 35.0F}, true, "4.4 m out is still on the road"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    s.place({70.0F, Y, c.digger_z}, 0.0);
    EXPECT_EQ(CrewSeam::in_reach(s.crew, c.p), c.in_reach) << c.what;
  }
}

// In the straight test level the works run from x = 57 to 83, so the digger's strip (home's
// lateral distance plus STRIP_OUT, z = 41.3) runs from x = 59.86 to 80.14, a turn's sweep in
// from each end; leaving home (facing −x) it first drives 6 m ahead onto it, to x = 64.
TEST(CrewRoutes, OnToTheStripThenAlongTheVergeOfTheCarsSideCrossingWhereTheRoadIsClear) {
  struct Case {
    glm::vec3 digger;
    glm::vec3 target;
    double standing_east_s;  // a standing east car's centre, or < 0 for none
    std::vector<glm::vec2> route;  // (x, z) of the way points where the route turns
    const char* what;
  };
  const float s = SOUTH_VERGE_Z;
  const float n = NORTH_VERGE_Z;
  const float strip = 41.3F;
  const float lo = 57.0F + static_cast<float>(RecoveryCrew::SWEEP);
  const float hi = 83.0F - static_cast<float>(RecoveryCrew::SWEEP);
  const Case cases[] = {
      {HOME, {40.0F, Y, EAST_Z}, -1.0, {{64.0F, strip}, {60.0F, strip}, {60.0F, s}, {40.0F, s}},
       "to the east lane far off: along the strip, across at its first whole metre, along the south verge"},
      {HOME, {40.0F, Y, WEST_Z}, -1.0, {{64.0F, strip}, {lo, strip}, {lo, n}, {40.0F, n}},
       "to the west lane far off: out to the north verge at the strip's end"},
      {HOME, {40.0F, Y, 36.05F}, -1.0, {{64.0F, strip}, {lo, strip}, {lo, n}, {40.0F, n}},
       "a car on the centre line: from home's side"},
      {HOME, {86.0F, Y, EAST_Z}, -1.0, {{64.0F, strip}, {hi, strip}},
       "a car beside the works: from the strip (it winches across the open lane)"},
      {{100.0F, Y, n}, {40.0F, Y, EAST_Z}, -1.0, {{60.0F, n}, {60.0F, s}, {40.0F, s}},
       "from the other verge: across in the works"},
      {{100.0F, Y, n}, {40.0F, Y, 43.6F}, -1.0, {{40.0F, n}}, "already on the car's verge: straight along it"},
      // The car (x 58 … 62) keeps every crossing within a digger's half width and 0.8 m of
      // itself out of use: the nearest clear whole metre is x = 65.
      {HOME, {40.0F, Y, EAST_Z}, 60.0, {{64.0F, strip}, {65.0F, strip}, {65.0F, s}, {40.0F, s}},
       "a car standing at the nearest crossing: across where the road is clear"},
      {HOME, {1.0F, Y, EAST_Z}, -1.0, {{64.0F, strip}, {60.0F, strip}, {60.0F, s}, {3.0F, s}},
       "the last way point keeps 3 m from the west end"},
      {HOME, {159.5F, Y, EAST_Z}, -1.0, {{64.0F, strip}, {64.0F, s}, {157.0F, s}}, "and from the east end"},
      {HOME, {75.0F, Y, EAST_Z}, -1.0, {}, "a car in reach: no route"},
  };
  for (const Case& c : cases) {
    CrewScene sc;
    sc.place(c.digger, c.digger == HOME ? HOME_YAW : 0.0);
    if (c.standing_east_s >= 0.0) sc.scene.car(EAST, c.standing_east_s, 0.0);
    CrewSeam::plan_route(sc.crew, c.target);
    const std::vector<glm::vec2> turns = turning_points(c.digger, sc.crew.route());
    ASSERT_EQ(turns.size(), c.route.size()) << c.what;
    for (std::size_t i = 0; i < c.route.size(); ++i) {
      EXPECT_NEAR(turns[i].x, c.route[i].x, 1e-3) << c.what << ", turn " << i;
      EXPECT_NEAR(turns[i].y, c.route[i].y, 1e-3) << c.what << ", turn " << i;
    }
  }
}

// On a bending road a straight leg between two far verge points cuts across the lanes on the
// chord, and one from a digger left beside a lane after a lift runs down the lane: every leg
// keeps out of the lanes but those that go straight across the road.
TEST(CrewRoutes, OnABendingRoadEveryLegKeepsOutOfTheLanesButTheCrossings) {
  auto level = floored_level();
  level->road.amp1 = 6.0;
  level->road.period1 = 60.0;
  LevelGenerator::_build_lanes(*level);
  const RoadCurve& road = level->road;
  struct Case {
    double from_x, from_d;  // the digger, by x and lateral distance
    double to_x, to_d;      // the car
    const char* what;
  };
  const Case cases[] = {
      {70.0, 4.0, 10.0, -1.5, "from home to an east car 60 m away"},
      {70.0, 4.0, 140.0, 1.5, "from home to a west car 70 m away"},
      {25.0, -3.7, 110.0, 1.5, "left 3.7 m off the centre after a lift, to a car across the road"},
      {120.0, 3.7, 20.0, 1.5, "left 3.7 m off the centre after a lift, to a car on its own side"},
      {130.0, 7.3, 30.0, 7.6, "from its verge to a stuck car on it"},
  };
  for (const Case& c : cases) {
    TrafficScene scene(level);
    Node* digger = scene.tree.root().make_child<Node>("Digger");
    digger->set_position(road.point(70.0, 4.0, Y));
    RecoveryCrew& crew = *scene.traffic->crew;
    crew.setup(scene.traffic, scene.traffic->level, digger);
    digger->set_position(road.point(c.from_x, c.from_d, Y));
    CrewSeam::plan_route(crew, road.point(c.to_x, c.to_d, Y));
    ASSERT_FALSE(crew.route().empty()) << c.what;
    const glm::vec3 end = crew.route().back();
    EXPECT_NEAR(std::fabs(road.lateral(end.x, end.z)), RecoveryCrew::VERGE_D, 0.3) << c.what;
    EXPECT_LT(flat_distance(end, road.point(c.to_x, c.to_d, Y)), RecoveryCrew::WINCH_RANGE) << c.what;
    glm::vec3 a = digger->global_position();
    const bool starts_by_lane = std::fabs(c.from_d) <= RecoveryCrew::VERGE_LATERAL;
    for (std::size_t i = 0; i < crew.route().size(); ++i) {
      const glm::vec3 b = crew.route()[i];
      const glm::vec3 mid = (a + b) * 0.5F;
      const glm::vec3 t = road.tangent(mid.x);
      const glm::vec2 leg = glm::normalize(glm::vec2(b.x - a.x, b.z - a.z));
      const bool across = std::fabs(leg.x * t.x + leg.y * t.z) < 0.35F;
      const double leg_yaw = detmath::atan2(-static_cast<double>(leg.y), static_cast<double>(leg.x));
      double last_d = std::fabs(road.lateral(a.x, a.z));
      for (int k = 1; k < 10 && !across; ++k) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(k) / 10.0F);
        const double d = std::fabs(road.lateral(p.x, p.z));
        if (i == 0 && starts_by_lane) {
          // Left beside a lane, the first leg goes straight out, away from the road.
          ASSERT_GT(d, last_d) << c.what << ": the first leg turns back into the road at x " << p.x;
          last_d = d;
          continue;
        }
        ASSERT_FALSE(scene.traffic->in_lanes(RecoveryCrew::footprint(p, leg_yaw)))
            << c.what << ": leg " << i << " runs into a lane at x " << p.x;
      }
      a = b;
    }
  }
}

// ---- whole jobs -----------------------------------------------------------------------------

TEST(CrewJob, AWreckInReachOfHomeIsWinchedWithoutDriving) {
  CrewScene s;
  Car* car = s.wreck(WEST, 76.0);  // behind the digger, 6.5 m away
  ASSERT_TRUE(s.crew.request(car));
  std::vector<RecoveryCrew::State> states{s.crew.state};
  const auto on_the_spot = [&] {
    EXPECT_EQ(s.pos().x, HOME.x);
    EXPECT_EQ(s.pos().z, HOME.z);
    if (states.back() != s.crew.state) states.push_back(s.crew.state);
  };
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 300, on_the_spot), 0);
  // It turned round on the spot to face the car.
  EXPECT_LT(angle_off(s.yaw(), detmath::atan2(-(WEST_Z - HOME.z), 76.0 - HOME.x)), RecoveryCrew::FACING);
  EXPECT_GT(angle_off(s.yaw(), HOME_YAW), 2.0);
  EXPECT_TRUE(car->winched);
  EXPECT_FALSE(contains(s.traffic.cars(WEST), car));
  EXPECT_TRUE(contains(s.traffic.loose_cars(), car));
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::HOME; }, 600, on_the_spot), 0);
  EXPECT_EQ(states, (std::vector<RecoveryCrew::State>{RecoveryCrew::HOME, RecoveryCrew::TRAVEL, RecoveryCrew::TURN,
                                                      RecoveryCrew::WINCH, RecoveryCrew::LIFT, RecoveryCrew::RETURN,
                                                      RecoveryCrew::HOME}));
  EXPECT_LT(angle_off(s.yaw(), HOME_YAW), RecoveryCrew::FACING);
  EXPECT_EQ(s.traffic.recovered, 1);
}

TEST(CrewJob, AWreckThirtyMetresAwayIsReachedOverTheStripAndTheVergeAndTheDiggerComesHome) {
  CrewScene s;
  Car* car = s.wreck(EAST, 40.0);
  ASSERT_TRUE(s.crew.request(car));
  s.traffic.step(DT);
  ASSERT_EQ(s.crew.state, RecoveryCrew::TRAVEL);
  const float strip = 41.3F;
  // Ahead onto the strip, along it to the first whole metre of the works' strip, across,
  // west along the south verge.
  const std::vector<glm::vec2> out_route = turning_points(s.pos(), s.crew.route());
  ASSERT_EQ(out_route.size(), 4U);
  EXPECT_NEAR(out_route[0].x, 64.0F, 1e-3);
  EXPECT_NEAR(out_route[0].y, strip, 1e-3);
  EXPECT_NEAR(out_route[2].x, 60.0F, 1e-3);
  EXPECT_NEAR(out_route[2].y, SOUTH_VERGE_Z, 1e-3);

  bool crossed = false;
  const int out = s.run_until([&] { return s.crew.state != RecoveryCrew::TRAVEL; }, 30 * 40, [&] {
    const glm::vec3 p = s.pos();
    // Never in a lane but while crossing at x = 60 (or with a corner, swinging onto the strip
    // from home, which here stands only 0.1 m from the west lane's corridor).
    if (s.traffic.in_lanes(s.crew.corners()) && p.x < 63.9F) {
      EXPECT_NEAR(p.x, 60.0F, 0.3F) << "in a lane at z " << p.z;
    }
    if (!crossed) crossed = p.z < SOUTH_VERGE_Z + RecoveryCrew::REACHED;
    if (crossed) {
      EXPECT_NEAR(p.z, SOUTH_VERGE_Z, RecoveryCrew::REACHED) << "along the verge at x " << p.x;
    }
  });
  ASSERT_GE(out, 0);
  EXPECT_TRUE(crossed);
  // It stops as soon as the wreck is within 10 m: 5.8 m across, so about 8.15 m along.
  EXPECT_EQ(s.crew.state, RecoveryCrew::TURN);
  const double d = flat_distance(s.pos(), car->global_position());
  EXPECT_LE(d, RecoveryCrew::WINCH_RANGE);
  EXPECT_GT(d, RecoveryCrew::WINCH_RANGE - RecoveryCrew::SPEED * DT);
  EXPECT_NEAR(s.pos().x, 48.15, 0.2);

  // Tow, lift, and back: along its verge to the crossing, over onto the strip, along it past
  // home and in along home's heading.
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::RETURN; }, 30 * 30), 0);
  const std::vector<glm::vec2> back = turning_points(s.pos(), s.crew.route());
  ASSERT_EQ(back.size(), 4U);
  EXPECT_NEAR(back[0].x, 60.0F, 1e-3);
  EXPECT_NEAR(back[0].y, SOUTH_VERGE_Z, 1e-3);
  EXPECT_NEAR(back[1].y, strip, 1e-3);
  EXPECT_NEAR(back[2].x, 76.0F, 1e-3);
  EXPECT_EQ(s.crew.route().back(), HOME);
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::HOME; }, 30 * 40), 0);
  EXPECT_LE(flat_distance(s.pos(), HOME), RecoveryCrew::REACHED);
  EXPECT_LT(angle_off(s.yaw(), HOME_YAW), RecoveryCrew::FACING);
  EXPECT_FALSE(s.crew.away());
  EXPECT_EQ(s.traffic.recovered, 1);
  EXPECT_FALSE(contains(s.traffic.all_cars(), car));
}

TEST(CrewJob, PastTheLastWayPointItDrivesStraightAtTheCar) {
  CrewScene s;
  Car* car = s.stuck(40.0, 16.0);  // 20 m south of the centre line, far beyond the verge
  ASSERT_TRUE(s.crew.request(car));
  ASSERT_GE(s.run_until([&] { return s.crew.route().size() == 1U && s.crew.route()[0] == car->global_position(); },
                        30 * 30),
            0);
  EXPECT_NEAR(s.pos().x, 40.0, RecoveryCrew::REACHED);
  EXPECT_NEAR(s.pos().z, SOUTH_VERGE_Z, RecoveryCrew::REACHED);
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::TURN; }, 30 * 30), 0);
  const double d = flat_distance(s.pos(), car->global_position());
  EXPECT_LE(d, RecoveryCrew::WINCH_RANGE);
  EXPECT_GT(d, RecoveryCrew::WINCH_RANGE - RecoveryCrew::SPEED * DT);
  EXPECT_NEAR(s.pos().x, 40.0, 0.5);
}

// ---- cars in the way --------------------------------------------------------------------------

TEST(CrewInTheWay, ACarStandingOnTheVergeIsPassedRoundNeverTouched) {
  // The digger travels west along the south verge towards a wreck; a car that is no job of
  // its (a jumper waiting there, say) stands on the verge line in its way.
  struct Case {
    float standing_x;
    bool job;  // the standing car is itself a queued tow
    const char* what;
  };
  const Case cases[] = {
      {80.0F, false, "a sound car: it waits, then goes round it on the far side and on"},
      {80.0F, true, "a queued wreck: it tows that one first"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    s.place({100.0F, Y, SOUTH_VERGE_Z}, detmath::PI);  // facing −x
    Car* far = s.wreck(EAST, 40.0);
    Car* standing = s.stuck(c.standing_x, SOUTH_VERGE_Z);
    if (!c.job) standing->stuck = false;  // standing there, but not waiting for a tow
    ASSERT_TRUE(s.crew.request(far));
    if (c.job) {
      ASSERT_TRUE(s.crew.request(standing));
    }
    double nearest = 1e9;
    double farthest_out = 0.0;
    const Car* first = nullptr;
    const int steps = s.run_until(
        [&] { return s.crew.state == RecoveryCrew::WINCH; }, 30 * 60, [&] {
          const Collisions::Rect digger = Collisions::rect_of(s.crew.corners());
          if (s.crew.target() != standing) {
            nearest = std::min(nearest, Collisions::separation(digger, s.traffic.car_rect(*standing)));
          }
          farthest_out = std::max(farthest_out, static_cast<double>(CENTRE_Z - s.pos().z));
          if (first == nullptr && s.crew.state == RecoveryCrew::TURN) first = s.crew.target();
        });
    ASSERT_GE(steps, 0) << c.what;
    EXPECT_GE(nearest, 0.0) << c.what << ": it touched the standing car";
    if (c.job) {
      EXPECT_EQ(first, standing) << c.what;
    } else {
      EXPECT_EQ(s.crew.target(), far) << c.what;
      EXPECT_GT(nearest, RecoveryCrew::CLEARANCE - 1e-6) << c.what;
      EXPECT_GT(farthest_out, RecoveryCrew::VERGE_D + RecoveryCrew::DETOUR_OUT - 0.5) << c.what << ": round it";
    }
  }
}

TEST(CrewInTheWay, AStandingQueueBesideItsCrossingNeitherHoldsItNorIsHit) {
  // Standing west cars fill the west lane from x 56 to 66 (the crossing the digger would take
  // to the south verge is at 60): it crosses where the road is clear and touches none.
  CrewScene s;
  std::vector<Car*> queue;
  for (double x = 58.0; x <= 64.0; x += 5.0) queue.push_back(s.scene.car(WEST, 160.0 - x, 0.0));
  Car* far = s.wreck(EAST, 40.0);
  ASSERT_TRUE(s.crew.request(far));
  double nearest = 1e9;
  const int steps = s.run_until([&] { return s.crew.state == RecoveryCrew::TURN; }, 30 * 60, [&] {
    const Collisions::Rect digger = Collisions::rect_of(s.crew.corners());
    for (const Car* q : queue) nearest = std::min(nearest, Collisions::separation(digger, s.traffic.car_rect(*q)));
  });
  ASSERT_GE(steps, 0);
  EXPECT_EQ(s.crew.target(), far);
  EXPECT_GT(nearest, RecoveryCrew::CLEARANCE - 1e-6);
  EXPECT_EQ(s.traffic.lane_cars_into_digger, 0);
}

// ---- boxed in --------------------------------------------------------------------------------

// Cars standing beside its nose hold its turn up either way and one just ahead stops it
// edging on: it backs off and goes on backing, never rocking between two spots, until it has
// the room to turn towards its way point.
TEST(CrewBoxedIn, HeldInItsTurnItBacksOffSteadilyUntilItHasRoomToTurn) {
  CrewScene s;
  const glm::vec3 start{70.0F, Y, 46.0F};
  s.place(start, detmath::PI);  // facing −x: its nose at x 67.4, its sides at z 44.8 and 47.2
  for (const double z : {48.5, 43.5}) s.stuck(65.4, z);  // 0.4 m off either side, ending at its nose
  s.stuck(64.8, 46.0);                                   // 0.6 m ahead of its nose
  const glm::vec3 way{62.0F, 0.0F, 60.0F};
  CrewSeam::set_route(s.crew, {way});
  s.crew.state = RecoveryCrew::RETURN;  // no job to set aside: it only drives
  const double want = std::atan2(-(static_cast<double>(way.z) - start.z), static_cast<double>(way.x) - start.x);

  // While it still faces as it started: how often it changed between edging on and backing
  // off, and how far back it went.
  int reversals = 0;
  float last_x = start.x;
  double last_move = 0.0;
  float backed_to = start.x;
  double nearest = 1e9;
  const int steps = s.run_until([&] { return angle_off(s.yaw(), want) < RecoveryCrew::FACING; }, 30 * 3, [&] {
    if (s.yaw() == detmath::PI) {
      const double move = s.pos().x - last_x;
      if (move != 0.0) {
        if (last_move != 0.0 && (move > 0.0) != (last_move > 0.0)) ++reversals;
        last_move = move;
      }
      last_x = s.pos().x;
      backed_to = std::max(backed_to, s.pos().x);
    }
    for (const Car* c : s.traffic.loose_cars()) {
      nearest = std::min(nearest, Collisions::separation(Collisions::rect_of(s.crew.corners()), s.traffic.car_rect(*c)));
    }
  });
  ASSERT_GE(steps, 0) << "it never got round (at x " << s.pos().x << ")";
  EXPECT_EQ(reversals, 1) << "from edging on to backing off, once";
  EXPECT_GT(backed_to, start.x + 0.2F) << "it backed off to turn";
  EXPECT_GT(nearest, 0.0) << "it touched a car";
}

// A car that ran into its side stands a little inside its footprint: the digger drives off
// along it at the same depth (to within the rounding of its single-precision position) and
// clears it, instead of waiting for ever for a move that comes no nearer to the last
// micrometre.
TEST(CrewBoxedIn, ItDrivesOffAlongACarThatRanIntoItsSide) {
  CrewScene s;
  const double yaw = 1.808601;  // facing a little west of −z
  const glm::vec3 start{68.791138F, Y, 33.687725F};
  s.place(start, yaw);
  Car* into = s.scene.loose_car(EAST, 65.261513, 34.409786, glm::normalize(glm::vec3(0.984484F, 0.0F, 0.175474F)),
                                ModelLibrary::VAN);
  const double depth = Collisions::separation(Collisions::rect_of(s.crew.corners()), s.traffic.car_rect(*into));
  ASSERT_LT(depth, -0.05) << "the van is inside the digger's footprint";
  const glm::vec3 way = start + glm::vec3(static_cast<float>(std::cos(yaw) * 6.0), 0.0F, static_cast<float>(-std::sin(yaw) * 6.0));
  CrewSeam::set_route(s.crew, {way});
  s.crew.state = RecoveryCrew::RETURN;
  double deepest = depth;
  const int steps = s.run_until([&] { return s.crew.route().empty(); }, 30 * 5, [&] {
    deepest = std::min(deepest, Collisions::separation(Collisions::rect_of(s.crew.corners()), s.traffic.car_rect(*into)));
  });
  ASSERT_GE(steps, 0) << "held up at (" << s.pos().x << ", " << s.pos().z << ")";
  EXPECT_LT(steps, 30 * 2) << "6 m at 4.5 m/s, with no wait";
  EXPECT_GT(deepest, depth - 1e-3) << "never deeper into it";
  EXPECT_GT(Collisions::separation(Collisions::rect_of(s.crew.corners()), s.traffic.car_rect(*into)), RecoveryCrew::CLEARANCE);
}

// ---- swapping for a car in reach ------------------------------------------------------------

TEST(CrewSwap, AQueuedCarPassedOnTheWayIsServedFirst) {
  CrewScene s;
  Car* far = s.wreck(EAST, 20.0);
  ASSERT_TRUE(s.crew.request(far));
  ASSERT_GE(s.run_until([&] { return s.pos().z < SOUTH_VERGE_Z + 0.5F; }, 30 * 10), 0);
  Car* passed = s.wreck(EAST, 50.0);
  ASSERT_TRUE(s.crew.request(passed));
  ASSERT_GE(s.run_until([&] { return s.crew.state != RecoveryCrew::TRAVEL; }, 30 * 30), 0);
  EXPECT_EQ(s.crew.state, RecoveryCrew::TURN);
  EXPECT_EQ(s.crew.target(), passed);
  ASSERT_EQ(s.crew.job_count(), 1U);
  EXPECT_EQ(s.crew.job(0), far);
  EXPECT_GT(flat_distance(s.pos(), passed->global_position()),
            RecoveryCrew::WINCH_RANGE - RecoveryCrew::SPEED * DT);
}

TEST(CrewSwap, ATargetAlreadyInReachIsNeverSwappedForAnother) {
  // Swapping a target in reach for the newest request in reach starved a wreck beside home
  // for the whole run while new wrecks kept coming next to it.
  CrewScene s;
  Car* nearer = s.wreck(WEST, 74.0);   // 4.7 m
  Car* farther = s.wreck(WEST, 62.0);  // 8.4 m
  Car* out_of_reach = s.wreck(EAST, 120.0);
  ASSERT_TRUE(s.crew.request(nearer));
  ASSERT_TRUE(s.crew.request(out_of_reach));
  ASSERT_TRUE(s.crew.request(farther));
  s.crew.step(DT);
  ASSERT_EQ(s.crew.target(), nearer);
  s.crew.step(DT);
  EXPECT_EQ(s.crew.state, RecoveryCrew::TURN);
  EXPECT_EQ(s.crew.target(), nearer);
  ASSERT_EQ(s.crew.job_count(), 2U);
  EXPECT_EQ(s.crew.job(0), out_of_reach);
  EXPECT_EQ(s.crew.job(1), farther);
}

TEST(CrewJobs, AJobWaitingLongerThanTheLimitGoesBeforeNearerOnes) {
  CrewScene s;
  Car* far = s.wreck(EAST, 120.0);
  ASSERT_TRUE(s.crew.request(far));
  CrewSeam::set_target(s.crew, nullptr);
  s.crew.state = RecoveryCrew::LIFT;  // busy elsewhere: the job waits
  CrewSeam::set_lift_left(s.crew, RecoveryCrew::OVERDUE_SECONDS + 1.0);
  for (int i = 0; i < static_cast<int>(RecoveryCrew::OVERDUE_SECONDS / DT) - 30; ++i) s.crew.step(DT);
  Car* near = s.wreck(WEST, 74.0);
  ASSERT_TRUE(s.crew.request(near));
  // Not yet overdue: the nearer job goes first.
  {
    CrewScene t;
    Car* f = t.wreck(EAST, 120.0);
    Car* n = t.wreck(WEST, 74.0);
    ASSERT_TRUE(t.crew.request(f));
    ASSERT_TRUE(t.crew.request(n));
    CrewSeam::next_job(t.crew);
    EXPECT_EQ(t.crew.target(), n);
  }
  for (int i = 0; i < 60; ++i) s.crew.step(DT);  // the far one is now overdue
  CrewSeam::set_lift_left(s.crew, 0.0);
  s.crew.step(DT);
  EXPECT_EQ(s.crew.target(), far);
}

// ---- yielding to lane traffic ---------------------------------------------------------------

TEST(CrewDriving, WaitsAtALaneEdgeForApproachingTrafficButNeverInsideALane) {
  // The digger heads south across the road towards a far wreck; a slow west-bound car comes
  // along the west lane towards the digger's x.
  struct Case {
    float start_z;
    bool waits;
    const char* what;
  };
  const Case cases[] = {
      {42.5F, true, "from the verge it stops short of the west lane"},
      {39.0F, false, "already in the west lane it keeps going"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    Car* coming = s.scene.car(WEST, 78.0, 1.0, ModelLibrary::SEDAN, 1.0);  // front at s = 80
    s.place({70.0F, Y, c.start_z}, detmath::PI / 2.0);                      // facing −z
    CrewSeam::set_target(s.crew, s.wreck(EAST, 10.0));
    CrewSeam::set_route(s.crew, {glm::vec3(70.0F, 0.0F, SOUTH_VERGE_Z)});
    s.crew.state = RecoveryCrew::TRAVEL;
    // The digger's x range 68.8 … 71.2 is s 88.8 … 91.2 of the west lane: the car's front is
    // 8.8 m before it, moving at 1 m/s (0.65 m/s in the works zone).
    const double far_end = 160.0 - 68.8;

    int waited = 0;
    int waited_in_lane = 0;
    // While the car comes, how near the digger's nose gets to the west lane's corridor (whose
    // edge is at z = 37.5 + 1.2).
    double nearest_while_it_came = 1e9;
    for (int i = 0; i < 30 * 30 && !s.crew.route().empty(); ++i) {
      const float z_before = s.pos().z;
      const bool in_lane = s.traffic.in_lanes(s.crew.corners());
      const bool still_coming = coming->rear_s() < far_end - 0.1;
      s.traffic.step(DT);
      if (s.pos().z == z_before && !s.crew.route().empty()) {
        ++waited;
        if (in_lane) ++waited_in_lane;
      }
      if (still_coming && !in_lane) {
        nearest_while_it_came = std::min(nearest_while_it_came, s.pos().z - RecoveryCrew::HALF_LENGTH - (WEST_Z + 1.2));
      }
    }
    EXPECT_TRUE(s.crew.route().empty()) << c.what << ": it got across in the end";
    EXPECT_EQ(waited_in_lane, 0) << c.what;
    EXPECT_FALSE(coming->crashed) << c.what;
    if (c.waits) {
      // Some 20 s at the edge, until the car's rear is past the digger's far end.
      EXPECT_GT(waited, 30 * 15) << c.what;
      // It drew up to within a step of a lane margin short of the corridor, and no nearer.
      EXPECT_GE(nearest_while_it_came, RecoveryCrew::LANE_MARGIN - 1e-4) << c.what;
      EXPECT_LT(nearest_while_it_came, RecoveryCrew::LANE_MARGIN + RecoveryCrew::SPEED * DT + 0.01) << c.what;
      EXPECT_GE(coming->rear_s(), far_end) << c.what << ": it went only once the car had gone by";
    } else {
      EXPECT_EQ(waited, 0) << c.what;
      EXPECT_LT(coming->front_s(), far_end - 5.0) << c.what << ": across long before the car came by";
    }
  }
}

// ---- winching and the lift ------------------------------------------------------------------

struct WinchScene : CrewScene {
  Car* car;
  WinchScene() {
    // A step of one block under x 62 and 63, and a floating block at y 17 over x 64 and 65
    // (more than two rows above the car: not its ground).
    for (int z = 38; z <= 42; ++z) {
      for (const int x : {62, 63}) grid().set_block(x, 13, z, Blocks::STONE);
      for (const int x : {64, 65}) grid().set_block(x, 17, z, Blocks::STONE);
    }
    car = stuck(60.0, 40.0);  // 6 m straight ahead of the digger, facing +x
    scene.tree.frame(1.0);    // its pop-in has finished
    crew.request(car);
  }
  glm::vec3 pull_point() const { return pos() + glm::vec3(-static_cast<float>(RecoveryCrew::PULL_DISTANCE), 0, 0); }
};

TEST(CrewWinch, DragsTheCarAlongTheGroundAndReleasesItWithinPointTwoMetres) {
  WinchScene s;
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 30), 0);
  EXPECT_EQ(s.pos(), HOME) << "facing it already: no turn, no drive";
  const glm::vec3 heading = s.car->forward_axis();

  glm::vec3 last = s.car->ground_pos;
  double highest = last.y;
  double highest_under_block = 0.0;
  double last_distance = flat_distance(last, s.pull_point());
  const int steps = s.run_until([&] { return s.crew.state != RecoveryCrew::WINCH; }, 30 * 10, [&] {
    if (s.crew.state != RecoveryCrew::WINCH) return;
    const glm::vec3 p = s.car->ground_pos;
    EXPECT_NEAR(flat_distance(p, last), RecoveryCrew::WINCH_SPEED * DT, 1e-4) << "at x " << p.x;
    EXPECT_NEAR(p.z, 40.0, 1e-5);
    EXPECT_LT(glm::length(s.car->forward_axis() - heading), 1e-6F) << "it keeps its orientation";
    highest = std::max(highest, static_cast<double>(p.y));
    if (p.x >= 64.0F) highest_under_block = std::max(highest_under_block, static_cast<double>(p.y));
    last_distance = flat_distance(p, s.pull_point());
    last = p;
  });
  ASSERT_GE(steps, 0);
  EXPECT_EQ(s.crew.state, RecoveryCrew::LIFT);
  // Up onto the step, eased (never above its top), down again, and the floating block ignored.
  EXPECT_GT(highest, 13.99);
  EXPECT_LE(highest, 14.0 + 1e-5);
  EXPECT_LE(highest_under_block, 14.0 + 1e-5);
  EXPECT_NEAR(s.car->ground_pos.y, 13.0, 0.02);
  // Released where it was when it first came within 0.2 m, not snapped to the point.
  const double d = flat_distance(s.car->ground_pos, s.pull_point());
  EXPECT_LE(d, RecoveryCrew::RELEASE_DISTANCE);
  EXPECT_GT(d, RecoveryCrew::RELEASE_DISTANCE - RecoveryCrew::WINCH_SPEED * DT);
  EXPECT_EQ(last_distance, d) << "the release step does not move the car";
  EXPECT_EQ(s.traffic.recovered, 1);
  EXPECT_FALSE(contains(s.traffic.all_cars(), s.car));
}

TEST(CrewWinch, OverColumnsWithoutGroundTheCarKeepsItsHeight) {
  CrewScene s;
  for (int x = 58; x <= 67; ++x) s.grid().set_block(x, GameConfig::ROAD_Y, 40, Blocks::AIR);
  Car* car = s.stuck(60.5, 40.5);
  ASSERT_TRUE(s.crew.request(car));
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 30), 0);
  const float start_x = car->ground_pos.x;
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::LIFT; }, 30 * 10,
                        [&] { EXPECT_EQ(car->ground_pos.y, Y) << "at x " << car->ground_pos.x; }),
            0);
  EXPECT_GT(car->ground_pos.x, start_x + 5.0F) << "it was dragged all the same";
}

TEST(CrewWinch, TheLiftRaisesShrinksAndFreesTheCarInTheCrewsStepsAlone) {
  WinchScene s;
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::LIFT; }, 30 * 10), 0);
  const NodeRef<Car> car(s.car);
  const glm::vec3 start = s.car->ground_pos;
  EXPECT_FALSE(contains(s.traffic.all_cars(), s.car));
  for (int i = 0; i < 10; ++i) s.scene.tree.frame(0.2);
  ASSERT_NE(car.get(), nullptr);
  EXPECT_EQ(s.car->ground_pos, start) << "frames alone leave it where it was let go";
  EXPECT_EQ(s.car->scale(), glm::vec3(1.0F));

  // Up at an even speed for the first 0.6 of the lift, then smaller at an even rate.
  const double raise = RecoveryCrew::LIFT_SECONDS * 0.6;
  const double shrink = RecoveryCrew::LIFT_SECONDS - raise;
  double t = 0.0;
  int steps = 0;
  while (s.crew.state == RecoveryCrew::LIFT && steps < 60) {
    s.traffic.step(DT);
    ++steps;
    t += DT;
    if (s.crew.state != RecoveryCrew::LIFT) break;
    ASSERT_FALSE(s.car->is_dying()) << "step " << steps;
    const double up = std::min(t / raise, 1.0);
    EXPECT_NEAR(s.car->ground_pos.y, start.y + RecoveryCrew::LIFT_HEIGHT * up, 1e-4) << "step " << steps;
    EXPECT_NEAR(s.car->global_position().y, start.y + RecoveryCrew::LIFT_HEIGHT * up, 1e-4);
    EXPECT_EQ(s.car->ground_pos.x, start.x);
    EXPECT_EQ(s.car->ground_pos.z, start.z);
    const float size = t <= raise ? 1.0F : static_cast<float>(1.0 + (0.01 - 1.0) * (t - raise) / shrink);
    EXPECT_NEAR(s.car->scale().x, size, 1e-4) << "step " << steps;
    EXPECT_NEAR(s.car->scale().y, size, 1e-4);
  }
  // The step that ends the lift frees the car, at its smallest, as the crew moves on.
  EXPECT_NE(s.crew.state, RecoveryCrew::LIFT);
  EXPECT_GE(t, RecoveryCrew::LIFT_SECONDS - 1e-9);
  EXPECT_LT(t, RecoveryCrew::LIFT_SECONDS + DT + 1e-9);
  ASSERT_NE(car.get(), nullptr);
  EXPECT_TRUE(s.car->is_dying());
  EXPECT_EQ(s.car->scale(), glm::vec3(0.01F));
  EXPECT_EQ(s.crew.target(), nullptr);
  s.scene.tree.free_queued();
  EXPECT_EQ(car.get(), nullptr);
  EXPECT_EQ(s.traffic.recovered, 1);
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::HOME; }, 30 * 5), 0);
  EXPECT_EQ(s.traffic.recovered, 1);
}

TEST(CrewWinch, ACarGoneDuringItsLiftIsSkippedAndTheLiftTakesItsUsualTime) {
  // Freed by something else as the lift begins, or left to the crew: the crew's steps in
  // LIFT, and what it does next, are the same.
  int lift_steps[2] = {0, 0};
  for (const bool gone : {false, true}) {
    WinchScene s;
    ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::LIFT; }, 30 * 10), 0);
    const NodeRef<Car> car(s.car);
    if (gone) {
      s.car->queue_free();
      s.scene.tree.free_queued();
      ASSERT_EQ(car.get(), nullptr);
    }
    const int n = s.run_until([&] { return s.crew.state != RecoveryCrew::LIFT; }, 60,
                              [&] { s.scene.tree.free_queued(); });
    ASSERT_GT(n, 0) << gone;
    lift_steps[gone ? 1 : 0] = n;
    EXPECT_EQ(s.crew.state, RecoveryCrew::RETURN) << gone;
    EXPECT_EQ(car.get(), nullptr) << gone;
    EXPECT_FALSE(s.crew.cable()->visible) << gone;
    EXPECT_EQ(s.traffic.recovered, 1) << gone;
  }
  EXPECT_EQ(lift_steps[0], lift_steps[1]);
  EXPECT_EQ(lift_steps[0], static_cast<int>(std::ceil(RecoveryCrew::LIFT_SECONDS / DT - 1e-9)) + 1)
      << "the lift's seconds, and the step that finds them run out";
}

TEST(CrewWinch, TheCableRunsFromTheBoomTipToAboveTheCarWhileWinching) {
  WinchScene s;
  MeshNode* cable = s.crew.cable();
  ASSERT_NE(cable, nullptr);
  EXPECT_EQ(cable->parent(), &s.crew);
  EXPECT_FALSE(cable->visible);
  EXPECT_FALSE(cable->cast_shadow);
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 30), 0);
  for (int i = 0; i < 20; ++i) s.traffic.step(DT);
  ASSERT_EQ(s.crew.state, RecoveryCrew::WINCH);
  const glm::vec3 a = s.digger->to_global(RecoveryCrew::BOOM_TIP);
  const glm::vec3 b = s.car->global_position() + glm::vec3(0.0F, 0.9F, 0.0F);
  EXPECT_TRUE(cable->visible);
  EXPECT_LT(glm::length(cable->global_position() - (a + b) * 0.5F), 1e-4F);
  EXPECT_NEAR(cable->scale().z, glm::length(b - a), 1e-4);
  EXPECT_EQ(cable->scale().x, 1.0F);
  const glm::mat3 basis = cable->global_basis();
  EXPECT_NEAR(std::fabs(glm::dot(basis[2], glm::normalize(b - a))), 1.0, 1e-5) << "its long axis along the cable";
  EXPECT_GT(basis[1].y, 0.5F) << "upright about its axis";
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::RETURN; }, 30 * 10), 0);
  EXPECT_FALSE(cable->visible);
}

// ---- targets that vanish and the recovered count --------------------------------------------

TEST(CrewRecovered, CountsEachLiftedCarOnceAndNothingForCarsGoneOtherwise) {
  CrewScene s;
  Car* gone_while_queued = s.wreck(EAST, 5.0);
  Car* gone_while_travelled_to = s.wreck(EAST, 30.0);
  Car* gone_while_winched = s.wreck(WEST, 76.0);
  Car* towed = s.stuck(110.0, 30.0);
  for (Car* c : {gone_while_queued, gone_while_travelled_to, gone_while_winched, towed}) {
    ASSERT_TRUE(s.crew.request(c));
  }
  // The nearest first: the wreck behind the digger.
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 30 * 5), 0);
  ASSERT_EQ(s.crew.target(), gone_while_winched);
  s.traffic.step(DT);
  ASSERT_TRUE(s.crew.cable()->visible);
  s.destroy(gone_while_winched);
  s.traffic.step(DT);
  EXPECT_FALSE(s.crew.cable()->visible);
  EXPECT_EQ(s.crew.state, RecoveryCrew::TRAVEL);
  EXPECT_EQ(s.crew.target(), gone_while_travelled_to);  // 40.4 m away against 41.2 m and 65.2 m
  s.destroy(gone_while_queued);
  for (int i = 0; i < 30; ++i) s.traffic.step(DT);
  ASSERT_EQ(s.crew.state, RecoveryCrew::TRAVEL);
  s.destroy(gone_while_travelled_to);
  s.traffic.step(DT);
  EXPECT_EQ(s.crew.target(), towed);
  EXPECT_EQ(s.crew.job_count(), 0U) << "the car gone while queued was dropped";

  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::HOME; }, 30 * 120), 0);
  EXPECT_EQ(s.traffic.recovered, 1);
  for (int i = 0; i < 30 * 30; ++i) s.traffic.step(DT);
  EXPECT_EQ(s.traffic.recovered, 1);
  EXPECT_FALSE(s.crew.away());
}

// ---- turning and settling -------------------------------------------------------------------

TEST(CrewTurning, AlongTheShorterArcByAtMostTheTurnRate) {
  struct Case {
    double from, to, dt;
    double after;
    bool facing;
  };
  const Case cases[] = {
      {0.0, 1.0, DT, 0.06, false},
      {0.0, 0.34, DT, 0.06, true},    // 0.28 left
      {0.0, 0.37, DT, 0.06, false},   // 0.31 left
      {0.5, 0.55, DT, 0.55, true},    // no overshoot
      {3.0, -3.0, DT, 3.06, true},    // across ±π: the short way is up
      {-3.0, 3.0, DT, -3.06, true},
      {0.0, -2.0, 1.0, -1.8, true},
      {0.0, 2.5, 1.0, 1.8, false},
  };
  for (const Case& c : cases) {
    CrewScene s;
    s.place(HOME, c.from);
    EXPECT_EQ(CrewSeam::turn_towards(s.crew, c.to, c.dt), c.facing) << c.from << " to " << c.to;
    EXPECT_NEAR(angle_off(s.yaw(), c.after), 0.0, 1e-6) << c.from << " to " << c.to;
    EXPECT_EQ(s.pos(), HOME);
  }
}

TEST(CrewSettling, TheDiggerEasesOntoTheGroundBelowIt) {
  struct Case {
    std::vector<int> extra_blocks;  // rows of stone added to the column (70, 40)
    bool clear_floor;               // take the floor out of the column
    float height;
    double dt;
    double expect;
    const char* what;
  };
  const Case cases[] = {
      {{}, false, 14.0F, DT, 14.0 - 0.2, "a fifth of the way down to the floor's top"},
      {{13, 14, 15}, false, 13.0F, DT, 13.0 + 3.0 * 0.2, "up onto ground three rows above"},
      {{13, 14, 15, 17}, false, 13.0F, DT, 13.0 + 3.0 * 0.2, "ground above row n + 3 is ignored"},
      {{17}, false, 13.0F, DT, 13.0, "a floating block high above is not its ground"},
      {{}, true, 13.5F, DT, 13.5, "no ground in the column: the height stays"},
      {{}, false, 15.0F, 1.0, 13.0, "a long step lands it"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    for (const int y : c.extra_blocks) s.grid().set_block(70, y, 40, Blocks::STONE);
    if (c.clear_floor) s.grid().set_block(70, GameConfig::ROAD_Y, 40, Blocks::AIR);
    s.place({70.5F, c.height, 40.5F}, HOME_YAW);
    s.crew.step(c.dt);  // at home with nothing to do it only settles
    EXPECT_NEAR(s.pos().y, c.expect, 1e-5) << c.what;
    EXPECT_EQ(s.pos().x, 70.5F) << c.what;
    EXPECT_EQ(s.pos().z, 40.5F) << c.what;
  }
}

// ---- the digger in the traffic while it is out ----------------------------------------------

TEST(CrewInTraffic, AnAwayDiggerAtTheLaneMouthHoldsBackSpawning) {
  for (const bool away : {false, true}) {
    CrewScene s;
    s.place({4.0F, Y, EAST_Z}, 0.0);  // s 1.4 … 6.6 of the east lane
    if (away) s.crew.state = RecoveryCrew::TRAVEL;
    TrafficSeam::set_spawn_timer(s.traffic, EAST, 0.0);
    TrafficSeam::refresh_obstacles(s.traffic);
    TrafficSeam::spawn(s.traffic, EAST, DT);
    EXPECT_EQ(s.traffic.cars(EAST).size(), away ? 0U : 1U) << away;
    if (away) {
      EXPECT_EQ(s.traffic.spawn_timer(EAST), TrafficManager::SPAWN_RETRY);
    }
  }
}

TEST(CrewInTraffic, AMovingCarKeepsTheLaneBusyUntilItsRearHasPassed) {
  // A digger-sized footprint just inside the west lane's corridor at x 68.8 … 71.2, which is
  // s 88.8 … 91.2 of the west lane; a car's side is 0.3 m from it, so the rectangles are apart.
  const Collisions::Footprint edge = RecoveryCrew::footprint({70.0F, Y, 41.2F}, detmath::PI / 2.0);
  struct Case {
    double front;
    double v;
    bool busy;
    const char* what;
  };
  const Case cases[] = {
      {91.3, 8.0, true, "front past the far end, rear still alongside"},
      {95.1, 8.0, true, "rear 0.1 m short of the far end"},
      {95.3, 8.0, false, "rear past the far end"},
      {77.0, 8.0, true, "coming, 11.8 m before"},
      {74.7, 8.0, false, "coming, 14.1 m before"},
      // Standing cars only count where they overlap: a queue alongside must not hold the
      // digger for ever (it may be held up by the very wreck the digger is going for).
      {90.0, 0.0, false, "standing alongside, clear of the footprint"},
  };
  for (const Case& c : cases) {
    CrewScene s;
    s.scene.car(WEST, c.front - 2.0, c.v);
    ASSERT_TRUE(s.traffic.in_lanes(edge));
    EXPECT_EQ(s.traffic.lanes_busy(edge), c.busy) << c.what;
  }
}

TEST(CrewInTraffic, TheDirectorsWreckInTheZoneIsTowedAndTheOtherSideThenGetsGreen) {
  CrewScene s;
  AutoDirector director(s.traffic);
  Car* wreck = s.wreck(WEST, 80.0);  // past the west line, inside the works zone
  ASSERT_EQ(s.traffic.zone_count(WEST), 1);
  const int steps = s.run_until(
      [&] { return s.scene.light(EAST).state == TrafficLight::GREEN; }, 30 * 120,
      [&] { director.update(DT); });
  ASSERT_GE(steps, 0) << "the east side never got green";
  EXPECT_EQ(s.traffic.recovered, 1);
  EXPECT_FALSE(contains(s.traffic.all_cars(), wreck));
  EXPECT_EQ(s.traffic.zone_count(WEST), 0);
}

// ---- the digger's world pose ------------------------------------------------------------------

// The crew keeps the digger's world pose between its moves; what it reads must always be what
// the scene tree says, bit for bit: with the digger under a moved and turned parent, after the
// crew drives and turns it, after a hand moves it between two looks, and after the parent
// moves between two steps.
TEST(CrewPose, AlwaysWhatTheTreeSaysThroughMovesByTheCrewByHandAndOfTheParent) {
  TrafficScene scene(floored_level());
  TrafficManager& traffic = *scene.traffic;
  RecoveryCrew& crew = *traffic.crew;
  Node* props = scene.tree.root().make_child<Node>("Props");
  props->set_position({0.25F, 0.0F, -0.5F});
  props->set_yaw(0.05);
  Node* digger = props->make_child<Node>("Digger");
  digger->set_global_position(HOME);
  digger->set_yaw(HOME_YAW - 0.05);
  crew.setup(&traffic, traffic.level, digger);

  const auto tree_yaw = [digger] {
    const glm::mat3 b = digger->global_basis();
    return detmath::atan2(-static_cast<double>(b[0].z), static_cast<double>(b[0].x));
  };
  const auto expect_tree_pose = [&](const char* when) {
    const glm::vec3 p = digger->global_position();
    const glm::vec3 seen = crew.digger_position();
    EXPECT_EQ(seen.x, p.x) << when;
    EXPECT_EQ(seen.y, p.y) << when;
    EXPECT_EQ(seen.z, p.z) << when;
    EXPECT_EQ(crew.digger_yaw(), tree_yaw()) << when;
    const Collisions::Footprint want = RecoveryCrew::footprint(p, tree_yaw());
    const Collisions::Footprint got = crew.corners();
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << when << ", corner " << i;
      EXPECT_EQ(got[i].y, want[i].y) << when << ", corner " << i;
    }
  };
  expect_tree_pose("at home");

  // A wreck on the far verge behind it: the crew drives out and turns on the way.
  Car* wreck = scene.loose_car(EAST, 40.0, SOUTH_VERGE_Z);
  wreck->set_stuck();
  ASSERT_TRUE(crew.request(wreck));
  bool moved = false;
  bool turned = false;
  for (int i = 0; i < 400 && !::testing::Test::HasFailure(); ++i) {
    const glm::vec3 before = digger->global_position();
    const double yaw_before = tree_yaw();
    traffic.step(DT);
    moved = moved || digger->global_position() != before;
    turned = turned || tree_yaw() != yaw_before;
    expect_tree_pose("after a step");
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(turned);

  // By hand between two looks, then the parent between two steps.
  digger->set_position(digger->position() + glm::vec3(0.5F, 0.0F, 0.25F));
  digger->set_yaw(1.0);
  expect_tree_pose("moved and turned by hand");
  props->set_position({-1.0F, 0.0F, 0.75F});
  props->set_yaw(-0.1);
  traffic.step(DT);
  expect_tree_pose("after the parent moved");
}

}  // namespace

namespace {

// The digger back on its home spot, turned 1.2 rad off its heading with its route done, the
// west light green.
void turned_at_home(CrewScene& s) {
  s.scene.light(WEST).force_state(TrafficLight::GREEN);
  s.place(HOME, HOME_YAW - 1.2);
  s.crew.state = RecoveryCrew::RETURN;
  CrewSeam::set_route(s.crew, {});
}

// Back at home but turned off its heading (it winched from there), the digger still has a
// turn on the spot to make. Lane cars keep clear of the whole circle it sweeps, not just of
// where it stands now: a car that came up to its footprint left it no room to turn, and each
// waited for the other for ever. The digger stands 2.5 m from the west lane's line.
TEST(CrewTurning, LaneCarsKeepClearOfTheCircleAStillTurningDiggerSweeps) {
  CrewScene s;
  turned_at_home(s);
  ASSERT_TRUE(s.crew.turning());
  // West lane s of the digger's centre: x = 160 − s.
  Car* coming = s.scene.car(WEST, 60.0, 8.0);
  TrafficSeam::refresh_obstacles(s.traffic);
  const Collisions::LaneInterval held = s.traffic.turn_reserve(WEST);
  ASSERT_FALSE(held.is_empty());
  // At least the circle's width along the lane (its footprint alone is 5.5 m along the lane
  // here), at most the square round it turned with the digger.
  const double circle = 2.0 * (RecoveryCrew::SWEEP + TrafficManager::DIGGER_OBSTACLE_MARGIN);
  EXPECT_GE(held.s_max - held.s_min, circle - 0.1);
  EXPECT_LE(held.s_max - held.s_min, circle * std::sqrt(2.0) + 0.1);
  bool parked = false;
  for (int i = 0; i < 30 * 30 && !parked; ++i) {
    s.traffic.step(DT);
    parked = s.crew.state == RecoveryCrew::HOME;
  }
  EXPECT_TRUE(parked) << "still turning, " << angle_off(s.yaw(), HOME_YAW) << " rad off";
  EXPECT_FALSE(coming->crashed);
  EXPECT_EQ(s.traffic.lane_cars_into_digger, 0);
  // Parked exactly as it stood, it no longer holds the lane up.
  EXPECT_NEAR(angle_off(s.yaw(), HOME_YAW), 0.0, RecoveryCrew::HOME_YAW_EXACT * 2);
  TrafficSeam::refresh_obstacles(s.traffic);
  EXPECT_TRUE(s.traffic.obstacles(WEST).empty());
  EXPECT_TRUE(s.traffic.turn_reserve(WEST).is_empty());
}

// A car already inside the circle when the digger starts its turn drives out of it instead of
// waiting there (where it would hold the turn up, and the turn it).
TEST(CrewTurning, ACarAlreadyInTheCircleDrivesOutOfIt) {
  CrewScene s;
  turned_at_home(s);
  Car* inside = s.scene.car(WEST, 160.0 - 65.0, 0.0);  // just past the digger, in its circle
  TrafficSeam::refresh_obstacles(s.traffic);
  const Collisions::LaneInterval circle = s.traffic.turn_reserve(WEST);
  ASSERT_FALSE(circle.is_empty());
  ASSERT_GT(inside->front_s(), circle.s_min);
  for (int i = 0; i < 30 * 10; ++i) s.traffic.step(DT);
  EXPECT_GT(inside->rear_s(), circle.s_max) << "it left the circle";
  EXPECT_FALSE(inside->crashed);
  EXPECT_EQ(s.crew.state, RecoveryCrew::HOME);
}

}  // namespace

namespace {

// Held up by a car standing in its way just short of its own car, the digger pays out more
// cable and winches from where it stands; farther off it goes another way instead. It drives
// west along the north verge towards a stuck car; another stands on the verge 1 m ahead.
TEST(CrewTravel, HeldUpJustShortOfItsCarItWinchesFromWhereItStands) {
  struct Case {
    double target_gap;  // from the digger's centre to the target's, m
    bool winches;
  };
  for (const Case& c : {Case{RecoveryCrew::WINCH_RANGE + RecoveryCrew::LONG_PULL - 1.0, true},
                        Case{RecoveryCrew::WINCH_RANGE + RecoveryCrew::LONG_PULL + 2.0, false}}) {
    CrewScene s;
    const glm::vec3 start{100.0F, Y, NORTH_VERGE_Z};
    s.place(start, detmath::PI);  // facing −x
    s.stuck(start.x - static_cast<float>(RecoveryCrew::HALF_LENGTH + 2.0 + 1.0), NORTH_VERGE_Z);  // in the way
    Car* target = s.stuck(start.x - static_cast<float>(c.target_gap), NORTH_VERGE_Z);
    ASSERT_TRUE(s.crew.request(target));
    CrewSeam::set_target(s.crew, target);
    CrewSeam::set_route(s.crew, {glm::vec3(start.x - 30.0F, 0.0F, NORTH_VERGE_Z)});
    s.crew.state = RecoveryCrew::TRAVEL;
    bool winched = false;
    for (int i = 0; i < static_cast<int>((RecoveryCrew::HELD_UP_SECONDS + 3.0) * 30) && !winched; ++i) {
      s.traffic.step(DT);
      winched = target->winched;
    }
    EXPECT_EQ(winched, c.winches) << c.target_gap << " m away, crew state " << s.crew.state;
    if (c.winches) {
      EXPECT_LT(std::fabs(s.pos().x - start.x), 1.5) << "it winched from where it was held up";
    }
  }
}

}  // namespace

namespace {

// The winch never drags a car through another: where the dragged car would come into another,
// it is lifted from where it stands, over the other.
TEST(CrewWinch, ItDragsNoCarThroughAnotherButLiftsItFromWhereItStands) {
  CrewScene s;
  Car* car = s.stuck(60.5, 40.0);
  Car* standing = s.stuck(64.8, 40.0);  // between it and the pull point at x = 66
  ASSERT_TRUE(s.crew.request(car));
  ASSERT_GE(s.run_until([&] { return s.crew.state == RecoveryCrew::WINCH; }, 30), 0);
  const int steps = s.run_until([&] { return s.crew.state != RecoveryCrew::WINCH; }, 30 * 20, [&] {
    const Collisions::Rect a = s.traffic.car_rect(*car);
    const Collisions::Rect b = s.traffic.car_rect(*standing);
    EXPECT_GE(Collisions::separation(a, b), -1e-4) << "dragged into the standing car at x " << car->ground_pos.x;
  });
  ASSERT_GE(steps, 0);
  EXPECT_EQ(s.crew.state, RecoveryCrew::LIFT);
  EXPECT_LT(car->ground_pos.x, 61.0F) << "lifted from where it met the other, not at the pull point";
  EXPECT_FALSE(standing->winched);
}

}  // namespace

namespace {

// Partly in the west lane already, the digger heading south does not go on into the east lane
// in front of an east car too near to stop for it, braking hard; one farther off stops for it.
TEST(CrewDriving, PartlyInOneLaneItYieldsBeforeTheOtherToACarThatCouldNotStop) {
  struct Case {
    double front_before;  // the east car's front short of the digger's x, m
    bool waits;
  };
  for (const Case& c : {Case{4.0, true}, Case{25.0, false}}) {
    CrewScene s;
    s.scene.light(EAST).force_state(TrafficLight::GREEN);
    s.place({70.0F, Y, 39.0F}, detmath::PI / 2.0);  // facing −z, its nose in the west lane
    ASSERT_TRUE(s.traffic.in_lanes(s.crew.corners()));
    Car* coming = s.scene.car(EAST, 70.0 - RecoveryCrew::HALF_WIDTH - c.front_before - 2.0, 8.0, ModelLibrary::SEDAN, 8.0);
    CrewSeam::set_target(s.crew, s.wreck(WEST, 20.0));
    CrewSeam::set_route(s.crew, {glm::vec3(70.0F, 0.0F, SOUTH_VERGE_Z)});
    s.crew.state = RecoveryCrew::TRAVEL;
    const float z0 = s.pos().z;
    for (int i = 0; i < 15; ++i) s.traffic.step(DT);  // half a second
    EXPECT_EQ(s.pos().z == z0, c.waits) << c.front_before << " m: z " << z0 << " -> " << s.pos().z;
    for (int i = 0; i < 30 * 10; ++i) s.traffic.step(DT);
    EXPECT_FALSE(coming->crashed) << c.front_before << " m";
    EXPECT_EQ(s.traffic.lane_cars_into_digger, 0) << c.front_before << " m";
  }
}

}  // namespace
