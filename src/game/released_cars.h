// Cars the recovery crew has let go of: out of every traffic list, they leave the scene when
// their lift ends, and the lift is an animation. A run without frames (the headless run, the
// soaks that step it) animates nothing, so there they would stay for the rest of the run, each
// with its meshes, labels and emitters: about 540 cars in an impatient simulated hour.
#pragma once

#include <cstddef>

class TrafficManager;

namespace ReleasedCars {

// Marks for freeing every car of the traffic that none of its lists holds (and that is not
// going already); answers how many. What the traffic counts and does is unchanged: a released
// car takes no further part in it.
std::size_t free_all(TrafficManager& traffic);

}  // namespace ReleasedCars
