// Bypass: route planning on a straight level, and stepping a car over a small hand-built grid
// (climbing, beaching, the rise behind, tilt, water, the bog and slide rolls, the pivot, the
// end of the route).
#include "traffic/bypass.h"
#include "traffic/bypass_seam.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/rng.h"
#include "level/level_generator.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic_fixtures.h"
#include "voxel/voxel_grid.h"

namespace {

constexpr double DT = 1.0 / 30.0;
constexpr float ROUTE_Z = 12.5F;  // the test route runs along +x over the middle of column z = 12

// ---- planning on a straight level -----------------------------------------------------------

// The fixture's straight level with lanes made the way the generator makes them, so the
// closed west lane swings into the open lane over the works.
std::shared_ptr<LevelData> planning_level() {
  auto level = traffic_test::straight_level();
  LevelGenerator::_build_lanes(*level);
  return level;
}

struct PlanScene {
  SceneTree tree;
  std::shared_ptr<LevelData> level = planning_level();

  // A car on its own lane with its centre at x (both lanes are straight, so s is simple).
  Car& lane_car(Dir dir, double x) {
    auto* car = tree.root().make_child<Car>();
    car->dir = dir;
    car->path = level->lanes[dir];
    car->s = dir == EAST ? x : GameConfig::MAP_LENGTH - x;
    car->sync_transform();
    return *car;
  }
};

TEST(BypassPlan, BlendEasesOutQuadraticallyAndBackSmoothly) {
  struct Row {
    double t, past_cut, blend;
  };
  const Row rows[] = {
      {0.0, -14.5, 0.0},   {7.25, -7.25, 0.75}, {14.5, 0.0, 1.0},  {20.0, 3.5, 0.5},
      {21.5, 7.0, 0.0},    {30.0, -1.0, 1.0},   {3.0, -20.0, 1.0 - (1.0 - 3.0 / 14.5) * (1.0 - 3.0 / 14.5)},
      {18.0, 10.0, 0.0},  // past the join it stays on the lane
  };
  for (const Row& r : rows) EXPECT_NEAR(BypassSeam::blend(r.t, r.past_cut), r.blend, 1e-12) << r.t << " " << r.past_cut;
}

TEST(BypassPlan, TwelveMetresBeforeTheLineGivesTwentyOneAndAHalfMetresOfX) {
  struct Row {
    Dir dir;
    double x0;
    double side;
    double sx;
  };
  for (const Row& r : {Row{EAST, 38.0, -1.0, 1.0}, Row{WEST, 102.0, 1.0, -1.0}}) {
    PlanScene scene;
    const Car& car = scene.lane_car(r.dir, r.x0);
    const std::shared_ptr<Bypass> route = Bypass::plan(*scene.level, car);
    ASSERT_NE(route, nullptr) << r.dir;
    EXPECT_EQ(route->side, r.side);
    EXPECT_EQ(route->phase, Bypass::PIVOT);
    EXPECT_TRUE(route->pull_out_safe);

    // A point every 0.5 m of x from the car to 9.5 m past the line, the last one on the lane.
    const std::vector<glm::vec3>& pts = route->path.points;
    ASSERT_EQ(pts.size(), 44U);
    const double x_join = (r.dir == EAST ? traffic_test::ZONE_START_X : traffic_test::ZONE_END_X) + r.sx * 9.5;
    EXPECT_FLOAT_EQ(pts.front().x, static_cast<float>(r.x0));
    EXPECT_FLOAT_EQ(pts.back().x, static_cast<float>(x_join));
    EXPECT_NEAR((pts.back().x - pts.front().x) * r.sx, 21.5, 1e-4);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i].x, r.x0 + r.sx * 0.5 * static_cast<double>(i), 1e-4) << i;
      EXPECT_FLOAT_EQ(pts[i].y, 13.0F);
    }

    // Across the road: on the lane at the start and the end, 7.6 m out from 14.5 m on.
    const auto offset = [&](std::size_t i) { return static_cast<double>(pts[i].z) - 36.0; };
    const double lane_start = LevelGenerator::lane_offset(*scene.level, r.dir, r.x0);
    const double lane_end = LevelGenerator::lane_offset(*scene.level, r.dir, x_join);
    EXPECT_NEAR(offset(0), lane_start, 1e-5);
    EXPECT_NEAR(offset(43), lane_end, 1e-5);
    EXPECT_NEAR(offset(29), r.side * 7.6, 1e-5);  // t = 14.5, the turn back begins here
    const double at7 = 1.0 - (1.0 - 7.0 / 14.5) * (1.0 - 7.0 / 14.5);
    EXPECT_NEAR(offset(14), lane_start + (r.side * 7.6 - lane_start) * at7, 1e-5);
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_LE(std::fabs(offset(i)), 7.6 + 1e-5) << i;

    EXPECT_DOUBLE_EQ(route->lane_s, scene.level->lanes[r.dir].s_at_x(x_join));
    EXPECT_EQ(BypassSeam::level(*route), 13);
    EXPECT_EQ(BypassSeam::ride_y(*route), 13.0);
    EXPECT_EQ(BypassSeam::front_h(*route), 13);
    EXPECT_EQ(BypassSeam::rear_h(*route), 13);
    EXPECT_EQ(BypassSeam::left_h(*route), 13);
    EXPECT_EQ(BypassSeam::right_h(*route), 13);
  }
  // The closed west lane has swung into the open lane at the join: the route ends there, not
  // on the west lane's own side.
  PlanScene scene;
  const auto route = Bypass::plan(*scene.level, scene.lane_car(WEST, 102.0));
  EXPECT_NEAR(route->path.points.back().z, 36.0 - 1.5, 1e-5);
}

TEST(BypassPlan, LessThanTwelveMetresOfXBeforeTheLineGivesNoRoute) {
  PlanScene scene;
  EXPECT_EQ(Bypass::plan(*scene.level, scene.lane_car(EAST, 38.1)), nullptr);
  EXPECT_EQ(Bypass::plan(*scene.level, scene.lane_car(EAST, 60.0)), nullptr);  // past the line
  EXPECT_EQ(Bypass::plan(*scene.level, scene.lane_car(WEST, 101.9)), nullptr);
  EXPECT_NE(Bypass::plan(*scene.level, scene.lane_car(EAST, 0.0)), nullptr);
}

TEST(BypassPlan, StartHeightRoundsHalvesAwayFromZero) {
  PlanScene scene;
  for (const auto& [y, level] : {std::pair{13.5F, 14}, std::pair{13.49F, 13}, std::pair{12.5F, 13}}) {
    Car& car = scene.lane_car(EAST, 20.0);
    car.set_position({20.0F, y, 34.5F});
    const auto route = Bypass::plan(*scene.level, car);
    EXPECT_EQ(BypassSeam::level(*route), level) << y;
    EXPECT_EQ(BypassSeam::front_h(*route), level) << y;
    EXPECT_DOUBLE_EQ(BypassSeam::ride_y(*route), y);
  }
}

TEST(BypassWeight, ByVehicleKind) {
  EXPECT_EQ(Bypass::weight(ModelLibrary::HATCH), 0.9);
  EXPECT_EQ(Bypass::weight(ModelLibrary::SEDAN), 1.0);
  EXPECT_EQ(Bypass::weight(ModelLibrary::VAN), 1.5);
  EXPECT_EQ(Bypass::weight(ModelLibrary::TRUCK), 2.4);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::SAND), 0.03);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::DIRT), 0.006);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::GRASS), 0.002);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::GRAVEL), 0.001);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::STONE), 0.0);
  EXPECT_EQ(Bypass::bog_per_metre(Blocks::ASPHALT), 0.0);
}

// ---- the ground under a car --------------------------------------------------------------------

// A 48 × 24 × 24 grid whose every column is stone with its top ground block at y = 12, so the
// surface everywhere is 13, the road's.
struct Ground {
  VoxelGrid grid{48, 24, 24};

  Ground() { fill(0, 48, 0, 24, 12, Blocks::STONE); }

  // Columns x0 ≤ x < x1, z0 ≤ z < z1: ground up to top (the top block of the given kind,
  // stone beneath), air above.
  void fill(int x0, int x1, int z0, int z1, int top, Blocks::Block block) {
    for (int x = x0; x < x1; ++x) {
      for (int z = z0; z < z1; ++z) {
        for (int y = 0; y < grid.size_y; ++y) {
          grid.set_block(x, y, z, y < top ? Blocks::STONE : y == top ? block : Blocks::AIR);
        }
        grid.recalc_column(x, z);
      }
    }
  }
};

// A car off the road (half length 2, half width 0.9) on a straight route along +x at
// z = 12.5 from x = 0 to 44, driving on the surface `level`.
struct Drive {
  SceneTree tree;
  Ground ground;
  Car* car = nullptr;
  Bypass route;
  Rng rng{7};

  explicit Drive(int level = 13) {
    car = tree.root().make_child<Car>();
    car->offroad = true;
    route.path = LanePath({{0.0F, 13.0F, ROUTE_Z}, {44.0F, 13.0F, ROUTE_Z}});
    route.phase = Bypass::DRIVE;
    BypassSeam::level(route) = level;
    BypassSeam::ride_y(route) = level;
    BypassSeam::front_h(route) = BypassSeam::rear_h(route) = BypassSeam::left_h(route) = BypassSeam::right_h(route) = level;
    car->path = route.path;
  }

  Bypass::Event step(double dt = DT) { return route.step(*car, dt, ground.grid, rng); }
  // Drives until the event is not NONE or the car is past x; the last event.
  Bypass::Event drive_to(double x) {
    Bypass::Event e = Bypass::Event::NONE;
    while (e == Bypass::Event::NONE && car->s < x) e = step();
    return e;
  }
};

TEST(BypassSurface, RiseOfOneClimbedTwoIsAWallDropsCountAtMostThree) {
  // Column (5, 5), current surface 13.
  struct Row {
    const char* what;
    int top;  // top ground block of the column, -1 for none
    int surface;
  };
  const Row rows[] = {
      {"level", 12, 13},      {"one block up", 13, 14}, {"two blocks up", 14, BypassSeam::WALL},
      {"a cliff", 20, BypassSeam::WALL}, {"two down", 10, 11}, {"three down", 9, 10},
      {"five down", 7, 10},   {"no ground", -1, 10},
  };
  for (const Row& r : rows) {
    Ground g;
    g.fill(5, 6, 5, 6, r.top, Blocks::GRASS);
    if (r.top < 0) {
      for (int y = 0; y < 24; ++y) g.grid.set_block(5, y, 5, Blocks::AIR);
    }
    EXPECT_EQ(BypassSeam::surface(g.grid, {5.5F, 13.0F, 5.5F}, 13), r.surface) << r.what;
  }
  Ground g;
  // Outside the grid there is no ground.
  EXPECT_EQ(BypassSeam::surface(g.grid, {-3.0F, 13.0F, 5.5F}, 13), 10);
  EXPECT_EQ(BypassSeam::surface(g.grid, {5.5F, 13.0F, 30.0F}, 13), 10);
  // Water is no ground: the car sinks to the bed. A roof three blocks up is no wall.
  g.fill(5, 6, 5, 6, 10, Blocks::DIRT);
  g.grid.set_block(5, 11, 5, Blocks::WATER);
  g.grid.set_block(5, 12, 5, Blocks::WATER);
  EXPECT_EQ(BypassSeam::surface(g.grid, {5.5F, 13.0F, 5.5F}, 13), 11);
  g.grid.set_block(5, 16, 5, Blocks::STONE);
  EXPECT_EQ(BypassSeam::surface(g.grid, {5.5F, 13.0F, 5.5F}, 13), 11);
}

TEST(BypassStep, OneBlockRiseIsClimbed) {
  Drive d;
  d.ground.fill(20, 48, 0, 24, 13, Blocks::STONE);  // one block up from x = 20 on
  d.car->s = 18.1;  // front corners at x = 19.9
  d.car->v = 6.0;
  EXPECT_EQ(d.step(), Bypass::Event::NONE);
  // The front is up, the rear not yet: nose up, a third of the way (k = 10 dt).
  EXPECT_EQ(BypassSeam::front_h(d.route), 14);
  EXPECT_EQ(BypassSeam::rear_h(d.route), 13);
  EXPECT_EQ(BypassSeam::level(d.route), 14);
  EXPECT_NEAR(BypassSeam::ride_y(d.route), 13.0 + 0.5 / 3.0, 1e-12);
  EXPECT_NEAR(d.car->pitch, std::atan2(1.0, 3.6) / 3.0, 1e-9);
  EXPECT_NEAR(d.car->ground_pos.x, 18.3, 1e-5);
  EXPECT_EQ(d.drive_to(30.0), Bypass::Event::NONE);
  EXPECT_EQ(d.route.phase, Bypass::DRIVE);
  EXPECT_EQ(BypassSeam::level(d.route), 14);
  EXPECT_NEAR(BypassSeam::ride_y(d.route), 14.0, 1e-3);
  EXPECT_NEAR(d.car->pitch, 0.0, 1e-3);
}

TEST(BypassStep, TwoBlockRiseBeachesWithoutMovingHardOnlyAboveThreeMetresPerSecond) {
  // The speed that counts is the one after this step's acceleration, and it must be more
  // than 3 m/s: 2.375 + 2.5 × 0.25 is exactly 3.
  struct Row {
    double v;
    double dt;
    bool hard;
  };
  for (const Row& r : {Row{4.0, DT, true}, Row{2.0, DT, false}, Row{2.95, DT, true}, Row{2.9, DT, false},
                       Row{2.375, 0.25, false}, Row{2.376, 0.25, true}}) {
    const double v = r.v;
    const bool hard = r.hard;
    Drive d;
    d.ground.fill(20, 48, 0, 24, 14, Blocks::STONE);  // two blocks up from x = 20 on
    d.car->s = 18.15;  // front corners at x = 19.95: this step takes them past 20
    d.car->v = v;
    const std::uint64_t draws = d.rng.draw_count();
    EXPECT_EQ(d.step(r.dt), Bypass::Event::STUCK) << v;
    EXPECT_EQ(d.car->s, 18.15) << "the car stays where it was";
    EXPECT_EQ(d.car->v, 0.0);
    EXPECT_EQ(d.route.phase, Bypass::STUCK);
    EXPECT_EQ(d.route.reason, "BEACHED!");
    EXPECT_EQ(d.route.hit_hard, hard) << v;
    EXPECT_EQ(d.rng.draw_count(), draws) << "a beaching step draws nothing";
    EXPECT_EQ(BypassSeam::level(d.route), 13) << "nothing is stored";
    // Stuck for good.
    EXPECT_EQ(d.step(), Bypass::Event::NONE);
    EXPECT_EQ(d.car->s, 18.15);
  }
}

TEST(BypassStep, TwoBlockRiseBehindCountsAsOneBlock) {
  Drive d;
  d.ground.fill(0, 10, 0, 24, 14, Blocks::STONE);  // two blocks up behind x = 10
  d.car->s = 11.0;  // rear corners at x = 9.2, over the high ground
  d.car->v = 6.0;
  EXPECT_EQ(d.step(), Bypass::Event::NONE);
  EXPECT_EQ(BypassSeam::rear_h(d.route), 14);
  EXPECT_EQ(BypassSeam::front_h(d.route), 13);
  EXPECT_EQ(BypassSeam::left_h(d.route), 14);
  EXPECT_EQ(BypassSeam::right_h(d.route), 14);
  EXPECT_EQ(BypassSeam::level(d.route), 14);
  EXPECT_EQ(d.route.phase, Bypass::DRIVE);
  // The centre over a wall counts one block up as well.
  Drive c;
  c.ground.fill(0, 12, 0, 24, 16, Blocks::STONE);
  c.car->s = 11.0;  // centre at 11.2, front corners at 13
  EXPECT_EQ(c.step(), Bypass::Event::NONE);
  EXPECT_EQ(BypassSeam::centre_surface(c.route), 14);
}

TEST(BypassStep, SideRaisedOneBlockRollsTheCarTowardTheLowSide) {
  // For a car facing +x the left is −z: column z = 11 is under its left wheels, z = 13 under
  // its right ones. A step of 0.1 s places it fully (k = 1).
  struct Row {
    int z;
    double roll;
  };
  for (const Row& r : {Row{11, std::atan2(1.0, 1.62)}, Row{13, -std::atan2(1.0, 1.62)}}) {
    Drive d;
    d.ground.fill(0, 48, r.z, r.z + 1, 13, Blocks::GRASS);
    d.car->s = 10.0;
    d.car->v = 6.0;
    EXPECT_EQ(d.step(0.1), Bypass::Event::NONE);
    EXPECT_NEAR(d.car->roll, r.roll, 1e-9) << r.z;
    EXPECT_NEAR(d.car->pitch, 0.0, 1e-12);
    EXPECT_EQ(BypassSeam::level(d.route), 14);
    EXPECT_EQ(BypassSeam::centre_surface(d.route), 13);  // the centre stands in column 12
    EXPECT_NEAR(BypassSeam::ride_y(d.route), 14.0, 1e-12);
    // Positive roll raises the left side: the car's local up leans toward +z.
    const glm::vec3 up = d.car->basis()[1];
    EXPECT_EQ(up.z > 0.0F, r.roll > 0.0) << r.z;
  }
}

TEST(BypassStep, WaterUnderTheCentreSplashesWithoutSmokeAtAnySpeed) {
  Drive d;
  d.ground.fill(20, 25, 8, 17, 10, Blocks::SAND);
  for (int x = 20; x < 25; ++x) {
    for (int z = 8; z < 17; ++z) {
      d.ground.grid.set_block(x, 11, z, Blocks::WATER);
      d.ground.grid.set_block(x, 12, z, Blocks::WATER);
    }
  }
  d.car->s = 19.0;  // the centre stands on stone until it reaches the water
  d.car->v = 6.0;
  const Bypass::Event e = d.drive_to(30.0);
  EXPECT_EQ(e, Bypass::Event::STUCK);
  EXPECT_EQ(d.route.reason, "SPLASH!");
  EXPECT_FALSE(d.route.hit_hard);
  EXPECT_EQ(d.car->v, 0.0);
  EXPECT_GE(d.car->ground_pos.x, 20.0F) << "the centre has reached the water";
  EXPECT_LT(d.car->ground_pos.x, 20.3F) << "and splashed at once";
  EXPECT_EQ(BypassSeam::centre_block(d.route), Blocks::WATER);
  EXPECT_EQ(BypassSeam::centre_surface(d.route), 11);
  EXPECT_EQ(d.rng.draw_count() % 2, 0U) << "two rolls in every driving step, the splash step too";
}

// One driving step (at SPEED) over flat ground whose top block is `block` at height top; the
// rolls are read from a copy of the generator first. A Ground is reused between seeds.
struct Rolled {
  Bypass::Event event;
  double bog_roll;
  double slide_roll;
  double moved;
};
struct RollBench {
  Drive d;
  int level;
  RollBench(Blocks::Block block, int top) : d(top + 1), level(top + 1) { d.ground.fill(0, 48, 0, 24, top, block); }

  Rolled step(std::uint64_t seed, ModelLibrary::Vehicle kind, double dt) {
    Bypass fresh;
    fresh.path = d.route.path;
    fresh.phase = Bypass::DRIVE;
    BypassSeam::level(fresh) = level;
    BypassSeam::ride_y(fresh) = level;
    BypassSeam::front_h(fresh) = BypassSeam::rear_h(fresh) = BypassSeam::left_h(fresh) = BypassSeam::right_h(fresh) = level;
    d.route = fresh;
    d.rng.set_seed(seed);
    Rng copy = d.rng;
    Rolled r{};
    r.bog_roll = copy.randf();
    r.slide_roll = copy.randf();
    d.car->vehicle = kind;
    d.car->s = 10.0;
    d.car->v = Bypass::SPEED;
    r.event = d.step(dt);
    r.moved = d.car->s - 10.0;
    EXPECT_EQ(d.rng.draw_count(), 2U);
    if (r.event == Bypass::Event::STUCK) {
      EXPECT_EQ(d.route.reason, "BOGGED!");
      EXPECT_EQ(d.car->v, 0.0);
      EXPECT_FALSE(d.route.hit_hard);
    }
    if (r.event == Bypass::Event::LANDSLIDE) {
      EXPECT_EQ(d.route.phase, Bypass::STUCK);
      EXPECT_FALSE(d.route.pull_out_safe);
      EXPECT_EQ(d.car->v, Bypass::SPEED) << "the speed is the manager's business";
    }
    return r;
  }
};

TEST(BypassStep, BogsWithTheChancePerMetreOfTheGroundUnderTheCentre) {
  struct Row {
    Blocks::Block block;
    double per_metre;
  };
  const Row rows[] = {{Blocks::SAND, 0.03}, {Blocks::DIRT, 0.006}, {Blocks::GRASS, 0.002},
                      {Blocks::GRAVEL, 0.001}, {Blocks::STONE, 0.0}};
  int sand_bogs = 0;
  for (const Row& row : rows) {
    RollBench bench(row.block, 12);
    for (const double dt : {DT, DT / 2.0}) {
      for (std::uint64_t seed = 0; seed < 1500; ++seed) {
        const Rolled r = bench.step(seed, ModelLibrary::TRUCK, dt);
        EXPECT_NEAR(r.moved, Bypass::SPEED * dt, 1e-12);
        const bool bogged = r.bog_roll < row.per_metre * r.moved;
        ASSERT_EQ(r.event, bogged ? Bypass::Event::STUCK : Bypass::Event::NONE)
            << int(row.block) << " seed " << seed << " roll " << r.bog_roll;
        if (bogged && row.block == Blocks::SAND) ++sand_bogs;
      }
    }
  }
  // On sand 0.2 m give 0.006 and 0.1 m give 0.003: about 13 of 3000 steps.
  EXPECT_GT(sand_bogs, 3);
  EXPECT_LT(sand_bogs, 40);
}

TEST(BypassStep, SlidesOnHighGroundWithTheChancePerMetreTimesTheWeight) {
  int slides = 0;
  int near_misses_low = 0;  // rolls that would have slid on high ground, on the road's level + 1
  // Stone does not bog, so only the slide roll decides.
  RollBench high_ground(Blocks::STONE, 14);  // surface 15
  RollBench lower(Blocks::STONE, 13);        // surface 14
  for (const ModelLibrary::Vehicle kind : {ModelLibrary::HATCH, ModelLibrary::SEDAN, ModelLibrary::VAN, ModelLibrary::TRUCK}) {
    for (std::uint64_t seed = 0; seed < 1500; ++seed) {
      const Rolled high = high_ground.step(seed, kind, DT);
      const double chance = 0.012 * Bypass::weight(kind) * high.moved;
      const bool slide = high.slide_roll < chance;
      ASSERT_EQ(high.event, slide ? Bypass::Event::LANDSLIDE : Bypass::Event::NONE) << kind << " seed " << seed;
      slides += slide ? 1 : 0;
      if (slide) {
        const Rolled low = lower.step(seed, kind, DT);
        EXPECT_EQ(low.event, Bypass::Event::NONE) << "no slide below 15";
        ++near_misses_low;
      }
    }
  }
  EXPECT_GT(slides, 3);
  EXPECT_EQ(near_misses_low, slides);
}

TEST(BypassStep, BoggingComesBeforeTheSlide) {
  // High sand ground and a generator whose two rolls would both fire.
  for (std::uint64_t seed = 0; seed < 200000; ++seed) {
    Rng probe(seed);
    const double bog = probe.randf();
    const double slide = probe.randf();
    if (bog < 0.03 * 0.2 * 0.99 && slide < 0.012 * 2.4 * 0.2 * 0.99) {
      RollBench bench(Blocks::SAND, 14);
      const Rolled r = bench.step(seed, ModelLibrary::TRUCK, DT);
      EXPECT_EQ(r.event, Bypass::Event::STUCK);
      return;
    }
  }
  FAIL() << "no seed with both rolls low";
}

TEST(BypassStep, SpeedStepsTowardTheBankSpeed) {
  for (const auto& [from, to] : {std::pair{0.0, 2.5 * DT}, std::pair{5.95, 6.0}, std::pair{7.0, 7.0 - 2.5 * DT},
                                 std::pair{6.0, 6.0}}) {
    Drive d;
    d.car->s = 5.0;
    d.car->v = from;
    d.step();
    EXPECT_NEAR(d.car->v, to, 1e-12) << from;
    EXPECT_NEAR(d.car->s, 5.0 + to * DT, 1e-12) << "moved with the new speed";
  }
}

TEST(BypassStep, PivotTurnsOnTheSpotThenDrives) {
  Drive d;
  d.route.phase = Bypass::PIVOT;
  BypassSeam::ride_y(d.route) = 12.0;  // eases up to the surface while turning
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(d.step(0.25), Bypass::Event::NONE);
    EXPECT_EQ(d.route.phase, i < 4 ? Bypass::PIVOT : Bypass::DRIVE) << i;
    EXPECT_EQ(d.car->s, 0.0) << "not even in the step that ends the turn";
    EXPECT_EQ(d.car->v, 0.0);
  }
  EXPECT_EQ(d.rng.draw_count(), 0U);
  EXPECT_NEAR(BypassSeam::ride_y(d.route), 13.0, 1e-12);  // k = 1 at 0.25 s
  EXPECT_FLOAT_EQ(d.car->ground_pos.x, 0.0F);
  EXPECT_FLOAT_EQ(d.car->ground_pos.z, ROUTE_Z);
  EXPECT_FLOAT_EQ(d.car->heading.x, 1.0F);
  EXPECT_EQ(d.step(), Bypass::Event::NONE);
  EXPECT_GT(d.car->s, 0.0);
  EXPECT_EQ(d.rng.draw_count(), 2U);
}

TEST(BypassStep, StuckAndDoneStepsDoNothing) {
  for (const Bypass::Phase phase : {Bypass::STUCK, Bypass::DONE}) {
    Drive d;
    d.route.phase = phase;
    d.car->s = 3.0;
    d.car->v = 2.0;
    EXPECT_EQ(d.step(), Bypass::Event::NONE);
    EXPECT_EQ(d.car->s, 3.0);
    EXPECT_EQ(d.car->v, 2.0);
    EXPECT_EQ(d.rng.draw_count(), 0U);
  }
}

TEST(BypassStep, EasingOutEndsAfterFourteenAndAHalfMetresAndTheEndRejoins) {
  Drive d;
  d.car->s = 13.75;
  d.car->v = 6.0;
  d.step(0.125);  // 0.75 m, to exactly 14.5
  EXPECT_EQ(d.car->s, 14.5);
  EXPECT_TRUE(d.route.pull_out_safe);
  d.step(0.125);
  EXPECT_FALSE(d.route.pull_out_safe);
  d.car->s = 43.9;
  EXPECT_EQ(d.step(0.125), Bypass::Event::REJOIN);
  EXPECT_EQ(d.car->s, 44.0) << "held at the end of the route";
  EXPECT_EQ(d.route.phase, Bypass::DONE);
  EXPECT_EQ(d.step(), Bypass::Event::NONE);
}

}  // namespace
