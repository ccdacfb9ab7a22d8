// Simulation: the one way a level's traffic advances, in play and in the headless run alike.
// Time goes in fixed steps of STEP seconds; each step is the director's decision (when one
// runs the lights) followed by the traffic's step, so everything that moves a car, a wreck or
// the digger happens inside it and a run is decided by the seed, the traffic flags and the
// inputs given between steps (a player's taps land on the step that follows them).
//
// Play feeds it frame time through advance: the time accumulates, and as many whole steps run
// as fit (a faster game speed runs more steps a frame, never longer ones); what is left over
// is how far the picture is between the last two steps (alpha). With interpolation on (play),
// each step first has the traffic keep the pose of everything it moves (the cars, their
// shown labels, the digger and its cable), stamped with the step's number, so the renderer can
// draw them between the two steps. The headless run and the tests call step directly and
// leave it off: nothing is drawn there.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>

class AutoDirector;
class TrafficManager;

class Simulation {
 public:
  static constexpr double STEP = 1.0 / 30.0;
  // At most this many steps in one advance (four simulated seconds): a huge speed or frame
  // time runs the game slower than asked rather than freezing it in one frame. The time past
  // the cap is dropped, not carried over.
  static constexpr int MAX_STEPS_PER_ADVANCE = 120;

  // Both must outlive the simulation; director may be none (the lights are the player's).
  explicit Simulation(TrafficManager& traffic, AutoDirector* director = nullptr);

  // Called first thing in every step with the number of steps run before it (0 for the
  // first): what lands here (a recorded tap played back, say) acts on that step.
  std::function<void(std::int64_t step)> before_step;

  // One fixed step: before_step, the traffic keeps its poses (when interpolated), the director
  // decides, then the traffic steps.
  void step();
  // Whether each step begins by keeping the poses to draw between (off unless set).
  void set_interpolated(bool on) { _interpolated = on; }
  bool interpolated() const { return _interpolated; }
  // Adds dt seconds (already scaled by the game speed) and runs the whole steps that fit, at
  // most MAX_STEPS_PER_ADVANCE and never past the step limit. Answers the steps run.
  int advance(double dt);
  // How far past the latest step the accumulated time reaches, in steps, in [0, 1).
  double alpha() const;

  // Steps run so far, and the simulated seconds they make.
  std::int64_t steps() const { return _steps; }
  double seconds() const { return static_cast<double>(_steps) * STEP; }
  // The most cars the traffic had at the end of any step (lanes and loose cars together).
  std::size_t max_cars() const { return _max_cars; }

  // advance never runs more than this many steps in all (negative: no limit).
  void set_step_limit(std::int64_t limit) { _step_limit = limit; }
  bool at_step_limit() const { return _step_limit >= 0 && _steps >= _step_limit; }

  TrafficManager& traffic() const { return *_traffic; }
  AutoDirector* director() const { return _director; }

  // Whole steps of dt in the given seconds. A quotient within a few ulps of a whole number
  // counts as that number (60 s are 1800 steps of 1/30 s); negative time gives none.
  static std::int64_t steps_in(double seconds, double dt = STEP);

 private:
  TrafficManager* _traffic;
  AutoDirector* _director;
  double _accumulated = 0.0;
  std::int64_t _steps = 0;
  std::int64_t _step_limit = -1;
  std::size_t _max_cars = 0;
  bool _interpolated = false;
};
