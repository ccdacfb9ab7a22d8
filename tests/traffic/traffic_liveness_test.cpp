// The traffic never freezes. Real levels run as the game runs them (traffic_run.h: the
// Simulation's fixed steps, a player acting between them), with every per-step check of the
// harness: nothing passes through anything, nothing runs into the digger or is run into by
// it, no jumper is let back into its lane in front of oncoming traffic, a car passes or a tow
// completes at least every two minutes and no tow waits for ever.
//
//   TrafficLiveness       every seed of the list x director, careless and watchful player x
//                         patient and impatient drivers, 900 simulated seconds, one test a run
//                         (the "Few" seeds alone under the sanitizers).
//   TrafficLivenessHour   seeds that froze within the hour: the second half hour lets through
//                         at least the first's cars less HALF_HOUR_MARGIN; prints the figures.
//   TrafficLivenessSweep  the long form, skipped unless HOBRANE_LIVENESS_SEEDS=first-last is
//                         set (tools/liveness.sh): every run of those seeds for
//                         HOBRANE_LIVENESS_SECONDS (default 3600), one summary line a run;
//                         and with the impatience ramp of a shift, skipped unless
//                         HOBRANE_LIVENESS_RAMP_SEEDS is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;

constexpr double RUN_SECONDS = 900.0;

struct Case {
  std::int64_t seed;
  Player player;
  bool impatient;
};

std::string case_label(const Case& c) {
  static constexpr const char* PLAYERS[] = {"Director", "Careless", "Watchful"};
  return "Seed" + std::to_string(c.seed) + "_" + PLAYERS[static_cast<int>(c.player)] +
         (c.impatient ? "_Impatient" : "_Patient");
}
std::string case_name(const testing::TestParamInfo<Case>& info) { return case_label(info.param); }

// Every player with both kinds of driver on each seed.
std::vector<Case> runs_of(const std::vector<std::int64_t>& seeds) {
  std::vector<Case> out;
  for (const std::int64_t seed : seeds) {
    for (const Player player : {Player::DIRECTOR, Player::CARELESS, Player::WATCHFUL}) {
      for (const bool impatient : {false, true}) out.push_back({seed, player, impatient});
    }
  }
  return out;
}

// The run's figures, for a failure's message and the long form's lines.
std::string figures(const TrafficRun& run) {
  const TrafficManager& t = *run.traffic;
  return "passed=" + std::to_string(t.passed) + " crashes=" + std::to_string(t.crashes) +
         " jumpers=" + std::to_string(t.rogues) + " stuck=" + std::to_string(t.stuck_count) +
         " recovered=" + std::to_string(t.recovered) + " gave_way=" + std::to_string(t.gave_way) +
         " worst_stall=" + traffic_test::fixed(run.worst_stall.seconds) +
         " stall_from=" + traffic_test::fixed(run.worst_stall.from) +
         (run.player == Player::WATCHFUL ? " player_gave_up=" + std::to_string(run.watchful.gave_up) : "");
}

class TrafficLiveness : public testing::TestWithParam<Case> {};

TEST_P(TrafficLiveness, NeverFreezesAndNothingHitsTheDigger) {
  const Case c = GetParam();
  TrafficRun run(c.seed, c.player, c.impatient, false);
  ASSERT_NE(run.traffic->crew->digger.get(), nullptr);
  run.run_for(RUN_SECONDS);

  // A player who gives each side its turn lets cars through (the careless one, with both
  // sides green, may see every car meet another head-on and be towed).
  if (c.player != Player::CARELESS) {
    EXPECT_GT(run.traffic->passed, 0) << run.who() << ": no car got through at all";
  }
  // With crashes (both lights green) or queue jumpers getting stuck the crew has work, or the
  // run proves nothing about it.
  if (c.player == Player::CARELESS || c.impatient) {
    EXPECT_GT(run.traffic->recovered, 0) << run.who() << ": no tow, so nothing is shown about the crew";
  }
  EXPECT_TRUE(run.faults.empty()) << figures(run) << run.fault_report();
}

// The seeds the faults were first seen on; the only ones under the sanitizers.
INSTANTIATE_TEST_SUITE_P(Few, TrafficLiveness, testing::ValuesIn(runs_of({1, 32, 12345})), case_name);

std::vector<std::int64_t> many_seeds() {
  std::vector<std::int64_t> seeds;
  for (std::int64_t s = 1; s <= 40; ++s) {
    if (s != 1 && s != 32) seeds.push_back(s);
  }
  for (std::int64_t s = 100; s <= 119; ++s) seeds.push_back(s);
  // Seeds that froze within the hour (TrafficLivenessHour runs them the whole hour).
  for (const std::int64_t s : {132, 153, 171, 191, 196, 220, 239, 318, 355}) seeds.push_back(s);
  return seeds;
}
INSTANTIATE_TEST_SUITE_P(Many, TrafficLiveness, testing::ValuesIn(runs_of(many_seeds())), case_name);

// --- the hour ---

// The second half hour may let through this much less than the first before it counts as
// slowing to a freeze: traffic comes at random, and the director's or player's rhythm drifts
// against it.
constexpr double HALF_HOUR_MARGIN = 0.20;

class TrafficLivenessHour : public testing::TestWithParam<Case> {};

TEST_P(TrafficLivenessHour, SecondHalfHourLetsThroughAsManyAsTheFirst) {
  const Case c = GetParam();
  TrafficRun run(c.seed, c.player, c.impatient, false);
  run.run_until(1800.0);
  const int first = run.traffic->passed;
  run.run_until(3600.0);
  const int second = run.traffic->passed - first;
  const int needed = static_cast<int>(std::ceil(first * (1.0 - HALF_HOUR_MARGIN)));
  std::printf("half hours, %s: passed 0-1800 s %d, 1800-3600 s %d (at least %d wanted); %s; faults %s\n",
              run.who().c_str(), first, second, needed, figures(run).c_str(), run.kinds().c_str());
  EXPECT_GE(second, needed) << run.who() << ": " << first << " cars passed in the first half hour, " << second
                            << " in the second; " << figures(run) << run.fault_report();
  EXPECT_TRUE(run.faults.empty()) << figures(run) << run.fault_report();
}

std::vector<Case> hour_cases() {
  std::vector<Case> out;
  for (const std::int64_t seed : {239, 318, 153, 132, 111, 116, 171, 355, 191}) {
    out.push_back({seed, Player::DIRECTOR, true});
  }
  for (const std::int64_t seed : {196, 220}) out.push_back({seed, Player::WATCHFUL, false});
  return out;
}
INSTANTIATE_TEST_SUITE_P(FrozeBefore, TrafficLivenessHour, testing::ValuesIn(hour_cases()), case_name);

// --- the long form ---

// HOBRANE_LIVENESS_SEEDS: "first-last" or one seed.
bool seed_range(const char* text, std::int64_t& first, std::int64_t& last) {
  char* end = nullptr;
  first = std::strtoll(text, &end, 10);
  if (end == text) return false;
  last = first;
  if (*end == '-') {
    const char* rest = end + 1;
    last = std::strtoll(rest, &end, 10);
    if (end == rest) return false;
  }
  return *end == '\0' && first <= last;
}

// The long form with the drivers' impatience rising as over a shift: every player with patient
// drivers whose queue jumpers ramp to the impatient values at HOBRANE_LIVENESS_RAMP seconds
// (default 240, a five-minute shift's), skipped unless HOBRANE_LIVENESS_RAMP_SEEDS=first-last
// is set; HOBRANE_LIVENESS_SECONDS as above. One summary line a run, with drivers=ramp.
TEST(TrafficLivenessSweep, EveryRunOfTheSeedsWithTheImpatienceRamp) {
  const char* seeds = std::getenv("HOBRANE_LIVENESS_RAMP_SEEDS");
  if (seeds == nullptr || *seeds == '\0') GTEST_SKIP() << "HOBRANE_LIVENESS_RAMP_SEEDS is not set";
  std::int64_t first = 0;
  std::int64_t last = 0;
  ASSERT_TRUE(seed_range(seeds, first, last)) << "HOBRANE_LIVENESS_RAMP_SEEDS=" << seeds << " is not first-last";
  double seconds = 3600.0;
  if (const char* s = std::getenv("HOBRANE_LIVENESS_SECONDS"); s != nullptr && *s != '\0') seconds = std::strtod(s, nullptr);
  double full_at = 240.0;
  if (const char* s = std::getenv("HOBRANE_LIVENESS_RAMP"); s != nullptr && *s != '\0') full_at = std::strtod(s, nullptr);
  ASSERT_GT(seconds, 0.0);

  for (std::int64_t seed = first; seed <= last; ++seed) {
    for (const Player player : {Player::DIRECTOR, Player::CARELESS, Player::WATCHFUL}) {
      TrafficRun run(seed, player, false, false);
      run.traffic->set_impatience_ramp(full_at);
      run.run_for(seconds);
      std::printf("liveness seed=%lld player=%s drivers=ramp seconds=%.0f %s faults=%d kinds=%s\n",
                  static_cast<long long>(seed), traffic_test::player_name(player), seconds, figures(run).c_str(),
                  run.fault_total(), run.kinds().c_str());
      for (std::size_t i = 0; i < run.faults.size(); ++i) {
        std::printf("liveness fault %s: %s\n", traffic_test::fault_name(run.fault_kinds[i]), run.faults[i].c_str());
      }
      std::fflush(stdout);
      EXPECT_TRUE(run.faults.empty()) << figures(run) << run.fault_report();
    }
  }
}

TEST(TrafficLivenessSweep, EveryRunOfTheSeeds) {
  const char* seeds = std::getenv("HOBRANE_LIVENESS_SEEDS");
  if (seeds == nullptr || *seeds == '\0') GTEST_SKIP() << "HOBRANE_LIVENESS_SEEDS is not set (tools/liveness.sh)";
  std::int64_t first = 0;
  std::int64_t last = 0;
  ASSERT_TRUE(seed_range(seeds, first, last)) << "HOBRANE_LIVENESS_SEEDS=" << seeds << " is not first-last";
  double seconds = 3600.0;
  if (const char* s = std::getenv("HOBRANE_LIVENESS_SECONDS"); s != nullptr && *s != '\0') seconds = std::strtod(s, nullptr);
  ASSERT_GT(seconds, 0.0) << "HOBRANE_LIVENESS_SECONDS must be a positive number of simulated seconds";

  for (std::int64_t seed = first; seed <= last; ++seed) {
    for (const Case& c : runs_of({seed})) {
      TrafficRun run(c.seed, c.player, c.impatient, false);
      run.run_for(seconds);
      // One line a run, read by tools/liveness.sh.
      std::printf("liveness seed=%lld player=%s drivers=%s seconds=%.0f %s faults=%d kinds=%s\n",
                  static_cast<long long>(c.seed), traffic_test::player_name(c.player),
                  c.impatient ? "impatient" : "patient", seconds, figures(run).c_str(), run.fault_total(),
                  run.kinds().c_str());
      for (std::size_t i = 0; i < run.faults.size(); ++i) {
        std::printf("liveness fault %s: %s\n", traffic_test::fault_name(run.fault_kinds[i]), run.faults[i].c_str());
      }
      std::fflush(stdout);
      EXPECT_TRUE(run.faults.empty()) << figures(run) << run.fault_report();
    }
  }
}

}  // namespace
