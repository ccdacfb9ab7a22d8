// A recorded shift as a run of the traffic: the run's setup from the record (its seed, flags,
// length and taps), the taps both ways, and whether a run played the way the record says.
#pragma once

#include <string>
#include <vector>

#include "game/replay.h"
#include "game/shift_run.h"

namespace ReplayRun {

std::vector<ShiftRun::TimedTap> timed_taps(const Replay& replay);
Replay::Tap replay_tap(const ShiftRun::TimedTap& timed);
// The headless run of the recorded shift: its level and flags, its taps at their steps.
ShiftRun::Setup setup_of(const Replay& replay);
// Whether a finished run of the replay's setup did what the record says (every tap found its
// target, and the result and rogues lines are the recorded ones).
bool reproduces(const Replay& replay, const ShiftRun& run);
// The line that says a replay does not play the same in this build.
std::string mismatch_line(const Replay& replay);

}  // namespace ReplayRun
