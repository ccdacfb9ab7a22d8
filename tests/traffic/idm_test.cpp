#include "traffic/idm.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(Idm, FreeRoadAcceleratesFullyFromRestAndNotAtDesiredSpeed) {
  EXPECT_DOUBLE_EQ(Idm::acceleration(0.0, 10.0, INF, 0.0), 2.2);
  EXPECT_DOUBLE_EQ(Idm::acceleration(10.0, 10.0, INF, 0.0), 0.0);
  // Half the desired speed: 2.2 × (1 − 1/16).
  EXPECT_DOUBLE_EQ(Idm::acceleration(5.0, 10.0, INF, 0.0), 2.2 * 15.0 / 16.0);
  // Works-zone speed: a car wanting 0.65 of 12 m/s is settled at 7.8 m/s and slows from 12.
  EXPECT_NEAR(Idm::acceleration(7.8, 12.0 * 0.65, INF, 0.0), 0.0, 1e-12);
  EXPECT_LT(Idm::acceleration(12.0, 12.0 * 0.65, INF, 0.0), -4.0);
}

TEST(Idm, FollowingMatchesHandWorkedValues) {
  struct Case {
    double v, desired, gap, dv, expected;
  };
  // wanted = 1.6 + max(0, 1.1 v + v dv / (2 √6.6)); a = 2.2 (1 − (v/desired)^4 − (wanted/gap)^2)
  const double root = 2.0 * std::sqrt(6.6);
  const Case cases[] = {
      {10.0, 10.0, 20.0, 0.0, 2.2 * (0.0 - (12.6 / 20.0) * (12.6 / 20.0))},
      {0.0, 10.0, 3.2, 0.0, 2.2 * (1.0 - 0.25)},  // at rest, gap twice the jam distance
      {8.0, 10.0, 30.0, 4.0, 2.2 * (1.0 - 0.4096 - std::pow((1.6 + 8.8 + 32.0 / root) / 30.0, 2.0))},
      // Opening gap: the dynamic term is negative, so only the jam distance and headway count,
      // and never less than the jam distance.
      {5.0, 10.0, 50.0, -20.0, 2.2 * (1.0 - 0.0625 - std::pow(1.6 / 50.0, 2.0))},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Idm::acceleration(c.v, c.desired, c.gap, c.dv), c.expected, 1e-12)
        << "v " << c.v << " gap " << c.gap << " dv " << c.dv;
  }
}

TEST(Idm, BrakingIsCappedAndTinyOrNegativeGapsCountAsFiveCentimetres) {
  EXPECT_DOUBLE_EQ(Idm::acceleration(10.0, 10.0, 0.5, 10.0), -9.0);
  EXPECT_DOUBLE_EQ(Idm::acceleration(0.0, 10.0, -3.0, 0.0), -9.0);
  EXPECT_DOUBLE_EQ(Idm::acceleration(0.0, 10.0, 0.0, 0.0), Idm::acceleration(0.0, 10.0, 0.05, 0.0));
  // A zero desired speed is read as 0.1 m/s rather than dividing by zero.
  EXPECT_DOUBLE_EQ(Idm::acceleration(0.05, 0.0, INF, 0.0), 2.2 * (1.0 - 0.0625));
}

TEST(Idm, SweepStaysInBoundsAndIsMonotonic) {
  for (double v = 0.0; v <= 14.0; v += 0.5) {
    double previous_gap_accel = -INF;
    for (double gap = 0.0; gap <= 80.0; gap += 0.25) {
      const double a = Idm::acceleration(v, 10.0, gap, 0.0);
      EXPECT_GE(a, -Idm::MAX_BRAKE);
      EXPECT_LE(a, Idm::ACCEL);
      // More room never means harder braking.
      EXPECT_GE(a, previous_gap_accel) << "v " << v << " gap " << gap;
      previous_gap_accel = a;
      // Closing in faster never means gentler braking.
      EXPECT_LE(Idm::acceleration(v, 10.0, gap, 3.0), a + 1e-15);
    }
    // Any finite gap brakes at least as hard as the open road.
    EXPECT_LE(Idm::acceleration(v, 10.0, 1000.0, 0.0), Idm::acceleration(v, 10.0, INF, 0.0));
  }
}

}  // namespace
