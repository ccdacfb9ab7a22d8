#include "traffic/collisions.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "level/lane_path.h"

namespace {

using Collisions::Flat;
using Collisions::Footprint;
using Collisions::Rect;

constexpr double HALF_SQRT2 = 0.70710678118654752440;

void expect_flat(const Flat& got, const Flat& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-12) << what;
  EXPECT_NEAR(got.y, want.y, 1e-12) << what;
}

TEST(Footprint, CornersRunFrontLeftFrontRightRearRightRearLeft) {
  // Facing +x the left is −z.
  const Footprint f = Collisions::footprint(Flat(10.0, 20.0), Flat(1.0, 0.0), 2.0, 0.9);
  expect_flat(f[0], {12.0, 19.1}, "front-left");
  expect_flat(f[1], {12.0, 20.9}, "front-right");
  expect_flat(f[2], {8.0, 20.9}, "rear-right");
  expect_flat(f[3], {8.0, 19.1}, "rear-left");
  // Facing −z (yaw +90°) the left is −x.
  const Footprint g = Collisions::footprint(Flat(0.0, 0.0), Flat(0.0, -1.0), 2.0, 1.0);
  expect_flat(g[0], {-1.0, -2.0}, "turned front-left");
  expect_flat(g[2], {1.0, 2.0}, "turned rear-right");
}

TEST(Footprint, RectangleIsRebuiltFromItsCorners) {
  const Flat forward(HALF_SQRT2, -HALF_SQRT2);
  const Rect r = Collisions::rect_of(Collisions::footprint(Flat(3.0, -4.0), forward, 2.6, 1.2));
  expect_flat(r.centre, {3.0, -4.0}, "centre");
  expect_flat(r.forward, forward, "forward");
  EXPECT_NEAR(r.half_length, 2.6, 1e-12);
  EXPECT_NEAR(r.half_width, 1.2, 1e-12);
}

TEST(RectsOverlap, NoseToNoseAtTheSumOfHalfLengthsTouches) {
  // Two 4 m cars shrunk to half length 1.9: touching at 3.8 m apart counts, 3.81 m does not.
  const Flat east(1.0, 0.0);
  const Flat west(-1.0, 0.0);
  EXPECT_TRUE(Collisions::rects_overlap({0.0, 0.0}, east, 1.9, 0.765, {3.8, 0.0}, west, 1.9, 0.765));
  EXPECT_FALSE(Collisions::rects_overlap({0.0, 0.0}, east, 1.9, 0.765, {3.81, 0.0}, west, 1.9, 0.765));
}

TEST(RectsOverlap, SideBySideAndTurnedCases) {
  const Flat east(1.0, 0.0);
  const Flat west(-1.0, 0.0);
  struct Case {
    Flat pb, fb;
    double bl, bw;
    bool overlap;
    const char* what;
  };
  const Case cases[] = {
      {{0.0, 1.6}, west, 1.9, 0.765, false, "opposing cars 1.6 m apart side by side"},
      {{0.0, 1.53}, west, 1.9, 0.765, true, "side by side exactly touching"},
      {{1.0, 3.0}, west, 1.9, 0.765, false, "the two lanes, 3 m apart"},
      // A rectangle turned 45° whose corner reaches 0.1 m into the other's front edge.
      {{1.9 + std::sqrt(2.0) - 0.1, 0.0}, Flat(HALF_SQRT2, HALF_SQRT2), 1.0, 1.0, true, "corner into the nose"},
      // A thin bar lying square to the diagonal through the front corner on the +z side,
      // 0.2 m clear of it: only the bar's own cross axis separates them. Moved to 0.05 m from
      // the corner along that diagonal it overlaps.
      {{1.9 + 0.3 * HALF_SQRT2, 0.765 + 0.3 * HALF_SQRT2}, Flat(HALF_SQRT2, -HALF_SQRT2), 1.0, 0.1, false,
       "separated only by a turned axis"},
      {{1.9 + 0.05 * HALF_SQRT2, 0.765 + 0.05 * HALF_SQRT2}, Flat(HALF_SQRT2, -HALF_SQRT2), 1.0, 0.1, true,
       "the bar reaching past the corner"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collisions::rects_overlap({0.0, 0.0}, east, 1.9, 0.765, c.pb, c.fb, c.bl, c.bw), c.overlap) << c.what;
    // The test is symmetric.
    EXPECT_EQ(Collisions::rects_overlap(c.pb, c.fb, c.bl, c.bw, {0.0, 0.0}, east, 1.9, 0.765), c.overlap) << c.what;
  }
}

TEST(CircleHits, ConeAheadOfTheNoseOnTheCentreLine) {
  // A 4 m car at the origin facing +x: its front is at x = 2.
  const Rect at_origin{{0.0, 0.0}, {1.0, 0.0}, 2.0, 0.9};
  // A cone (radius 0.35) 0.3 m ahead of the front is hit; 0.35 m ahead it is not.
  EXPECT_TRUE(Collisions::circle_hits(at_origin, {2.3, 0.0}, 0.35));
  EXPECT_FALSE(Collisions::circle_hits(at_origin, {2.35, 0.0}, 0.35));
  // Exactly one radius away (all values exact in binary): touching is not a hit.
  EXPECT_FALSE(Collisions::circle_hits(at_origin, {2.25, 0.0}, 0.25));
  EXPECT_TRUE(Collisions::circle_hits(at_origin, {2.25, 0.0}, 0.250001));

  const Rect car{{10.0, 5.0}, {1.0, 0.0}, 2.0, 0.9};
  // Beside the car, and off its corner.
  EXPECT_TRUE(Collisions::circle_hits(car, {10.0, 6.0}, 0.2));
  EXPECT_FALSE(Collisions::circle_hits(car, {12.2, 6.1}, 0.2));  // 0.2 · √2 from the corner
  EXPECT_TRUE(Collisions::circle_hits(car, {12.1, 6.0}, 0.2));
  EXPECT_FALSE(Collisions::circle_hits(car, {20.0, 5.0}, 5.0));
  // A car facing along the diagonal is hit at its own front, not at the box around it.
  const Rect turned{{0.0, 0.0}, {HALF_SQRT2, HALF_SQRT2}, 2.0, 0.9};
  EXPECT_TRUE(Collisions::circle_hits(turned, {2.2 * HALF_SQRT2, 2.2 * HALF_SQRT2}, 0.35));
  EXPECT_FALSE(Collisions::circle_hits(turned, {2.0, 0.0}, 0.35));
}

TEST(Intrusion, CorridorEdgeAtMinusOnePointTwoStillIntrudes) {
  // A lane along +x at z = 0: its right is +z, so lateral offsets are z.
  const LanePath lane({glm::vec3(0.0F, 13.0F, 0.0F), glm::vec3(100.0F, 13.0F, 0.0F)});
  auto box = [](double x0, double x1, double z0, double z1) {
    return Footprint{Flat(x1, z0), Flat(x1, z1), Flat(x0, z1), Flat(x0, z0)};
  };
  const Collisions::LaneInterval touching = Collisions::intrusion(lane, box(20.0, 24.0, -2.0, -1.2));
  ASSERT_FALSE(touching.is_empty());
  EXPECT_NEAR(touching.s_min, 20.0, 1e-9);
  EXPECT_NEAR(touching.s_max, 24.0, 1e-9);
  EXPECT_TRUE(Collisions::intrusion(lane, box(20.0, 24.0, -2.0, -1.2000001)).is_empty());
  EXPECT_FALSE(Collisions::intrusion(lane, box(20.0, 24.0, 1.2, 3.0)).is_empty());
  EXPECT_TRUE(Collisions::intrusion(lane, box(20.0, 24.0, 1.2000001, 3.0)).is_empty());
  // Straddling the whole corridor counts, though no corner lies inside it.
  EXPECT_FALSE(Collisions::intrusion(lane, box(20.0, 24.0, -5.0, 5.0)).is_empty());
}

TEST(Intrusion, AFootprintBeyondAShortPathsEndIsNotOnIt) {
  // A short path (a queue jumper's route, say) from x = 10 to 30 along z = 0. Measured by its
  // corners clamped onto the path, a box far along its line would stand on its last metre.
  const LanePath route({glm::vec3(10.0F, 13.0F, 0.0F), glm::vec3(30.0F, 13.0F, 0.0F)});
  auto box = [](double x0, double x1, double z0, double z1) {
    return Footprint{Flat(x1, z0), Flat(x1, z1), Flat(x0, z1), Flat(x0, z0)};
  };
  struct Case {
    double x0, x1;
    bool on;
    const char* what;
  };
  const Case cases[] = {
      {50.0, 54.0, false, "20 m past the end"},
      {0.0, 4.0, false, "before the start"},
      {28.0, 32.0, true, "across the end"},
      {8.0, 12.0, true, "across the start"},
      {18.0, 22.0, true, "on the middle"},
  };
  for (const Case& c : cases) {
    const Collisions::LaneInterval i = Collisions::intrusion(route, box(c.x0, c.x1, -1.0, 1.0));
    EXPECT_EQ(!i.is_empty(), c.on) << c.what;
  }
  // A path that runs towards −x the same.
  const LanePath back({glm::vec3(30.0F, 13.0F, 0.0F), glm::vec3(10.0F, 13.0F, 0.0F)});
  EXPECT_TRUE(Collisions::intrusion(back, box(50.0, 54.0, -1.0, 1.0)).is_empty());
  EXPECT_TRUE(Collisions::intrusion(back, box(0.0, 4.0, -1.0, 1.0)).is_empty());
  EXPECT_FALSE(Collisions::intrusion(back, box(18.0, 22.0, -1.0, 1.0)).is_empty());
}

TEST(Intrusion, ArcLengthRangeFollowsADiagonalLane) {
  // A lane running along (3, 4)/5 from the origin: s is 5/3 of x.
  const LanePath lane({glm::vec3(0.0F, 0.0F, 0.0F), glm::vec3(30.0F, 0.0F, 40.0F)});
  const Footprint f = Collisions::footprint(Flat(12.0, 16.0), Flat(0.6, 0.8), 2.0, 0.5);
  const Collisions::LaneInterval i = Collisions::intrusion(lane, f);
  ASSERT_FALSE(i.is_empty());
  double lo = 1e9;
  double hi = -1e9;
  for (const Flat& c : f) {
    lo = std::min(lo, c.x * 5.0 / 3.0);
    hi = std::max(hi, c.x * 5.0 / 3.0);
  }
  EXPECT_NEAR(i.s_min, lo, 1e-4);
  EXPECT_NEAR(i.s_max, hi, 1e-4);
  EXPECT_TRUE(Collisions::LaneInterval{}.is_empty());
}

}  // namespace
