/*
 * Turns a recorded shift into the setup of a traffic run and judges the finished run against the
 * record. setup_of takes its taps from timed_taps; the caller runs that setup to its end and hands
 * the run to reproduces, and when the answer is false, mismatch_line words the refusal. replay_tap
 * goes the other way, from a played tap to a recorded one.
 */
#include "game/replay_run.h"

#include <utility>

#include "game/options.h"
#include "traffic/simulation.h"

namespace ReplayRun {

std::vector<ShiftRun::TimedTap> timed_taps(const Replay& replay) {
  std::vector<ShiftRun::TimedTap> taps;
  taps.reserve(replay.taps.size());
  for (const Replay::Tap& tap : replay.taps) {
    TapTarget target;
    switch (tap.target) {
      case Replay::Tap::Target::EAST_LIGHT:
        target = {.kind = TapTarget::LIGHT, .light = EAST};
        break;
      case Replay::Tap::Target::WEST_LIGHT:
        target = {.kind = TapTarget::LIGHT, .light = WEST};
        break;
      case Replay::Tap::Target::CAR:
        target = {.kind = TapTarget::CAR, .car = tap.car};
        break;
    }
    taps.push_back({tap.step, target});
  }
  return taps;
}

Replay::Tap replay_tap(const ShiftRun::TimedTap& timed) {
  Replay::Tap tap;
  tap.step = timed.step;
  // Only a car tap sets the car; a light tap leaves that field at its default.
  if (timed.target.kind == TapTarget::CAR) {
    tap.target = Replay::Tap::Target::CAR;
    tap.car = timed.target.car;
  } else {
    tap.target = timed.target.light == EAST ? Replay::Tap::Target::EAST_LIGHT : Replay::Tap::Target::WEST_LIGHT;
  }
  return tap;
}

ShiftRun::Setup setup_of(const Replay& replay) {
  ShiftRun::Setup setup;
  setup.seed = replay.seed;
  setup.flags = {.rogues_enabled = replay.rogues, .impatient = replay.impatient};
  setup.shift_seconds = replay.shift_seconds;
  // The steps the played shift ran (at least one), as seconds the run takes whole.
  setup.run_seconds = static_cast<double>(ShiftRun::shift_steps(replay.shift_seconds)) * Simulation::STEP;
  setup.lights = replay.director ? ShiftRun::Lights::DIRECTOR : ShiftRun::Lights::TAPS;
  setup.taps = timed_taps(replay);
  return setup;
}

bool reproduces(const Replay& replay, const ShiftRun& run) {
  // One missed tap is enough to fail, even if the totals happen to come out the same.
  if (run.taps_missed() > 0) return false;
  const std::vector<std::string> lines = run.summary_lines();
  Replay played = replay;
  // Indexes 2 and 3 are the ones Main::_save_replay records from. A shorter summary gives an empty
  // line instead of a read past the end.
  played.result_line = lines.size() > 2 ? lines[2] : std::string();
  played.rogues_line = lines.size() > 3 ? lines[3] : std::string();
  played.url_outcome_hash.reset();
  return played.outcome_hash() == replay.outcome_hash();
}

std::string mismatch_line(const Replay& replay) {
  return "hobrane: this replay does not play the same in this build of HOBRANE (recorded by " +
         Options::printable(replay.build) + ", this is " + Replay::this_build() + ")";
}

}  // namespace ReplayRun
