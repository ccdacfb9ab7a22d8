// Stop rule: whether a lane car stops for its light, and where. A car stops short of the line
// at red; at amber it decides once, going on when stopping would need more than AMBER_GO_DECEL,
// and keeps that decision through red until it is past the line (a car that chose to go is
// not held at red). Speeds are m/s, distances metres along the lane.
#pragma once

#include "traffic/car.h"
#include "traffic/traffic_light.h"

namespace StopRule {

inline constexpr double AMBER_GO_DECEL = 4.0;  // needing more than this to stop, m/s², a car goes on amber
inline constexpr double STOP_SHORT = 0.3;      // cars stop this far before the line, m
inline constexpr double LINE_CROSSED = 0.2;    // a front this far past the line has crossed it, m

// Whether a car whose front is at front_s has yet to cross the line at stop_s, so that its
// light still holds it.
inline bool before_line(double front_s, double stop_s) { return front_s < stop_s + LINE_CROSSED; }
// The free road from a front at front_s to where the car stops for the line at stop_s (negative
// once it is past that point).
inline double line_gap(double front_s, double stop_s) { return stop_s - front_s - STOP_SHORT; }
// Whether a car at speed v, line_gap metres short of where it would stop, must stop for a
// light showing state. Records the car's amber decision in choice: cleared at green, made
// once at amber (a gap under 0.05 m is read as 0.05 m), kept at red.
bool must_stop(TrafficLight::State state, Car::Amber& choice, double v, double line_gap);
// Whether the light still holds a car that has made its amber choice (asks nothing new): not
// at green, at amber when it chose to stop, at red unless it chose to go.
inline bool holds(TrafficLight::State state, Car::Amber choice) {
  return state == TrafficLight::AMBER ? choice == Car::STOP : state == TrafficLight::RED && choice != Car::GO;
}

}  // namespace StopRule
