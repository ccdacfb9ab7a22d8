#include "traffic/stop_rule.h"

#include <algorithm>

namespace StopRule {

bool must_stop(TrafficLight::State state, Car::Amber& choice, double v, double line_gap) {
  switch (state) {
    case TrafficLight::GREEN:
      choice = Car::UNDECIDED;
      return false;
    case TrafficLight::AMBER:
      if (choice == Car::UNDECIDED) {
        const double needed = v * v / (2.0 * std::max(line_gap, 0.05));
        choice = needed > AMBER_GO_DECEL ? Car::GO : Car::STOP;
      }
      return choice == Car::STOP;
    case TrafficLight::RED:
      // A car that chose to go at amber carries on through red.
      return choice != Car::GO;
  }
  return true;
}

}  // namespace StopRule
