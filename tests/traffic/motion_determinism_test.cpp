// Play and the headless run are one simulation: whatever moves a car (its crash spin, a queue
// jumper's turn-out, a topple, the crew's lift) advances in the traffic's step from the level's
// seeded streams, never on the frame clock or the program-wide generator. Two runs of one seed,
// one of them with a frame after every step as in play, place every car alike step for step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "traffic/car.h"
#include "traffic/traffic_manager.h"
#include "traffic_run.h"

namespace {

using traffic_test::Player;
using traffic_test::TrafficRun;

bool same_bits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0; }

// The first way car a of one run stands differently from car b of the other, or "".
std::string pose_difference(const Car& a, const Car& b) {
  if (!same_bits(a.global_position(), b.global_position())) return "position";
  const glm::mat3 ba = a.global_basis();
  const glm::mat3 bb = b.global_basis();
  for (int i = 0; i < 3; ++i) {
    if (!same_bits(ba[i], bb[i])) return "rotation";
  }
  if (a.spin() != b.spin()) return "spin";
  if (!same_bits(a.ground_pos, b.ground_pos) || a.pitch != b.pitch || a.roll != b.roll) return "off-road pose";
  if (a.crashed != b.crashed || a.stuck != b.stuck || a.winched != b.winched) return "state";
  return "";
}

TEST(MotionDeterminism, TwoRunsOfOneSeedPlaceEveryCarAlikeStepForStepWithFramesOrWithout) {
  struct Case {
    const char* what;
    Player player;
    bool impatient;
  };
  // The careless player (both lights green, every wreck requested at once) brings crashes and
  // tows; the director with impatient drivers brings queue jumpers.
  const Case cases[] = {{"careless", Player::CARELESS, false}, {"impatient", Player::DIRECTOR, true}};
  constexpr std::int64_t SEED = 12345;
  constexpr double SECONDS = 240.0;
  for (const Case& c : cases) {
    TrafficRun headless(SEED, c.player, c.impatient);
    TrafficRun played(SEED, c.player, c.impatient);
    bool saw_spin = false;
    bool saw_pivot = false;
    std::string first_difference;
    const int steps = static_cast<int>(SECONDS / TrafficRun::DT);
    for (int i = 0; i < steps && first_difference.empty(); ++i) {
      headless.step();
      headless.tree.free_queued();
      played.step();
      played.tree.frame(TrafficRun::DT);
      const std::vector<Car*> a = headless.traffic->all_cars();
      const std::vector<Car*> b = played.traffic->all_cars();
      if (a.size() != b.size()) {
        first_difference = "car count " + std::to_string(a.size()) + " against " + std::to_string(b.size());
      }
      for (std::size_t k = 0; k < a.size() && first_difference.empty(); ++k) {
        const std::string d = pose_difference(*a[k], *b[k]);
        if (!d.empty()) first_difference = d + " of car " + std::to_string(k);
        if (a[k]->in_motion() && a[k]->crashed) saw_spin = true;
        if (a[k]->in_motion() && a[k]->bypass && !a[k]->crashed) saw_pivot = true;
      }
      if (!first_difference.empty()) first_difference = "step " + std::to_string(i + 1) + ": " + first_difference;
    }
    EXPECT_EQ(first_difference, "") << c.what;
    const TrafficManager& h = *headless.traffic;
    const TrafficManager& p = *played.traffic;
    EXPECT_EQ(h.crashes, p.crashes) << c.what;
    EXPECT_EQ(h.passed, p.passed) << c.what;
    EXPECT_EQ(h.recovered, p.recovered) << c.what;
    EXPECT_EQ(h.rogues, p.rogues) << c.what;
    EXPECT_EQ(h.anger, p.anger) << c.what;
    // Each run must exercise what it is there for.
    if (c.player == Player::CARELESS) {
      EXPECT_GT(h.crashes, 5) << c.what;
      EXPECT_GT(h.recovered, 0) << c.what;
      EXPECT_TRUE(saw_spin) << c.what << ": no crash spin was under way at any step";
    } else {
      EXPECT_GT(h.rogues, 0) << c.what;
      EXPECT_TRUE(saw_pivot) << c.what << ": no jumper was turning out at any step";
    }
  }
}

}  // namespace
