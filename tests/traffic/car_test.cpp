#include "traffic/car.h"

#include <cmath>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "fixed_clock.h"
#include "scene/scene_tree.h"
#include "traffic/bypass.h"
#include "voxel/materials_once.h"
#include "voxel/model_library.h"
#include "voxel/shared_materials.h"

namespace {

using ModelLibrary::Vehicle;

constexpr double TAU = 6.283185307179586;

// A straight east-bound lane along z = 30 on the drive surface, and a bent one.
LanePath straight_lane() { return LanePath({{0.0F, 13.0F, 30.0F}, {160.0F, 13.0F, 30.0F}}); }
LanePath bent_lane() { return LanePath({{0.0F, 13.0F, 30.0F}, {50.0F, 13.0F, 30.0F}, {50.0F, 13.0F, 80.0F}}); }

void expect_vec_near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5F) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

std::size_t count_children(const Node& node, const char* child_name) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < node.child_count(); ++i) n += node.child(i)->name == child_name ? 1 : 0;
  return n;
}

class CarTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }

  Car& make_car(Vehicle kind = ModelLibrary::SEDAN, double speed = 10.0, const LanePath& lane = straight_lane()) {
    auto* car = tree.root().make_child<Car>();
    car->setup(lane, EAST, kind, 3, speed);
    return *car;
  }

  // Runs frames (the animation clock) for the given seconds.
  void run_frames(double seconds, double frame = 0.02) {
    for (double t = 0.0; t < seconds - 1e-9; t += frame) tree.frame(frame);
  }
  // Runs n simulation steps of the car's motions, as the traffic does once per step.
  static void run_steps(Car& car, int n) {
    for (int i = 0; i < n; ++i) car.step_motion(STEP);
  }

  static constexpr double STEP = 1.0 / 30.0;

  SceneTree tree;
};

TEST_F(CarTest, SetupPlacesEachVehicleWithItsRearAtTheStartOfTheLane) {
  struct Row {
    Vehicle kind;
    double half_length;
    double half_width;
  };
  const Row rows[] = {
      {ModelLibrary::SEDAN, 2.0, 0.9},
      {ModelLibrary::HATCH, 1.7, 0.9},
      {ModelLibrary::VAN, 2.3, 1.0},
      {ModelLibrary::TRUCK, 3.2, 1.1},
  };
  for (const Row& row : rows) {
    Car& car = make_car(row.kind, 11.0);
    EXPECT_EQ(car.vehicle, row.kind);
    EXPECT_EQ(car.dir, EAST);
    EXPECT_NEAR(car.half_length, row.half_length, 1e-6);
    EXPECT_NEAR(car.half_width, row.half_width, 1e-6);
    EXPECT_DOUBLE_EQ(car.s, car.half_length);
    EXPECT_NEAR(car.rear_s(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(car.front_s(), 2.0 * car.half_length);
    EXPECT_DOUBLE_EQ(car.v, 0.8 * 11.0);
    EXPECT_DOUBLE_EQ(car.desired_speed, 11.0);
    EXPECT_FALSE(car.offroad);
    EXPECT_EQ(car.tow, Car::NONE);
    expect_vec_near(car.position(), {static_cast<float>(row.half_length), 13.0F, 30.0F});
    expect_vec_near(car.forward_axis(), {1.0F, 0.0F, 0.0F});
    EXPECT_EQ(car.model()->mesh, ModelLibrary::vehicle_mesh(row.kind, 3)) << "the shared model mesh";
    EXPECT_EQ(car.model()->position(), glm::vec3(0.0F));
  }
}

TEST_F(CarTest, PopsInOnTheAnimationClock) {
  Car& car = make_car();
  EXPECT_EQ(car.scale(), glm::vec3(0.01F)) << "no frame yet: the headless run keeps it tiny";
  float peak = 0.0F;
  for (int i = 0; i < 20; ++i) {
    tree.frame(0.02);
    peak = std::max(peak, car.scale().x);
  }
  EXPECT_GT(peak, 1.0F) << "the pop overshoots";
  EXPECT_EQ(car.scale(), glm::vec3(1.0F));
}

TEST_F(CarTest, HeadlightPoolLaysItsBrightEdgeAtTheNose) {
  Car& car = make_car(ModelLibrary::VAN);
  MeshNode* pool = car.headlight_pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(pool->cast_shadow);
  expect_vec_near(pool->position(), {static_cast<float>(car.half_length) + 3.5F, 0.03F, 0.0F});
  ASSERT_EQ(pool->mesh->surface_count(), 1U);
  EXPECT_EQ(pool->mesh->surface(0).material, SharedMaterials::light_pool());

  // In the car's frame: v = 1 (the texture's bright bottom row) lies on the nose, v = 0 seven
  // metres ahead; the quad is 3.4 m wide and faces up.
  const MeshArrays& arrays = pool->mesh->surface(0).arrays;
  ASSERT_EQ(arrays.vertex_count(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec3 p = glm::vec3(pool->transform() * glm::vec4(arrays.positions[i], 1.0F));
    const float expected_x = arrays.uvs[i].y == 1.0F ? static_cast<float>(car.half_length)
                                                      : static_cast<float>(car.half_length) + 7.0F;
    EXPECT_NEAR(p.x, expected_x, 1e-5) << i;
    EXPECT_NEAR(std::fabs(p.z), 1.7F, 1e-5) << i;
    EXPECT_NEAR(p.y, 0.03F, 1e-6) << i;
    expect_vec_near(glm::mat3(pool->transform()) * arrays.normals[i], {0.0F, 1.0F, 0.0F});
  }
}

TEST_F(CarTest, LabelsStartHiddenAndLiveInWorldCoordinates) {
  Car& car = make_car();
  EXPECT_FALSE(car.is_honking());
  EXPECT_FALSE(car.tow_label()->visible);
  EXPECT_TRUE(car.honk_label()->top_level);
  EXPECT_TRUE(car.tow_label()->top_level);
  EXPECT_EQ(car.honk_label()->text, "HONK!");
  EXPECT_TRUE(car.honk_label()->always_on_top);
}

// Waiting time by speed: below 0.3 it grows, above 3.0 it resets, 0.3 to 3.0 inclusive it holds.
TEST_F(CarTest, PatienceThresholdsAtExactlyPointThreeAndThree) {
  struct Row {
    double v;
    double wait_after;
  };
  const Row rows[] = {
      {0.0, 10.5}, {0.299, 10.5}, {0.3, 10.0}, {1.5, 10.0}, {3.0, 10.0}, {3.001, 0.0}, {12.0, 0.0},
  };
  for (const Row& row : rows) {
    Car& car = make_car();
    car.wait_time = 10.0;
    car.v = row.v;
    car.update_patience(0.5);
    EXPECT_DOUBLE_EQ(car.wait_time, row.wait_after) << "v = " << row.v;
  }
}

TEST_F(CarTest, HonksOnlyAfterMoreThanTwentyFiveSecondsAndStopsWhenMoving) {
  test_clock::FixedClock clock(tree, 0);
  Car& car = make_car();
  car.v = 0.0;
  for (int i = 0; i < 50; ++i) {
    car.update_patience(0.5);
    ASSERT_FALSE(car.is_honking()) << "at " << car.wait_time << " s";
  }
  EXPECT_DOUBLE_EQ(car.wait_time, Car::PATIENCE_SECONDS) << "exactly 25 s is not yet too long";
  car.update_patience(0.5);
  EXPECT_TRUE(car.is_honking());

  // The honk hangs 0.8 m over the roof (a sedan is 1.6 m high), bobbing by |sin(t / 120)|.
  const glm::vec3 anchor = car.global_position() + glm::vec3(0.0F, 2.4F, 0.0F);
  expect_vec_near(car.honk_label()->position(), anchor);
  clock.set(188);  // 188 / 120 ≈ π / 2
  car.update_patience(0.5);
  expect_vec_near(car.honk_label()->position(), anchor + glm::vec3(0.0F, 0.3F * std::fabs(std::sin(188.0 / 120.0)), 0.0F));

  car.v = 2.0;  // creeping: still honking, waiting time held
  car.update_patience(0.5);
  EXPECT_TRUE(car.is_honking());
  car.v = 3.5;
  car.update_patience(0.5);
  EXPECT_FALSE(car.is_honking());
  EXPECT_EQ(car.wait_time, 0.0);
}

TEST_F(CarTest, LabelAnchorIsAWorldPointEvenUnderAMovedParent) {
  test_clock::FixedClock clock(tree, 0);
  Node* holder = tree.root().make_child<Node>("Holder");
  holder->set_position({100.0F, 2.0F, -5.0F});
  auto* car = holder->make_child<Car>();
  car->setup(straight_lane(), EAST, ModelLibrary::TRUCK, 0, 10.0);
  car->wait_time = 30.0;
  car->v = 0.0;
  car->crash(1.0);  // shows "TOW?", which then follows the car
  car->update_patience(1.0 / 30.0);
  // The truck's rear is at the lane start: centre x = 3.2, in the holder's frame.
  expect_vec_near(car->tow_label()->position(), {103.2F, 13.0F + 2.0F + 3.0F + 0.8F, 25.0F});
}

TEST_F(CarTest, CrashedCarNeverHonksAndKeepsItsWaitingTime) {
  Car& car = make_car();
  car.v = 0.0;
  car.wait_time = 30.0;
  car.update_patience(0.1);
  ASSERT_TRUE(car.is_honking());
  car.crash(-1.0);
  EXPECT_TRUE(car.crashed);
  EXPECT_EQ(car.v, 0.0);
  for (int i = 0; i < 5; ++i) {
    car.update_patience(1.0);
    EXPECT_FALSE(car.is_honking());
    EXPECT_DOUBLE_EQ(car.wait_time, 30.1);
  }
  EXPECT_TRUE(car.needs_tow());
  EXPECT_TRUE(car.tow_label()->visible);
  EXPECT_EQ(car.tow_label()->text, "TOW?");
  EXPECT_EQ(car.tow_label()->tint, Color(0.98F, 0.78F, 0.1F));
}

TEST_F(CarTest, CrashSpinsEvenlyInStepsNeverOnFramesAndOnlyOnce) {
  struct Row {
    double away;
    double size;
  };
  const Row rows[] = {{1.0, Car::CRASH_SPIN_MIN}, {-1.0, 0.45}, {-1.0, Car::CRASH_SPIN_MAX}};
  const int steps = static_cast<int>(std::lround(Car::SPIN_SECONDS / STEP));  // 15
  for (const Row& row : rows) {
    Car& car = make_car();
    car.crash(row.away, row.size);
    EXPECT_EQ(count_children(car, "SmokePlume"), 1U);
    EXPECT_TRUE(car.in_motion());
    run_frames(1.0);
    EXPECT_EQ(car.spin(), 0.0) << "frames alone never spin it";
    expect_vec_near(car.forward_axis(), {1.0F, 0.0F, 0.0F});

    double elapsed = 0.0;
    for (int i = 1; i < steps; ++i) {
      car.step_motion(STEP);
      elapsed += STEP;
      EXPECT_NEAR(car.spin(), row.away * row.size * elapsed / Car::SPIN_SECONDS, 1e-12) << "step " << i;
    }
    car.step_motion(STEP);
    const double spin = row.away * row.size;
    EXPECT_EQ(car.spin(), spin) << "exactly there after " << Car::SPIN_SECONDS << " s of steps";
    EXPECT_FALSE(car.in_motion());
    // Re-placed as it turns: the drawn facing turns like a yaw, +x toward (cos, 0, −sin).
    expect_vec_near(car.forward_axis(),
                    {static_cast<float>(std::cos(spin)), 0.0F, static_cast<float>(-std::sin(spin))});

    car.crash(-row.away, Car::CRASH_SPIN_MAX);
    EXPECT_FALSE(car.in_motion()) << "a second crash changes nothing";
    run_steps(car, steps);
    EXPECT_EQ(car.spin(), spin);
    EXPECT_EQ(count_children(car, "SmokePlume"), 1U);
  }
}

TEST_F(CarTest, StuckCarSpraysDirtOnceAndHonksFromItsNextUpdate) {
  Car& car = make_car();
  car.v = 6.0;
  car.set_stuck();
  EXPECT_TRUE(car.stuck);
  EXPECT_EQ(car.v, 0.0);
  EXPECT_EQ(car.wait_time, Car::PATIENCE_SECONDS);
  ASSERT_NE(car.dirt(), nullptr);
  EXPECT_TRUE(car.dirt()->is_emitting());
  expect_vec_near(car.dirt()->position(), {-1.6F, 0.2F, 0.0F});
  EXPECT_TRUE(car.needs_tow());
  EXPECT_EQ(car.tow_label()->text, "TOW?");
  EXPECT_TRUE(car.tow_label()->visible);

  ParticleEmitter* first = car.dirt();
  car.wait_time = 3.0;
  car.set_stuck();
  EXPECT_EQ(car.dirt(), first);
  EXPECT_EQ(count_children(car, "DirtSpray"), 1U);
  EXPECT_EQ(car.wait_time, 3.0) << "a second set_stuck changes nothing";

  car.wait_time = Car::PATIENCE_SECONDS;
  EXPECT_FALSE(car.is_honking());
  car.update_patience(1.0 / 30.0);
  EXPECT_TRUE(car.is_honking());

  car.crash(1.0);
  EXPECT_FALSE(car.dirt()->is_emitting()) << "the crash stops the spray";
}

TEST_F(CarTest, TowLabelFollowsTheRequestAndHidesOnceWinched) {
  Car& car = make_car();
  car.set_tow(Car::NEEDED);  // never set by the game: leaves the label as it is
  EXPECT_FALSE(car.tow_label()->visible);

  car.crash(1.0);
  car.set_tow(Car::QUEUED);
  EXPECT_FALSE(car.needs_tow());
  EXPECT_TRUE(car.tow_label()->visible);
  EXPECT_EQ(car.tow_label()->text, "TOW...");
  EXPECT_EQ(car.tow_label()->tint, Color(0.9F, 0.9F, 0.9F));

  car.set_tow(Car::NEEDED);
  EXPECT_EQ(car.tow_label()->text, "TOW...");
  EXPECT_TRUE(car.tow_label()->visible);

  car.start_winch();
  EXPECT_FALSE(car.tow_label()->visible);
  car.set_tow(Car::NONE);
  EXPECT_FALSE(car.tow_label()->visible) << "no label once winched, whatever the state";
  EXPECT_FALSE(car.needs_tow());
}

// A wreck's "TOW?" shows over the car from the moment it crashes, not where the label was
// last put (the world's origin) until the next patience update.
TEST_F(CarTest, TheTowPromptShowsOverTheCarAtOnce) {
  Car& car = make_car();
  ASSERT_FALSE(car.tow_label()->visible);
  car.crash(1.0);
  ASSERT_TRUE(car.tow_label()->visible);
  const glm::vec3 at = car.global_position();
  EXPECT_NEAR(car.tow_label()->position().x, at.x, 1e-4);
  EXPECT_NEAR(car.tow_label()->position().z, at.z, 1e-4);
  EXPECT_GT(car.tow_label()->position().y, at.y + 1.0F);
}

TEST_F(CarTest, NeedsTowTable) {
  struct Row {
    bool crashed;
    bool stuck;
    Car::Tow tow;
    bool winched;
    bool needs;
  };
  const Row rows[] = {
      {false, false, Car::NONE, false, false}, {true, false, Car::NONE, false, true},
      {false, true, Car::NONE, false, true},   {true, true, Car::NONE, false, true},
      {true, false, Car::QUEUED, false, false}, {true, false, Car::NEEDED, false, false},
      {false, true, Car::NONE, true, false},
  };
  for (const Row& row : rows) {
    Car car;
    car.crashed = row.crashed;
    car.stuck = row.stuck;
    car.tow = row.tow;
    car.winched = row.winched;
    EXPECT_EQ(car.needs_tow(), row.needs) << row.crashed << row.stuck << row.tow << row.winched;
  }
}

TEST_F(CarTest, StartWinchStopsSilencesAndTakesTheCarOffTheRoad) {
  Car& car = make_car(ModelLibrary::SEDAN, 10.0, bent_lane());
  car.s = 50.0;  // on the bend, facing between +x and +z
  car.sync_transform();
  car.v = 0.0;
  car.wait_time = 40.0;
  car.update_patience(0.1);
  car.set_stuck();
  ASSERT_TRUE(car.is_honking());
  const glm::vec3 pos = car.position();
  const glm::vec3 fwd = car.forward_axis();

  car.start_winch();
  EXPECT_TRUE(car.winched);
  EXPECT_FALSE(car.is_honking());
  EXPECT_FALSE(car.dirt()->is_emitting());
  EXPECT_TRUE(car.offroad);
  EXPECT_EQ(car.ground_pos, pos);
  expect_vec_near(car.heading, fwd);
  car.sync_transform();
  expect_vec_near(car.position(), pos);
  expect_vec_near(car.forward_axis(), fwd);
}

// go_offroad takes the drawn facing, flattened; a facing with (almost) no flat part falls
// back to +x.
TEST_F(CarTest, GoOffroadHeadingFromThePresentPoseWithFallback) {
  struct Row {
    const char* what;
    glm::vec3 heading;
    double pitch;
    double spin;
    glm::vec3 expected;
  };
  const double steep = std::acos(0.0099);   // flat component 0.0099: squared just under 0.0001
  const double tilted = std::acos(0.0101);  // squared just over: kept, normalised
  const Row rows[] = {
      {"level", {0.0F, 0.0F, 1.0F}, 0.0, 0.0, {0.0F, 0.0F, 1.0F}},
      {"nose up, kept", {0.0F, 0.0F, -1.0F}, 0.5, 0.0, {0.0F, 0.0F, -1.0F}},
      {"barely flat enough", {0.0F, 0.0F, -1.0F}, tilted, 0.0, {0.0F, 0.0F, -1.0F}},
      {"nearly vertical", {0.0F, 0.0F, -1.0F}, steep, 0.0, {1.0F, 0.0F, 0.0F}},
      {"vertical", {0.0F, 0.0F, 1.0F}, TAU / 4.0, 0.0, {1.0F, 0.0F, 0.0F}},
      {"spun a quarter", {1.0F, 0.0F, 0.0F}, 0.0, TAU / 4.0, {0.0F, 0.0F, -1.0F}},
  };
  for (const Row& row : rows) {
    Car car;
    car.offroad = true;
    car.heading = row.heading;
    car.pitch = row.pitch;
    car.ground_pos = {7.0F, 14.0F, 9.0F};
    car.sync_transform();
    if (row.spin != 0.0) car.pivot(row.spin, 1.0);  // the pivot's starting angle is the spin at once
    car.sync_transform();
    car.go_offroad();
    expect_vec_near(car.heading, row.expected, 1e-4F);
    EXPECT_NEAR(glm::length(car.heading), 1.0F, 1e-6) << row.what;
    EXPECT_EQ(car.heading.y, 0.0F) << row.what;
    EXPECT_EQ(car.spin(), 0.0) << row.what;
    EXPECT_EQ(car.ground_pos, glm::vec3(7.0F, 14.0F, 9.0F)) << row.what;
  }
}

// Leaving the road, rejoining it or being winched ends a spin under way where the car stands:
// a spin left running would turn it a second time (off the road it is folded into the heading),
// or slant its footprint across its lane, or fight the crew's cable.
TEST_F(CarTest, GoingOffOrOnTheRoadOrBeingWinchedEndsASpinInProgress) {
  struct Row {
    const char* what;
    bool off_road;  // the spin starts off the road
    bool crash;     // a crash spin, else a pivot
    void (*act)(Car&);
    bool keeps_spin;  // the spin stays where it was (off the road, winched), else it is 0
    bool onto_lane = false;
  };
  const Row rows[] = {
      {"pivot, go_offroad", false, false, [](Car& c) { c.go_offroad(); }, false},
      {"crash spin, go_offroad", false, true, [](Car& c) { c.go_offroad(); }, false},
      {"pivot, go_onroad", true, false, [](Car& c) { c.go_onroad(straight_lane(), 30.0); }, false, true},
      {"crash spin, start_winch on the road", false, true, [](Car& c) { c.start_winch(); }, false},
      {"pivot, start_winch off the road", true, false, [](Car& c) { c.start_winch(); }, true},
  };
  for (const Row& row : rows) {
    Car& car = make_car();
    if (row.off_road) car.go_offroad();
    if (row.crash) {
      car.crash(1.0, 0.6);
    } else {
      car.pivot(0.6, 0.8);
    }
    run_steps(car, 6);  // part of the way round
    const glm::vec3 fwd = car.forward_axis();
    const double spin = car.spin();
    ASSERT_GT(spin, 0.05) << row.what;
    ASSERT_LT(spin, 0.55) << row.what;
    row.act(car);
    EXPECT_FALSE(car.in_motion()) << row.what;
    EXPECT_EQ(car.spin(), row.keeps_spin ? spin : 0.0) << row.what;
    car.sync_transform();
    const glm::vec3 placed = car.forward_axis();
    // Off the road the car keeps facing as it did (the spin is in its heading now, or still
    // its spin); back on its lane it faces along the lane.
    expect_vec_near(placed, row.onto_lane ? glm::vec3(1.0F, 0.0F, 0.0F) : fwd);
    run_steps(car, 30);
    EXPECT_EQ(car.spin(), row.keeps_spin ? spin : 0.0) << row.what << ": nothing turns it on";
    expect_vec_near(car.forward_axis(), placed);
  }
}

TEST_F(CarTest, SyncTransformKeepsTheScale) {
  Car& car = make_car();  // popping in: scale 0.01
  car.s = 40.0;
  car.sync_transform();
  EXPECT_EQ(car.scale(), glm::vec3(0.01F));

  car.set_scale(glm::vec3(0.5F, 0.7F, 0.9F));
  car.offroad = true;
  car.heading = glm::normalize(glm::vec3(1.0F, 0.0F, 1.0F));
  car.pitch = 0.3;
  car.roll = -0.4;
  car.sync_transform();
  EXPECT_EQ(car.scale(), glm::vec3(0.5F, 0.7F, 0.9F));
  // The basis stays a pure rotation; the scale shows only in the full transform.
  expect_vec_near(glm::vec3(glm::length(car.basis()[0]), glm::length(car.basis()[1]), glm::length(car.basis()[2])),
                  glm::vec3(1.0F));
  EXPECT_NEAR(glm::length(glm::vec3(car.transform()[1])), 0.7F, 1e-6);
}

TEST_F(CarTest, OffroadTiltRollsFirstThenPitchesThenTurnsToTheHeading) {
  struct Row {
    double pitch;
    double roll;
  };
  const Row rows[] = {{0.3, 0.0}, {0.0, 0.25}, {-0.2, 0.4}, {0.35, -0.3}};
  for (const Row& row : rows) {
    Car car;
    car.offroad = true;
    car.heading = {0.0F, 0.0F, -1.0F};  // facing north: yaw π/2
    car.ground_pos = {3.0F, 12.5F, 4.0F};
    car.pitch = row.pitch;
    car.roll = row.roll;
    car.sync_transform();
    EXPECT_EQ(car.position(), glm::vec3(3.0F, 12.5F, 4.0F));

    const double cp = std::cos(row.pitch), sp = std::sin(row.pitch);
    const double cr = std::cos(row.roll), sr = std::sin(row.roll);
    // In the car's unturned frame (x forward, z right): roll about x, then pitch about z.
    const glm::vec3 x_local(cp, sp, 0.0);
    const glm::vec3 y_local(-sp * cr, cp * cr, sr);
    // Turned to the heading: local x → (0, 0, −1), local z → (1, 0, 0).
    const auto turn = [](const glm::vec3& a) { return glm::vec3(a.z, a.y, -a.x); };
    expect_vec_near(car.basis()[0], turn(x_local));
    expect_vec_near(car.basis()[1], turn(y_local));
    // Positive pitch raises the nose; positive roll raises the left (−z) side.
    if (row.pitch > 0.0) {
      EXPECT_GT(car.basis()[0].y, 0.0F);
    }
    if (row.roll > 0.0) {
      EXPECT_LT(car.basis()[2].y, 0.0F);
    }
  }
}

TEST_F(CarTest, OnRoadPlacementFollowsThePathAndTheSpin) {
  Car& car = make_car(ModelLibrary::SEDAN, 10.0, bent_lane());
  car.s = 75.0;  // on the leg running toward +z
  car.sync_transform();
  expect_vec_near(car.position(), {50.0F, 13.0F, 55.0F});
  expect_vec_near(car.forward_axis(), {0.0F, 0.0F, 1.0F});
  expect_vec_near(car.basis()[2], {-1.0F, 0.0F, 0.0F});  // right-hand side: forward × up

  // A spin turns the facing like a yaw, on top of the path's direction.
  car.pivot(0.5, 0.8);
  car.sync_transform();
  expect_vec_near(car.forward_axis(), {static_cast<float>(std::sin(0.5)), 0.0F, static_cast<float>(std::cos(0.5))});
}

TEST_F(CarTest, PivotTurnsBackToTheHeadingAlongTheSineCurveInStepsOnly) {
  Car& car = make_car();
  car.go_offroad();
  car.pivot(-0.8, Bypass::PIVOT_SECONDS);
  EXPECT_EQ(car.spin(), -0.8);
  car.sync_transform();
  expect_vec_near(car.forward_axis(), {static_cast<float>(std::cos(-0.8)), 0.0F, static_cast<float>(-std::sin(-0.8))});
  run_frames(1.0);
  EXPECT_EQ(car.spin(), -0.8) << "frames alone never turn it";

  const int steps = static_cast<int>(std::lround(Bypass::PIVOT_SECONDS / STEP));  // 24
  double elapsed = 0.0;
  for (int i = 1; i < steps; ++i) {
    car.step_motion(STEP);
    elapsed += STEP;
    EXPECT_NEAR(car.spin(), -0.8 + 0.8 * ease(Ease::SINE_IN_OUT, elapsed / Bypass::PIVOT_SECONDS), 1e-12) << i;
    if (i == steps / 2) {
      // Half-way through a sine in-out: half the angle, and the car re-placed.
      EXPECT_NEAR(car.spin(), -0.4, 1e-9);
      expect_vec_near(car.forward_axis(),
                      {static_cast<float>(std::cos(-0.4)), 0.0F, static_cast<float>(-std::sin(-0.4))});
    }
  }
  car.step_motion(STEP);
  EXPECT_EQ(car.spin(), 0.0);
  EXPECT_FALSE(car.in_motion());
  expect_vec_near(car.forward_axis(), {1.0F, 0.0F, 0.0F});
}

TEST_F(CarTest, GoOnroadRejoinsTheLaneAndClearsTheBypass) {
  Car& car = make_car();
  car.go_offroad();
  car.bypass = std::make_shared<Bypass>();
  car.ground_pos = {20.0F, 14.2F, 27.0F};
  car.pitch = 0.2;
  car.roll = -0.3;
  car.v = 4.5;
  car.go_onroad(bent_lane(), 60.0);
  EXPECT_FALSE(car.offroad);
  EXPECT_EQ(car.bypass, nullptr);
  EXPECT_EQ(car.pitch, 0.0);
  EXPECT_EQ(car.roll, 0.0);
  EXPECT_EQ(car.s, 60.0);
  EXPECT_EQ(car.v, 4.5) << "the speed is kept";
  EXPECT_DOUBLE_EQ(car.path.length, 100.0);
  expect_vec_near(car.position(), {50.0F, 13.0F, 40.0F});
  expect_vec_near(car.forward_axis(), {0.0F, 0.0F, 1.0F});
}

TEST_F(CarTest, CalmResetsTheWaitAndHidesTheHonk) {
  Car& car = make_car();
  car.v = 0.0;
  car.wait_time = 50.0;
  car.update_patience(0.1);
  ASSERT_TRUE(car.is_honking());
  car.calm();
  EXPECT_EQ(car.wait_time, 0.0);
  EXPECT_FALSE(car.is_honking());
}

TEST_F(CarTest, ToppleFallsInStepsFromItsPoseOntoItsDestinationWithADustBurst) {
  Car& car = make_car();
  car.go_offroad();
  car.ground_pos = {30.0F, 15.0F, 25.0F};
  car.roll = 0.2;  // tilted by the bank as it went
  car.pitch = -0.1;
  car.set_stuck();
  const glm::vec3 dest{31.0F, 13.0F, 27.0F};
  car.topple(dest, 1.2, 0.15);
  EXPECT_EQ(count_children(car, "DustBurst"), 1U);
  run_frames(0.5);
  EXPECT_EQ(car.ground_pos, glm::vec3(30.0F, 15.0F, 25.0F)) << "frames alone never move it";
  EXPECT_EQ(car.roll, 0.2);

  // Half-way: the quadratic ease-in has gone a quarter of the way, the pitch half.
  run_steps(car, 12);
  EXPECT_NEAR(car.ground_pos.y, 15.0F - 2.0F * 0.25F, 1e-5);
  EXPECT_NEAR(car.ground_pos.x, 30.25F, 1e-5);
  EXPECT_NEAR(car.roll, 0.2 + 1.0 * 0.25, 1e-9);
  EXPECT_NEAR(car.pitch, -0.1 + 0.25 * 0.5, 1e-9);
  EXPECT_EQ(car.position(), car.ground_pos) << "re-placed as it falls";
  EXPECT_TRUE(car.in_motion());

  run_steps(car, 12);  // TOPPLE_SECONDS of steps in all
  EXPECT_EQ(car.ground_pos, dest);
  EXPECT_EQ(car.roll, 1.2);
  EXPECT_EQ(car.pitch, 0.15);
  EXPECT_EQ(car.position(), dest);
  EXPECT_FALSE(car.in_motion());
  run_steps(car, 10);
  EXPECT_EQ(car.ground_pos, dest) << "and there it stays";

  run_frames(2.0);  // the burst is over: its emitter is gone
  EXPECT_EQ(count_children(car, "DustBurst"), 0U);
}

TEST_F(CarTest, ParticleEffectsSitWhereTheyBelong) {
  Car& car = make_car(ModelLibrary::TRUCK);
  car.puff();
  car.puff();
  EXPECT_EQ(count_children(car, "SmokePlume"), 2U) << "a new plume each call";
  auto* smoke = static_cast<ParticleEmitter*>(car.find_child("SmokePlume"));
  expect_vec_near(smoke->position(), {static_cast<float>(0.6 * 3.2), 1.0F, 0.0F});
  EXPECT_GT(smoke->gravity.y, 0.0F) << "smoke rises";
  EXPECT_FALSE(smoke->one_shot);
  EXPECT_EQ(smoke->amount, 24);
  EXPECT_EQ(smoke->mesh->surface(0).material, SharedMaterials::smoke());

  car.set_stuck();
  EXPECT_LT(car.dirt()->gravity.y, 0.0F);
  EXPECT_LT(car.dirt()->direction.x, 0.0F) << "dirt flies backwards";
  car.topple(car.ground_pos, 0.5, 0.0);
  auto* dust = static_cast<ParticleEmitter*>(car.find_child("DustBurst"));
  EXPECT_TRUE(dust->one_shot);
  EXPECT_EQ(dust->position(), glm::vec3(0.0F));
  EXPECT_EQ(dust->amount, 30);
}

TEST(CarNames, TowStatesPrintTheirNames) {
  EXPECT_STREQ(Car::tow_name(Car::NONE), "NONE");
  EXPECT_STREQ(Car::tow_name(Car::NEEDED), "NEEDED");
  EXPECT_STREQ(Car::tow_name(Car::QUEUED), "QUEUED");
}

}  // namespace
