/*
 * Turns parsed command-line options into one simulated run and gathers its text lines and exit
 * code in an Outcome. Control splits early: a replay option takes its whole setup from the
 * recording, otherwise the setup is assembled from the single options. Both paths build a ShiftRun
 * on the caller's parent and session, run it to the end, and only then read its lines and tally. A
 * shift's tally is rated in stars against a par tally, which may cost a second simulation.
 */
#include "game/headless_run.h"

#include <cinttypes>
#include <cstdio>

#include "core/seed_util.h"
#include "game/level_session.h"
#include "game/replay.h"
#include "game/replay_run.h"
#include "game/replay_store.h"
#include "game/shift_run.h"
#include "game/text_format.h"
#include "level/level_data.h"
#include "scene/node.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"

namespace HeadlessRun {

namespace {

// Par for a shift of the run's level, flags and length: the director's run of it (the run
// itself when the director played it).
ShiftRules::Par par_for(const ShiftRun& run) {
  const ShiftRun::Setup& played = run.setup();
  // The director alone for the whole shift is par itself (not with a player's taps beside it).
  const bool director_alone = played.lights == ShiftRun::Lights::DIRECTOR && played.taps.empty();
  // With a 300 s shift, a director run of 300 s or more supplies par itself, while one of 120 s
  // has only part of the tally, so the full shift is simulated below.
  if (director_alone && played.run_seconds >= played.shift_seconds) return par_of(run.tally());
  ShiftRun par(ShiftRun::par_setup(played.seed, played.flags, played.shift_seconds));
  par.run_all();
  return par_of(par.tally());
}

// A replay that fails to load gives no lines and exit code 1; one that plays differently keeps its
// lines and also gives 1.
Outcome run_replay(const Options::OptionTable& args, Node& parent, LevelSession& session,
                   const std::function<void(const std::string&)>& report) {
  std::string why;
  // The file option wins when both replay options are given. Either loader leaves its reason in
  // why, which is read only on failure.
  const std::optional<Replay> replay = Options::has(args, "replay")
                                           ? ReplayStore::load(Options::value_or(args, "replay", ""), &why)
                                           : Replay::from_url(Options::value_or(args, "replay-url", ""), &why);
  if (!replay) {
    report("hobrane: cannot run that replay: " + why);
    return {.lines = {}, .exit_code = 1};
  }
  ShiftRun run(ReplayRun::setup_of(*replay), parent, session);
  run.run_all();
  Outcome outcome{.lines = run.summary_lines(), .exit_code = 0};
  const ShiftRules::Par par = par_for(run);
  // The recorded shift is rated as finished, with no comparison of lengths as in run.
  const int stars = ShiftRules::stars(run.tally(), par, true);
  outcome.lines.push_back(shift_line(replay->shift_seconds, stars, par));
  if (!ReplayRun::reproduces(*replay, run)) {
    report(ReplayRun::mismatch_line(*replay));
    outcome.exit_code = 1;
  }
  return outcome;
}

}  // namespace

Outcome run(const Options::OptionTable& args, Node& parent, LevelSession& session,
            const std::function<void(const std::string&)>& report) {
  // Replays branch off before the other options are read here, so a seed or chaos option beside
  // them does not alter the setup.
  if (Options::has(args, "replay") || Options::has(args, "replay-url")) return run_replay(args, parent, session, report);
  if (const std::optional<std::string> cut = Options::simtest_cut_line(args)) report(*cut);
  ShiftRun::Setup setup;
  setup.seed = SeedUtil::parse(Options::value_or(args, "seed", DEFAULT_SEED));
  setup.flags = Options::traffic_flags(args);
  // The headless run is endless unless a shift is asked for: then its drivers grow impatient
  // over the shift as they do in play.
  setup.shift_seconds = Options::has(args, "shift") ? Options::shift_seconds(args) : 0.0;
  // The simulated length is separate from the shift length and may be shorter or longer.
  setup.run_seconds = Options::simtest_seconds(args);
  setup.lights = Options::has(args, "chaos") ? ShiftRun::Lights::NOBODY : ShiftRun::Lights::DIRECTOR;
  // The setup is moved away here, so later code reads it back through run.setup().
  ShiftRun run(std::move(setup), parent, session);
  run.run_all();
  Outcome outcome{.lines = run.summary_lines(), .exit_code = 0};
  if (run.setup().shift_seconds > 0.0) {
    const ShiftRules::Par par = par_for(run);
    // Simulating 120 s of a 300 s shift counts as unfinished; exactly 300 s counts as finished.
    const bool finished = run.setup().run_seconds >= run.setup().shift_seconds;
    outcome.lines.push_back(shift_line(run.setup().shift_seconds, ShiftRules::stars(run.tally(), par, finished), par));
  }
  return outcome;
}

std::string shift_line(double seconds, int stars, const ShiftRules::Par& par) {
  return text_format("SHIFT seconds=%.0f stars=%d par: passed=%d crashes=%d score=%d", seconds, stars, par.passed,
                     par.crashes, par.score);
}

std::vector<std::string> summary_lines(const LevelSession& session, double seconds, std::uint64_t generate_ms,
                                       std::uint64_t mesh_ms, std::uint64_t sim_ms) {
  // The session must already hold its traffic, level and simulation, as all three are dereferenced
  // unchecked.
  const TrafficManager& traffic = *session.traffic();
  const LevelData& level = *session.level();
  int waiting_for_tow = 0;
  // The condition groups as (crashed or stuck) ? 1 : 0, so a car that is both counts once.
  for (const Car* car : traffic.all_cars()) waiting_for_tow += car->crashed || car->stuck ? 1 : 0;
  return {
      text_format("SIMTEST seed=%" PRId64 " works=%.0f..%.0f closed=%s", session.seed(), level.works_start_x,
                  level.works_end_x, level.closed_dir == EAST ? "EAST" : "WEST"),
      text_format("SIMTEST timings: generate=%" PRIu64 "ms mesh=%" PRIu64 "ms sim=%" PRIu64 "ms", generate_ms,
                  mesh_ms, sim_ms),
      text_format("SIMTEST result: seconds=%.0f passed=%d crashes=%d anger=%.1f score=%d max_cars=%zu", seconds,
                  traffic.passed, traffic.crashes, traffic.anger, traffic.score(), session.simulation()->max_cars()),
      text_format("SIMTEST rogues: jumpers=%d stuck=%d landslides=%d recovered=%d waiting_for_tow=%d",
                  traffic.rogues, traffic.stuck_count, traffic.landslides, traffic.recovered, waiting_for_tow),
  };
}

}  // namespace HeadlessRun
