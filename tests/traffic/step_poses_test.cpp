// The poses the traffic keeps at the start of each step when the simulation is drawn
// (Simulation::set_interpolated): every car it holds keeps the pose it starts the step with,
// stamped with the step's number; cars made in the step keep none; labels are drawn between
// two poses only once they have been placed; the digger and its cable keep theirs while the
// crew works. Keeping poses changes nothing of the run, and the headless run keeps none.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "scene/mesh_node.h"
#include "traffic/auto_director.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"
#include "traffic_run.h"
#include "voxel/blocks.h"

namespace {

using traffic_test::floored_level;
using traffic_test::TrafficScene;
using traffic_test::Y;

// Where the kept pose of a node puts it (the blend at 0).
glm::vec3 kept_position(const Node& n) { return glm::vec3(n.blended_transform(0.0)[3]); }

// Every node under root that ever kept a pose.
int nodes_with_poses(const Node& root) {
  int n = root.kept_step() >= 0 ? 1 : 0;
  for (std::size_t i = 0; i < root.child_count(); ++i) n += nodes_with_poses(*root.child(i));
  return n;
}

TEST(StepPoses, EveryCarKeepsThePoseItStartsTheStepWith) {
  TrafficScene scene(traffic_test::straight_level(), true);  // spawning: new cars come in
  scene.car(EAST, 20.0, 8.0);
  scene.car(WEST, 30.0, 6.0);
  scene.loose_car(EAST, 60.0, 30.0);
  AutoDirector director(*scene.traffic);
  Simulation sim(*scene.traffic, &director);
  sim.set_interpolated(true);
  int checked = 0;
  int spawned_seen = 0;
  for (int i = 0; i < 900; ++i) {
    std::map<const Car*, glm::vec3> before;
    for (const Car* car : scene.traffic->all_cars()) before[car] = car->position();
    sim.step();
    for (const Car* car : scene.traffic->all_cars()) {
      const auto was = before.find(car);
      if (was == before.end()) {
        // Made in this step: it has no pose of the step and is drawn where it is.
        EXPECT_FALSE(car->blends_in_step(sim.steps())) << "step " << sim.steps();
        ++spawned_seen;
        continue;
      }
      ASSERT_TRUE(car->blends_in_step(sim.steps())) << "step " << sim.steps();
      EXPECT_EQ(kept_position(*car), was->second) << "step " << sim.steps();
      ++checked;
    }
    scene.tree.free_queued();
  }
  EXPECT_GT(spawned_seen, 5);
  EXPECT_GT(checked, 1000);
}

// A real level stepped with and without the poses kept, with crashes, queue jumpers and the
// crew at work: car for car and step for step the same.
TEST(StepPoses, KeepingThePosesChangesNothingOfTheRun) {
  using traffic_test::Player;
  struct Case {
    std::int64_t seed;
    Player player;  // the director makes queues (and jumpers), the careless player crashes
  };
  for (const Case& c : {Case{12345, Player::DIRECTOR}, Case{12345, Player::CARELESS}, Case{20, Player::DIRECTOR}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.player == Player::CARELESS ? " careless" : " director"));
    traffic_test::TrafficRun kept(c.seed, c.player, true);
    traffic_test::TrafficRun plain(c.seed, c.player, true);
    for (std::int64_t step = 1; step <= 30 * 300; ++step) {
      kept.traffic->keep_step_poses(step);
      kept.step();
      plain.step();
      ASSERT_EQ(traffic_test::first_difference(*kept.traffic, *plain.traffic), "");
      kept.tree.free_queued();
      plain.tree.free_queued();
    }
    if (c.player == Player::CARELESS) {
      EXPECT_GT(kept.traffic->crashes, 0);
      EXPECT_GT(kept.traffic->recovered, 0);
    } else {
      EXPECT_GT(kept.traffic->rogues, 0);
    }
    EXPECT_TRUE(kept.faults.empty()) << kept.faults.front();
  }
}

TEST(StepPoses, TheHeadlessRunKeepsNone) {
  traffic_test::TrafficRun run(12345, traffic_test::Player::CARELESS, true, false);
  Simulation sim(*run.traffic, run.director.get());
  ASSERT_FALSE(sim.interpolated());
  for (int i = 0; i < 30 * 120; ++i) {
    sim.step();
    run.tree.free_queued();
  }
  EXPECT_GT(run.traffic->crashes, 0);
  EXPECT_EQ(nodes_with_poses(run.tree.root()), 0);
}

TEST(StepPoses, ALabelIsDrawnBetweenPosesOnlyOnceItHasBeenPlaced) {
  TrafficScene scene;
  // Waiting at the red light past its patience: it honks from the first step.
  Car* honker = scene.car(EAST, 40.0, 0.0);
  honker->wait_time = Car::PATIENCE_SECONDS + 1.0;
  Car* wreck = scene.car(WEST, 40.0, 0.0);
  Simulation sim(*scene.traffic);
  sim.set_interpolated(true);
  sim.step();
  ASSERT_TRUE(honker->honk_label()->visible);
  EXPECT_FALSE(honker->honk_label()->blends_in_step(sim.steps()));  // hidden when the step began
  sim.step();
  EXPECT_FALSE(honker->honk_label()->blends_in_step(sim.steps()));  // just shown: only noted
  sim.step();
  EXPECT_TRUE(honker->honk_label()->blends_in_step(sim.steps()));

  // A crash between steps shows "TOW?" at once over the car; it was hidden when the step
  // began, so the next step draws it where it is, not from where it stood before.
  wreck->crash(1.0);
  TextLabel* tow = wreck->tow_label();
  ASSERT_TRUE(tow->visible);
  const auto flat_off = [&](const glm::vec3& p) {
    const glm::vec3 car = wreck->global_position();
    return std::hypot(p.x - car.x, p.z - car.z);
  };
  EXPECT_LT(flat_off(tow->position()), 1.0F) << "shown over the car at once";
  sim.step();
  EXPECT_FALSE(tow->blends_in_step(sim.steps()));
  EXPECT_LT(flat_off(tow->position()), 1.0F);
  sim.step();
  ASSERT_TRUE(tow->blends_in_step(sim.steps()));
  EXPECT_LT(flat_off(kept_position(*tow)), 1.0F);
  EXPECT_GT(kept_position(*tow).y, wreck->global_position().y + 1.0F);
}

TEST(StepPoses, TheDiggerKeepsItsPoseAndTheCableWhileItShows) {
  TrafficScene scene(floored_level());
  RecoveryCrew& crew = *scene.traffic->crew;
  Node* digger = scene.tree.root().make_child<Node>("Digger");
  digger->set_position({70.0F, Y, 40.0F});
  digger->set_yaw(3.14159265358979);
  crew.setup(scene.traffic, scene.traffic->level, digger);
  Car* wreck = scene.car(EAST, 40.0, 0.0);  // 30 m from home: the digger drives out to it
  wreck->crash(1.0);
  ASSERT_TRUE(crew.request(wreck));
  Simulation sim(*scene.traffic);
  sim.set_interpolated(true);
  int moved = 0;
  int cable_blends = 0;
  bool cable_was_shown = false;
  for (int i = 0; i < 30 * 120 && scene.traffic->recovered == 0; ++i) {
    const glm::vec3 digger_before = digger->position();
    const double yaw_before = digger->yaw();
    const bool cable_shown = crew.cable()->visible;
    const glm::vec3 cable_before = crew.cable()->position();
    sim.step();
    ASSERT_TRUE(digger->blends_in_step(sim.steps()));
    EXPECT_EQ(kept_position(*digger), digger_before);
    EXPECT_NEAR(std::atan2(-digger->blended_transform(0.0)[0].z, digger->blended_transform(0.0)[0].x), yaw_before, 1e-5);
    moved += digger->position() != digger_before ? 1 : 0;
    // A cable that was hidden when the step began is drawn where the step put it.
    EXPECT_EQ(crew.cable()->blends_in_step(sim.steps()), cable_shown) << "step " << sim.steps();
    if (cable_shown) {
      EXPECT_EQ(kept_position(*crew.cable()), cable_before);
      ++cable_blends;
    }
    cable_was_shown = cable_was_shown || cable_shown;
    scene.tree.free_queued();
  }
  EXPECT_EQ(scene.traffic->recovered, 1);
  EXPECT_GT(moved, 60);
  EXPECT_TRUE(cable_was_shown);
  EXPECT_GT(cable_blends, 5);
}

}  // namespace
