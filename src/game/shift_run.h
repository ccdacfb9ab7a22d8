// ShiftRun: one level's traffic run without anything that shows it, for a set number of
// simulated seconds at the fixed step: the director's shift that sets par, a recorded shift
// replayed to check that it plays the same, and the headless run (`--simtest`). The lights are
// the director's, nobody's (both green: the careless player), or a list of taps applied at the
// steps they were made on, as the game applies a player's.
//
// It runs in a scene tree of its own (so the game can run par beside the level it shows, and
// nothing of it is drawn), or under a node of the caller's (the headless run keeps its level in
// the shell's tree). It steps all at once or a slice at a time within a time budget, so a frame
// can carry it along without a hitch.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shift_rules.h"
#include "game/level_session.h"
#include "game/options.h"
#include "traffic/traffic_manager.h"

class Node;
class SceneTree;

class ShiftRun {
 public:
  enum class Lights : std::uint8_t {
    DIRECTOR,  // the automatic director switches them
    NOBODY,    // both forced green at the start and never switched (the careless player)
    TAPS,      // only the taps given, each at its step
  };
  struct TimedTap {
    std::int64_t step = 0;  // applied just before this step runs (0: before the first)
    TapTarget target;
  };
  struct Setup {
    std::int64_t seed = 0;
    Options::TrafficFlags flags;
    double shift_seconds = 0.0;  // the shift whose rising impatience the drivers follow; 0: none
    double run_seconds = 0.0;    // how long to run
    Lights lights = Lights::DIRECTOR;
    std::vector<TimedTap> taps;  // in step order; the player's (with the director, taps made beside it)
  };

  // Generates and builds the level in a tree of its own.
  explicit ShiftRun(Setup setup);
  // The same under parent (in a scene tree), keeping the level in session.
  ShiftRun(Setup setup, Node& parent, LevelSession& session);
  ~ShiftRun();
  ShiftRun(const ShiftRun&) = delete;
  ShiftRun& operator=(const ShiftRun&) = delete;

  // Runs steps until done or until `budget` of real time has passed (checked every few
  // steps); answers done().
  bool run_for(std::chrono::microseconds budget);
  void run_all();
  bool done() const;

  const Setup& setup() const { return _setup; }
  const LevelSession& session() const { return *_session; }
  TrafficManager& traffic() const { return *_session->traffic(); }
  std::int64_t steps_total() const { return _steps_total; }
  // Taps that found nothing to act on at their step (a car that was not there): a replay
  // that does not play as recorded.
  int taps_missed() const { return _taps_missed; }

  // What the run has done so far.
  ShiftRules::Tally tally() const;
  // The headless run's four summary lines (generation, meshing and simulation times included).
  std::vector<std::string> summary_lines() const;

  // Applies the taps from `next` on that are due before `step` runs, moving `next` past them;
  // answers how many found nothing to act on (or were due at an earlier step, never seen).
  static int apply_due_taps(const std::vector<TimedTap>& taps, std::size_t& next, std::int64_t step,
                            TrafficManager& traffic);

  // The steps a shift of `seconds` lasts: at least one (however short, a shift ends after the
  // level has run).
  static std::int64_t shift_steps(double seconds);
  // The director's run of a shift of the level: what sets par.
  static Setup par_setup(std::int64_t seed, const Options::TrafficFlags& flags, double shift_seconds);

  // The tally of a traffic manager as it stands.
  static ShiftRules::Tally tally_of(const TrafficManager& traffic);

 private:
  void _build(Node& parent);
  // Steps until done, or until the budget (if any) has passed.
  bool _run(std::optional<std::chrono::microseconds> budget);
  void _apply_taps(std::int64_t step);

  Setup _setup;
  std::unique_ptr<SceneTree> _own_tree;
  std::unique_ptr<LevelSession> _own_session;
  LevelSession* _session = nullptr;
  std::int64_t _steps_total = 0;
  std::size_t _next_tap = 0;
  int _taps_missed = 0;
  std::uint64_t _generate_ms = 0;
  std::uint64_t _mesh_ms = 0;
  std::chrono::steady_clock::duration _sim_time{};
};

// Par for a shift: the director's run of the same level, flags and length.
ShiftRules::Par par_of(const ShiftRules::Tally& director);
