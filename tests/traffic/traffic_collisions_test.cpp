// The traffic manager's collision side: crashes between cars and with the digger, lane
// obstacles, the crew's lane questions and the roadside objects.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <limits>

#include <gtest/gtest.h>

#include "core/rng.h"
#include "level/level_generator.h"
#include "traffic/bypass.h"
#include "traffic/recovery_crew.h"
#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"
#include "traffic/traffic_seam.h"
#include "world/world_builder.h"

namespace {

using traffic_test::EAST_Z;
using traffic_test::TrafficScene;
using traffic_test::WEST_Z;

constexpr double DT = 1.0 / 30.0;

int smoke_plumes(const Car& car) {
  int n = 0;
  for (std::size_t i = 0; i < car.child_count(); ++i) n += car.child(i)->name == "SmokePlume" ? 1 : 0;
  return n;
}

// A west-bound car on a path along the east lane's line, as in the works zone where both
// directions share the open lane.
Car* westbound_on_east_line(TrafficScene& scene, double x) {
  Car* car = scene.car(WEST, 0.0, 0.0);
  car->path = traffic_test::straight_lane(EAST_Z, false);
  car->s = 160.0 - x;
  car->sync_transform();
  return car;
}

struct Events {
  std::vector<glm::vec3> crashes;
  std::vector<std::pair<Car*, std::string>> stuck;
  explicit Events(TrafficManager& m) {
    m.crashed.connect([this](glm::vec3 p) { crashes.push_back(p); });
    m.car_stuck.connect([this](Car* c, std::string_view r) { stuck.emplace_back(c, std::string(r)); });
  }
};

TEST(Crashes, HeadOnAtTheSumOfShrunkHalfLengths) {
  for (const auto& [gap, crash] : {std::pair{3.8, true}, std::pair{3.81, false}}) {
    TrafficScene scene;
    Events events(*scene.traffic);
    Car* east = scene.car(EAST, 60.0, 0.0);
    Car* west = westbound_on_east_line(scene, 60.0 + gap);
    TrafficSeam::detect_crashes(*scene.traffic);
    EXPECT_EQ(east->crashed, crash) << gap;
    EXPECT_EQ(west->crashed, crash) << gap;
    EXPECT_EQ(scene.traffic->crashes, crash ? 1 : 0) << gap;
    ASSERT_EQ(events.crashes.size(), crash ? 1U : 0U) << gap;
    if (crash) {
      // Counted at the midpoint of the two cars.
      EXPECT_NEAR(events.crashes[0].x, 60.0 + gap / 2.0, 1e-4);
      EXPECT_NEAR(events.crashes[0].z, EAST_Z, 1e-5);
      EXPECT_NEAR(events.crashes[0].y, traffic_test::Y, 1e-5);
    }
  }
}

// What a crash draws from the traffic's motion stream, in order: the side, then the spin of
// each car that crashes now (the first of the pair, then the second; a wreck draws none). The
// spins then play out in the lane update's steps, before the crash pass looks again.
TEST(Crashes, SidesAndSpinsComeFromTheMotionStreamInAFixedOrderAndPlayInSteps) {
  struct Case {
    const char* what;
    bool east_wrecked;  // the east car was a wreck already
    bool digger;        // a lane car into the digger instead of a head-on pair
  };
  const Case cases[] = {
      {"head-on pair", false, false},
      {"a car into a wreck", true, false},
      {"a lane car into the digger", false, true},
  };
  for (const Case& c : cases) {
    TrafficScene scene;
    TrafficManager& m = *scene.traffic;
    Node* digger = nullptr;
    if (c.digger) {
      digger = scene.tree.root().make_child<Node>("Digger");
      digger->set_position({70.0F, traffic_test::Y, EAST_Z});
      m.crew->digger = digger;
      m.crew->state = RecoveryCrew::TRAVEL;
    }
    Car* east = scene.car(EAST, c.digger ? 66.0 : 60.0, 0.0);
    Car* west = c.digger ? nullptr : westbound_on_east_line(scene, 63.0);
    if (c.east_wrecked) east->crash(1.0, 0.4);
    const double east_spin_before = east->spin();
    Rng replay = TrafficSeam::motion_rng(m);
    const std::uint64_t draws_before = replay.draw_count();
    TrafficSeam::detect_crashes(m);
    ASSERT_TRUE(east->crashed) << c.what;

    const double side = replay.randf() < 0.5 ? 1.0 : -1.0;
    double east_to = 0.0;
    double west_to = 0.0;
    if (!c.east_wrecked) east_to = side * replay.randf_range(Car::CRASH_SPIN_MIN, Car::CRASH_SPIN_MAX);
    if (west != nullptr) west_to = -side * replay.randf_range(Car::CRASH_SPIN_MIN, Car::CRASH_SPIN_MAX);
    EXPECT_EQ(TrafficSeam::motion_rng(m).draw_count(), replay.draw_count()) << c.what;
    EXPECT_EQ(TrafficSeam::motion_rng(m).draw_count() - draws_before, c.east_wrecked || c.digger ? 2U : 3U) << c.what;
    EXPECT_EQ(TrafficSeam::motion_rng(m).randi(), replay.randi()) << c.what << ": the stream goes on in step";

    // Frames alone spin nothing; the lane update's steps spin each car to its drawn angle in
    // SPIN_SECONDS.
    for (int i = 0; i < 30; ++i) scene.tree.frame(DT);
    EXPECT_EQ(east->spin(), east_spin_before) << c.what;
    for (int i = 0; i < static_cast<int>(std::lround(Car::SPIN_SECONDS / DT)); ++i) {
      TrafficSeam::update_lane(m, EAST, DT);
      TrafficSeam::update_lane(m, WEST, DT);
    }
    if (c.east_wrecked) {
      EXPECT_EQ(east->spin(), 0.4) << c.what << ": a wreck spins no more";
    } else {
      EXPECT_EQ(east->spin(), east_to) << c.what;
    }
    if (west != nullptr) {
      ASSERT_TRUE(west->crashed);
      EXPECT_EQ(west->spin(), west_to) << c.what;
      EXPECT_FALSE(west->in_motion()) << c.what;
    }
    EXPECT_FALSE(east->in_motion()) << c.what;
  }
}

// Many cars of both directions: every head-on pair that touches crashes, and no other car,
// whatever order the west lane's list holds its cars in (front first, as the lanes keep them,
// the other way round, or shuffled) and with a long truck among them.
TEST(Crashes, EveryTouchingPairAmongManyWhateverTheWestListsOrder) {
  struct Pair {
    double x;         // the east car's centre
    double overlap;   // how far the shrunk bodies reach into each other (< 0: apart), m
    ModelLibrary::Vehicle west_kind;
  };
  const std::vector<Pair> pairs = {
      {12.0, 0.8, ModelLibrary::SEDAN},   {30.0, -0.7, ModelLibrary::SEDAN}, {47.0, 0.1, ModelLibrary::HATCH},
      {61.0, 1.3, ModelLibrary::SEDAN},   {80.0, -2.0, ModelLibrary::TRUCK}, {96.0, 0.9, ModelLibrary::TRUCK},
      {118.0, -0.1, ModelLibrary::SEDAN}, {140.0, 2.0, ModelLibrary::VAN},
  };
  constexpr double SHRINK = 0.95;  // the crash test's share of a car's length
  for (const char* order : {"front first", "rear first", "shuffled"}) {
    TrafficScene scene;
    std::vector<Car*> east;
    std::vector<Car*> west(pairs.size());
    for (const Pair& p : pairs) east.push_back(scene.car(EAST, p.x, 0.0));
    // The west list in the order made: front first is the smallest x first.
    std::vector<std::size_t> made = {0, 1, 2, 3, 4, 5, 6, 7};
    if (std::string(order) == "rear first") std::reverse(made.begin(), made.end());
    if (std::string(order) == "shuffled") made = {3, 0, 6, 1, 7, 4, 2, 5};
    for (const std::size_t k : made) {
      Car* w = scene.car(WEST, 0.0, 0.0, pairs[k].west_kind);
      w->path = traffic_test::straight_lane(EAST_Z, false);
      const double centres = SHRINK * (east[k]->half_length + w->half_length) - pairs[k].overlap;
      w->s = 160.0 - (pairs[k].x + centres);
      w->sync_transform();
      west[k] = w;
    }
    TrafficSeam::detect_crashes(*scene.traffic);
    int touching = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      const bool hit = pairs[k].overlap > 0.0;
      EXPECT_EQ(east[k]->crashed, hit) << order << ", pair at x " << pairs[k].x;
      EXPECT_EQ(west[k]->crashed, hit) << order << ", pair at x " << pairs[k].x;
      touching += hit ? 1 : 0;
    }
    EXPECT_EQ(scene.traffic->crashes, touching) << order;
  }
}

// Crashes are only looked for where cars end a step, so a hitch at game speed 3 must not
// become one long step: a head-on pair 8 m apart closing at 28 m/s would end a 0.75 s step
// 13 m past each other, never seen touching. The game hands the simulation its frame time,
// which runs in fixed steps whatever the frame.
TEST(Crashes, LongOrSpedUpFramesStillCatchAHeadOnPair) {
  struct Case {
    double frame;  // real seconds
    double time_scale;
  };
  for (const Case& c : {Case{0.25, 3.0}, Case{0.25, 1.0}, Case{0.05, 3.0}, Case{1.0 / 60.0, 3.0}}) {
    TrafficScene scene;
    scene.light(EAST).force_state(TrafficLight::GREEN);
    scene.light(WEST).force_state(TrafficLight::GREEN);
    // Both beyond the works zone, where nothing slows them.
    Car* east = scene.car(EAST, 110.0, 14.0, ModelLibrary::SEDAN, 14.0);
    Car* west = westbound_on_east_line(scene, 118.0);
    west->v = 14.0;
    west->desired_speed = 14.0;
    Simulation sim(*scene.traffic);
    const double until = 0.75;
    const long frames = std::lround(until / (c.frame * c.time_scale));
    for (long i = 0; i < frames; ++i) sim.advance(c.frame * c.time_scale);
    EXPECT_TRUE(east->crashed && west->crashed) << c.frame << " s at speed " << c.time_scale;
    EXPECT_EQ(scene.traffic->crashes, 1) << c.frame << " s at speed " << c.time_scale;
    // Whole fixed steps of the frames' time; the rest waits for the next frame.
    const double steps = std::floor(static_cast<double>(frames) * c.frame * c.time_scale / Simulation::STEP + 1e-6);
    EXPECT_NEAR(scene.traffic->elapsed, steps * Simulation::STEP, 1e-9) << c.frame << " s at speed " << c.time_scale;
  }
}

TEST(Crashes, OpposingCarsSideBySideNeverCrash) {
  TrafficScene scene;
  Car* east = scene.car(EAST, 70.0, 0.0);
  Car* west = scene.car(WEST, 90.0, 0.0);  // x = 70 on its own lane, 3 m away
  Car* close = scene.car(WEST, 0.0, 0.0);  // 1.6 m away: still 0.07 m clear of the shrunk widths
  close->path = traffic_test::straight_lane(EAST_Z + 1.6F, false);
  close->s = 90.0;
  close->sync_transform();
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_FALSE(east->crashed);
  EXPECT_FALSE(west->crashed);
  EXPECT_FALSE(close->crashed);
  EXPECT_EQ(scene.traffic->crashes, 0);
}

TEST(Crashes, WreckHitByAnotherCarCountsAgainButTwoWrecksNever) {
  TrafficScene scene;
  Car* east = scene.car(EAST, 60.0, 0.0);
  Car* west = westbound_on_east_line(scene, 63.0);
  TrafficSeam::detect_crashes(*scene.traffic);
  ASSERT_EQ(scene.traffic->crashes, 1);
  TrafficSeam::detect_crashes(*scene.traffic);  // both crashed: nothing more
  EXPECT_EQ(scene.traffic->crashes, 1);
  Car* late = westbound_on_east_line(scene, 57.0);  // a second west-bound car into the wreck's rear
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_TRUE(late->crashed);
  EXPECT_EQ(scene.traffic->crashes, 2);
  EXPECT_TRUE(east->crashed && west->crashed);
}

TEST(Crashes, CarsOfOneLaneAreNeverTestedAgainstEachOther) {
  TrafficScene scene;
  Car* a = scene.car(EAST, 60.0, 0.0);
  Car* b = scene.car(EAST, 59.0, 0.0);  // overlapping, same lane
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_FALSE(a->crashed || b->crashed);
}

TEST(Crashes, CrashedQueueJumperStopsItsRoute) {
  TrafficScene scene;
  Car* jumper = scene.loose_car(EAST, 60.0, EAST_Z);
  jumper->bypass = std::make_shared<Bypass>();
  jumper->bypass->phase = Bypass::DRIVE;
  jumper->bypass->pull_out_safe = false;
  Car* west = westbound_on_east_line(scene, 63.0);
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_TRUE(jumper->crashed);
  EXPECT_TRUE(west->crashed);
  EXPECT_EQ(jumper->bypass->phase, Bypass::STUCK);
}

TEST(Crashes, LooseCarEasingOutIgnoresItsOwnLaneButNotTheOther) {
  // A jumper still easing out, overlapping a car of its own lane and one of the other lane.
  TrafficScene scene;
  Car* jumper = scene.loose_car(EAST, 40.0, EAST_Z);
  jumper->bypass = std::make_shared<Bypass>();
  Car* own = scene.car(EAST, 42.0, 0.0);
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_FALSE(jumper->crashed);
  EXPECT_FALSE(own->crashed);
  Car* oncoming = westbound_on_east_line(scene, 37.0);
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_TRUE(jumper->crashed);
  EXPECT_TRUE(oncoming->crashed);
  EXPECT_FALSE(own->crashed);
  EXPECT_EQ(scene.traffic->crashes, 1);

  // Once past easing out it crashes with its own lane too.
  TrafficScene later;
  Car* out = later.loose_car(EAST, 40.0, EAST_Z);
  out->bypass = std::make_shared<Bypass>();
  out->bypass->pull_out_safe = false;
  Car* behind = later.car(EAST, 42.0, 0.0);
  TrafficSeam::detect_crashes(*later.traffic);
  EXPECT_TRUE(out->crashed && behind->crashed);
}

TEST(Crashes, LooseCarsAgainstLaterLooseCarsButNeverWinchedOnes) {
  TrafficScene scene;
  Car* a = scene.loose_car(EAST, 100.0, 45.0);
  Car* towed = scene.loose_car(WEST, 101.0, 45.0);
  towed->start_winch();
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_FALSE(a->crashed);
  EXPECT_FALSE(towed->crashed);
  Car* b = scene.loose_car(WEST, 102.5, 45.0);
  TrafficSeam::detect_crashes(*scene.traffic);
  EXPECT_TRUE(a->crashed && b->crashed);
  EXPECT_FALSE(towed->crashed);
}

// ---- the digger -----------------------------------------------------------------------------

struct DiggerScene {
  TrafficScene scene;
  Node* digger;
  DiggerScene() {
    digger = scene.tree.root().make_child<Node>("Digger");
    scene.traffic->crew->digger = digger;
  }
  void place(double x, double z, double yaw = 0.0) {
    digger->set_position({static_cast<float>(x), traffic_test::Y, static_cast<float>(z)});
    digger->set_yaw(yaw);
  }
};

TEST(Digger, OnlyCountsWhileTheCrewIsAway) {
  DiggerScene d;
  Events events(*d.scene.traffic);
  d.place(70.0, EAST_Z);
  Car* car = d.scene.car(EAST, 66.0, 0.0);  // nose 0.6 m into the digger's rear
  Car* jumper = d.scene.loose_car(WEST, 70.0, EAST_Z - 1.5);
  TrafficSeam::refresh_obstacles(*d.scene.traffic);
  TrafficSeam::detect_crashes(*d.scene.traffic);
  EXPECT_FALSE(car->crashed);
  EXPECT_FALSE(jumper->stuck);
  EXPECT_EQ(d.scene.traffic->obstacles(EAST).size(), 1U) << "only the loose car";

  d.scene.traffic->crew->state = RecoveryCrew::TRAVEL;
  TrafficSeam::refresh_obstacles(*d.scene.traffic);
  EXPECT_EQ(d.scene.traffic->obstacles(EAST).size(), 2U);
  TrafficSeam::detect_crashes(*d.scene.traffic);
  // A lane car crashes into it and costs a crash; a loose car only gets stuck, with a bang.
  EXPECT_TRUE(car->crashed);
  EXPECT_EQ(d.scene.traffic->crashes, 1);
  ASSERT_EQ(events.crashes.size(), 1U);
  EXPECT_NEAR(events.crashes[0].x, 66.0, 1e-4);
  EXPECT_TRUE(jumper->stuck);
  EXPECT_FALSE(jumper->crashed);
  EXPECT_EQ(smoke_plumes(*jumper), 1);
  EXPECT_EQ(d.scene.traffic->stuck_count, 1);
  ASSERT_EQ(events.stuck.size(), 1U);
  EXPECT_EQ(events.stuck[0].first, jumper);
  EXPECT_EQ(events.stuck[0].second, "BANG!");
}

TEST(Digger, FootprintFollowsItsYawAndBlocksTheLaneWhileOut) {
  DiggerScene d;
  d.place(70.0, EAST_Z + 2.0, detmath::PI / 2.0);  // facing −z, straddling the east lane
  const Collisions::Footprint f = d.scene.traffic->crew->corners();
  EXPECT_NEAR(f[0].x, 70.0 - 1.2, 1e-5);  // front-left: 2.6 ahead (−z), 1.2 to its left (−x)
  EXPECT_NEAR(f[0].y, EAST_Z + 2.0 - 2.6, 1e-5);
  EXPECT_NEAR(d.scene.traffic->crew->forward_2d().y, -1.0, 1e-12);
  d.scene.traffic->crew->state = RecoveryCrew::TRAVEL;
  d.scene.light(EAST).force_state(TrafficLight::GREEN);
  Car* car = d.scene.car(EAST, 30.0, 10.0);
  for (int i = 0; i < 30 * 20; ++i) {
    TrafficSeam::refresh_obstacles(*d.scene.traffic);
    TrafficSeam::update_lane(*d.scene.traffic, EAST, DT);
  }
  // The lane's cars give the digger a little more room than its footprint.
  const double near_end = 70.0 - 1.2 - TrafficManager::DIGGER_OBSTACLE_MARGIN;
  ASSERT_EQ(d.scene.traffic->obstacles(EAST).size(), 1U);
  EXPECT_NEAR(d.scene.traffic->obstacles(EAST)[0].s_min, near_end, 1e-4);
  EXPECT_LT(car->v, 0.05);
  EXPECT_LT(car->front_s(), near_end);
  EXPECT_GT(car->front_s(), near_end - 3.0);
}

// ---- obstacles and the crew's lane questions ------------------------------------------------

TEST(Obstacles, OneIntervalPerLooseCarTouchingTheCorridor) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  // Beside the east lane: with its half width of 0.9 m a centre 2.1 m off reaches the corridor.
  scene.loose_car(EAST, 40.0, EAST_Z - 2.1);
  scene.loose_car(EAST, 80.0, EAST_Z - 2.2);  // 1.3 m: clear of the corridor
  scene.loose_car(WEST, 120.0, 36.0);         // on the centre line: in both corridors (±1.5)
  TrafficSeam::refresh_obstacles(m);
  ASSERT_EQ(m.obstacles(EAST).size(), 2U);
  EXPECT_NEAR(m.obstacles(EAST)[0].s_min, 38.0, 1e-4);
  EXPECT_NEAR(m.obstacles(EAST)[0].s_max, 42.0, 1e-4);
  EXPECT_NEAR(m.obstacles(EAST)[1].s_min, 118.0, 1e-4);
  ASSERT_EQ(m.obstacles(WEST).size(), 1U);
  // In the west lane's arc length (x = 160 − s).
  EXPECT_NEAR(m.obstacles(WEST)[0].s_min, 38.0, 1e-4);
  EXPECT_NEAR(m.obstacles(WEST)[0].s_max, 42.0, 1e-4);
}

TEST(Obstacles, StuckCarBesideTheLaneStopsTheCarsBehindIt) {
  TrafficScene scene(traffic_test::straight_level(5), true);
  TrafficManager& m = *scene.traffic;
  m.lights[EAST]->force_state(TrafficLight::GREEN);
  Car* stuck = scene.loose_car(EAST, 30.0, EAST_Z - 2.0);
  stuck->set_stuck();
  for (int i = 0; i < 30 * 40; ++i) m.step(DT);
  ASSERT_FALSE(m.cars(EAST).empty());
  const Car& first = *m.cars(EAST).front();
  EXPECT_LT(first.front_s(), 28.0);
  EXPECT_LT(first.v, 0.05);
  for (const Car* c : m.cars(EAST)) EXPECT_LT(c->front_s(), 28.0);
}

TEST(CrewQuestions, InLanesAndLanesBusy) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  // A digger-sized footprint on the east lane at x 60 … 65.2.
  const Collisions::Footprint on_lane = RecoveryCrew::footprint({62.6F, traffic_test::Y, EAST_Z}, 0.0);
  const Collisions::Footprint on_verge = RecoveryCrew::footprint({62.6F, traffic_test::Y, EAST_Z - 4.0F}, 0.0);
  EXPECT_TRUE(m.in_lanes(on_lane));
  EXPECT_FALSE(m.in_lanes(on_verge));
  EXPECT_FALSE(m.lanes_busy(on_lane));

  struct Case {
    double front;  // the east car's front, in lane arc length
    double v;
    bool busy;
    const char* what;
  };
  const Case cases[] = {
      {46.1, 5.0, true, "moving, 13.9 m before"},
      {45.9, 5.0, false, "moving, 14.1 m before"},
      {62.0, 5.0, true, "moving alongside"},
      {70.0, 5.0, false, "moving, past the far end and clear of it"},
      {50.0, 0.5, false, "not moving (0.5 m/s)"},
      // A standing car never makes a lane busy (it is not coming): what stands in the way is
      // found by car_in instead.
      {61.0, 0.0, false, "stopped, overlapping"},
      {58.0, 0.0, false, "stopped, 2 m short"},
  };
  for (const Case& c : cases) {
    TrafficScene s;
    s.car(EAST, c.front - 2.0, c.v);
    EXPECT_EQ(s.traffic->lanes_busy(on_lane), c.busy) << c.what;
    EXPECT_FALSE(s.traffic->lanes_busy(on_verge)) << c.what;
  }
}

TEST(CrewQuestions, CarInFindsTheCarAFootprintWouldOverlap) {
  // The same digger-sized footprint on the east lane at x 60 … 65.2, and one east car.
  const Collisions::Footprint on_lane = RecoveryCrew::footprint({62.6F, traffic_test::Y, EAST_Z}, 0.0);
  struct Case {
    double front;  // the east car's front (it is 4 m long)
    double clearance;
    bool found;
    const char* what;
  };
  const Case cases[] = {
      {61.0, 0.0, true, "overlapping the rear end"},
      {59.5, 0.0, false, "0.5 m short of it"},
      {59.5, 0.6, true, "0.5 m short, with 0.6 m of clearance asked for"},
      {64.0, 0.0, true, "wholly inside"},
      {69.7, 0.0, false, "0.5 m past the front end"},
  };
  for (const Case& c : cases) {
    TrafficScene s;
    Car* car = s.car(EAST, c.front - 2.0, 0.0);
    EXPECT_EQ(s.traffic->car_in(on_lane, c.clearance) == car, c.found) << c.what;
    // The car the crew is busy with is never in its own way.
    EXPECT_EQ(s.traffic->car_in(on_lane, c.clearance, car), nullptr) << c.what;
  }
}

// ---- roadside objects -----------------------------------------------------------------------

TEST(Roadside, PropsGetTheirRadiiInPropOrderWithTheirObjects) {
  auto level = LevelGenerator::generate(12345);
  test_materials::ensure();
  SceneTree tree;
  WorldBuilder world(2);
  world.build(level, tree.root());
  auto* m = tree.root().make_child<TrafficManager>("Traffic");
  m->setup(level, traffic_test::world_of(world));

  std::size_t k = 2;  // after the two lights
  for (std::size_t i = 0; i < level->props.size(); ++i) {
    const Prop& p = level->props[i];
    if (p.kind == PropKind::DIGGER || p.kind == PropKind::WORKER) continue;
    ASSERT_LT(k, m->roadside().size());
    const TrafficManager::Roadside& r = TrafficSeam::roadside(*m)[k++];
    EXPECT_EQ(r.node.get(), world.prop_nodes[i]) << i;
    EXPECT_FALSE(r.knocked);
    switch (p.kind) {
      case PropKind::CONE: EXPECT_EQ(r.radius, 0.35); EXPECT_FALSE(r.solid); break;
      case PropKind::BARRIER: EXPECT_EQ(r.radius, 0.9); EXPECT_FALSE(r.solid); break;
      case PropKind::SIGN: EXPECT_EQ(r.radius, 0.7); EXPECT_FALSE(r.solid); break;
      case PropKind::STREET_LAMP: EXPECT_EQ(r.radius, 0.2); EXPECT_TRUE(r.solid); break;
      default: ADD_FAILURE() << "prop kind " << static_cast<int>(p.kind);
    }
    if (p.kind != PropKind::STREET_LAMP) {
      EXPECT_EQ(r.centre.x, p.position.x);
      EXPECT_EQ(r.centre.y, p.position.z);
    }
  }
  EXPECT_EQ(k, m->roadside().size());
  EXPECT_GT(k, 2U);
  // The digger of the level is the crew's.
  EXPECT_EQ(m->crew->digger.get(), world.digger);
}

TEST(Roadside, StreetLampPoleStandsBehindTheLampHead) {
  auto level = traffic_test::straight_level();
  for (const double yaw : {0.0, detmath::PI / 2.0}) level->props.push_back({PropKind::STREET_LAMP, {40, 13, 28}, yaw});
  level->props.push_back({PropKind::WORKER, {41, 13, 28}, 0.0});
  level->props.push_back({PropKind::CONE, {42, 13, 28}, 0.0});
  TrafficScene scene(level);
  const auto& r = TrafficSeam::roadside(*scene.traffic);
  ASSERT_EQ(r.size(), 5U);
  EXPECT_NEAR(r[2].centre.x, 40.0 - 0.625, 1e-12);
  EXPECT_NEAR(r[2].centre.y, 28.0, 1e-12);
  EXPECT_NEAR(r[3].centre.x, 40.0, 1e-12);
  EXPECT_NEAR(r[3].centre.y, 28.0 + 0.625, 1e-12);
  EXPECT_EQ(r[4].radius, 0.35);
  EXPECT_EQ(r[4].node.get(), nullptr);  // no world objects were built for this level
}

// A queue jumper driving along +x at the given speed with its front `ahead` metres short of
// a solid pole at (50, 28) (radius 0.2).
struct PoleScene {
  TrafficScene scene;
  Events events{*scene.traffic};
  Car* car;
  explicit PoleScene(double v) {
    TrafficSeam::roadside(*scene.traffic).push_back({NodeRef<Node>(), {50.0, 28.0}, 0.2, true, false});
    car = scene.loose_car(EAST, 50.0 - 2.0 - 0.1, 28.0);
    car->bypass = std::make_shared<Bypass>();
    car->bypass->phase = Bypass::DRIVE;
    car->v = v;
  }
};

TEST(Roadside, StreetLampHitAtFourMetresPerSecondSmokesAtThreeItDoesNot) {
  for (const auto& [v, smoke] : {std::pair{4.0, 1}, std::pair{3.0, 0}}) {
    PoleScene pole(v);
    TrafficSeam::hit_roadside(*pole.scene.traffic, *pole.car);
    EXPECT_TRUE(pole.car->stuck) << v;
    EXPECT_EQ(pole.car->v, 0.0);
    EXPECT_EQ(pole.car->bypass->phase, Bypass::STUCK);
    EXPECT_EQ(smoke_plumes(*pole.car), smoke) << v;
    EXPECT_EQ(pole.scene.traffic->stuck_count, 1);
    ASSERT_EQ(pole.events.stuck.size(), 1U);
    EXPECT_EQ(pole.events.stuck[0].second, "BANG!");
    EXPECT_FALSE(pole.scene.traffic->roadside().back().knocked) << "solid objects stand";
  }
}

TEST(Roadside, ConesAndBarriersFallOverOnceAndSeveralInOneStep) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  Node* cone = scene.tree.root().make_child<Node>("Cone");
  cone->set_position({60.0F, 13.0F, 20.0F});
  TrafficSeam::roadside(m).push_back({cone, {60.0, 20.0}, 0.35, false, false});
  TrafficSeam::roadside(m).push_back({NodeRef<Node>(), {59.0, 20.8}, 0.9, false, false});  // a barrier beside
  TrafficSeam::roadside(m).push_back({NodeRef<Node>(), {70.0, 20.0}, 0.35, false, false});  // far ahead
  Car* car = scene.loose_car(EAST, 60.0 - 2.0 - 0.3, 20.0);  // the cone 0.3 m ahead of its nose
  car->bypass = std::make_shared<Bypass>();
  car->bypass->phase = Bypass::DRIVE;
  car->v = 6.0;
  TrafficSeam::hit_roadside(m, *car);
  EXPECT_TRUE(m.roadside()[2].knocked);
  EXPECT_TRUE(m.roadside()[3].knocked);
  EXPECT_FALSE(m.roadside()[4].knocked);
  EXPECT_FALSE(car->stuck);
  EXPECT_EQ(car->v, 6.0);
  // Knocked-over objects are never hit again, and nothing stands them up.
  TrafficSeam::hit_roadside(m, *car);
  EXPECT_TRUE(m.roadside()[2].knocked);
  EXPECT_EQ(cone->running_animation_count(), 1U);

  // The fall runs on the animation clock: 1.5 rad about the axis square to the push, top
  // toward it, and 1.2 m along it.
  for (int i = 0; i < 12; ++i) scene.tree.frame(1.0 / 30.0);
  const glm::vec3 up = cone->basis()[1];
  EXPECT_NEAR(up.x, std::sin(1.5), 1e-4);
  EXPECT_NEAR(up.y, std::cos(1.5), 1e-4);
  EXPECT_NEAR(up.z, 0.0, 1e-5);
  EXPECT_NEAR(cone->position().x, 61.2, 1e-4);
  EXPECT_NEAR(cone->position().z, 20.0, 1e-5);
}

TEST(Roadside, ConeOnTheCentreLineJustOutOfReach) {
  TrafficScene scene;
  TrafficManager& m = *scene.traffic;
  // The car at x = 0 so that the distances are the literals themselves.
  TrafficSeam::roadside(m).push_back({NodeRef<Node>(), {2.35, 20.0}, 0.35, false, false});
  Car* car = scene.loose_car(EAST, 0.0, 20.0);
  TrafficSeam::hit_roadside(m, *car);
  EXPECT_FALSE(m.roadside().back().knocked);
  TrafficSeam::roadside(m).push_back({NodeRef<Node>(), {2.3, 20.0}, 0.35, false, false});
  TrafficSeam::hit_roadside(m, *car);
  EXPECT_TRUE(m.roadside().back().knocked);
}

}  // namespace

namespace {

// A wreck of one direction lying in the other's lane (the shared lane of the works, or spun
// across the road) stands in that lane's way: its cars stop short of it instead of driving
// into it one after another.
TEST(Obstacles, AWreckOfTheOtherDirectionInALaneStopsThatLanesCars) {
  TrafficScene scene;
  scene.light(WEST).force_state(TrafficLight::GREEN);
  // An east-bound wreck standing on the west lane's line at x = 100.
  Car* wreck = scene.car(EAST, 0.0, 0.0);
  wreck->path = traffic_test::straight_lane(WEST_Z, true);
  wreck->s = 100.0;
  wreck->sync_transform();
  wreck->crash(1.0);
  // A west car coming at it from x = 140 (s = 20).
  Car* west = scene.car(WEST, 20.0, 10.0);
  for (int i = 0; i < 30 * 20; ++i) scene.traffic->step(DT);
  EXPECT_FALSE(west->crashed);
  EXPECT_EQ(scene.traffic->crashes, 0);
  EXPECT_LT(west->v, 0.05);
  // It waits a jam gap short of the wreck's footprint on its lane.
  const Collisions::LaneInterval blocked = scene.traffic->obstacles(WEST).front();
  EXPECT_GT(blocked.s_min - west->front_s(), 0.5);
  EXPECT_LT(blocked.s_min - west->front_s(), 3.0);
  // An east wreck in its own lane is no obstacle to the west lane.
  TrafficScene apart;
  Car* own = apart.car(EAST, 60.0, 0.0);
  own->crash(1.0);
  TrafficSeam::refresh_obstacles(*apart.traffic);
  EXPECT_TRUE(apart.traffic->obstacles(WEST).empty());
}

}  // namespace
