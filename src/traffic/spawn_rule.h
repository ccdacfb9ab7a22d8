// Spawn rule: when a new car comes in at a lane's mouth, what it is, and whether there is room
// for it. Pure functions of the elapsed time and uniform draws, so the traffic manager's
// random streams stay where they are and each rule can be swept over a table on its own.
// Times are seconds, speeds m/s, distances metres along the lane (its mouth at s = 0).
#pragma once

#include "voxel/model_library.h"

namespace SpawnRule {

inline constexpr double MEAN_START = 7.0;  // mean interval at the start, s
inline constexpr double MEAN_LATE = 3.2;   // from RAMP_SECONDS on, s
inline constexpr double RAMP_SECONDS = 600.0;
inline constexpr double MIN_INTERVAL = 1.2;
inline constexpr double RETRY = 0.5;       // wait after a blocked lane mouth, s
inline constexpr double ROOM = 3.0;        // free road wanted ahead of a new car at least, m
inline constexpr double SPEED_MIN = 8.5;   // a new car's desired speed is drawn in
inline constexpr double SPEED_MAX = 12.0;  // [min, max], m/s

// Mean spawn interval at elapsed seconds: 7.0 falling linearly to 3.2 at 600 s, then 3.2.
double mean(double elapsed);
// The spawn interval for a uniform draw u in [0, 1]: max(1.2, −ln(1 − 0.95 u) × mean).
double interval(double elapsed, double u);
// The vehicle kind for a uniform draw r in [0, 1): half sedans, a quarter hatchbacks, then
// vans and (one in ten) trucks.
ModelLibrary::Vehicle vehicle_for(double r);
// Whether a new car of the given length, its rear at the mouth, has room before something
// ahead whose rear is at ahead_s moving at ahead_v (0 for a standing obstacle). Its speed is
// drawn only once it is admitted, so the room is judged for the fastest car that could come
// in: it must be able to stop behind the one ahead, however hard that one brakes, and keep
// the jam gap, and never with less than ROOM.
bool has_room(double length, double ahead_s, double ahead_v);

}  // namespace SpawnRule
