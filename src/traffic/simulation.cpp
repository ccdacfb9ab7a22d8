#include "traffic/simulation.h"

#include <algorithm>
#include <cmath>

#include "traffic/auto_director.h"
#include "traffic/traffic_manager.h"

Simulation::Simulation(TrafficManager& traffic, AutoDirector* director) : _traffic(&traffic), _director(director) {}

void Simulation::step() {
  if (before_step) before_step(_steps);
  // The poses kept are those the step starts from, stamped with the number it will have.
  if (_interpolated) _traffic->keep_step_poses(_steps + 1);
  if (_director != nullptr) _director->update(STEP);
  _traffic->step(STEP);
  _steps += 1;
  _max_cars = std::max(_max_cars, _traffic->all_car_count());
}

int Simulation::advance(double dt) {
  if (dt > 0.0 && std::isfinite(dt)) _accumulated += dt;
  int ran = 0;
  // A hair under a whole step still counts as one, so that frames of exactly n steps run n.
  constexpr double ROUNDING = 1e-9;
  while (_accumulated >= STEP - ROUNDING && ran < MAX_STEPS_PER_ADVANCE && !at_step_limit()) {
    step();
    _accumulated = std::max(0.0, _accumulated - STEP);
    ++ran;
  }
  // Past the cap, or with nothing more to run, the rest of a long frame is dropped: it would
  // only pile up.
  if (ran == MAX_STEPS_PER_ADVANCE || at_step_limit()) _accumulated = 0.0;
  return ran;
}

double Simulation::alpha() const {
  if (at_step_limit()) return 0.0;
  return std::clamp(_accumulated / STEP, 0.0, 1.0 - 1e-9);
}

std::int64_t Simulation::steps_in(double seconds, double dt) {
  if (!(dt > 0.0) || !(seconds > 0.0)) return 0;
  const double q = seconds / dt;
  // Past 2^53 whole numbers are all a double can hold; the run would never end anyway.
  constexpr double LIMIT = 9007199254740992.0;
  if (!(q < LIMIT)) return static_cast<std::int64_t>(LIMIT);
  const double nearest = std::round(q);
  if (std::fabs(q - nearest) <= 1e-9 * std::max(1.0, q)) return static_cast<std::int64_t>(nearest);
  return static_cast<std::int64_t>(std::floor(q));
}
