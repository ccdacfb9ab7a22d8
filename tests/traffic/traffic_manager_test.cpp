#include "traffic/traffic_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/seed_util.h"
#include "traffic/stop_rule.h"
#include "scene/mesh_node.h"
#include "traffic/recovery_crew.h"
#include "traffic_fixtures.h"
#include "traffic/traffic_seam.h"
#include "voxel/model_library.h"

namespace {

using traffic_test::TrafficScene;
using ModelLibrary::Vehicle;
using LaneInterval = Collisions::LaneInterval;

constexpr double DT = 1.0 / 30.0;

bool contains(const std::vector<Car*>& list, const Car* car) {
  return std::find(list.begin(), list.end(), car) != list.end();
}

// ---- set-up ---------------------------------------------------------------------------------

TEST(TrafficSetup, LightsStopLinesRoadsideAndCrewInOrder) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  ASSERT_NE(m.lights[EAST], nullptr);
  ASSERT_NE(m.lights[WEST], nullptr);
  EXPECT_EQ(m.lights[EAST]->dir, EAST);
  EXPECT_EQ(m.lights[WEST]->dir, WEST);
  EXPECT_EQ(m.lights[EAST]->parent(), &m);
  EXPECT_EQ(m.lights[WEST]->position(), m.level->light_positions[WEST]);
  ASSERT_NE(m.crew, nullptr);
  EXPECT_EQ(m.crew->name, "RecoveryCrew");
  EXPECT_EQ(m.crew->parent(), &m);
  EXPECT_FALSE(m.crew->away());

  // The two lights are the first roadside entries, solid, radius 0.45, at the light's foot.
  ASSERT_EQ(m.roadside().size(), 2U);
  for (const Dir d : {EAST, WEST}) {
    EXPECT_EQ(m.roadside()[d].node.get(), m.lights[d]);
    EXPECT_TRUE(m.roadside()[d].solid);
    EXPECT_DOUBLE_EQ(m.roadside()[d].radius, 0.45);
    EXPECT_DOUBLE_EQ(m.roadside()[d].centre.x, m.level->light_positions[d].x);
    EXPECT_DOUBLE_EQ(m.roadside()[d].centre.y, m.level->light_positions[d].z);
  }

  // Each stop line lies across its lane at the stop position, 1 cm up, 2.7 m wide.
  for (const Dir d : {EAST, WEST}) {
    MeshNode* line = TrafficSeam::stop_line(m, d);
    ASSERT_NE(line, nullptr);
    const glm::vec3 at = m.level->lanes[d].position_at(m.level->stop_s[d]);
    EXPECT_NEAR(line->position().x, at.x, 1e-5);
    EXPECT_NEAR(line->position().y, at.y + 0.01F, 1e-5);
    const glm::vec3 along = line->basis()[0];
    const glm::vec3 forward = m.level->lanes[d].forward_at(m.level->stop_s[d]);
    EXPECT_NEAR(along.x, forward.x, 1e-6);
    EXPECT_NEAR(along.z, forward.z, 1e-6);
    EXPECT_FALSE(line->cast_shadow);
  }
}

TEST(TrafficSetup, SetupStartsItRunningUnderItsOwnName) {
  test_materials::ensure();
  SceneTree tree;
  WorldBuilder world(1);
  auto* m = tree.root().make_child<TrafficManager>();
  EXPECT_EQ(m->name, "Traffic");
  EXPECT_FALSE(m->running);
  m->setup(traffic_test::straight_level(), traffic_test::world_of(world));
  EXPECT_TRUE(m->running);
  EXPECT_EQ(m->crew->digger.get(), nullptr);  // this world has no digger: the crew copes
  m->crew->state = RecoveryCrew::TRAVEL;  // even "away", a missing digger is simply not there
  m->step(1.0 / 30.0);
  EXPECT_EQ(m->elapsed, 1.0 / 30.0);
}

TEST(TrafficSetup, SpawnTimersAreTheFirstTwoDrawsOfTheTrafficStream) {
  TrafficScene scene(traffic_test::straight_level(4242), true);
  Rng expect(static_cast<std::uint64_t>(SeedUtil::stream(4242, TrafficManager::SALT_TRAFFIC)));
  const double east = expect.randf_range(0.5, 2.0);
  const double west = expect.randf_range(1.5, 3.5);
  EXPECT_EQ(scene.traffic->spawn_timer(EAST), east);
  EXPECT_EQ(scene.traffic->spawn_timer(WEST), west);
  EXPECT_EQ(TrafficSeam::rng(*scene.traffic).draw_count(), 2U);
  // The queue-jumper stream is a different one.
  Rng rogue(static_cast<std::uint64_t>(SeedUtil::stream(4242, TrafficManager::SALT_ROGUES)));
  Rng copy = TrafficSeam::rogue_rng(*scene.traffic);
  EXPECT_EQ(copy.randi(), rogue.randi());
}

// ---- spawning -------------------------------------------------------------------------------

TEST(Spawning, DrawsKindSpeedColourThenIntervalAndDropsTheOvershoot) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  Rng expect = TrafficSeam::rng(m);  // the same stream from here on
  TrafficSeam::set_spawn_timer(m, EAST, 0.05);
  m.elapsed = 300.0;
  const std::uint64_t before = TrafficSeam::rng(m).draw_count();
  TrafficSeam::spawn(m, EAST, 0.1);

  const Vehicle kind = SpawnRule::vehicle_for(expect.randf());
  const double speed = expect.randf_range(8.5, 12.0);
  const int colour = static_cast<int>(expect.randi_range(0, 9));
  const double interval = SpawnRule::interval(300.0, expect.randf());

  ASSERT_EQ(m.cars(EAST).size(), 1U);
  const Car& car = *m.cars(EAST).front();
  EXPECT_EQ(car.vehicle, kind);
  EXPECT_EQ(car.desired_speed, speed);
  EXPECT_EQ(car.model()->mesh, ModelLibrary::vehicle_mesh(kind, colour));
  EXPECT_EQ(car.dir, EAST);
  EXPECT_EQ(car.parent(), &m);
  EXPECT_DOUBLE_EQ(car.s, car.half_length);
  // The 0.05 s the timer ran below zero are not carried over.
  EXPECT_EQ(m.spawn_timer(EAST), interval);
  EXPECT_EQ(TrafficSeam::rng(m).draw_count() - before, 4U);
  EXPECT_TRUE(m.cars(WEST).empty());

  // While the timer is above zero nothing is drawn.
  TrafficSeam::spawn(m, EAST, 0.1);
  EXPECT_EQ(TrafficSeam::rng(m).draw_count() - before, 4U);
}

// The first level seed at or after `from` whose traffic stream's first draw is a truck and
// second is not (found by drawing, not written down).
std::int64_t seed_with_truck_then_shorter(std::int64_t from) {
  for (std::int64_t seed = from;; ++seed) {
    Rng r(static_cast<std::uint64_t>(seed));
    const bool truck = SpawnRule::vehicle_for(r.randf()) == ModelLibrary::TRUCK;
    if (truck && SpawnRule::vehicle_for(r.randf()) != ModelLibrary::TRUCK) return seed;
  }
}

TEST(Spawning, TruckWaitsForRoomWhileAShorterCarFitsAtTheNextAttempt) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  // The last car stands with its rear 13.0 m from the lane's start: short of the truck's
  // 6.4 m plus the 6.72 m the fastest newcomer (9.6 m/s) needs to stop at 9 m/s² and keep 1.6 m.
  Car* last = scene.car(EAST, 13.0 + 2.0, 0.0);
  ASSERT_NEAR(last->rear_s(), 13.0, 1e-12);
  TrafficSeam::rng(m).set_seed(static_cast<std::uint64_t>(seed_with_truck_then_shorter(1)));

  TrafficSeam::set_spawn_timer(m, EAST, 0.0);
  TrafficSeam::spawn(m, EAST, DT);
  EXPECT_EQ(m.cars(EAST).size(), 1U) << "the truck must wait";
  EXPECT_EQ(m.spawn_timer(EAST), 0.5);
  EXPECT_EQ(TrafficSeam::rng(m).draw_count(), 1U);  // the drawn kind is thrown away

  // The next attempt draws again; a shorter vehicle fits behind the same car.
  TrafficSeam::set_spawn_timer(m, EAST, 0.0);
  TrafficSeam::spawn(m, EAST, DT);
  ASSERT_EQ(m.cars(EAST).size(), 2U);
  EXPECT_NE(m.cars(EAST).back()->vehicle, ModelLibrary::TRUCK);
  EXPECT_EQ(m.cars(EAST).front(), last);
}

TEST(Spawning, TruckSpawnsOnceTheRearIsClearAndObstaclesBlockTheMouth) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  const std::int64_t seed = seed_with_truck_then_shorter(1);
  scene.car(EAST, 13.2 + 2.0, 0.0);
  TrafficSeam::rng(m).set_seed(static_cast<std::uint64_t>(seed));
  TrafficSeam::set_spawn_timer(m, EAST, 0.0);
  TrafficSeam::spawn(m, EAST, DT);
  ASSERT_EQ(m.cars(EAST).size(), 2U);
  EXPECT_EQ(m.cars(EAST).back()->vehicle, ModelLibrary::TRUCK);

  // An obstacle stands: one that starts below L + 6.72 m blocks the mouth of an empty lane,
  // so one from 10.1 m blocks every kind (a hatch needs 10.12 m).
  TrafficSeam::rng(m).set_seed(static_cast<std::uint64_t>(seed));
  TrafficSeam::obstacles(m)[WEST] = {{10.1, 12.0}};
  TrafficSeam::set_spawn_timer(m, WEST, 0.0);
  TrafficSeam::spawn(m, WEST, DT);
  EXPECT_TRUE(m.cars(WEST).empty());
  EXPECT_EQ(m.spawn_timer(WEST), 0.5);
}

// ---- car following, the stop line and the works zone --------------------------------------

TEST(LaneUpdate, LoneCarFollowsTheFreeRoadLaw) {
  TrafficScene scene;
  scene.light(EAST).force_state(TrafficLight::GREEN);
  Car* resting = scene.car(EAST, 10.0, 0.0);
  scene.traffic->step(DT);
  EXPECT_NEAR(resting->v, 2.2 * DT, 1e-12);
  EXPECT_NEAR(resting->s, 10.0 + 2.2 * DT * DT, 1e-12);

  TrafficScene cruising;
  cruising.light(EAST).force_state(TrafficLight::GREEN);
  Car* at_speed = cruising.car(EAST, 10.0, 10.0);
  cruising.traffic->step(DT);
  EXPECT_DOUBLE_EQ(at_speed->v, 10.0);
  EXPECT_NEAR(at_speed->s, 10.0 + 10.0 * DT, 1e-12);
}

TEST(LaneUpdate, WorksZoneSpeedIsSixtyFivePercentOfTheDesiredSpeed) {
  TrafficScene scene;
  scene.light(EAST).force_state(TrafficLight::GREEN);
  // Past the east line at s = 50, well inside the zone (x 50 … 90).
  Car* settled = scene.car(EAST, 60.0, 6.5);
  scene.traffic->step(DT);
  EXPECT_NEAR(settled->v, 6.5, 1e-12);

  TrafficScene entering;
  entering.light(EAST).force_state(TrafficLight::GREEN);
  Car* fast = entering.car(EAST, 60.0, 10.0);
  for (int i = 0; i < 60; ++i) entering.traffic->step(DT);
  EXPECT_LT(fast->v, 10.0);
  EXPECT_GT(fast->v, 6.5);
  for (int i = 0; i < 60 && fast->front_s() < 85.0; ++i) entering.traffic->step(DT);
  EXPECT_NEAR(fast->v, 6.5, 0.3);
}

TEST(LaneUpdate, ZoneTestUsesTheLineAndTheCarsEnds) {
  struct Case {
    Dir dir;
    double s;
    bool in_zone;
  };
  // East: from front at s = 50 until the rear passes x = 90. West (x = 160 − s): from front at
  // s = 70 until the rear passes x = 50, i.e. s = 112.
  const Case cases[] = {{EAST, 47.9, false}, {EAST, 48.0, true}, {EAST, 91.9, true}, {EAST, 92.1, false},
                        {WEST, 67.9, false}, {WEST, 68.0, true}, {WEST, 111.9, true}, {WEST, 112.1, false}};
  for (const Case& c : cases) {
    // The car alone in the traffic, its light green: the zone count is whether it is in the zone.
    TrafficScene scene;
    scene.light(c.dir).force_state(TrafficLight::GREEN);
    scene.car(c.dir, c.s, 0.0);
    EXPECT_EQ(scene.traffic->zone_count(c.dir), c.in_zone ? 1 : 0) << (c.dir == EAST ? "east " : "west ") << c.s;
    EXPECT_EQ(scene.traffic->zone_count(c.dir == EAST ? WEST : EAST), 0);
  }
}

// A car that stopped with its nose just over the line is still held there by its light, so it
// has not gone into the works: counting it would make the other side wait for it for ever. The
// front is 0.1 m past the east line (at s = 50).
TEST(LaneUpdate, ACarHeldWithItsNoseOverTheLineIsNotInTheWorks) {
  struct Case {
    TrafficLight::State light;
    Car::Amber choice;
    bool in_zone;
    const char* what;
  };
  for (const Case& c : {Case{TrafficLight::RED, Car::UNDECIDED, false, "held at red"},
                        Case{TrafficLight::RED, Car::STOP, false, "chose to stop at amber, now red"},
                        Case{TrafficLight::AMBER, Car::STOP, false, "chose to stop at amber"},
                        Case{TrafficLight::RED, Car::GO, true, "chose to go at amber: it carries on"},
                        Case{TrafficLight::GREEN, Car::UNDECIDED, true, "green"}}) {
    TrafficScene scene;
    scene.light(EAST).force_state(c.light);
    Car* car = scene.car(EAST, 48.1, 0.0);
    car->amber_choice = c.choice;
    EXPECT_EQ(scene.traffic->zone_count(EAST), c.in_zone ? 1 : 0) << c.what;
    // Past the crossing distance the light no longer holds it, whatever it chose.
    car->s = 48.0 + StopRule::LINE_CROSSED;
    EXPECT_EQ(scene.traffic->zone_count(EAST), 1) << c.what;
  }
}

TEST(LaneUpdate, FollowerKeepsBehindItsLeader) {
  TrafficScene scene;
  scene.light(EAST).force_state(TrafficLight::GREEN);
  Car* leader = scene.car(EAST, 30.0, 0.0);
  Car* follower = scene.car(EAST, 10.0, 10.0);
  // The leader is held in place by an obstacle just ahead of it.
  TrafficSeam::obstacles(*scene.traffic)[EAST] = {{leader->front_s() + 0.01, leader->front_s() + 5.0}};
  for (int i = 0; i < 300; ++i) TrafficSeam::update_lane(*scene.traffic, EAST, DT);
  EXPECT_LT(leader->v, 0.01);
  EXPECT_LT(follower->v, 0.01);
  const double gap = leader->rear_s() - follower->front_s();
  EXPECT_GT(gap, 1.0);  // about the jam distance of 1.6 m
  EXPECT_LT(gap, 2.0);
}

TEST(LaneUpdate, ObstaclesAheadBesideAndBehind) {
  struct Case {
    LaneInterval obstacle;
    double v;
    double v_after;
    const char* what;
  };
  // A car at s = 20 (rear 18, front 22).
  const double free_road = 5.0 + 2.2 * (1.0 - 0.0625) * DT;
  const Case cases[] = {
      {{19.0, 22.5}, 5.0, 5.0 - 9.0 * DT, "beside it and past its front: gap 0.05, full braking"},
      {{21.0, 23.0}, 5.0, 5.0 - 9.0 * DT, "at its front bumper: full braking"},
      {{19.0, 22.0}, 5.0, 5.0 - 9.0 * DT, "beside it up to its front: full braking"},
      {{19.0, 21.0}, 5.0, free_road, "beside it, ending short of its front: it drives away from it"},
      {{0.0, 1.0}, 0.0, 2.2 * DT, "wholly behind it: ignored, free road"},
      {{0.0, 18.0}, 5.0, free_road, "reaching just to its rear: left behind"},
      {{0.0, 17.99}, 5.0, free_road, "ending short of its rear: behind it"},
      {{30.0, 31.0}, 0.0, 2.2 * (1.0 - 0.04) * DT, "8 m ahead: a stopped leader at 8 m"},
  };
  for (const Case& c : cases) {
    TrafficScene scene;
    scene.light(EAST).force_state(TrafficLight::GREEN);
    Car* car = scene.car(EAST, 20.0, c.v);
    TrafficSeam::obstacles(*scene.traffic)[EAST] = {c.obstacle};
    TrafficSeam::update_lane(*scene.traffic, EAST, DT);
    EXPECT_NEAR(car->v, c.v_after, 1e-12) << c.what;
  }
}

// A car at 10 m/s whose line gap is `line_gap` when the east light shows amber.
Car* car_at_amber(TrafficScene& scene, double line_gap) {
  scene.light(EAST).force_state(TrafficLight::GREEN);
  scene.light(EAST).tap();
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::AMBER);
  const double stop = scene.traffic->level->stop_s[EAST];
  return scene.car(EAST, stop - 0.3 - line_gap - 2.0, 10.0);
}

TEST(StopRuleInTraffic, AmberDecisionHoldsThroughRedUntilTheLineIsCrossed) {
  TrafficScene scene;
  Car* going = car_at_amber(scene, 12.4);
  scene.traffic->step(DT);
  EXPECT_EQ(going->amber_choice, Car::GO);
  scene.light(EAST).force_state(TrafficLight::RED);
  const double stop = scene.traffic->level->stop_s[EAST];
  int steps = 0;
  while (going->front_s() < stop + 0.2 && steps < 200) {
    scene.traffic->step(DT);
    EXPECT_GT(going->v, 9.0) << "a car that chose to go is not held at red";
    ++steps;
  }
  EXPECT_GE(going->front_s(), stop + 0.2);
  EXPECT_EQ(going->amber_choice, Car::GO);  // reset only once it is seen past the line
  scene.traffic->step(DT);
  EXPECT_EQ(going->amber_choice, Car::UNDECIDED);
}

TEST(StopRuleInTraffic, CarThatChoseToStopStopsShortOfTheLineAndGoesAtGreen) {
  TrafficScene scene;
  Car* stopping = car_at_amber(scene, 12.6);
  scene.traffic->step(DT);
  EXPECT_EQ(stopping->amber_choice, Car::STOP);
  scene.light(EAST).force_state(TrafficLight::RED);
  for (int i = 0; i < 600; ++i) scene.traffic->step(DT);
  const double stop = scene.traffic->level->stop_s[EAST];
  EXPECT_LT(stopping->v, 0.05);
  // The line acts as a stopped leader 0.3 m short of it, kept at about the jam distance.
  EXPECT_LT(stopping->front_s(), stop - 0.3 - 1.0);
  EXPECT_GT(stopping->front_s(), stop - 0.3 - 2.5);
  EXPECT_EQ(stopping->amber_choice, Car::STOP);
  scene.light(EAST).force_state(TrafficLight::GREEN);
  scene.traffic->step(DT);
  EXPECT_EQ(stopping->amber_choice, Car::UNDECIDED);
  EXPECT_GT(stopping->v, 0.0);
}

TEST(StopRuleInTraffic, CarJustPastTheLineAtRedStaysPut) {
  TrafficScene scene;
  const double stop = scene.traffic->level->stop_s[EAST];
  Car* car = scene.car(EAST, stop + 0.1 - 2.0, 0.0);
  ASSERT_NEAR(car->front_s(), stop + 0.1, 1e-12);
  for (int i = 0; i < 90; ++i) scene.traffic->step(DT);
  EXPECT_EQ(car->v, 0.0);
  EXPECT_NEAR(car->front_s(), stop + 0.1, 1e-12);
}

TEST(StopRuleInTraffic, FrontExactlyTwentyCentimetresPastTheLineHasCrossedIt) {
  TrafficScene scene;
  const double stop = scene.traffic->level->stop_s[EAST];
  Car* crossed = scene.car(EAST, stop + 0.2 - 2.0, 5.0);
  ASSERT_EQ(crossed->front_s(), stop + 0.2);  // exact in binary for this line
  crossed->amber_choice = Car::STOP;
  scene.traffic->step(DT);
  EXPECT_GT(crossed->v, 5.0) << "the red light no longer affects it";
  EXPECT_EQ(crossed->amber_choice, Car::UNDECIDED);

  TrafficScene short_of_it;
  Car* held = short_of_it.car(EAST, stop + 0.19 - 2.0, 5.0);
  short_of_it.traffic->step(DT);
  EXPECT_NEAR(held->v, 5.0 - 9.0 * DT, 1e-12);
}

// ---- passing and removal ------------------------------------------------------------------

TEST(Passing, RemovedOnlyOnceTheRearHasPassedTheEndWithTheEventInTheSameStep) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  scene.light(WEST).force_state(TrafficLight::GREEN);
  const double end = m.level->lanes[WEST].length;
  // Front already past the end, rear 0.2 m short of it, at its desired speed.
  Car* car = scene.car(WEST, end + 2.0 - 0.2, 10.0);
  ASSERT_GT(car->front_s(), end);
  int events = 0;
  int passed_at_event = -1;
  bool listed_at_event = false;
  m.car_passed.connect([&](Car* c) {
    ++events;
    EXPECT_EQ(c, car);
    passed_at_event = m.passed;
    listed_at_event = contains(m.cars(WEST), c);
  });

  m.step(0.01);  // 0.1 m: rear still short of the end
  EXPECT_EQ(events, 0);
  EXPECT_EQ(m.passed, 0);
  EXPECT_TRUE(contains(m.cars(WEST), car));
  EXPECT_FALSE(car->is_queued_for_deletion());

  m.step(DT);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(passed_at_event, 1);
  EXPECT_TRUE(listed_at_event);  // announced just before it leaves the list
  EXPECT_EQ(m.passed, 1);
  EXPECT_FALSE(contains(m.cars(WEST), car));
  EXPECT_TRUE(car->is_queued_for_deletion());
  EXPECT_EQ(m.score(), 10);
}

TEST(Score, PointsMinusCrashesMinusWholeAnger) {
  struct Case {
    int passed, crashes;
    double anger;
    int score;
  };
  const Case cases[] = {{7, 1, 12.9, -42}, {0, 0, 0.999, 0}, {3, 0, 30.5, 0}, {0, 2, 0.0, -200}, {12, 0, 1.0, 119}};
  for (const Case& c : cases) {
    TrafficManager m;
    m.passed = c.passed;
    m.crashes = c.crashes;
    m.anger = c.anger;
    EXPECT_EQ(m.score(), c.score) << c.passed << " " << c.crashes << " " << c.anger;
  }
}

TEST(Anger, HonkingLaneCarsCostHalfAPointPerSecond) {
  TrafficScene scene;
  // Two cars queued at red: after 25 s of waiting they honk.
  Car* front = scene.car(EAST, scene.traffic->level->stop_s[EAST] - 2.3, 0.0);
  scene.car(EAST, front->s - 4.0 - 1.6, 0.0);  // at the jam distance: it stays put
  for (int i = 0; i < 30 * 30; ++i) scene.traffic->step(DT);
  // 5 s of honking by two cars, give or take a step.
  EXPECT_NEAR(scene.traffic->anger, 2 * 0.5 * 5.0, 2 * 0.5 * DT + 1e-9);
}

// ---- lists and counts ---------------------------------------------------------------------

TEST(Counts, QueueCountReachesFortyFiveMetresBeforeTheLine) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  const double stop = m.level->stop_s[EAST];
  scene.car(EAST, stop - 44.9 - 2.0, 0.0);  // counts
  scene.car(EAST, stop - 45.0 - 2.0, 0.0);  // exactly 45 m: does not
  EXPECT_EQ(m.queue_count(EAST), 1);
  scene.car(WEST, m.level->stop_s[WEST] - 2.0, 0.0);  // front on the line: past it
  scene.car(WEST, m.level->stop_s[WEST] - 2.0 - 0.01, 0.0);
  EXPECT_EQ(m.queue_count(WEST), 1);
}

TEST(Counts, ZoneCountIncludesWrecksButNotLooseCars) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  scene.car(EAST, 60.0, 0.0);
  Car* wreck = scene.car(EAST, 70.0, 0.0);
  wreck->crash(1.0);
  scene.car(EAST, 20.0, 0.0);  // before the line
  scene.loose_car(EAST, 70.0, 34.5);
  EXPECT_EQ(m.zone_count(EAST), 2);
  EXPECT_EQ(m.zone_count(WEST), 0);
}

TEST(Lists, AllCarsAndTowNeedsRunEastWestLoose) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  Car* w = scene.car(WEST, 30.0, 0.0);
  Car* e1 = scene.car(EAST, 40.0, 0.0);
  Car* e2 = scene.car(EAST, 20.0, 0.0);
  Car* loose = scene.loose_car(WEST, 100.0, 42.0);
  EXPECT_EQ(m.all_cars(), (std::vector<Car*>{e1, e2, w, loose}));
  EXPECT_EQ(m.all_car_count(), 4U);
  loose->set_stuck();
  w->crash(-1.0);
  e2->crash(1.0);
  EXPECT_EQ(m.cars_needing_tow(), (std::vector<Car*>{e2, w, loose}));
  e2->set_tow(Car::QUEUED);
  std::vector<Car*> buffer{e1, e1, e1};
  m.cars_needing_tow(buffer);
  EXPECT_EQ(buffer, (std::vector<Car*>{w, loose}));
}

TEST(Crew, TakeAndReleaseMoveACarOutOfTraffic) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  Car* wreck = scene.car(EAST, 40.0, 0.0);
  m.take_car(wreck);
  EXPECT_TRUE(m.cars(EAST).empty());
  EXPECT_EQ(m.loose_cars(), std::vector<Car*>{wreck});
  m.take_car(wreck);  // already loose: not listed twice
  EXPECT_EQ(m.loose_cars().size(), 1U);
  m.release_car(wreck);
  EXPECT_TRUE(m.loose_cars().empty());
  EXPECT_EQ(m.recovered, 1);
  m.release_car(wreck);  // not listed any more: not counted again
  EXPECT_EQ(m.recovered, 1);
}

TEST(Crew, RequestQueuesOnlyCarsThatNeedATow) {
  TrafficScene scene;
  RecoveryCrew& crew = *scene.traffic->crew;
  Car* moving = scene.car(EAST, 40.0, 5.0);
  Car* wreck = scene.car(EAST, 20.0, 0.0);
  wreck->crash(1.0);
  EXPECT_FALSE(crew.request(nullptr));
  EXPECT_FALSE(crew.request(moving));
  EXPECT_TRUE(crew.request(wreck));
  EXPECT_EQ(wreck->tow, Car::QUEUED);
  EXPECT_FALSE(crew.request(wreck));  // queued cars no longer need a tow
  EXPECT_EQ(crew.job_count(), 1U);
  EXPECT_EQ(crew.job(0), wreck);
  crew.step(DT);
  EXPECT_FALSE(crew.away());
  EXPECT_TRUE(contains(scene.traffic->cars(EAST), wreck)) << "without a digger nothing is towed";
}

// ---- the whole step -----------------------------------------------------------------------

// The traffic moves only in the steps its simulation runs: frames alone, running or not,
// never step it (so play and the headless run take the same steps).
TEST(Step, NeverStepsByItselfNorBeforeSetup) {
  TrafficManager loose_manager;
  loose_manager.step(DT);  // no level: nothing to do, nothing to crash on
  EXPECT_EQ(loose_manager.elapsed, 0.0);

  TrafficScene scene;
  for (const bool running : {false, true}) {
    scene.traffic->running = running;
    scene.tree.set_time_scale(2.0);
    scene.tree.frame(0.25);
    EXPECT_EQ(scene.traffic->elapsed, 0.0) << running;
  }
  scene.traffic->step(DT);
  EXPECT_DOUBLE_EQ(scene.traffic->elapsed, DT);
}

TEST(Step, LightsAdvanceBeforeTheLanesReadThem) {
  // A car 5 m short of its line at 10 m/s would go at amber. In the step in which the amber
  // runs out it already sees red, so it makes no amber decision and is held.
  for (const double left : {0.5, 1.0}) {
    TrafficScene scene;
    Car* car = car_at_amber(scene, 5.0);
    scene.light(EAST).advance(2.0 - left);
    scene.traffic->step(0.5);
    const bool turned_red = left == 0.5;
    EXPECT_EQ(scene.light(EAST).state, turned_red ? TrafficLight::RED : TrafficLight::AMBER);
    EXPECT_EQ(car->amber_choice, turned_red ? Car::UNDECIDED : Car::GO);
  }
}

TEST(Step, OpposingTrafficOnItsOwnLanesPassesWithoutCrashing) {
  TrafficScene scene(traffic_test::straight_level(77), true);
  TrafficManager& m = *scene.traffic;
  m.lights[EAST]->force_state(TrafficLight::GREEN);
  m.lights[WEST]->force_state(TrafficLight::GREEN);
  std::size_t most = 0;
  for (int i = 0; i < 30 * 120; ++i) {
    m.step(DT);
    most = std::max(most, m.all_car_count());
  }
  EXPECT_EQ(m.crashes, 0);
  EXPECT_GT(m.passed, 10);
  EXPECT_GT(most, 4U);
  EXPECT_EQ(m.score(), m.passed * 10 - static_cast<int>(m.anger));
}

TEST(Step, SameSeedGivesTheSameTraffic) {
  auto run = [](std::int64_t seed) {
    TrafficScene scene(traffic_test::straight_level(seed), true);
    std::vector<double> trace;
    for (int i = 0; i < 30 * 60; ++i) {
      scene.traffic->step(DT);
      if (i % 30 == 0) {
        for (const Car* c : scene.traffic->all_cars()) trace.push_back(c->s);
      }
    }
    trace.push_back(scene.traffic->passed);
    return trace;
  };
  EXPECT_EQ(run(31), run(31));
  EXPECT_NE(run(31), run(32));
}

// ---- tap picking --------------------------------------------------------------------------

struct TapScene {
  TrafficScene scene;
  Camera* camera;

  explicit TapScene(glm::vec2 view = {1000.0F, 700.0F}) {
    const glm::vec3 pivot(70.0F, traffic_test::Y, 36.0F);
    camera = traffic_test::player_camera(scene.tree, pivot, 52.0, view);
  }
  TrafficManager& traffic() { return *scene.traffic; }
  glm::vec2 project(const glm::vec3& p) const { return camera->world_to_screen(p); }
  glm::vec2 light_top(Dir d) { return project(scene.light(d).tap_point()); }

  // A crashed car whose tap point (1 m above it) projects to the given screen position.
  Car* wreck_under(const glm::vec2& screen) {
    const Ray ray = camera->screen_to_ray(screen);
    const float y = traffic_test::Y + 1.0F;
    const float t = (y - ray.origin.y) / ray.direction.y;
    return wreck_at(ray.origin + ray.direction * t - glm::vec3(0.0F, 1.0F, 0.0F));
  }
  Car* wreck_at(const glm::vec3& ground) {
    Car* car = scene.loose_car(EAST, ground.x, ground.z);
    car->ground_pos = ground;
    car->sync_transform();
    car->crash(1.0);
    return car;
  }
  bool tap(const glm::vec2& at) { return traffic().handle_tap(at, *camera); }
};

TEST(TapPicking, ReachIsSeventyPixelsOrNinePercentOfTheViewHeight) {
  TapScene taps;
  const glm::vec2 top = taps.light_top(EAST);
  // Level with the lamp, on the side away from its hint: the base is further down the screen.
  EXPECT_FALSE(taps.tap(top + glm::vec2(-70.5F, 0.0F)));
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_TRUE(taps.scene.light(EAST).hint()->visible);
  EXPECT_TRUE(taps.tap(top + glm::vec2(-69.5F, 0.0F)));
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::GREEN);

  TapScene tall({1000.0F, 1000.0F});  // reach 90 pixels
  EXPECT_TRUE(tall.tap(tall.light_top(WEST) + glm::vec2(85.0F, 0.0F)));
  EXPECT_EQ(tall.scene.light(WEST).state, TrafficLight::GREEN);
}

TEST(TapPicking, FirstLightTapHidesBothHintsAndAmberTapsStillCount) {
  TapScene taps;
  EXPECT_TRUE(taps.tap(taps.light_top(WEST)));
  EXPECT_EQ(taps.scene.light(WEST).state, TrafficLight::GREEN);
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_FALSE(taps.scene.light(EAST).hint()->visible);
  EXPECT_FALSE(taps.scene.light(WEST).hint()->visible);
  EXPECT_TRUE(taps.tap(taps.light_top(WEST)));
  EXPECT_EQ(taps.scene.light(WEST).state, TrafficLight::AMBER);
  // The light refuses a tap at amber, but the tap was handled.
  EXPECT_TRUE(taps.tap(taps.light_top(WEST)));
  EXPECT_EQ(taps.scene.light(WEST).state, TrafficLight::AMBER);
  // The base counts as much as the lamp.
  EXPECT_TRUE(taps.tap(taps.project(taps.scene.light(EAST).global_position())));
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::GREEN);
}

TEST(TapPicking, NearerWreckBeatsTheLightAndTiesGoToTheLight) {
  TapScene taps;
  const glm::vec2 at = taps.light_top(EAST) + glm::vec2(-60.0F, 0.0F);
  Car* wreck = taps.wreck_under(at + glm::vec2(-40.0F, 0.0F));
  ASSERT_NEAR(glm::distance(taps.project(wreck->global_position() + glm::vec3(0, 1, 0)), at), 40.0, 0.01);
  EXPECT_TRUE(taps.tap(at));
  EXPECT_EQ(wreck->tow, Car::QUEUED);
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_TRUE(taps.scene.light(EAST).hint()->visible) << "no light was tapped";

  // A wreck whose point is the lamp itself is exactly as far: the light wins.
  TapScene tie;
  Car* twin = tie.wreck_at(tie.scene.light(EAST).tap_point() - glm::vec3(0.0F, 1.0F, 0.0F));
  EXPECT_TRUE(tie.tap(tie.light_top(EAST) + glm::vec2(-30.0F, 0.0F)));
  EXPECT_EQ(tie.scene.light(EAST).state, TrafficLight::GREEN);
  EXPECT_EQ(twin->tow, Car::NONE);
}

TEST(TapPicking, WreckOutOfReachAndEmptyTapsChangeNothing) {
  TapScene taps;
  const glm::vec2 nowhere(500.0F, 650.0F);
  ASSERT_GT(glm::distance(nowhere, taps.light_top(EAST)), 150.0F);
  ASSERT_GT(glm::distance(nowhere, taps.light_top(WEST)), 150.0F);
  Car* far = taps.wreck_under(nowhere + glm::vec2(75.0F, 0.0F));
  EXPECT_FALSE(taps.tap(nowhere));
  EXPECT_EQ(far->tow, Car::NONE);
  EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_EQ(taps.scene.light(WEST).state, TrafficLight::RED);
  EXPECT_TRUE(taps.scene.light(EAST).hint()->visible);
  EXPECT_TRUE(taps.scene.light(WEST).hint()->visible);

  Car* near = taps.wreck_under(nowhere + glm::vec2(-65.0F, 0.0F));
  EXPECT_TRUE(taps.tap(nowhere));
  EXPECT_EQ(near->tow, Car::QUEUED);
  EXPECT_EQ(far->tow, Car::NONE);
  // Queued, it no longer needs a tow: a second tap finds nothing.
  EXPECT_FALSE(taps.tap(nowhere));
}

TEST(TapPicking, LightsBehindTheCameraAreSkipped) {
  TrafficScene scene;
  // Looking at a point south of the road: the camera stands over the road, both lights behind
  // or beside it; the west light (z = 41) lies behind.
  Camera* cam = traffic_test::player_camera(scene.tree, glm::vec3(90.0F, traffic_test::Y, -20.0F), 30.0,
                                            {1000.0F, 700.0F});
  ASSERT_TRUE(cam->is_position_behind(scene.light(WEST).tap_point()));
  const glm::vec2 mirrored = cam->world_to_screen(scene.light(WEST).tap_point());
  EXPECT_FALSE(scene.traffic->handle_tap(mirrored, *cam));
  EXPECT_EQ(scene.light(WEST).state, TrafficLight::RED);
}


// ---- tap targets: picked through the camera, acted on without it ------------------------------

TEST(TapTargets, PickingNamesWhatATapWouldHitAndChangesNothing) {
  struct Case {
    const char* what;
    TapTarget::Kind kind;
    Dir light;
  };
  for (const Case& c : {Case{"east lamp", TapTarget::LIGHT, EAST}, Case{"west lamp", TapTarget::LIGHT, WEST},
                        Case{"wreck", TapTarget::CAR, EAST}, Case{"nothing", TapTarget::NONE, EAST}}) {
    TapScene taps;
    // Two wrecks so that the one picked is told apart by its serial; the second well away
    // from every other point, the first out of reach.
    Car* far = taps.wreck_under({150.0F, 650.0F});
    Car* wreck = taps.wreck_under({500.0F, 650.0F});
    ASSERT_NE(far->serial, wreck->serial);
    glm::vec2 at(300.0F, 650.0F);  // nothing within reach
    for (const Dir d : {EAST, WEST}) {
      ASSERT_GT(glm::distance(at, taps.light_top(d)), 150.0F);
      ASSERT_GT(glm::distance(at, taps.project(taps.scene.light(d).global_position())), 150.0F);
    }
    if (c.kind == TapTarget::LIGHT) at = taps.light_top(c.light);
    if (c.kind == TapTarget::CAR) at = {500.0F, 650.0F};
    const TapTarget target = taps.traffic().pick_tap(at, *taps.camera);
    EXPECT_EQ(target.kind, c.kind) << c.what;
    if (c.kind == TapTarget::LIGHT) {
      EXPECT_EQ(target.light, c.light) << c.what;
    }
    if (c.kind == TapTarget::CAR) {
      EXPECT_EQ(target.car, wreck->serial) << c.what;
    }
    // Only looked: the lights, their hints and the wrecks are as they were.
    EXPECT_EQ(taps.scene.light(EAST).state, TrafficLight::RED) << c.what;
    EXPECT_EQ(taps.scene.light(WEST).state, TrafficLight::RED) << c.what;
    EXPECT_TRUE(taps.scene.light(EAST).hint()->visible) << c.what;
    EXPECT_EQ(wreck->tow, Car::NONE) << c.what;
    EXPECT_EQ(taps.traffic().crew->job_count(), 0U) << c.what;

    // Acting on it does what the tap itself does.
    EXPECT_EQ(taps.traffic().apply_tap(target), c.kind != TapTarget::NONE) << c.what;
    const bool light_tapped = c.kind == TapTarget::LIGHT;
    EXPECT_EQ(taps.scene.light(c.light).state, light_tapped ? TrafficLight::GREEN : TrafficLight::RED) << c.what;
    EXPECT_EQ(taps.scene.light(EAST).hint()->visible, !light_tapped) << c.what;
    EXPECT_EQ(taps.scene.light(WEST).hint()->visible, !light_tapped) << c.what;
    EXPECT_EQ(wreck->tow, c.kind == TapTarget::CAR ? Car::QUEUED : Car::NONE) << c.what;
    EXPECT_EQ(far->tow, Car::NONE) << c.what;
  }
}

TEST(TapTargets, ACarIsFoundBySerialAmongTheCarsNeedingATow) {
  TapScene taps;
  TrafficManager& m = taps.traffic();
  Car* first = taps.wreck_at({60.0F, traffic_test::Y, 30.0F});
  Car* second = taps.wreck_at({70.0F, traffic_test::Y, 30.0F});
  Car* sound = taps.scene.car(EAST, 20.0, 0.0);
  const auto car = [](const Car* c) { return TapTarget{TapTarget::CAR, EAST, c->serial}; };
  // The sound car needs no tow: nothing happens to it.
  EXPECT_FALSE(m.apply_tap(car(sound)));
  EXPECT_EQ(sound->tow, Car::NONE);
  // No car has that serial.
  EXPECT_FALSE(m.apply_tap({TapTarget::CAR, EAST, 1000}));
  EXPECT_FALSE(m.apply_tap({TapTarget::CAR, EAST, -1}));
  EXPECT_FALSE(m.apply_tap({}));
  EXPECT_EQ(m.crew->job_count(), 0U);
  // The second wreck, and only it, goes to the crew; once queued it no longer needs a tow.
  EXPECT_TRUE(m.apply_tap(car(second)));
  EXPECT_EQ(second->tow, Car::QUEUED);
  EXPECT_EQ(first->tow, Car::NONE);
  EXPECT_FALSE(m.apply_tap(car(second)));
  EXPECT_EQ(m.crew->job_count(), 1U);
  EXPECT_TRUE(m.apply_tap(car(first)));
  EXPECT_EQ(m.crew->job_count(), 2U);
}

TEST(TapTargets, ALightTapAtAmberIsTakenAndHandleTapIsPickThenApply) {
  // The same taps by handle_tap and by pick_tap then apply_tap, side by side: the same answers
  // and the same lights after each.
  TapScene by_handle;
  TapScene by_parts;
  const std::vector<glm::vec2> taps = {by_handle.light_top(WEST), by_handle.light_top(WEST),
                                       by_handle.light_top(WEST), {300.0F, 650.0F}, by_handle.light_top(EAST)};
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const bool handled = by_handle.tap(taps[i]);
    const bool applied = by_parts.traffic().apply_tap(by_parts.traffic().pick_tap(taps[i], *by_parts.camera));
    EXPECT_EQ(handled, applied) << "tap " << i;
    for (const Dir d : {EAST, WEST}) EXPECT_EQ(by_handle.scene.light(d).state, by_parts.scene.light(d).state) << i;
  }
  EXPECT_EQ(by_parts.scene.light(WEST).state, TrafficLight::AMBER);
  EXPECT_EQ(by_parts.scene.light(EAST).state, TrafficLight::GREEN);
  // The third tap found the west light at amber: it ignored it, but the tap counted.
  TapScene amber;
  amber.scene.light(WEST).force_state(TrafficLight::AMBER);
  EXPECT_TRUE(amber.traffic().apply_tap({TapTarget::LIGHT, WEST, -1}));
  EXPECT_EQ(amber.scene.light(WEST).state, TrafficLight::AMBER);
}


// A head-on pair remembers each other: a tap on either wreck sends the crew for both, and
// for nothing else. A car that ran into a wreck already standing takes that wreck along.
TEST(TapTargets, ATapOnOneWreckOfAPairSendsTheCrewForBoth) {
  for (const bool tap_the_lane_car : {true, false}) {
    TrafficScene scene;
    TrafficManager& m = *scene.traffic;
    Car* lane_car = scene.car(EAST, 70.0, 0.0);
    // Head-on in the east lane: a west-bound car off its lane, nose to nose with it.
    Car* oncoming = scene.loose_car(WEST, 73.0, traffic_test::EAST_Z, {-1.0F, 0.0F, 0.0F});
    Car* bystander = scene.car(WEST, 20.0, 0.0);
    bystander->crash(1.0);
    TrafficSeam::detect_crashes(m);
    ASSERT_TRUE(lane_car->crashed);
    ASSERT_TRUE(oncoming->crashed);
    EXPECT_EQ(lane_car->crash_partner, oncoming->serial);
    EXPECT_EQ(oncoming->crash_partner, lane_car->serial);
    EXPECT_EQ(bystander->crash_partner, -1);

    Car* tapped = tap_the_lane_car ? lane_car : oncoming;
    EXPECT_TRUE(m.apply_tap({TapTarget::CAR, EAST, tapped->serial}));
    EXPECT_EQ(lane_car->tow, Car::QUEUED);
    EXPECT_EQ(oncoming->tow, Car::QUEUED);
    EXPECT_EQ(bystander->tow, Car::NONE);
    EXPECT_EQ(m.crew->job_count(), 2U);
    // The other of the pair no longer needs a tow: tapping it does nothing more.
    EXPECT_FALSE(m.apply_tap({TapTarget::CAR, EAST, (tap_the_lane_car ? oncoming : lane_car)->serial}));
    EXPECT_EQ(m.crew->job_count(), 2U);
  }

  // Into a wreck already standing: the newcomer remembers it, the old wreck keeps no partner.
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  Car* wreck = scene.car(EAST, 70.0, 0.0);
  wreck->crash(1.0);
  Car* late = scene.loose_car(WEST, 73.0, traffic_test::EAST_Z, {-1.0F, 0.0F, 0.0F});
  TrafficSeam::detect_crashes(m);
  ASSERT_TRUE(late->crashed);
  EXPECT_EQ(late->crash_partner, wreck->serial);
  EXPECT_EQ(wreck->crash_partner, -1);
  EXPECT_TRUE(m.apply_tap({TapTarget::CAR, EAST, wreck->serial}));
  EXPECT_EQ(late->tow, Car::NONE);
  EXPECT_TRUE(m.apply_tap({TapTarget::CAR, EAST, late->serial}));
  EXPECT_EQ(m.crew->job_count(), 2U);
}

}  // namespace
