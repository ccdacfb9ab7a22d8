// ShiftSession: the shift of the level in play — how long it lasts, the par the director sets
// on the same level (run beside it, a slice a frame, in a scene tree of its own), the taps the
// player made (what a replay keeps), and at its end the tally and the stars. A level in play
// has one unless it is endless (--shift=0); a replay being watched has one with the recorded
// taps, which it applies at their steps (the watcher's own taps do nothing then).
//
// It knows nothing of the screen: the shell asks it each frame whether the shift is over and
// shows the report, saves the bests and the replay.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/daily_shift.h"
#include "core/shift_rules.h"
#include "game/options.h"
#include "game/shift_run.h"

class Simulation;
class TrafficManager;

class ShiftSession {
 public:
  // Par runs this long per frame at most; at the default shift it is done within a second.
  static constexpr std::chrono::microseconds PAR_SLICE{1500};

  struct Setup {
    std::int64_t seed = 0;
    std::string seed_text;                     // as the player typed it (may be empty)
    std::optional<DailyShift::Date> daily;     // today's shift: its date
    Options::TrafficFlags flags;
    double seconds = ShiftRules::DEFAULT_SHIFT_SECONDS;  // > 0
    bool director = false;                     // the automatic director switches the lights (--auto)
    std::vector<ShiftRun::TimedTap> watched;   // the recorded taps of a replay being watched
    bool watching = false;
  };

  // Starts the par run (generating its own copy of the level: a few milliseconds).
  explicit ShiftSession(Setup setup);
  ~ShiftSession();

  // Joins the level's traffic: the drivers' rising impatience, and a replay's taps at their steps.
  void attach(TrafficManager& traffic, Simulation& simulation);

  const Setup& setup() const { return _setup; }
  std::int64_t steps() const { return _steps; }
  // Seconds of the shift left after `simulated` seconds of the level.
  double seconds_left(double simulated) const;
  // Whether the level has run the whole shift.
  bool due(const Simulation& simulation) const;

  // One frame's slice of the par run.
  void advance_par();
  // Par, running what is left of its run first if need be.
  const ShiftRules::Par& par();
  bool par_ready() const { return _par.has_value(); }

  // A player's tap that did something, made before step `step` ran.
  void record_tap(std::int64_t step, const TapTarget& target);
  const std::vector<ShiftRun::TimedTap>& taps() const { return _setup.watching ? _setup.watched : _taps; }
  // Watching: the recorded taps that found nothing to act on (a replay that plays otherwise).
  int taps_missed() const { return _taps_missed; }

  // The end of the shift: what the traffic did, the stars against par. Once.
  struct Result {
    ShiftRules::Tally tally;
    ShiftRules::Par par;
    int stars = 0;
  };
  const Result& finish(const TrafficManager& traffic);
  const std::optional<Result>& result() const { return _result; }
  bool ended() const { return _result.has_value(); }

 private:
  void _apply_watched(TrafficManager& traffic, std::int64_t step);

  Setup _setup;
  std::int64_t _steps = 0;
  std::unique_ptr<ShiftRun> _par_run;
  std::optional<ShiftRules::Par> _par;
  std::vector<ShiftRun::TimedTap> _taps;
  std::size_t _next_watched = 0;
  int _taps_missed = 0;
  std::optional<Result> _result;
};
