// One mistake must not cost the level. A real level is run by the director; at a minute in,
// the lights are taken from it and both turned green until the first head-on crash, then
// given back, and the director plays on. In the five minutes that follow, the level must let
// through at least RECOVERED_SHARE of the cars the same level lets through in the same span
// with no crash at all: the queue behind the wrecks may honk, but the jumpers must not pile
// into the wrecks and the crew must clear them, so that the crash stays one crash.
// Each seed runs with patient drivers and with the impatience of a five-minute shift, and with
// the tows asked for by the director or tapped by a player, one wreck at a time as a person
// taps them; the figures are printed for every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;

constexpr double CRASH_AT = 60.0;       // s: when the lights are taken from the director
constexpr double SPAN = 300.0;          // s: how long the cars through are counted after that
constexpr double GIVE_UP_AFTER = 60.0;  // s of both green without a crash: the seed proves nothing
constexpr double SHIFT = 300.0;
constexpr double SHIFT_FULLY_IMPATIENT = SHIFT - 60.0;
constexpr double RECOVERED_SHARE = 0.6;
// The player who taps the tows: a wreck is tapped once it has needed a tow this long, and one
// tap at most this often, s.
constexpr double TAP_REACTION = 3.0;
constexpr double TAP_EVERY = 3.0;

struct Case {
  std::int64_t seed;
  bool ramp;    // the drivers' impatience grows as over a five-minute shift
  bool tapped;  // the tows are the player's taps, not the director's
};

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return "Seed" + std::to_string(info.param.seed) + (info.param.ramp ? "_ShiftRamp" : "_Patient") +
         (info.param.tapped ? "_TappedTows" : "_DirectorTows");
}

// A person at the tows: taps the car that has needed a tow longest, once it has for
// TAP_REACTION, at most one tap every TAP_EVERY, through the tap targets as play does.
class TowTapper {
 public:
  void act(TrafficManager& traffic) {
    const double now = traffic.elapsed;
    std::map<int, double> still;
    const Car* oldest = nullptr;
    double oldest_since = now;
    for (const Car* car : traffic.cars_needing_tow()) {
      const auto it = _since.find(car->serial);
      const double since = it == _since.end() ? now : it->second;
      still[car->serial] = since;
      if (since < oldest_since) {
        oldest_since = since;
        oldest = car;
      }
    }
    _since.swap(still);
    if (oldest == nullptr || now - oldest_since < TAP_REACTION || now - _tapped_at < TAP_EVERY) return;
    traffic.apply_tap({TapTarget::CAR, EAST, oldest->serial});
    _tapped_at = now;
  }

 private:
  std::map<int, double> _since;  // by serial: since when each car has needed a tow
  double _tapped_at = -1e9;
};

struct Span {
  int passed = 0;   // cars through in the span
  int crashes = 0;  // crashes counted in the span (the forced one included)
  int rogues = 0;
  int recovered = 0;
  int honks = 0;
  bool crashed = false;  // the forced crash happened
  double crash_took = 0.0;  // s of both green before it
  int faults = 0;
  std::string kinds;
};

// The level run by the director to CRASH_AT, then (with force) both green until a crash, then
// the director again, to CRASH_AT + SPAN; what happened in the span.
Span run_span(const Case& c, bool force) {
  TrafficRun run(c.seed, Player::DIRECTOR, false, false);
  if (c.ramp) run.traffic->set_impatience_ramp(SHIFT_FULLY_IMPATIENT);
  TowTapper tapper;
  if (c.tapped) run.director->set_sends_for_tows(false);
  const auto step = [&] {
    if (c.tapped) tapper.act(*run.traffic);
    run.step();
  };
  const auto run_until = [&](double seconds) {
    for (std::int64_t i = Simulation::steps_in(seconds) - run.sim->steps(); i > 0; --i) step();
  };
  run_until(CRASH_AT);
  TrafficManager& t = *run.traffic;
  const int passed = t.passed;
  const int crashes = t.crashes;
  const int rogues = t.rogues;
  const int recovered = t.recovered;
  const int honks = t.honks;
  Span out;
  if (force) {
    run.director->let_go();
    t.lights[EAST]->force_state(TrafficLight::GREEN);
    t.lights[WEST]->force_state(TrafficLight::GREEN);
    while (t.crashes == crashes && t.elapsed < CRASH_AT + GIVE_UP_AFTER) step();
    out.crashed = t.crashes > crashes;
    out.crash_took = t.elapsed - CRASH_AT;
    run.director->take_back();
  }
  run_until(CRASH_AT + SPAN);
  out.passed = t.passed - passed;
  out.crashes = t.crashes - crashes;
  out.rogues = t.rogues - rogues;
  out.recovered = t.recovered - recovered;
  out.honks = t.honks - honks;
  out.faults = run.fault_total();
  out.kinds = run.kinds();
  return out;
}

class CrashRecovery : public testing::TestWithParam<Case> {};

TEST_P(CrashRecovery, OneHeadOnCrashKeepsMostOfTheCarsThrough) {
  const Case c = GetParam();
  const Span clean = run_span(c, false);
  const Span crash = run_span(c, true);
  ASSERT_TRUE(crash.crashed) << "both lights green for " << GIVE_UP_AFTER << " s made no crash";
  const double share = clean.passed > 0 ? static_cast<double>(crash.passed) / clean.passed : 0.0;
  std::printf(
      "crash recovery seed=%lld drivers=%s tows=%s: passed %d of %d (%.0f %%) in %.0f s after the crash at t=%.1f s; "
      "crashes %d (clean %d), jumpers %d (clean %d), tows %d, honks %d (clean %d), faults %s (clean %s)\n",
      static_cast<long long>(c.seed), c.ramp ? "shift-ramp" : "patient", c.tapped ? "tapped" : "director", crash.passed, clean.passed, 100.0 * share,
      SPAN, CRASH_AT + crash.crash_took, crash.crashes, clean.crashes, crash.rogues, clean.rogues, crash.recovered,
      crash.honks, clean.honks, crash.kinds.c_str(), clean.kinds.c_str());
  EXPECT_GT(clean.passed, 40) << "the clean run should carry traffic";
  EXPECT_GE(share, RECOVERED_SHARE) << crash.passed << " cars through after the crash, " << clean.passed
                                    << " without it; " << crash.crashes << " crashes in the span";
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const std::int64_t seed : {1, 2, 3, 7, 32, 101, 777, 12345}) {
    for (const bool ramp : {false, true}) {
      for (const bool tapped : {false, true}) out.push_back({seed, ramp, tapped});
    }
  }
  return out;
}
INSTANTIATE_TEST_SUITE_P(Seeds, CrashRecovery, testing::ValuesIn(cases()), case_name);

}  // namespace
