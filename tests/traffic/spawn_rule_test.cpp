// The spawn rule alone: the interval's ramp and bounds, the vehicle kinds by draw, and the room a
// new car needs at the lane mouth. The manager's use of it (its draws, its timer) is tested
// through its step in traffic_manager_test.cpp.
#include "traffic/spawn_rule.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "voxel/model_library.h"

namespace {

using ModelLibrary::Vehicle;

TEST(SpawnRule, MeanIntervalFallsLinearlyToItsLateValue) {
  const std::pair<double, double> table[] = {{0.0, 7.0}, {300.0, 5.1}, {600.0, 3.2}, {1200.0, 3.2}, {150.0, 6.05}};
  for (const auto& [elapsed, mean] : table) EXPECT_NEAR(SpawnRule::mean(elapsed), mean, 1e-12) << elapsed;
}

TEST(SpawnRule, IntervalIsBoundedBelowAndAbove) {
  for (const double elapsed : {0.0, 300.0, 900.0}) {
    const double mean = SpawnRule::mean(elapsed);
    EXPECT_DOUBLE_EQ(SpawnRule::interval(elapsed, 0.0), 1.2);
    EXPECT_NEAR(SpawnRule::interval(elapsed, 1.0), -std::log(0.05) * mean, 1e-12);
    for (double u = 0.0; u <= 1.0; u += 1.0 / 64.0) {
      const double t = SpawnRule::interval(elapsed, u);
      EXPECT_GE(t, 1.2);
      EXPECT_LE(t, 3.0 * mean);
    }
  }
  // Where the logarithm rules: u = 0.5 gives −ln(0.525) × 7.
  EXPECT_NEAR(SpawnRule::interval(0.0, 0.5), -std::log(0.525) * 7.0, 1e-12);
}

TEST(SpawnRule, VehicleKindsByDraw) {
  const std::pair<double, Vehicle> table[] = {{0.0, ModelLibrary::SEDAN},  {0.4999, ModelLibrary::SEDAN},
                                              {0.5, ModelLibrary::HATCH},  {0.7499, ModelLibrary::HATCH},
                                              {0.75, ModelLibrary::VAN},   {0.8999, ModelLibrary::VAN},
                                              {0.9, ModelLibrary::TRUCK},  {0.9999, ModelLibrary::TRUCK}};
  for (const auto& [r, kind] : table) EXPECT_EQ(SpawnRule::vehicle_for(r), kind) << r;
}

// A new car of length 4 m, its rear at the mouth, and whatever is ahead: it is let in only
// where, entering at the fastest entry speed (0.8 × 12 = 9.6 m/s), it can stop behind the one
// ahead braking at the cap and keep the jam gap, and never with less than 3 m of room.
TEST(SpawnRule, RoomAtTheMouthIsJudgedForTheFastestEntry) {
  struct Row {
    double ahead_s;  // rear of the one ahead
    double ahead_v;
    bool room;
    const char* what;
  };
  const Row rows[] = {
      // Standing: 9.6² / 18 + 1.6 = 6.72 m of room wanted.
      {10.8, 0.0, true, "standing, 6.8 m of room"},
      {10.6, 0.0, false, "standing, 6.6 m of room"},
      // As fast as the entry: only the 3 m floor (the jam gap alone would be 1.6 m).
      {7.0, 9.6, true, "as fast, exactly 3 m"},
      {6.9, 9.6, false, "as fast, 2.9 m"},
      {6.9, 12.0, false, "faster, 2.9 m"},
      // At 5 m/s: (92.16 − 25) / 18 + 1.6 ≈ 5.33 m, more than the floor.
      {9.4, 5.0, true, "slower, 5.4 m"},
      {9.2, 5.0, false, "slower, 5.2 m"},
      // Nothing ahead at all is the caller's business; a rear behind the mouth never has room.
      {2.0, 12.0, false, "overlapping the mouth"},
  };
  for (const Row& r : rows) EXPECT_EQ(SpawnRule::has_room(4.0, r.ahead_s, r.ahead_v), r.room) << r.what;
  // A shorter car fits where a longer one does not.
  EXPECT_TRUE(SpawnRule::has_room(3.6, 10.4, 0.0));
  EXPECT_FALSE(SpawnRule::has_room(4.0, 10.4, 0.0));
}

}  // namespace
