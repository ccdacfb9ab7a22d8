// Intelligent Driver Model: the car-following law of lane traffic, as one small pure function.
// Speeds are m/s, gaps metres, accelerations m/s². Nothing here knows about cars or lanes,
// so it can be swept over grids of speeds and gaps on its own.
#pragma once

namespace Idm {

inline constexpr double ACCEL = 2.2;      // a: strongest acceleration, m/s²
inline constexpr double BRAKE = 3.0;      // b: comfortable deceleration, m/s²
inline constexpr double HEADWAY = 1.1;    // T: time headway, s
inline constexpr double MIN_GAP = 1.6;    // s0: jam distance, m
inline constexpr double MAX_BRAKE = 9.0;  // strongest deceleration, m/s²

// Acceleration of a car at speed v (m/s) that wants to drive at desired (m/s), with gap metres
// of free road to its leader (+infinity for none) and closing speed dv = v − leader speed
// (positive when closing in). Always within [−MAX_BRAKE, ACCEL].
double acceleration(double v, double desired, double gap, double dv);

}  // namespace Idm
