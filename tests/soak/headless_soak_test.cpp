// The headless run for simulated hours, stepped exactly as --simtest steps it (the level's
// Simulation: the director and the traffic's fixed step; then freeing the towed cars and what
// left), on several seeds with patient drivers,
// with --impatient and with --chaos (both lights green, nobody tows), checking after every
// step: the per-step checks of tests/traffic/traffic_run.h (no two cars of a lane inside each
// other outside a crash, no head-on pair passing through each other, spawned = passed +
// recovered + live) and those of soak_support.h (cars finite and on the map, the lists and
// the scene agreeing, counts that only grow, the score formula, the grid's column summaries
// after every landslide). Every simulated minute the scene is counted: the nodes that belong
// to no car stay as they were after the first minutes, no car holds more than a car's worth of
// nodes, and (outside the sanitizers) the heap in use stays flat after the first hour.
//
// CI lengths are below; HOBRANE_SOAK_HOURS=24 (tools/soak.sh) runs the full day.
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "soak/soak_support.h"
#include "traffic/recovery_crew.h"  // before traffic_run.h, which uses it
#include "traffic/traffic_run.h"

namespace {

enum class Drivers { PATIENT, IMPATIENT, CHAOS };

struct SoakCase {
  std::int64_t seed;
  Drivers drivers;
  double ci_seconds;  // simulated seconds in CI
};

std::string case_name(const ::testing::TestParamInfo<SoakCase>& info) {
  const char* kind = info.param.drivers == Drivers::PATIENT ? "Patient" : info.param.drivers == Drivers::IMPATIENT ? "Impatient" : "Chaos";
  return std::string(kind) + "Seed" + std::to_string(info.param.seed);
}

class HeadlessSoak : public ::testing::TestWithParam<SoakCase> {};

// A car with its body, labels, smoke and dust is at most this many nodes.
constexpr std::size_t MAX_NODES_PER_CAR = 16;
// Nodes outside cars may come and go by this many (the crew's cable and lifted props, a
// knocked-over cone's parts) but must not pile up.
constexpr std::size_t OTHER_NODES_SLACK = 24;

TEST_P(HeadlessSoak, InvariantsHoldEveryStepAndTheSceneStaysFlat) {
  const SoakCase c = GetParam();
  const double seconds = soak::soak_seconds(c.ci_seconds);
  // CHAOS leaves both lights green and taps nothing: CARELESS forces the lights, and the run
  // below steps the simulation without the player's taps, so it never asks the crew for a tow
  // (and leaves out the harness's liveness checks, which such a road cannot pass).
  traffic_test::TrafficRun run(c.seed, c.drivers == Drivers::CHAOS ? traffic_test::Player::CARELESS
                                                                     : traffic_test::Player::DIRECTOR,
                               c.drivers == Drivers::IMPATIENT);
  run.liveness = false;
  soak::TrafficChecks checks(*run.traffic);

  const auto steps = static_cast<std::int64_t>(seconds / traffic_test::TrafficRun::DT);
  constexpr std::int64_t CENSUS_EVERY = 1800;  // steps: a simulated minute
  constexpr std::int64_t WARM_UP = 5 * CENSUS_EVERY;
  std::size_t other_nodes_after_warm_up = 0;
  std::size_t other_nodes_max = 0;
  std::size_t cars_max = 0;
  std::size_t heap_first_hour = 0;  // the most in use during the first simulated hour
  std::size_t heap_later = 0;       // the most in use after it
  for (std::int64_t i = 1; i <= steps; ++i) {
    run.sim->step();
    run.check();
    run.tree.free_queued();
    checks.check();
    if (!run.faults.empty() || !checks.faults.empty()) break;

    if (i % CENSUS_EVERY != 0) continue;
    soak::Census census;
    census.count(run.tree.root());
    cars_max = std::max(cars_max, census.cars);
    if (census.car_nodes > census.cars * MAX_NODES_PER_CAR) {
      checks.fault(std::to_string(census.car_nodes) + " nodes in " + std::to_string(census.cars) + " cars");
    }
    if (i == WARM_UP) other_nodes_after_warm_up = census.other_nodes();
    if (i > WARM_UP) {
      other_nodes_max = std::max(other_nodes_max, census.other_nodes());
      if (census.other_nodes() > other_nodes_after_warm_up + OTHER_NODES_SLACK) {
        checks.fault(std::to_string(census.other_nodes()) + " nodes outside cars, " +
                     std::to_string(other_nodes_after_warm_up) + " after the first minutes");
      }
    }
    if (!soak::SANITIZED) {
      const std::size_t heap = soak::heap_in_use();
      if (i <= 3600 * 30) {
        heap_first_hour = std::max(heap_first_hour, heap);
      } else {
        heap_later = std::max(heap_later, heap);
        // Flat: more cars may hold a little more, a leak grows without end.
        if (heap > heap_first_hour + heap_first_hour / 4 + (4U << 20)) {
          checks.fault("heap in use " + std::to_string(heap >> 10) + " KB, at most " +
                       std::to_string(heap_first_hour >> 10) + " KB in the first hour");
        }
      }
    }
  }
  for (const std::string& f : run.faults) ADD_FAILURE() << f;
  for (const std::string& f : checks.faults) ADD_FAILURE() << f;
  std::printf("soak %s seed %lld, %.0f s: spawned=%d passed=%d crashes=%d jumpers=%d stuck=%d landslides=%d "
              "(columns checked %d) recovered=%d live=%zu; most cars %zu; nodes outside cars %zu -> at most %zu; "
              "heap first hour %zu KB, later at most %zu KB\n",
              case_name({c, 0}).c_str(), static_cast<long long>(c.seed), run.traffic->elapsed, run.traffic->spawned,
              run.traffic->passed, run.traffic->crashes, run.traffic->rogues, run.traffic->stuck_count,
              run.traffic->landslides, checks.landslides_checked, run.traffic->recovered, run.traffic->all_car_count(),
              cars_max, other_nodes_after_warm_up, other_nodes_max, heap_first_hour >> 10, heap_later >> 10);
  EXPECT_GT(run.traffic->spawned, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeadlessSoak,
                         ::testing::Values(SoakCase{12345, Drivers::PATIENT, 7200.0},
                                           SoakCase{7, Drivers::PATIENT, 7200.0},
                                           SoakCase{2026, Drivers::PATIENT, 7200.0},
                                           SoakCase{12345, Drivers::IMPATIENT, 5400.0},
                                           SoakCase{99, Drivers::IMPATIENT, 5400.0},
                                           SoakCase{31337, Drivers::IMPATIENT, 3600.0},
                                           SoakCase{12345, Drivers::CHAOS, 7200.0},
                                           SoakCase{5, Drivers::CHAOS, 7200.0}),
                         case_name);

}  // namespace
