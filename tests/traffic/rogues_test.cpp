// Queue jumpers in the traffic manager: who starts and what it draws, the start itself, the
// drive along the bank and the rejoin, stuck and toppled jumpers with their events and
// counters, the landslide with its draw order and remesh, and the jumper as a loose car that
// blocks lanes and hits the roadside.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "core/rng.h"
#include "level/level_generator.h"
#include "traffic/bypass_seam.h"
#include "traffic/bypass.h"
#include "traffic/car.h"
#include "traffic/lane_entry.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"
#include "traffic/traffic_seam.h"
#include "voxel/landslide.h"
#include "world/world_builder.h"

namespace {

using traffic_test::TrafficScene;

constexpr double DT = 1.0 / 30.0;
constexpr double ALWAYS = 1e9;  // a chance per second that every draw passes

// Columns x0 ≤ x < x1, z0 ≤ z < z1 of the grid: ground up to top (the top block of the given
// kind, stone beneath), air above.
void fill(VoxelGrid& grid, int x0, int x1, int z0, int z1, int top, Blocks::Block block) {
  for (int x = x0; x < x1; ++x) {
    for (int z = z0; z < z1; ++z) {
      for (int y = 0; y < grid.size_y; ++y) grid.set_block(x, y, z, y < top ? Blocks::STONE : y == top ? block : Blocks::AIR);
      grid.recalc_column(x, z);
    }
  }
}

// The fixture's straight level (road along x at z = 36, east stop line at x = 50, west at
// x = 90) with lanes made as the generator makes them and flat stone ground at the road's
// height everywhere: nothing bogs, nothing slides, nothing beaches.
std::shared_ptr<LevelData> jumper_level() {
  auto level = traffic_test::straight_level();
  LevelGenerator::_build_lanes(*level);
  fill(level->grid, 0, level->grid.size_x, 0, level->grid.size_z, 12, Blocks::STONE);
  return level;
}

struct Events {
  std::vector<Car*> started;
  std::vector<std::pair<Car*, std::string>> stuck;
  std::vector<glm::vec3> slides;
  std::vector<glm::vec3> crashes;
  explicit Events(TrafficManager& m) {
    m.rogue_started.connect([this](Car* c) { started.push_back(c); });
    m.car_stuck.connect([this](Car* c, std::string_view r) { stuck.emplace_back(c, std::string(r)); });
    m.landslide.connect([this](glm::vec3 p) { slides.push_back(p); });
    m.crashed.connect([this](glm::vec3 p) { crashes.push_back(p); });
  }
};

struct JumperScene : TrafficScene {
  Events events{*traffic};
  JumperScene() : TrafficScene(jumper_level()) {}

  // A lane car waiting at its full rogue patience, centre at s.
  Car* waiting(Dir dir, double s, ModelLibrary::Vehicle kind = ModelLibrary::SEDAN) {
    Car* c = car(dir, s, 0.0, kind);
    c->wait_time = traffic->rogue_patience;
    return c;
  }
  std::uint64_t draws() const { return TrafficSeam::rogue_rng(*traffic).draw_count(); }
  bool is_loose(const Car* c) const {
    return std::find(traffic->loose_cars().begin(), traffic->loose_cars().end(), c) != traffic->loose_cars().end();
  }
  // Starts a jumper now: the car must be eligible.
  Car* jump(Dir dir, double s) {
    traffic->rogue_chance = ALWAYS;
    Car* c = waiting(dir, s);
    TrafficSeam::maybe_go_rogue(*traffic, DT);
    EXPECT_TRUE(is_loose(c));
    return c;
  }
  // Loose-car updates until the jumper is no longer loose or the steps run out.
  int drive(Car* c, int max_steps = 2000) {
    int n = 0;
    while (is_loose(c) && n < max_steps) {
      TrafficSeam::update_loose(*traffic, DT);
      ++n;
    }
    return n;
  }
};

int children_named(const Node& node, const char* name) {
  int n = 0;
  for (std::size_t i = 0; i < node.child_count(); ++i) n += node.child(i)->name == name ? 1 : 0;
  return n;
}

// A seed of the queue-jumper stream whose first uniform draws satisfy the predicate.
template <class Pred>
std::uint64_t seed_where(Pred pred) {
  for (std::uint64_t seed = 0; seed < 5'000'000; ++seed) {
    Rng r(seed);
    if (pred(r)) return seed;
  }
  ADD_FAILURE() << "no such seed";
  return 0;
}

// ---- who starts ---------------------------------------------------------------------------

TEST(RogueStart, OnlyCarsTwelveMetresOfLaneBeforeTheLineDraw) {
  // East stop line at s = 50.
  for (const auto& [s, jumps] : {std::pair{38.1, false}, std::pair{38.0, true}, std::pair{20.0, true}}) {
    JumperScene scene;
    scene.traffic->rogue_chance = ALWAYS;
    Car* c = scene.waiting(EAST, s);
    TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
    EXPECT_EQ(scene.draws(), jumps ? 1U : 0U) << s;
    EXPECT_EQ(scene.is_loose(c), jumps) << s;
    EXPECT_EQ(scene.traffic->rogues, jumps ? 1 : 0) << s;
  }
}

TEST(RogueStart, GreenLightsImpatienceCrashesAndTheSwitchGateTheDraw) {
  struct Row {
    const char* what;
    TrafficLight::State light;
    double wait;  // relative to rogue_patience
    bool crashed;
    bool enabled;
    bool draws;
  };
  const Row rows[] = {
      {"red", TrafficLight::RED, 0.0, false, true, true},
      {"amber", TrafficLight::AMBER, 0.0, false, true, true},
      {"green", TrafficLight::GREEN, 0.0, false, true, false},
      {"just too patient", TrafficLight::RED, -1e-9, false, true, false},
      {"crashed", TrafficLight::RED, 0.0, true, true, false},
      {"switched off", TrafficLight::RED, 0.0, false, false, false},
  };
  for (const Row& r : rows) {
    JumperScene scene;
    scene.traffic->rogue_chance = ALWAYS;
    scene.traffic->rogues_enabled = r.enabled;
    scene.light(EAST).force_state(r.light);
    Car* c = scene.waiting(EAST, 30.0);
    c->wait_time += r.wait;
    c->crashed = r.crashed;
    TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
    EXPECT_EQ(scene.draws(), r.draws ? 1U : 0U) << r.what;
    EXPECT_EQ(scene.is_loose(c), r.draws) << r.what;
  }
}

TEST(RogueStart, EachEligibleCarJumpsWithTheChanceTimesTheStep) {
  // A draw just below chance × dt jumps; one just above it does not.
  for (const double chance : {TrafficManager::ROGUE_CHANCE_PER_SECOND, 0.4}) {
    const double threshold = chance * DT;
    const std::uint64_t below = seed_where([&](Rng& r) { return r.randf() < threshold; });
    const std::uint64_t above = seed_where([&](Rng& r) {
      const double u = r.randf();
      return u >= threshold && u < threshold * 1.05;
    });
    for (const auto& [seed, jumps] : {std::pair{below, true}, std::pair{above, false}}) {
      JumperScene scene;
      scene.traffic->rogue_chance = chance;
      TrafficSeam::rogue_rng(*scene.traffic).set_seed(seed);
      Car* c = scene.waiting(EAST, 30.0);
      TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
      EXPECT_EQ(scene.is_loose(c), jumps) << chance << " seed " << seed;
      EXPECT_EQ(scene.draws(), 1U);
    }
  }
}

TEST(RogueStart, FrontCarFirstOneNewJumperPerDirectionEastThenWest) {
  JumperScene scene;
  scene.traffic->rogue_chance = ALWAYS;
  Car* at_line = scene.waiting(EAST, 48.0);  // too close to the line: no draw
  Car* second = scene.waiting(EAST, 38.0);
  Car* third = scene.waiting(EAST, 30.0);
  Car* west = scene.waiting(WEST, 50.0);  // west line at s = 70
  std::vector<Car*> order;
  scene.traffic->rogue_started.connect([&](Car* c) { order.push_back(c); });
  TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
  EXPECT_EQ(order, (std::vector<Car*>{second, west}));
  EXPECT_EQ(scene.draws(), 2U) << "the third east car drew nothing";
  EXPECT_EQ(scene.traffic->cars(EAST), (std::vector<Car*>{at_line, third}));
  EXPECT_TRUE(scene.traffic->cars(WEST).empty());
  EXPECT_EQ(scene.traffic->rogues, 2);

  // While both jumpers drive, neither direction draws again.
  EXPECT_TRUE(TrafficSeam::bypass_active(*scene.traffic, EAST));
  EXPECT_TRUE(TrafficSeam::bypass_active(*scene.traffic, WEST));
  TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
  EXPECT_EQ(scene.draws(), 2U);
  EXPECT_EQ(scene.traffic->rogues, 2);
}

TEST(RogueStart, StuckOrCrashedJumperLetsTheNextOneStart) {
  for (const char* how : {"stuck", "crashed", "none"}) {
    JumperScene scene;
    Car* first = scene.jump(EAST, 38.0);
    Car* next = scene.waiting(EAST, 30.0);
    if (std::string(how) == "stuck") TrafficSeam::get_stuck(*scene.traffic, *first, "BOGGED!", false);
    if (std::string(how) == "crashed") first->crash(1.0);
    TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
    EXPECT_EQ(scene.is_loose(next), std::string(how) != "none") << how;
  }
  // A loose car without a route (one the crew has taken) holds nobody back.
  JumperScene scene;
  scene.traffic->rogue_chance = ALWAYS;
  scene.loose_car(EAST, 40.0, 20.0);
  EXPECT_FALSE(TrafficSeam::bypass_active(*scene.traffic, EAST));
  Car* c = scene.waiting(EAST, 30.0);
  TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
  EXPECT_TRUE(scene.is_loose(c));
}

// A jumper easing out into a wreck or a stuck car only adds a crash: with one on the first
// stretch of its route (up to where its front is when the ease-out ends, 14.5 + 2 m for a
// sedan) it goes on waiting and honking in its lane.
TEST(RogueStart, NoStartWithAWreckOrStuckCarOnTheFirstStretchOfTheRoute) {
  struct Row {
    const char* what;
    double route_s;  // where the other car stands along the waiting car's route
    double aside;    // and how far to the side of it, m
    bool crashed, stuck;
    bool starts;
  };
  const Row rows[] = {
      {"wreck on the ease-out", 8.0, 0.0, true, false, false},
      {"stuck car at the ease-out's end", 14.0, 0.0, false, true, false},
      {"wreck's rear just past the first stretch", 18.6, 0.0, true, false, true},
      {"sound car on the ease-out", 8.0, 0.0, false, false, true},
      {"wreck half across the route", 8.0, 1.5, true, false, false},
      {"wreck clear beside the route", 8.0, 2.2, true, false, true},
  };
  for (const Row& r : rows) {
    JumperScene scene;
    scene.traffic->rogue_chance = ALWAYS;
    Car* c = scene.waiting(EAST, 30.0);
    const std::shared_ptr<Bypass> route = Bypass::plan(*scene.traffic->level, *c);
    ASSERT_TRUE(route);
    const glm::vec3 f = route->path.forward_at(r.route_s);
    const glm::vec3 at = route->path.position_at(r.route_s) + glm::vec3(-f.z, 0.0F, f.x) * static_cast<float>(r.aside);
    Car* other = scene.loose_car(WEST, at.x, at.z, f);
    other->crashed = r.crashed;
    other->stuck = r.stuck;
    TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
    EXPECT_EQ(scene.is_loose(c), r.starts) << r.what;
    EXPECT_EQ(scene.traffic->rogues, r.starts ? 1 : 0) << r.what;
    if (r.starts) continue;
    // Still in its lane, still out of patience: it honks and draws again next step.
    TrafficSeam::update_lane(*scene.traffic, EAST, DT);
    EXPECT_TRUE(c->is_honking()) << r.what;
    other->crashed = other->stuck = false;  // towed away, as it were
    TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
    EXPECT_TRUE(scene.is_loose(c)) << r.what << ": once the way is clear";
  }
}

TEST(RogueStart, OnACurveTheLaneTestPassesButTheRouteMeasuredInXDoesNot) {
  auto level = traffic_test::straight_level();
  level->road.amp1 = 6.0;
  level->road.period1 = 40.0;
  LevelGenerator::_build_lanes(*level);
  fill(level->grid, 0, level->grid.size_x, 0, level->grid.size_z, 12, Blocks::STONE);
  TrafficScene scene(level);
  scene.traffic->rogue_chance = ALWAYS;
  const double s = level->stop_s[EAST] - 12.05;
  Car* c = scene.car(EAST, s, 0.0);
  c->wait_time = scene.traffic->rogue_patience;
  ASSERT_LT(level->zone_start_x - c->position().x, 12.0) << "the lane is bent here";
  TrafficSeam::maybe_go_rogue(*scene.traffic, DT);
  EXPECT_EQ(TrafficSeam::rogue_rng(*scene.traffic).draw_count(), 1U);
  EXPECT_EQ(scene.traffic->cars(EAST), (std::vector<Car*>{c}));
  EXPECT_EQ(scene.traffic->rogues, 0);
}

// ---- the start, the drive and the rejoin ----------------------------------------------------

TEST(RogueDrive, StartingTakesTheCarOffItsLaneStillFacingAlongIt) {
  JumperScene scene;
  TrafficManager& m = *scene.traffic;
  m.rogue_chance = ALWAYS;
  Car* behind = scene.car(EAST, 38.0 - 3.5, 0.0);  // overlapping the jumper's rear
  Car* c = scene.waiting(EAST, 38.0);
  c->update_patience(DT);
  ASSERT_TRUE(c->is_honking());
  TrafficSeam::maybe_go_rogue(m, DT);

  ASSERT_TRUE(scene.is_loose(c));
  EXPECT_EQ(m.cars(EAST), (std::vector<Car*>{behind}));
  EXPECT_EQ(scene.events.started, (std::vector<Car*>{c}));
  EXPECT_EQ(m.rogues, 1);
  EXPECT_TRUE(c->offroad);
  EXPECT_EQ(c->wait_time, 0.0);
  EXPECT_FALSE(c->is_honking());
  ASSERT_NE(c->bypass, nullptr);
  EXPECT_EQ(c->bypass->phase, Bypass::PIVOT);
  EXPECT_EQ(c->path.points, c->bypass->path.points);
  EXPECT_EQ(c->s, 0.0);
  EXPECT_EQ(c->v, 0.0);
  const glm::vec3 route_forward = c->bypass->path.forward_at(0.0);
  EXPECT_EQ(c->heading, route_forward);
  EXPECT_LT(route_forward.z, -0.5F) << "the route heads for the east bank (toward −z)";

  // It starts still facing along the lane: the spin makes up the angle.
  const double angle = c->spin();
  EXPECT_LT(angle, -0.5);
  c->sync_transform();
  EXPECT_NEAR(c->forward_axis().x, 1.0F, 1e-5F);
  EXPECT_NEAR(c->forward_axis().z, 0.0F, 1e-5F);

  // Placed on the route's start and turned one step's worth of the pivot toward the route.
  TrafficSeam::update_loose(m, DT);
  EXPECT_NEAR(c->ground_pos.x, 38.0F, 1e-5F);
  EXPECT_NEAR(c->ground_pos.z, traffic_test::EAST_Z, 1e-5F);
  EXPECT_NEAR(c->spin(), angle * (1.0 - ease(Ease::SINE_IN_OUT, DT / Bypass::PIVOT_SECONDS)), 1e-12);
  const double turned = c->spin() - angle;  // from the lane's direction
  const glm::vec3 facing = c->forward_axis();
  EXPECT_NEAR(facing.x, std::cos(turned), 1e-5F);
  EXPECT_NEAR(facing.z, -std::sin(turned), 1e-5F);

  // It blocks its own lane but cannot crash with it while it eases out.
  TrafficSeam::refresh_obstacles(m);
  ASSERT_EQ(m.obstacles(EAST).size(), 1U);
  EXPECT_LT(m.obstacles(EAST)[0].s_min, 36.5);
  TrafficSeam::detect_crashes(m);
  EXPECT_TRUE(scene.events.crashes.empty());
  EXPECT_FALSE(behind->crashed);
}

TEST(RogueDrive, ThePivotTurnsTheJumperOntoItsRouteInTheLooseCarStepsBeforeItDrives) {
  JumperScene scene;
  Car* c = scene.jump(EAST, 38.0);
  const double angle = c->spin();
  ASSERT_LT(angle, -0.5);
  for (int i = 0; i < 10; ++i) scene.tree.frame(0.1);
  EXPECT_EQ(c->spin(), angle) << "frames alone never turn it";

  const int steps = static_cast<int>(std::lround(Bypass::PIVOT_SECONDS / DT));
  for (int i = 1; i <= steps; ++i) {
    TrafficSeam::update_loose(*scene.traffic, DT);
    if (i == steps / 2) {
      EXPECT_NEAR(c->spin(), angle * 0.5, 1e-9) << "half the angle half-way";
    }
    EXPECT_EQ(c->s, 0.0) << "it turns on the spot, step " << i;
  }
  // Facing along its route, as it starts to drive it.
  EXPECT_EQ(c->spin(), 0.0);
  EXPECT_FALSE(c->in_motion());
  EXPECT_LT(glm::length(c->forward_axis() - c->heading), 1e-6F);
  TrafficSeam::update_loose(*scene.traffic, DT);
  EXPECT_EQ(c->bypass->phase, Bypass::DRIVE);
}

TEST(RogueDrive, JumperRejoinsAtTheEndOfItsRouteKeepingItsSpeedFacingAlongItsLane) {
  JumperScene scene;
  TrafficManager& m = *scene.traffic;
  Car* c = scene.jump(EAST, 38.0);
  const double angle = c->spin();
  const double lane_s = c->bypass->lane_s;
  const int steps = scene.drive(c);
  ASSERT_FALSE(scene.is_loose(c)) << steps;
  EXPECT_EQ(m.cars(EAST), (std::vector<Car*>{c}));
  EXPECT_FALSE(c->offroad);
  EXPECT_EQ(c->bypass, nullptr);
  EXPECT_EQ(c->path.points, m.level->lanes[EAST].points);
  EXPECT_EQ(c->s, lane_s);
  EXPECT_DOUBLE_EQ(lane_s, 59.5);
  EXPECT_EQ(c->v, Bypass::SPEED);
  EXPECT_EQ(c->amber_choice, Car::GO);
  EXPECT_EQ(c->pitch, 0.0);
  EXPECT_EQ(c->roll, 0.0);
  EXPECT_TRUE(scene.events.stuck.empty());
  EXPECT_EQ(m.stuck_count, 0);
  // One start draw, then two per driving step.
  EXPECT_EQ((scene.draws() - 1) % 2, 0U);
  EXPECT_GT(scene.draws(), 200U);

  // Back in its lane it faces along the lane, its pivot long over (a pivot left turning would
  // slant its footprint across the lane, where it clips whatever stands beside it).
  ASSERT_NE(angle, 0.0);
  EXPECT_EQ(c->spin(), 0.0);
  EXPECT_LT(std::fabs(c->forward_axis().z), 1e-6F);
  for (int i = 0; i < 10; ++i) scene.tree.frame(0.1);
  EXPECT_EQ(c->spin(), 0.0);
}

TEST(RogueDrive, RejoiningTakesItsPlaceInTheLaneByS) {
  struct Row {
    std::vector<double> lane;  // front car first
    std::size_t at;
  };
  const Row rows[] = {{{70.0, 62.0, 55.0}, 2}, {{59.5, 50.0}, 0}, {{}, 0}, {{80.0, 70.0}, 2}, {{59.6, 59.5}, 1}};
  for (const Row& r : rows) {
    JumperScene scene;
    std::vector<Car*> lane;
    for (const double s : r.lane) lane.push_back(scene.car(EAST, s, 0.0));
    Car* j = scene.loose_car(EAST, 58.0, 30.0);
    j->bypass = std::make_shared<Bypass>();
    j->bypass->lane_s = 59.5;
    j->v = 5.5;
    TrafficSeam::rejoin(*scene.traffic, *j);
    lane.insert(lane.begin() + static_cast<std::ptrdiff_t>(r.at), j);
    EXPECT_EQ(scene.traffic->cars(EAST), lane) << r.at;
    EXPECT_TRUE(scene.traffic->loose_cars().empty());
    EXPECT_EQ(j->s, 59.5);
    EXPECT_EQ(j->v, 5.5);
    EXPECT_EQ(j->amber_choice, Car::GO);
    EXPECT_FALSE(j->offroad);
  }
}

TEST(RogueDrive, LooseJumpersDrawTwoRollsEachInLooseListOrder) {
  // Two jumpers driving over sand, the east one first in the loose list; a seed whose first
  // bog roll passes and whose second bogs, and one the other way round.
  const double bogs = 0.03 * Bypass::SPEED * DT * 0.99;
  const std::uint64_t second_bogs = seed_where([&](Rng& r) {
    const double a = r.randf();
    r.randf();
    return a > 0.1 && r.randf() < bogs;
  });
  const std::uint64_t first_bogs = seed_where([&](Rng& r) {
    const double a = r.randf();
    r.randf();
    return a < bogs && r.randf() > 0.1;
  });
  for (const auto& [seed, east_stuck] : {std::pair{second_bogs, false}, std::pair{first_bogs, true}}) {
    JumperScene scene;
    TrafficManager& m = *scene.traffic;
    fill(m.level->grid, 0, 160, 0, 72, 12, Blocks::SAND);
    const auto on_route = [&](Dir dir, float x0, float x1, float z) {
      Car* c = scene.loose_car(dir, x0, z);
      auto route = std::make_shared<Bypass>();
      route->path = LanePath({{x0, 13.0F, z}, {x1, 13.0F, z}});
      route->phase = Bypass::DRIVE;
      BypassSeam::level(*route) = 13;
      BypassSeam::ride_y(*route) = 13.0;
      BypassSeam::front_h(*route) = BypassSeam::rear_h(*route) = BypassSeam::left_h(*route) = BypassSeam::right_h(*route) = 13;
      c->bypass = route;
      c->path = route->path;
      c->s = 10.0;
      c->v = Bypass::SPEED;
      return c;
    };
    Car* east = on_route(EAST, 30.0F, 60.0F, 28.4F);
    Car* west = on_route(WEST, 110.0F, 80.0F, 43.6F);
    TrafficSeam::rogue_rng(m).set_seed(seed);
    TrafficSeam::update_loose(m, DT);
    EXPECT_EQ(east->stuck, east_stuck) << seed;
    EXPECT_EQ(west->stuck, !east_stuck) << seed;
    EXPECT_EQ(scene.draws(), 4U);
    ASSERT_EQ(scene.events.stuck.size(), 1U);
    EXPECT_EQ(scene.events.stuck[0].second, "BOGGED!");
  }
}

// ---- stuck and toppled jumpers --------------------------------------------------------------

TEST(RogueStuck, GroundThatStopsAJumperIsReportedAndTheCarHonksUntilTowed) {
  // The east jumper from s = 38 is out on the bank from about x = 45 on; the ground there,
  // more than 5 m from the centre line, is a two-block step or a pond.
  struct Row {
    const char* reason;
    bool pond;
    int smoke;
  };
  for (const Row& r : {Row{"BEACHED!", false, 1}, Row{"SPLASH!", true, 0}}) {
    JumperScene scene;
    TrafficManager& m = *scene.traffic;
    VoxelGrid& grid = m.level->grid;
    fill(grid, 45, 70, 15, 31, r.pond ? 10 : 14, r.pond ? Blocks::SAND : Blocks::GRASS);
    if (r.pond) {
      for (int x = 45; x < 70; ++x) {
        for (int z = 15; z < 31; ++z) {
          grid.set_block(x, 11, z, Blocks::WATER);
          grid.set_block(x, 12, z, Blocks::WATER);
        }
      }
    }
    Car* c = scene.jump(EAST, 38.0);
    scene.drive(c, 300);
    ASSERT_TRUE(c->stuck) << r.reason;
    EXPECT_TRUE(scene.is_loose(c));
    ASSERT_EQ(scene.events.stuck.size(), 1U);
    EXPECT_EQ(scene.events.stuck[0].first, c);
    EXPECT_EQ(scene.events.stuck[0].second, r.reason);
    EXPECT_EQ(c->bypass->reason, r.reason);
    EXPECT_EQ(c->bypass->phase, Bypass::STUCK);
    EXPECT_EQ(c->bypass->hit_hard, r.smoke == 1);
    EXPECT_EQ(children_named(*c, "SmokePlume"), r.smoke) << r.reason;
    EXPECT_EQ(m.stuck_count, 1);
    EXPECT_EQ(m.landslides, 0);
    EXPECT_FALSE(TrafficSeam::bypass_active(m, EAST));
    EXPECT_TRUE(c->needs_tow());
    // From the next update on it honks, at half a point per second.
    const double anger = m.anger;
    const glm::vec3 where = c->ground_pos;
    TrafficSeam::update_loose(m, DT);
    TrafficSeam::update_loose(m, DT);
    EXPECT_TRUE(c->is_honking());
    EXPECT_NEAR(m.anger - anger, 2 * 0.5 * DT, 1e-12);
    EXPECT_EQ(c->ground_pos, where);
  }
}

// A level with a soft grass bank two blocks above the road on the east side (lateral −5 and
// beyond), its world built, and a truck driving along the bank at x = 40 with a route that
// keeps it up there.
struct BankScene {
  SceneTree tree;
  std::shared_ptr<LevelData> level = jumper_level();
  WorldBuilder world{1};
  TrafficManager* traffic = nullptr;
  Car* truck = nullptr;

  BankScene() {
    test_materials::ensure();
    fill(level->grid, 0, 160, 0, 31, 14, Blocks::GRASS);
    world.build(level, tree.root());
    traffic = tree.root().make_child<TrafficManager>("Traffic");
    traffic->setup(level, traffic_test::world_of(world));
    traffic->running = false;
    TrafficSeam::set_spawn_timers(*traffic, 1e9);

    truck = TrafficSeam::make_car(*traffic, EAST, ModelLibrary::TRUCK, 10.0, 0);
    traffic->take_car(truck);
    truck->go_offroad();
    auto route = std::make_shared<Bypass>();
    route->path = LanePath({{30.0F, 13.0F, 28.4F}, {70.0F, 13.0F, 28.4F}});
    route->side = -1.0;
    route->phase = Bypass::DRIVE;
    route->pull_out_safe = false;
    BypassSeam::level(*route) = 15;
    BypassSeam::ride_y(*route) = 15.0;
    BypassSeam::front_h(*route) = BypassSeam::rear_h(*route) = BypassSeam::left_h(*route) = BypassSeam::right_h(*route) = 15;
    truck->bypass = route;
    truck->path = route->path;
    truck->s = 10.0;
    truck->v = Bypass::SPEED;
  }
};

TEST(RogueStuck, LandslideCollapsesTheBankRemeshesItAndTopplesTheCarTowardTheRoad) {
  BankScene scene;
  TrafficManager& m = *scene.traffic;
  Events events(m);
  // A stream whose slide roll fires for a truck moving 0.2 m and whose bog roll does not.
  const std::uint64_t seed = seed_where([](Rng& r) {
    const double bog = r.randf();
    return bog > 0.002 * 0.2 && r.randf() < 0.012 * 2.4 * 0.2 * 0.99;
  });
  TrafficSeam::rogue_rng(m).set_seed(seed);
  const VoxelGrid before = scene.level->grid;
  std::vector<const Mesh*> meshes;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    const MeshNode* chunk = scene.world.chunk_node(i);
    meshes.push_back(chunk != nullptr ? chunk->mesh.get() : nullptr);
  }
  Rng motion = TrafficSeam::motion_rng(m);

  TrafficSeam::update_loose(m, DT);

  Car* c = scene.truck;
  ASSERT_EQ(events.slides.size(), 1U);
  EXPECT_TRUE(events.stuck.empty()) << "no car_stuck for a landslide";
  EXPECT_EQ(events.slides[0], c->position());
  EXPECT_EQ(m.landslides, 1);
  EXPECT_EQ(m.stuck_count, 1);
  EXPECT_TRUE(c->stuck);
  EXPECT_EQ(c->v, 0.0);
  EXPECT_EQ(c->bypass->phase, Bypass::STUCK);
  EXPECT_FALSE(TrafficSeam::bypass_active(m, EAST));

  // The same draws replayed: two rolls, the collapse's column draws, then w, then roll_to.
  Rng replay(seed);
  replay.randf();
  replay.randf();
  VoxelGrid expected = before;
  const glm::vec3 pos = c->ground_pos;
  const BlockRect area =
      Landslide::collapse(expected, scene.level->road, {pos.x, pos.z}, {0.0, 1.0}, replay);
  const double w = replay.randf_range(2.4, 4.4);
  const double roll_to = replay.randf_range(0.6, 1.3);
  EXPECT_EQ(TrafficSeam::rogue_rng(m).draw_count(), replay.draw_count());
  EXPECT_EQ(TrafficSeam::rogue_rng(m).randi(), replay.randi());
  ASSERT_TRUE(area.has_area());
  EXPECT_TRUE(scene.level->grid.data == expected.data);
  EXPECT_FALSE(scene.level->grid.data == before.data);

  // Exactly the chunks under the area were meshed again.
  const int cs = GameConfig::CHUNK_SIZE;
  for (int i = 0; i < WorldBuilder::CHUNK_COUNT; ++i) {
    const int cx = i % WorldBuilder::CHUNKS_X;
    const int cz = i / WorldBuilder::CHUNKS_X;
    const bool under = cx >= area.x / cs && cx <= (area.x + area.size_x - 1) / cs && cz >= area.z / cs &&
                       cz <= (area.z + area.size_z - 1) / cs;
    const MeshNode* chunk = scene.world.chunk_node(i);
    EXPECT_EQ(chunk != nullptr && chunk->mesh.get() != meshes[static_cast<std::size_t>(i)], under) << i;
  }

  // Its pitch as it lands is the motion stream's one draw of the landslide.
  const double pitch_to = motion.randf_range(-Car::TOPPLE_PITCH, Car::TOPPLE_PITCH);
  EXPECT_EQ(TrafficSeam::motion_rng(m).draw_count(), motion.draw_count());

  // Frames alone never move it: the truck stays on the bank however long they run.
  for (int i = 0; i < 10; ++i) scene.tree.frame(0.1);
  EXPECT_EQ(c->ground_pos, pos);
  EXPECT_EQ(c->roll, 0.0);

  // The loose-car update's steps bring it down: after TOPPLE_SECONDS of them it lies on its
  // own side, 2.4 to 4.4 m from the centre line, rolled toward the road (its right, +z, faces
  // the road), and placed there.
  const int steps = static_cast<int>(std::lround(Car::TOPPLE_SECONDS / DT));
  for (int i = 1; i < steps; ++i) {
    TrafficSeam::update_loose(m, DT);
    EXPECT_GT(c->ground_pos.y, 13.0F) << "still falling at step " << i;
  }
  TrafficSeam::update_loose(m, DT);
  const glm::vec3 dest = scene.level->road.point(pos.x + 1.5, -w, 0.0);
  EXPECT_NEAR(c->ground_pos.x, dest.x, 1e-4);
  EXPECT_NEAR(c->ground_pos.z, dest.z, 1e-4);
  EXPECT_EQ(c->ground_pos.y, 13.0F);
  EXPECT_EQ(c->roll, roll_to);
  EXPECT_EQ(c->pitch, pitch_to);
  EXPECT_EQ(c->position(), c->ground_pos);
  EXPECT_NEAR(scene.level->road.lateral(c->ground_pos.x, c->ground_pos.z), -w, 1e-4);
  const glm::vec3 landed = c->ground_pos;
  for (int i = 0; i < 30; ++i) TrafficSeam::update_loose(m, DT);
  EXPECT_EQ(c->ground_pos, landed);
}

// ---- a jumper among the other traffic -------------------------------------------------------

TEST(RogueTraffic, RoadsideIsHitOnlyOnceTheJumperDrives) {
  // An object right under the jumper: nothing happens while it turns, and in the step that
  // ends the turn (0.8 s in steps of 0.25 s) it counts.
  for (const bool solid : {false, true}) {
    JumperScene scene;
    TrafficManager& m = *scene.traffic;
    Car* c = scene.jump(EAST, 38.0);
    TrafficSeam::roadside(m).push_back({NodeRef<Node>(), {38.0, traffic_test::EAST_Z}, 0.35, solid, false});
    for (int i = 1; i <= 4; ++i) {
      TrafficSeam::update_loose(m, 0.25);
      const bool hit = i == 4;
      EXPECT_EQ(c->bypass->phase, hit && solid ? Bypass::STUCK : i < 4 ? Bypass::PIVOT : Bypass::DRIVE) << i;
      EXPECT_EQ(m.roadside().back().knocked, hit && !solid) << i;
      EXPECT_EQ(c->stuck, hit && solid) << i;
    }
    if (solid) {
      ASSERT_EQ(scene.events.stuck.size(), 1U);
      EXPECT_EQ(scene.events.stuck[0].second, "BANG!");
      EXPECT_EQ(children_named(*c, "SmokePlume"), 0) << "it was standing still";
    }
  }
}

TEST(RogueTraffic, JumperAtTheLaneMouthHoldsBackSpawning) {
  for (const bool jumper : {true, false}) {
    JumperScene scene;
    TrafficManager& m = *scene.traffic;
    if (jumper) scene.jump(EAST, 5.0);
    m.rogues_enabled = false;
    TrafficSeam::set_spawn_timer(m, EAST, 0.0);
    m.step(DT);
    EXPECT_EQ(m.cars(EAST).size(), jumper ? 0U : 1U);
    if (jumper) {
      EXPECT_EQ(m.spawn_timer(EAST), TrafficManager::SPAWN_RETRY);
    }
  }
}

}  // namespace

// ---- jumpers and the digger -----------------------------------------------------------------

namespace {

// A jumper scene with the crew's digger out (as if travelling) at a point of a route, facing
// along it.
struct DiggerOnRouteScene : JumperScene {
  Node* digger = nullptr;
  DiggerOnRouteScene() {
    digger = tree.root().make_child<Node>("Digger");
    digger->set_position(glm::vec3(150.0F, traffic_test::Y, 70.0F));  // far off the road
    traffic->crew->setup(traffic, traffic->level, digger);
    traffic->crew->state = RecoveryCrew::TRAVEL;
  }
  void place_on(const LanePath& route, double s) {
    const glm::vec3 p = route.position_at(s);
    const glm::vec3 f = route.forward_at(s);
    digger->set_position(p);
    digger->set_yaw(detmath::atan2(-static_cast<double>(f.z), static_cast<double>(f.x)));
  }
};

}  // namespace

TEST(RogueDigger, AJumperNeitherStartsWhileTheDiggerIsOnItsRouteNorDrivesIntoIt) {
  // Where the digger stands on the route (25.6 m long), m of route: near the start, halfway,
  // near the end.
  for (const double at : {9.0, 15.0, 20.0}) {
    DiggerOnRouteScene scene;
    TrafficManager& m = *scene.traffic;
    m.rogue_chance = ALWAYS;
    Car* c = scene.waiting(EAST, 38.0);
    const std::shared_ptr<Bypass> route = Bypass::plan(*m.level, *c);
    ASSERT_NE(route, nullptr);
    ASSERT_GT(route->path.length, at + 3.0);
    scene.place_on(route->path, at);
    TrafficSeam::maybe_go_rogue(m, DT);
    EXPECT_FALSE(scene.is_loose(c)) << at << " m: it starts with the digger on its route";

    // Away again, the car starts; then the digger comes back onto its route ahead of it.
    scene.digger->set_position(glm::vec3(150.0F, traffic_test::Y, 70.0F));
    TrafficSeam::maybe_go_rogue(m, DT);
    ASSERT_TRUE(scene.is_loose(c)) << at;
    scene.place_on(c->bypass->path, at);
    for (int i = 0; i < 30 * 20 && scene.is_loose(c); ++i) {
      TrafficSeam::update_loose(m, DT);
      TrafficSeam::detect_crashes(m);
    }
    EXPECT_TRUE(scene.is_loose(c)) << at << " m: it got past the digger";
    EXPECT_FALSE(c->stuck) << at << " m: it drove into the digger";
    EXPECT_EQ(m.jumpers_into_digger, 0) << at;
    EXPECT_EQ(c->v, 0.0) << at << " m: it waits";
    const Collisions::LaneInterval i = Collisions::intrusion(c->bypass->path, m.crew->corners());
    EXPECT_GT(i.s_min - c->front_s(), 0.0) << at;
    EXPECT_LT(i.s_min - c->front_s(), LaneEntry::room_needed(Bypass::SPEED, 0.0) + 0.5) << at;

    // Once the digger has gone it drives on to the end of its route and rejoins.
    scene.digger->set_position(glm::vec3(150.0F, traffic_test::Y, 70.0F));
    scene.drive(c);
    EXPECT_FALSE(scene.is_loose(c)) << at;
    EXPECT_FALSE(c->stuck) << at;
  }
}

TEST(RogueDigger, AJumperAtTheEndOfItsRouteRejoinsOnlyWithRoomToStopShortOfTheDigger) {
  DiggerOnRouteScene scene;
  TrafficManager& m = *scene.traffic;
  Car* c = scene.jump(EAST, 38.0);
  const double lane_s = c->bypass->lane_s;
  const LanePath& lane = m.level->lanes[EAST];
  struct Case {
    double ahead;  // how far past the rejoining car's front the digger's near end is, m
    bool rejoins;
  };
  // At 6 m/s it needs 2 m to stop and the jam gap of 1.6 m.
  const Case cases[] = {{1.0, false}, {3.0, false}, {4.5, true}, {20.0, true}};
  for (const Case& k : cases) {
    const double near_end = lane_s + c->half_length + k.ahead;
    const glm::vec3 p = lane.position_at(near_end + RecoveryCrew::HALF_WIDTH + TrafficManager::DIGGER_OBSTACLE_MARGIN);
    scene.digger->set_position(p);
    scene.digger->set_yaw(detmath::PI / 2.0);  // across the lane
    c->v = Bypass::SPEED;
    EXPECT_EQ(TrafficSeam::can_rejoin(m, *c), k.rejoins) << "the digger " << k.ahead << " m ahead";
  }
}

namespace {

// A jumper cuts back in inside the works, so it does so only while the other side is not
// using them: it waits on the bank short of its cut-in while the other light is not red, or a
// car of the other side is in the works or still coming through them, and goes on once clear.
TEST(RogueDrive, AJumperWaitsOnTheBankUntilTheOtherSideHasLeftTheWorks) {
  struct Case {
    TrafficLight::State other_light;
    double other_s;  // a west car's centre (the west line is at s = 70); negative: none
    double other_v;
    Car::Amber other_choice;
    bool waits;
    const char* what;
  };
  for (const Case& c : {Case{TrafficLight::GREEN, -1.0, 0.0, Car::UNDECIDED, true, "the other light is green"},
                        Case{TrafficLight::AMBER, -1.0, 0.0, Car::UNDECIDED, true, "the other light is amber"},
                        Case{TrafficLight::RED, 80.0, 4.0, Car::UNDECIDED, true, "a west car driving through the works"},
                        // Standing there it would still meet it head-on.
                        Case{TrafficLight::RED, 80.0, 0.0, Car::UNDECIDED, true, "a west car standing in the works"},
                        Case{TrafficLight::RED, 60.0, 0.0, Car::GO, true, "a west car that chose to go at amber"},
                        Case{TrafficLight::RED, 60.0, 0.0, Car::STOP, false, "a west car waiting at its line"},
                        Case{TrafficLight::RED, -1.0, 0.0, Car::UNDECIDED, false, "nobody on the other side"}}) {
    JumperScene scene;
    TrafficManager& m = *scene.traffic;
    scene.light(WEST).force_state(c.other_light);
    Car* other = nullptr;
    if (c.other_s >= 0.0) {
      // (Only the loose cars move below: the west car keeps its speed and place.)
      other = scene.car(WEST, c.other_s, c.other_v);
      other->amber_choice = c.other_choice;
    }
    Car* jumper = scene.jump(EAST, 38.0);
    scene.drive(jumper, 600);
    EXPECT_EQ(scene.is_loose(jumper), c.waits) << c.what;
    if (c.waits) {
      ASSERT_NE(jumper->bypass, nullptr) << c.what;
      EXPECT_EQ(jumper->v, 0.0) << c.what;
      EXPECT_LT(jumper->s, jumper->bypass->cut_s) << c.what;
      EXPECT_GT(jumper->s, jumper->bypass->cut_s - TrafficManager::CUT_IN_WAIT - 0.3) << c.what;
      // Once the other side is clear it goes on and rejoins.
      scene.light(WEST).force_state(TrafficLight::RED);
      if (other != nullptr) {
        TrafficSeam::forget(m, other);
        other->queue_free();
      }
      scene.drive(jumper, 600);
      EXPECT_FALSE(scene.is_loose(jumper)) << c.what;
    }
    EXPECT_TRUE(scene.events.crashes.empty()) << c.what;
  }
}

}  // namespace
