// The stop rule alone: every row of the light, amber decision and gap table. Its use in the
// lane update (stopping short of the line, holding a decision through red) is tested through
// the manager in traffic_manager_test.cpp (StopRuleInTraffic).
#include "traffic/stop_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(StopRule, EveryRowOfTheTable) {
  struct Row {
    TrafficLight::State light;
    Car::Amber before;
    double v;
    double line_gap;
    bool must_stop;
    Car::Amber after;
  };
  const Row rows[] = {
      {TrafficLight::GREEN, Car::UNDECIDED, 10.0, 5.0, false, Car::UNDECIDED},
      {TrafficLight::GREEN, Car::GO, 10.0, 5.0, false, Car::UNDECIDED},
      {TrafficLight::GREEN, Car::STOP, 10.0, 5.0, false, Car::UNDECIDED},
      // Amber, undecided: 10 m/s needs 100 / 24.8 > 4 m/s² at 12.4 m (go), 100 / 25 = 4 at 12.5 m
      // (stop) and less beyond.
      {TrafficLight::AMBER, Car::UNDECIDED, 10.0, 12.4, false, Car::GO},
      {TrafficLight::AMBER, Car::UNDECIDED, 10.0, 12.5, true, Car::STOP},
      {TrafficLight::AMBER, Car::UNDECIDED, 10.0, 12.6, true, Car::STOP},
      // A car at the line with no room left (gap read as 0.05 m) goes.
      {TrafficLight::AMBER, Car::UNDECIDED, 1.0, -0.1, false, Car::GO},
      {TrafficLight::AMBER, Car::UNDECIDED, 0.0, 3.0, true, Car::STOP},
      {TrafficLight::AMBER, Car::GO, 0.0, 30.0, false, Car::GO},
      {TrafficLight::AMBER, Car::STOP, 10.0, 1.0, true, Car::STOP},
      {TrafficLight::RED, Car::GO, 10.0, 1.0, false, Car::GO},
      {TrafficLight::RED, Car::UNDECIDED, 10.0, 1.0, true, Car::UNDECIDED},
      {TrafficLight::RED, Car::STOP, 10.0, 1.0, true, Car::STOP},
  };
  for (const Row& r : rows) {
    Car::Amber choice = r.before;
    EXPECT_EQ(StopRule::must_stop(r.light, choice, r.v, r.line_gap), r.must_stop)
        << "light " << r.light << " before " << r.before << " gap " << r.line_gap;
    EXPECT_EQ(choice, r.after) << "light " << r.light << " before " << r.before << " gap " << r.line_gap;
  }
}

TEST(StopRule, TheLineHoldsACarUntilItsFrontIsTwentyCentimetresPast) {
  struct Row {
    double front_s;
    bool before;
    double gap;  // to where it stops, 0.3 m short of the line at 50 m
  };
  const Row rows[] = {{40.0, true, 9.7}, {49.7, true, 0.0}, {50.0, true, -0.3}, {50.19, true, -0.49},
                      {50.2, false, -0.5}, {60.0, false, -10.3}};
  for (const Row& r : rows) {
    EXPECT_EQ(StopRule::before_line(r.front_s, 50.0), r.before) << r.front_s;
    EXPECT_NEAR(StopRule::line_gap(r.front_s, 50.0), r.gap, 1e-12) << r.front_s;
  }
}

}  // namespace
