#include "game/shift_run.h"

#include <algorithm>
#include <utility>

#include "game/headless_run.h"
#include "scene/node.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/simulation.h"
#include "traffic/traffic_light.h"

namespace {

// The clock is read once per this many steps: a step takes a microsecond or two, a read of the
// clock is not free, and a budget of a millisecond or more is kept to a few percent this way.
constexpr int STEPS_PER_CLOCK_READ = 64;

std::uint64_t whole_ms(std::chrono::steady_clock::duration d) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

ShiftRun::ShiftRun(Setup setup)
    : _setup(std::move(setup)), _own_tree(std::make_unique<SceneTree>()), _own_session(std::make_unique<LevelSession>()) {
  _session = _own_session.get();
  _build(_own_tree->root());
}

ShiftRun::ShiftRun(Setup setup, Node& parent, LevelSession& session) : _setup(std::move(setup)), _session(&session) {
  _build(parent);
}

ShiftRun::~ShiftRun() {
  // A session of the caller's outlives this run: its steps must not call back into it.
  if (_session != nullptr && _session->simulation() != nullptr) _session->simulation()->before_step = nullptr;
  // The level's nodes go before the tree they hang in.
  _own_session.reset();
  _own_tree.reset();
}

void ShiftRun::_build(Node& parent) {
  _session->replace(parent);
  const std::array<std::uint64_t, 2> built = _session->generate_and_build(_setup.seed, 1);
  _generate_ms = built[0];
  _mesh_ms = built[1];
  const auto sim_start = std::chrono::steady_clock::now();

  TrafficManager& traffic = _session->add_traffic(_setup.flags, false);  // nothing is drawn: no car looks
  traffic.running = false;  // only this run steps it
  apply_shift(_setup.shift_seconds, _setup.flags, traffic);
  if (_setup.lights == Lights::NOBODY) {
    traffic.lights[EAST]->force_state(TrafficLight::GREEN);
    traffic.lights[WEST]->force_state(TrafficLight::GREEN);
  } else if (_setup.lights == Lights::DIRECTOR) {
    _session->add_director();
  }
  Simulation& simulation = _session->add_simulation();
  // A player's taps: with the director too, when the player tapped while it ran the lights.
  if (!_setup.taps.empty()) {
    simulation.before_step = [this](std::int64_t step) { _apply_taps(step); };
  }
  _steps_total = Simulation::steps_in(_setup.run_seconds);
  _sim_time += std::chrono::steady_clock::now() - sim_start;
}

void ShiftRun::_apply_taps(std::int64_t step) { _taps_missed += apply_due_taps(_setup.taps, _next_tap, step, traffic()); }

int ShiftRun::apply_due_taps(const std::vector<TimedTap>& taps, std::size_t& next, std::int64_t step,
                             TrafficManager& traffic) {
  int missed = 0;
  // Taps are in step order: those of earlier steps were applied (or missed) in their turn.
  while (next < taps.size() && taps[next].step <= step) {
    if (taps[next].step < step || !traffic.apply_tap(taps[next].target)) ++missed;
    ++next;
  }
  return missed;
}

bool ShiftRun::run_for(std::chrono::microseconds budget) { return _run(budget); }

void ShiftRun::run_all() { _run(std::nullopt); }

bool ShiftRun::_run(std::optional<std::chrono::microseconds> budget) {
  const auto start = std::chrono::steady_clock::now();
  Simulation& simulation = *_session->simulation();
  SceneTree& tree = *traffic().tree();
  while (!done()) {
    for (int i = 0; i < STEPS_PER_CLOCK_READ && simulation.steps() < _steps_total; ++i) {
      simulation.step();
      // No frame ends here: the cars that got through, and those the crew lifted away, are
      // freed after each step, or a long run would grow by every car.
      tree.free_queued();
    }
    if (budget && std::chrono::steady_clock::now() - start >= *budget) break;
  }
  _sim_time += std::chrono::steady_clock::now() - start;
  return done();
}

bool ShiftRun::done() const { return _session->simulation()->steps() >= _steps_total; }

std::int64_t ShiftRun::shift_steps(double seconds) { return std::max<std::int64_t>(1, Simulation::steps_in(seconds)); }

ShiftRun::Setup ShiftRun::par_setup(std::int64_t seed, const Options::TrafficFlags& flags, double shift_seconds) {
  Setup par;
  par.seed = seed;
  par.flags = flags;
  par.shift_seconds = shift_seconds;
  par.run_seconds = static_cast<double>(shift_steps(shift_seconds)) * Simulation::STEP;
  par.lights = Lights::DIRECTOR;
  return par;
}

ShiftRules::Tally ShiftRun::tally_of(const TrafficManager& traffic) {
  ShiftRules::Tally tally;
  tally.passed = traffic.passed;
  tally.crashes = traffic.crashes;
  tally.anger = traffic.anger;
  tally.score = traffic.score();
  tally.longest_wait = traffic.longest_wait;
  tally.honks = traffic.honks;
  return tally;
}

ShiftRules::Tally ShiftRun::tally() const { return tally_of(traffic()); }

std::vector<std::string> ShiftRun::summary_lines() const {
  return HeadlessRun::summary_lines(*_session, _setup.run_seconds, _generate_ms, _mesh_ms,
                                    whole_ms(_sim_time));
}

ShiftRules::Par par_of(const ShiftRules::Tally& director) {
  return {.passed = director.passed, .crashes = director.crashes, .score = director.score};
}
