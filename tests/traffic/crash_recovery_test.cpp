// One mistake must not cost the level. A real level is run by the director; at a minute in,
// the lights are taken from it and both turned green until the first head-on crash, then
// given back, and the director plays on. In the five minutes that follow, the level must let
// through at least RECOVERED_SHARE of the cars the same level lets through in the same span
// with no crash at all: the queue behind the wrecks may honk, but the jumpers must not pile
// into the wrecks and the crew must clear them, so that the crash stays one crash.
// Each seed runs with patient drivers and with the impatience of a five-minute shift; the
// figures are printed for every run.
#include <gtest/gtest.h>

#include <cstdio>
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

struct Case {
  std::int64_t seed;
  bool ramp;  // the drivers' impatience grows as over a five-minute shift
};

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return "Seed" + std::to_string(info.param.seed) + (info.param.ramp ? "_ShiftRamp" : "_Patient");
}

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
  run.run_until(CRASH_AT);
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
    while (t.crashes == crashes && t.elapsed < CRASH_AT + GIVE_UP_AFTER) run.step();
    out.crashed = t.crashes > crashes;
    out.crash_took = t.elapsed - CRASH_AT;
    run.director->take_back();
  }
  run.run_until(CRASH_AT + SPAN);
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
      "crash recovery seed=%lld drivers=%s: passed %d of %d (%.0f %%) in %.0f s after the crash at t=%.1f s; "
      "crashes %d (clean %d), jumpers %d (clean %d), tows %d, honks %d (clean %d), faults %s (clean %s)\n",
      static_cast<long long>(c.seed), c.ramp ? "shift-ramp" : "patient", crash.passed, clean.passed, 100.0 * share,
      SPAN, CRASH_AT + crash.crash_took, crash.crashes, clean.crashes, crash.rogues, clean.rogues, crash.recovered,
      crash.honks, clean.honks, crash.kinds.c_str(), clean.kinds.c_str());
  EXPECT_GT(clean.passed, 40) << "the clean run should carry traffic";
  EXPECT_GE(share, RECOVERED_SHARE) << crash.passed << " cars through after the crash, " << clean.passed
                                    << " without it; " << crash.crashes << " crashes in the span";
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const std::int64_t seed : {1, 2, 3, 7, 32, 101, 777, 12345}) {
    for (const bool ramp : {false, true}) out.push_back({seed, ramp});
  }
  return out;
}
INSTANTIATE_TEST_SUITE_P(Seeds, CrashRecovery, testing::ValuesIn(cases()), case_name);

}  // namespace
