/*
 * Checks the geometry a level is planned from, starting with single polylines and ending with the
 * two lanes laid along a seeded road. The small cases use hand-made paths and a road without
 * waves, so their answers can be worked out on paper; the seeded cases check ranges and identities
 * that must hold for each curve. Road and works draw from separate random streams, told apart by
 * their salts. The lanes come last, because they are laid from the road and the works plan already
 * stored in the level.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "core/det_math.h"
#include "core/game_config.h"
#include "level/lane_path.h"
#include "level/lane_path_seam.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "level/road_curve.h"

namespace {

using glm::vec3;

// Compares each axis on its own. From 16 upwards neighbouring floats lie more than 1e-6 apart, so
// with the default tolerance such a coordinate has to match to the exact float.
void expect_point(const vec3& got, const vec3& want, float tol = 1e-6F) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(LanePath, ClampsAtBothEnds) {
  // The first leg is a 3-4-5 triangle (4 in x, 3 in z) and the second is 6 long, hence 0, 5 and
  // 11. Arc length 2.5 is halfway along the first leg, and 8.0 is 3 m into the second, at x = 4 +
  // 3.
  const LanePath p({{0, 13, 36}, {4, 13, 39}, {10, 13, 39}});
  EXPECT_DOUBLE_EQ(p.length, 11.0);
  EXPECT_EQ(p.cumulative, (std::vector<float>{0.0F, 5.0F, 11.0F}));
  expect_point(p.position_at(-5.0), {0, 13, 36});
  expect_point(p.position_at(p.length + 5.0), {10, 13, 39});
  expect_point(p.position_at(2.5), {2, 13, 37.5F});
  expect_point(p.position_at(8.0), {7, 13, 39});
  EXPECT_EQ(LanePathSeam::segment(p, -1.0), 0);
  EXPECT_EQ(LanePathSeam::segment(p, 5.0), 0);  // the first index whose arc length reaches s, minus one
  EXPECT_EQ(LanePathSeam::segment(p, 5.5), 1);
  EXPECT_EQ(LanePathSeam::segment(p, 100.0), 1);
}

TEST(LanePath, StraightPathBothWays) {
  const LanePath forward({{0, 13, 36}, {10, 13, 36}});
  expect_point(forward.forward_at(0.0), {1, 0, 0});
  EXPECT_DOUBLE_EQ(forward.s_at_x(4.0), 4.0);
  EXPECT_DOUBLE_EQ(forward.s_at_x(-3.0), 0.0);
  EXPECT_DOUBLE_EQ(forward.s_at_x(30.0), 10.0);

  // Arc length counts from the first point, so on a path running towards -x it grows as x falls: x
  // = 4 is 6 m from the start at 10. An x outside the path clamps to the nearer end, which for 30
  // is the start.
  const LanePath backward({{10, 13, 36}, {0, 13, 36}});
  expect_point(backward.forward_at(5.0), {-1, 0, 0});
  EXPECT_DOUBLE_EQ(backward.s_at_x(4.0), 6.0);
  EXPECT_DOUBLE_EQ(backward.s_at_x(30.0), 0.0);
  EXPECT_DOUBLE_EQ(backward.s_at_x(-3.0), 10.0);
}

// A car driving off either end of its lane keeps the lane's heading there: a west-bound car
// leaving the map must not swing round to face east for its last metres.
TEST(LanePath, BeyondItsEndsThePathGoesOnTheWayItRan) {
  // In both paths the first and last legs head different ways, so a heading taken from the wrong
  // end shows up.
  const LanePath west({{20, 13, 36}, {10, 13, 38}, {0, 13, 38}});
  const LanePath bend({{0, 13, 0}, {10, 13, 0}, {10, 13, -10}});
  struct Case {
    const LanePath* path;
    double s;
    vec3 expected;
  };
  for (const Case& c : {Case{&west, west.length + 0.5, {-1, 0, 0}}, Case{&west, west.length + 1.5, {-1, 0, 0}},
                        Case{&west, west.length + 40.0, {-1, 0, 0}}, Case{&bend, bend.length + 3.0, {0, 0, -1}},
                        Case{&bend, -3.0, {1, 0, 0}}, Case{&bend, -50.0, {1, 0, 0}}}) {
    const vec3 f = c.path->forward_at(c.s);
    EXPECT_NEAR(f.x, c.expected.x, 1e-6) << c.s;
    EXPECT_NEAR(f.z, c.expected.z, 1e-6) << c.s;
  }
}

TEST(LanePath, ForwardIsHorizontal) {
  // The first leg has direction (3, 4, 0) / 5, whose flat part is only 0.6 long. Zeroing y is
  // therefore not enough: the heading has to be brought back to length 1 afterwards.
  const LanePath climb({{0, 0, 0}, {3, 4, 0}, {6, 8, 4}});
  const vec3 f = climb.forward_at(5.0);
  EXPECT_FLOAT_EQ(f.y, 0.0F);
  EXPECT_NEAR(std::hypot(f.x, f.z), 1.0, 1e-6);
}

TEST(LanePath, DegeneratePathsStayUsable) {
  // Two equal points give no direction and no length to divide by; the heading then falls back to
  // +x.
  const LanePath same({{5, 13, 5}, {5, 13, 5}});
  EXPECT_DOUBLE_EQ(same.length, 0.0);
  expect_point(same.position_at(3.0), {5, 13, 5});
  expect_point(same.forward_at(0.0), {1, 0, 0});
  EXPECT_DOUBLE_EQ(same.s_at_x(5.0), 0.0);

  const LanePath lone({{1, 2, 3}});
  // A path holds at least two points even when built from one or none, so there is a segment to
  // look up. The lone point is doubled, and the empty path sits at the origin.
  ASSERT_EQ(lone.points.size(), 2U);
  expect_point(lone.position_at(0.0), {1, 2, 3});
  const LanePath empty;
  ASSERT_EQ(empty.points.size(), 2U);
  expect_point(empty.position_at(1.0), {0, 0, 0});
}

TEST(LevelData, YawFor) {
  EXPECT_DOUBLE_EQ(LevelData::yaw_for({1, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(LevelData::yaw_for({0, 0, -1}), detmath::PI / 2);
  EXPECT_DOUBLE_EQ(LevelData::yaw_for({0, 0, 1}), -detmath::PI / 2);
  // atan2 keeps the sign of zero: -z is -0 here, so due west comes out as -pi.
  EXPECT_DOUBLE_EQ(LevelData::yaw_for({-1, 0, 0}), -detmath::PI);
  // The same heading as the line before, at the other end of the range: two yaws may differ by a
  // full turn and still point the same way.
  EXPECT_DOUBLE_EQ(LevelData::yaw_for({-1, 0, -0.0F}), detmath::PI);
}

TEST(RoadCurve, StraightRoadAlongX) {
  RoadCurve road;  // no waves: the centre line is z = 36
  EXPECT_DOUBLE_EQ(road.center_z(17.0), 36.0);
  EXPECT_DOUBLE_EQ(road.slope(17.0), 0.0);
  expect_point(road.tangent(3.0), {1, 0, 0});
  expect_point(road.normal(3.0), {0, 0, 1});
  EXPECT_DOUBLE_EQ(road.lateral(5.5, 34.5), -1.5);
  expect_point(road.point(20.0, -1.5, 13.0), {20, 13, 34.5F});
}

TEST(RoadCurve, GeometryAgreesWithItself) {
  for (std::int64_t seed : {1, 12345, 777777}) {
    Rng rng = LevelGenerator::_rng(seed, LevelGenerator::SALT_ROAD);
    const RoadCurve road(rng);
    EXPECT_GE(road.mid_z, 33.0);
    EXPECT_LE(road.mid_z, 39.0);
    EXPECT_GE(road.amp1, 2.0);
    EXPECT_LE(road.amp1, 7.0);
    EXPECT_GE(road.period2, 35.0);
    EXPECT_LE(road.period2, 55.0);
    for (double x = 0.5; x < 160.0; x += 7.3) {
      const double h = 1e-5;
      // The central difference is an independent estimate of the derivative, so slope cannot drift
      // away from center_z unnoticed.
      const double numeric = (road.center_z(x + h) - road.center_z(x - h)) / (2 * h);
      EXPECT_NEAR(road.slope(x), numeric, 1e-6) << "seed " << seed << " x " << x;
      const vec3 t = road.tangent(x);
      const vec3 n = road.normal(x);
      EXPECT_NEAR(t.x * t.x + t.z * t.z, 1.0, 1e-6);
      EXPECT_NEAR(t.x * n.x + t.z * n.z, 0.0, 1e-6);
      EXPECT_GT(n.z, 0.0F);  // the normal points to +z for a road along +x
      // The point d metres across lies at lateral d (measured back at its own x).
      for (const double d : {-4.8, -1.5, 0.0, 2.7}) {
        const vec3 p = road.point(x, d, 13.0);
        // point steps along the normal, whose x part is -t.z, so on a sloping stretch the result
        // does not keep the x it was asked for.
        EXPECT_NEAR(p.x, x - t.z * d, 1e-5);
        // At a fixed x, d metres across the road is a longer step in z. With a slope of 0.75 the
        // factor is sqrt(1 + 0.5625) = 1.25, so 2 m across is 2.5 m in z.
        EXPECT_NEAR(road.lateral(x, road.center_z(x) + d * std::sqrt(1 + road.slope(x) * road.slope(x))), d, 1e-9);
        // Measured at its own x the offset is only approximate on a bend, more so far out.
        EXPECT_NEAR(road.lateral(p.x, p.z), d, 0.005 + 0.002 * d * d);
      }
    }
  }
}

// Runs only the planning steps, in the order they depend on each other: _build_lanes takes no
// random stream and works from what the first two steps left in the level.
LevelData planned_level(std::int64_t seed) {
  LevelData level;
  level.seed_value = seed;
  Rng road_rng = LevelGenerator::_rng(seed, LevelGenerator::SALT_ROAD);
  level.road = RoadCurve(road_rng);
  Rng works_rng = LevelGenerator::_rng(seed, LevelGenerator::SALT_WORKS);
  LevelGenerator::_plan_works(level, works_rng);
  LevelGenerator::_build_lanes(level);
  return level;
}

TEST(LevelGenerator, WorksPlanOverManySeeds) {
  std::set<int> closed;
  std::set<double> starts;
  for (std::int64_t seed = 0; seed < 400; ++seed) {
    LevelData level;
    Rng rng = LevelGenerator::_rng(seed * 7919, LevelGenerator::SALT_WORKS);
    LevelGenerator::_plan_works(level, rng);
    // The number of draws is part of the contract: it stays at three whatever the seed.
    EXPECT_EQ(rng.draw_count(), 3U);
    const double length = level.works_end_x - level.works_start_x;
    ASSERT_EQ(level.works_start_x, std::round(level.works_start_x));
    ASSERT_EQ(length, std::round(length));
    ASSERT_GE(level.works_start_x, 58.0);
    ASSERT_LE(level.works_start_x, 80.0);
    ASSERT_GE(length, 22.0);
    ASSERT_LE(length, 36.0);
    // Tighter than the two ranges above allow together (80 + 36 = 116), so a late start has to
    // come with a shorter length.
    ASSERT_LE(level.works_end_x, 102.0);
    EXPECT_EQ(level.taper_length, 7.0);
    EXPECT_EQ(level.zone_start_x, level.works_start_x - 10.0);
    EXPECT_EQ(level.zone_end_x, level.works_end_x + 10.0);
    closed.insert(level.closed_dir);
    starts.insert(level.works_start_x);
  }
  EXPECT_EQ(closed.size(), 2U);
  EXPECT_GT(starts.size(), 15U);
}

TEST(LevelGenerator, LaneOffsetAndClosedSign) {
  LevelData level;
  level.works_start_x = 60.0;
  level.works_end_x = 85.0;
  level.taper_length = 7.0;
  for (const Dir closed : {EAST, WEST}) {
    level.closed_dir = closed;
    const Dir open = closed == EAST ? WEST : EAST;
    const double own = closed == EAST ? -1.5 : 1.5;
    EXPECT_EQ(LevelGenerator::_closed_sign(level), closed == EAST ? -1.0 : 1.0);
    struct Case {
      double x, offset;
    };
    // With works from 60 to 85 and a taper of 7, the closed lane crosses over between 53 and 60
    // and returns between 85 and 92, passing offset 0 halfway at 56.5 and 88.5. The value at 59.99
    // needs a taper that flattens out at its ends: a straight ramp would miss it by about 0.004.
    const Case cases[] = {
        {0.0, own},   {52.9, own}, {53.0, own},  {56.5, 0.0}, {59.99, -own * 0.99999},
        {60.0, -own}, {72.0, -own}, {85.0, -own}, {88.5, 0.0}, {92.0, own}, {160.0, own},
    };
    for (const Case& c : cases) {
      EXPECT_NEAR(LevelGenerator::lane_offset(level, closed, c.x), c.offset, 1e-4) << "x " << c.x;
      // Compared exactly, because the open lane's offset is the same constant along the whole
      // road.
      EXPECT_EQ(LevelGenerator::lane_offset(level, open, c.x), -own) << "x " << c.x;
    }
  }
}

TEST(LevelGenerator, LanesAndStopPositions) {
  for (const std::int64_t seed : {3, 12345, 424242}) {
    const LevelData level = planned_level(seed);
    ASSERT_EQ(level.lanes.size(), 2U);
    const LanePath& east = level.lanes[EAST];
    const LanePath& west = level.lanes[WEST];
    // One point every 0.5 m over 160 m, both ends included: 160 / 0.5 + 1.
    ASSERT_EQ(east.points.size(), 321U);
    ASSERT_EQ(west.points.size(), 321U);
    EXPECT_FLOAT_EQ(east.points.front().x, level.road.point(0.0, -1.5, 13.0).x);
    EXPECT_FLOAT_EQ(west.points.front().x, level.road.point(160.0, 1.5, 13.0).x);
    for (const LanePath* lane : {&east, &west}) {
      for (const vec3& p : lane->points) ASSERT_FLOAT_EQ(p.y, 13.0F);
    }
    // Away from the works each lane keeps to its own side: east-bound at -1.5, west-bound at +1.5.
    for (const int i : {4, 60, 300}) {
      // The west lane starts at the far end, so the point for the same x has the mirrored index: i
      // = 60 is x = 30, and 260 in the west lane. The three x values, 2, 30 and 150, lie clear of
      // the works and tapers for any plan.
      const double x = i * 0.5;
      EXPECT_NEAR(LevelGenerator::lane_offset(level, EAST, x), -1.5, 1e-12);
      EXPECT_NEAR(level.road.lateral(east.points[i].x, east.points[i].z), -1.5, 0.02);
      EXPECT_NEAR(level.road.lateral(west.points[320 - i].x, west.points[320 - i].z), 1.5, 0.02);
    }
    for (const Dir d : {EAST, WEST}) {
      EXPECT_GT(level.stop_s[d], 0.0);
      EXPECT_LT(level.stop_s[d], level.lanes[d].length);
    }
    // Each direction stops at the edge of the zone it reaches first. stop_s is measured along that
    // lane's own run, so it goes through position_at before it is compared with an x.
    EXPECT_NEAR(east.position_at(level.stop_s[EAST]).x, level.zone_start_x, 1e-3);
    EXPECT_NEAR(west.position_at(level.stop_s[WEST]).x, level.zone_end_x, 1e-3);
  }
}

}  // namespace
