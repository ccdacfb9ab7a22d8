// The headless run builds its cars without the parts they are only seen by (the voxel model
// and the headlight pool). Nothing the traffic decides may depend on them: the same level
// with and without them must run identically, car for car and step for step.
#include <string>

#include <gtest/gtest.h>

#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;

struct LooksCase {
  std::int64_t seed;
  Player player;
  bool impatient;
};

class CarLooks : public ::testing::TestWithParam<LooksCase> {};

TEST_P(CarLooks, TrafficRunsTheSameWithoutThem) {
  const LooksCase c = GetParam();
  TrafficRun seen(c.seed, c.player, c.impatient, true);
  TrafficRun unseen(c.seed, c.player, c.impatient, false);
  // The harness's lane checks only: whether the traffic stays live is TrafficLiveness's.
  seen.liveness = false;
  unseen.liveness = false;
  bool checked_parts = false;
  for (int step = 0; step < 30 * 400; ++step) {
    seen.step();
    unseen.step();
    ASSERT_EQ(traffic_test::first_difference(*seen.traffic, *unseen.traffic), "");
    if (!checked_parts && seen.traffic->all_car_count() > 0) {
      const Car& a = *seen.traffic->all_cars().front();
      const Car& b = *unseen.traffic->all_cars().front();
      EXPECT_NE(a.model(), nullptr);
      EXPECT_NE(a.headlight_pool(), nullptr);
      EXPECT_EQ(b.model(), nullptr);
      EXPECT_EQ(b.headlight_pool(), nullptr);
      checked_parts = true;
    }
  }
  EXPECT_TRUE(checked_parts) << "no car ever came";
  // The runs went through what can go wrong on the road, not only a quiet queue.
  EXPECT_GT(seen.traffic->passed, 0);
  if (c.player == Player::CARELESS) {
    EXPECT_GT(seen.traffic->crashes, 0);
  }
  EXPECT_TRUE(seen.faults.empty()) << seen.faults.front();
}

INSTANTIATE_TEST_SUITE_P(Runs, CarLooks,
                         ::testing::Values(LooksCase{12345, Player::DIRECTOR, false},
                                           LooksCase{20, Player::DIRECTOR, true},
                                           LooksCase{12345, Player::CARELESS, true}),
                         [](const ::testing::TestParamInfo<LooksCase>& info) {
                           return "seed" + std::to_string(info.param.seed) +
                                  (info.param.player == Player::CARELESS ? "_careless" : "_director") +
                                  (info.param.impatient ? "_impatient" : "");
                         });

}  // namespace
