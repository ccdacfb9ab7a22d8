// The traffic never jams for good. Real levels on many seeds, 900 simulated seconds each, run
// by the careless player (both lights green, every wreck tapped at once) and by the director
// with impatient drivers, with the per-step checks of traffic_run.h and these:
//   - while a tow is waiting, a car passes or a tow completes at least every 120 s;
//   - every tow requested more than 400 s before the end has been served (one waiting that
//     long was left behind, not just queued behind a busy crew);
//   - the digger never drives or swings into a car, and no lane car crashes into it.
// Each run is a test of its own, so they run side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "traffic/recovery_crew.h"
#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;

constexpr double RUN_SECONDS = 900.0;
constexpr double LONGEST_STALL = 120.0;
constexpr double SERVED_WITHIN = 400.0;

struct Case {
  std::int64_t seed;
  Player player;
  bool impatient;
};

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.player == Player::CARELESS ? "Careless" : "ImpatientDirector") + "Seed" +
         std::to_string(info.param.seed);
}

// A car's flat rectangle as the crash test sees it (a little smaller than drawn).
Collisions::Rect crash_rect(const Car& car) {
  return {Collisions::flat(car.global_position()), Collisions::flat_direction(car.forward_axis()),
          car.half_length * 0.95, car.half_width * 0.85};
}

// The checks beyond traffic_run.h's, run after every step.
struct Watch {
  TrafficRun& run;
  double last_progress = 0.0;
  int last_passed = 0;
  int last_recovered = 0;
  bool stall_reported = false;
  std::map<const Car*, double> requested;  // queued cars not yet taken, by when they were first seen queued
  std::set<const Car*> touching;           // cars touching the digger after the last step
  glm::vec3 digger_was{0.0F};
  double digger_yaw_was = 0.0;
  int lane_hits = 0;
  int digger_faults = 0;

  void after_step() {
    TrafficManager& t = *run.traffic;
    RecoveryCrew& crew = *t.crew;
    const double now = t.elapsed;
    if (t.passed != last_passed || t.recovered != last_recovered) {
      last_passed = t.passed;
      last_recovered = t.recovered;
      last_progress = now;
    }

    bool tows_waiting = crew.target() != nullptr;
    for (const Car* car : t.all_cars()) {
      if (car->tow == Car::QUEUED && !car->winched) {
        tows_waiting = true;
        requested.emplace(car, now);
      }
    }
    std::erase_if(requested, [](const auto& entry) { return entry.first->winched; });
    if (!tows_waiting) last_progress = now;
    if (now - last_progress > LONGEST_STALL && !stall_reported) {
      stall_reported = true;
      run.fault("nothing passed and nothing was towed for " + std::to_string(LONGEST_STALL) +
                " s while tows were waiting (digger at " + _digger_at() + ")");
    }

    // A contact counts against the digger when its own move made it: the car, where it
    // stands now, touches the digger's new footprint but did not touch its old one. (A wreck
    // that comes to rest against the digger, or a jumper stopped by it, did that itself.)
    const glm::vec3 at = crew.digger.get()->global_position();
    const double yaw = crew.digger_yaw();
    const bool moved = std::hypot(at.x - digger_was.x, at.z - digger_was.z) > 1e-4F || yaw != digger_yaw_was;
    const Collisions::Rect before = Collisions::rect_of(RecoveryCrew::footprint(digger_was, digger_yaw_was));
    const Collisions::Rect now_rect = Collisions::rect_of(crew.corners());
    digger_was = at;
    digger_yaw_was = yaw;
    std::set<const Car*> now_touching;
    for (const Car* car : t.all_cars()) {
      if (car == crew.target() || car->winched) continue;
      const Collisions::Rect r = crash_rect(*car);
      if (!Collisions::rects_overlap(r, now_rect)) continue;
      now_touching.insert(car);
      if (!crew.away() || touching.contains(car) || !moved || Collisions::rects_overlap(r, before)) continue;
      if (digger_faults++ < 2) {
        run.fault("the digger at " + _digger_at() + " drove into a " + (car->crashed ? "crashed" : "sound") +
                  (car->bypass ? " jumper" : " lane car") + " at (" + std::to_string(car->global_position().x) +
                  ", " + std::to_string(car->global_position().z) + ")");
      }
    }
    touching.swap(now_touching);
    if (t.lane_cars_into_digger != lane_hits) {
      lane_hits = t.lane_cars_into_digger;
      run.fault("a lane car crashed into the digger at " + _digger_at());
    }
  }

  void at_end() {
    const double now = run.traffic->elapsed;
    for (const auto& [car, since] : requested) {
      if (now - since > SERVED_WITHIN) {
        run.fault("a tow requested at t=" + std::to_string(since) + " s was never served");
        break;
      }
    }
  }

 private:
  std::string _digger_at() const {
    const glm::vec3 p = run.traffic->crew->digger.get()->global_position();
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
  }
};

class CrewLiveness : public testing::TestWithParam<Case> {};

TEST_P(CrewLiveness, NeverJamsForGoodAndTheDiggerHitsNoCar) {
  const Case c = GetParam();
  TrafficRun run(c.seed, c.player, c.impatient);
  ASSERT_NE(run.traffic->crew->digger.get(), nullptr);
  Watch watch{run};
  watch.digger_was = run.traffic->crew->digger.get()->global_position();
  watch.digger_yaw_was = run.traffic->crew->digger_yaw();
  const int steps = static_cast<int>(RUN_SECONDS / TrafficRun::DT);
  for (int i = 0; i < steps; ++i) {
    run.step();
    watch.after_step();
  }
  watch.at_end();

  const TrafficManager& t = *run.traffic;
  // The run must give the crew work, or it proves nothing about it.
  EXPECT_GT(t.recovered, 0) << "no tow on this seed: it says nothing about the crew";
  std::string all;
  for (const std::string& f : run.faults) all += "\n  " + f;
  EXPECT_TRUE(run.faults.empty()) << "passed=" << t.passed << " crashes=" << t.crashes << " recovered=" << t.recovered
                                  << all;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (std::int64_t seed = 1; seed <= 25; ++seed) {
    out.push_back({seed, Player::CARELESS, false});
    out.push_back({seed, Player::DIRECTOR, true});
  }
  // Two seeds the faults were first seen on.
  for (const std::int64_t seed : {32, 12345}) {
    out.push_back({seed, Player::CARELESS, false});
    out.push_back({seed, Player::DIRECTOR, true});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, CrewLiveness, testing::ValuesIn(cases()), case_name);

}  // namespace
