/*
 * Runs one timed shift beside the level in play. The constructor builds a second run for par,
 * which advance_par works through in slices and par() completes if it is still unfinished. When
 * watching, attach feeds recorded taps into the simulation's steps. finish tallies the traffic on
 * its first call and keeps that result.
 */
#include "game/shift_session.h"

#include <algorithm>
#include <utility>

#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"

ShiftSession::ShiftSession(Setup setup) : _setup(std::move(setup)) {
  _steps = ShiftRun::shift_steps(_setup.seconds);
  _par_run = std::make_unique<ShiftRun>(ShiftRun::par_setup(_setup.seed, _setup.flags, _setup.seconds));
}

ShiftSession::~ShiftSession() = default;


void ShiftSession::attach(TrafficManager& traffic, Simulation& simulation) {
  apply_shift(_setup.seconds, _setup.flags, traffic);
  if (_setup.watching) {
    // The hook holds this session and the traffic by address, so both must outlive the
    // simulation's calls to it.
    simulation.before_step = [this, &traffic](std::int64_t step) { _apply_watched(traffic, step); };
  }
}

void ShiftSession::_apply_watched(TrafficManager& traffic, std::int64_t step) {
  _taps_missed += ShiftRun::apply_due_taps(_setup.watched, _next_watched, step, traffic);
}

double ShiftSession::seconds_left(double simulated) const { return std::max(0.0, _setup.seconds - simulated); }

bool ShiftSession::due(const Simulation& simulation) const { return simulation.steps() >= _steps; }

void ShiftSession::advance_par() {
  if (_par || !_par_run) return;
  if (_par_run->run_for(PAR_SLICE)) {
    _par = par_of(_par_run->tally());
    _par_run.reset();  // its level is no longer needed
  }
}

const ShiftRules::Par& ShiftSession::par() {
  // _par_run is released only once _par is set, so one of the two is there to answer.
  if (!_par) {
    _par_run->run_all();
    _par = par_of(_par_run->tally());
    _par_run.reset();
  }
  return *_par;
}

void ShiftSession::record_tap(std::int64_t step, const TapTarget& target) {
  // Taps after the result would fall outside the shift.
  if (_setup.watching || _result) return;
  _taps.push_back({step, target});
}

const ShiftSession::Result& ShiftSession::finish(const TrafficManager& traffic) {
  if (!_result) {
    Result result;
    result.tally = ShiftRun::tally_of(traffic);
    result.par = par();
    result.stars = ShiftRules::stars(result.tally, result.par, true);
    _result = result;
  }
  return *_result;
}
