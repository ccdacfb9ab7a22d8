// Lights and props on hand-made levels along the straight fixture road (centre line z = 36,
// normal +z), where every expected position can be read off the placement rules.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/det_math.h"
#include "level/level_generator.h"
#include "level_fixtures.h"

namespace {

using namespace Blocks;
using namespace level_fixtures;
using detmath::PI;

struct Want {
  PropKind kind;
  double x, d, yaw;
};

void expect_props(const LevelData& level, const std::vector<Want>& want, const char* what) {
  ASSERT_EQ(level.props.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Prop& p = level.props[i];
    EXPECT_EQ(p.kind, want[i].kind) << what << " prop " << i;
    EXPECT_NEAR(p.position.x, want[i].x, 1e-5) << what << " prop " << i;
    EXPECT_NEAR(p.position.z, 36.0 + want[i].d, 1e-5) << what << " prop " << i;
    EXPECT_EQ(p.position.y, 13.0F) << what << " prop " << i;
    EXPECT_NEAR(p.yaw, want[i].yaw, 1e-12) << what << " prop " << i;
  }
}

TEST(Props, WorksFrom60To85InPlacementOrder) {
  for (const Dir closed : {EAST, WEST}) {
    auto level = flat_level(12, GRASS);
    set_works(*level, 60.0, 85.0, closed);
    LevelGenerator::_place_props(*level);
    const double cs = closed == EAST ? -1.0 : 1.0;
    std::vector<Want> want;
    for (int x = 60; x <= 84; x += 2) want.push_back({PropKind::CONE, double(x), cs * 0.45, 0.0});
    const double offsets[] = {5.25, 3.9375, 2.625, 1.3125};
    const double laterals[] = {2.7, 2.1375, 1.575, 1.0125};
    for (int i = 0; i < 4; ++i) {
      want.push_back({PropKind::CONE, 60.0 - offsets[i], cs * laterals[i], 0.0});
      want.push_back({PropKind::CONE, 85.0 + offsets[i], cs * laterals[i], 0.0});
    }
    want.push_back({PropKind::BARRIER, 60.5, cs * 1.6, -PI / 2});  // +x along the normal, +z
    want.push_back({PropKind::BARRIER, 84.5, cs * 1.6, -PI / 2});
    want.push_back({PropKind::DIGGER, 77.5, cs * 1.8, PI});
    want.push_back({PropKind::WORKER, 71.5, cs * 2.9, PI / 2});
    want.push_back({PropKind::WORKER, 82.5, cs * 1.3, -0.3 * PI});
    // Signs and lamps do not depend on the closed direction.
    want.push_back({PropKind::SIGN, 36.0, -5.0, 0.0});
    want.push_back({PropKind::SIGN, 109.0, 5.0, 0.0});
    // Candidates 32 (4 m from the sign at 36), 54 (4 m from the stop line at 50) and 98
    // (3 m from 95) are skipped; the others keep the side of their place in the row.
    want.push_back({PropKind::STREET_LAMP, 10.0, 5.2, PI / 2});
    want.push_back({PropKind::STREET_LAMP, 76.0, -5.2, -PI / 2});
    want.push_back({PropKind::STREET_LAMP, 120.0, -5.2, -PI / 2});
    want.push_back({PropKind::STREET_LAMP, 142.0, 5.2, PI / 2});
    expect_props(*level, want, closed == EAST ? "closed east" : "closed west");
  }
}

TEST(Props, LampsKeepFiveMetresFromStopLinesAndSigns) {
  struct Case {
    double zone_start, zone_end;
    std::vector<std::pair<double, double>> lamps;  // x and lateral of each placed lamp
  };
  // Signs stand 14 m outside the zone ends; candidates are 10, 32, 54, 76, 98, 120, 142.
  const Case cases[] = {
      {49.0, 95.0, {{10, 5.2}, {54, 5.2}, {76, -5.2}, {120, -5.2}, {142, 5.2}}},  // 54: 5.0 m
      {49.1, 95.0, {{10, 5.2}, {76, -5.2}, {120, -5.2}, {142, 5.2}}},             // 54: 4.9 m
      {50.0, 101.0, {{10, 5.2}, {76, -5.2}, {120, -5.2}, {142, 5.2}}},            // sign at 115
      {50.0, 101.1, {{10, 5.2}, {76, -5.2}, {142, 5.2}}},                          // 120: 4.9 m
      {41.0, 93.0, {{10, 5.2}, {32, -5.2}, {54, 5.2}, {76, -5.2}, {98, 5.2}, {120, -5.2}, {142, 5.2}}},
      // 32 is 5 m from the sign at 27, 98 5 m from the stop line at 93: all seven placed
  };
  for (const Case& c : cases) {
    auto level = flat_level(12, GRASS);
    set_works(*level, c.zone_start + 10.0, c.zone_end - 10.0, WEST);
    LevelGenerator::_place_props(*level);
    std::vector<std::pair<double, double>> lamps;
    for (const Prop& p : level->props) {
      if (p.kind == PropKind::STREET_LAMP) lamps.emplace_back(p.position.x, p.position.z - 36.0);
    }
    ASSERT_EQ(lamps.size(), c.lamps.size()) << "zone " << c.zone_start << ".." << c.zone_end;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
      EXPECT_NEAR(lamps[i].first, c.lamps[i].first, 1e-5);
      EXPECT_NEAR(lamps[i].second, c.lamps[i].second, 1e-5);
    }
  }
}

TEST(Props, LightsFaceTheTrafficTheyHold) {
  auto level = flat_level(12, GRASS);
  set_works(*level, 70.0, 96.0, EAST);
  LevelGenerator::_place_props(*level);
  const glm::vec3& east = level->light_positions[EAST];
  const glm::vec3& west = level->light_positions[WEST];
  EXPECT_NEAR(east.x, 60.0, 1e-5);
  EXPECT_NEAR(east.z, 36.0 - 4.8, 1e-5);
  EXPECT_EQ(east.y, 13.0F);
  EXPECT_NEAR(west.x, 106.0, 1e-5);
  EXPECT_NEAR(west.z, 36.0 + 4.8, 1e-5);
  // Local +x of a yaw is (cos, 0, -sin): the east light's points west, the west light's east.
  EXPECT_NEAR(detmath::cos(level->light_yaws[EAST]), -1.0, 1e-12);
  EXPECT_NEAR(detmath::sin(level->light_yaws[EAST]), 0.0, 1e-12);
  EXPECT_NEAR(detmath::cos(level->light_yaws[WEST]), 1.0, 1e-12);
  EXPECT_NEAR(detmath::sin(level->light_yaws[WEST]), 0.0, 1e-12);
}

TEST(Props, StandOnTheHighestOpaqueBlock) {
  struct Case {
    const char* name;
    int stone;                 // stone from y = 0 up to stone - 1
    std::vector<Block> above;  // then these, upward
    float y;
  };
  const Case cases[] = {
      {"grass", 12, {GRASS}, 13.0F},
      {"tall grass on grass", 12, {GRASS, TALL_GRASS}, 13.0F},
      {"flower on grass", 12, {GRASS, FLOWER_BLUE}, 13.0F},
      {"water over sand", 5, {DIRT, DIRT, DIRT, SAND, WATER, WATER}, 9.0F},
      {"leaves of a tree", 12, {GRASS, OAK_LOG, OAK_LOG, OAK_LEAVES}, 16.0F},
      {"dug trench", 10, {DIRT}, 11.0F},
      {"nothing opaque", 0, {WATER, WATER}, 0.0F},
  };
  for (const Case& c : cases) {
    auto level = std::make_unique<LevelData>();
    // x = 20, d = -5 on the straight road is the column (20, 31).
    for (int y = 0; y < c.stone; ++y) level->grid.set_block(20, y, 31, STONE);
    for (std::size_t i = 0; i < c.above.size(); ++i) {
      level->grid.set_block(20, c.stone + static_cast<int>(i), 31, c.above[i]);
    }
    level->grid.recalc_columns();
    const glm::vec3 p = LevelGenerator::_ground_point(*level, 20.0, -5.0);
    EXPECT_EQ(p.y, c.y) << c.name;
    EXPECT_NEAR(p.x, 20.0, 1e-6) << c.name;
    EXPECT_NEAR(p.z, 31.0, 1e-6) << c.name;
    LevelGenerator::_add(*level, PropKind::SIGN, 20.0, -5.0, 1.25);
    ASSERT_EQ(level->props.size(), 1U);
    EXPECT_EQ(level->props[0].position, p) << c.name;
    EXPECT_EQ(level->props[0].kind, PropKind::SIGN);
    EXPECT_EQ(level->props[0].yaw, 1.25);
  }
}

TEST(Props, GroundPointUsesThePointsOwnColumn) {
  // On a bend the point across the road lies at another x; its own column decides the height.
  auto level = flat_level(12, GRASS);
  level->road.amp1 = 5.0;  // at x = 50 the road heads 17 degrees off +x
  const glm::vec3 p = level->road.point(50.0, 4.0, 0.0);
  const int cx = static_cast<int>(std::floor(p.x));
  const int cz = static_cast<int>(std::floor(p.z));
  ASSERT_NE(cx, 50) << "the fixture needs a point that moved to another column";
  for (int y = 13; y <= 15; ++y) level->grid.set_block(cx, y, cz, DIRT);
  level->grid.recalc_column(cx, cz);
  EXPECT_EQ(LevelGenerator::_ground_point(*level, 50.0, 4.0).y, 16.0F);
  for (int y = 13; y <= 20; ++y) level->grid.set_block(50, y, cz, DIRT);  // x's own column: no matter
  level->grid.recalc_column(50, cz);
  EXPECT_EQ(LevelGenerator::_ground_point(*level, 50.0, 4.0).y, 16.0F);
}

}  // namespace
