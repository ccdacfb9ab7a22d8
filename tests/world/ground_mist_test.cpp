#include "world/ground_mist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "level/level_data.h"
#include "level/level_generator.h"
#include "scene/environment.h"

namespace {

using namespace Blocks;

// A small grid whose columns are filled by hand, with its summaries brought up to date.
struct GridFixture {
  VoxelGrid grid{6, 30, 4};
  void column(int x, int z, std::initializer_list<std::pair<int, Block>> cells) {
    for (const auto& [y, block] : cells) grid.set_block(x, y, z, block);
    grid.recalc_column(x, z);
  }
  void ground_to(int x, int z, int top, Block surface = GRASS) {
    for (int y = 0; y < top; ++y) grid.set_block(x, y, z, DIRT);
    grid.set_block(x, top, z, surface);
    grid.recalc_column(x, z);
  }
};

TEST(GroundMist, CreationBuildsFiveHiddenSheetsOverTheMap) {
  GroundMist mist;
  EXPECT_EQ(mist.name, "Mist");
  EXPECT_FALSE(mist.visible);
  EXPECT_EQ(mist.position(), glm::vec3(0.0F));
  ASSERT_EQ(mist.child_count(), 5U);
  const double heights[] = {11.8, 13.0, 14.2, 15.4, 16.6};
  for (int i = 0; i < 5; ++i) {
    auto* sheet = dynamic_cast<MeshNode*>(mist.child(static_cast<std::size_t>(i)));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet, mist.sheet(i));
    EXPECT_EQ(sheet->mesh, mist.sheet_mesh()) << "all sheets share one plane";
    EXPECT_FALSE(sheet->cast_shadow);
    EXPECT_NEAR(sheet->position().x, 80.0F, 1e-6F);
    EXPECT_NEAR(sheet->position().y, heights[i], 1e-6);
    EXPECT_NEAR(sheet->position().z, 36.0F, 1e-6F);
  }
  EXPECT_EQ(mist.sheet(5), nullptr);
  EXPECT_EQ(mist.sheet(-1), nullptr);

  // The plane covers the map exactly once placed: 160 × 72, flat, facing up.
  const Mesh& plane = *mist.sheet_mesh();
  ASSERT_EQ(plane.surface_count(), 1U);
  EXPECT_EQ(plane.surface(0).material, mist.material());
  EXPECT_EQ(plane.aabb_min(), glm::vec3(-80.0F, 0.0F, -36.0F));
  EXPECT_EQ(plane.aabb_max(), glm::vec3(80.0F, 0.0F, 36.0F));
  for (const glm::vec3& n : plane.surface(0).arrays.normals) EXPECT_EQ(n, glm::vec3(0.0F, 1.0F, 0.0F));
}

TEST(GroundMist, MaterialRenderStateAndParameters) {
  GroundMist mist;
  const Material& m = *mist.material();
  EXPECT_EQ(m.shader, Material::Shader::GROUND_MIST);
  EXPECT_TRUE(m.unshaded);
  EXPECT_EQ(m.blend, Material::Blend::ALPHA);
  EXPECT_TRUE(m.depth_test);
  EXPECT_FALSE(m.depth_write);
  EXPECT_EQ(m.cull, Material::Cull::DISABLED);
  EXPECT_FALSE(m.fog);
  EXPECT_FALSE(m.receive_shadows);

  using namespace GroundMistParams;
  ASSERT_NE(m.param<std::shared_ptr<Texture>>(NOISE_TEXTURE), nullptr);
  EXPECT_EQ(*m.param<std::shared_ptr<Texture>>(NOISE_TEXTURE), mist.noise_texture());
  EXPECT_EQ(m.param<std::shared_ptr<Texture>>(GROUND_TEXTURE), nullptr) << "unset until set_ground";
  ASSERT_NE(m.param<glm::vec2>(MAP_SIZE), nullptr);
  EXPECT_EQ(*m.param<glm::vec2>(MAP_SIZE), glm::vec2(160.0F, 72.0F));
  ASSERT_NE(m.param<Color>(MIST_COLOR), nullptr);
  EXPECT_EQ(*m.param<Color>(MIST_COLOR), Color(0.85F, 0.85F, 0.85F));
  ASSERT_NE(m.param<double>(DENSITY), nullptr);
  EXPECT_DOUBLE_EQ(*m.param<double>(DENSITY), 0.0);
  ASSERT_NE(m.param<double>(BASE_HEIGHT), nullptr);
  EXPECT_DOUBLE_EQ(*m.param<double>(BASE_HEIGHT), 11.8);
  ASSERT_NE(m.param<double>(SPAN), nullptr);
  EXPECT_NEAR(*m.param<double>(SPAN), 4.8, 1e-12);
  ASSERT_NE(m.param<glm::vec2>(WIND), nullptr);
  EXPECT_EQ(*m.param<glm::vec2>(WIND), glm::vec2(0.9F, 0.25F));

  const Texture& noise = *mist.noise_texture();
  EXPECT_TRUE(noise.repeat);
  EXPECT_TRUE(noise.mipmaps);
  EXPECT_EQ(noise.filter, Texture::Filter::LINEAR);
}

TEST(GroundMist, SetDensityShowsAboveOneHundredthAtThreeTenths) {
  struct Case {
    double amount;
    bool shown;
    double density;
  };
  const Case cases[] = {
      {0.01, false, 0.003}, {0.02, true, 0.006}, {0.0, false, 0.0}, {1.0, true, 0.3}, {0.5, true, 0.15},
  };
  GroundMist mist;
  const Color colour(0.2F, 0.24F, 0.34F);
  for (const Case& c : cases) {
    mist.set_density(c.amount, colour);
    EXPECT_EQ(mist.visible, c.shown) << "amount " << c.amount;
    EXPECT_NEAR(*mist.material()->param<double>(GroundMistParams::DENSITY), c.density, 1e-12);
    EXPECT_EQ(*mist.material()->param<Color>(GroundMistParams::MIST_COLOR), colour);
  }
}

TEST(GroundMist, GroundHeightsSkipTreesAndPlantsAndCountWater) {
  GridFixture f;
  f.ground_to(0, 0, 12);                                         // bare grass: top at 13
  f.ground_to(1, 0, 12);                                         // a tree on that grass
  f.column(1, 0, {{13, OAK_LOG}, {14, OAK_LOG}, {15, OAK_LEAVES}, {16, OAK_LEAVES}});
  f.ground_to(2, 0, 12);                                         // flowers and tall grass
  f.column(2, 0, {{13, FLOWER_BLUE}});
  f.ground_to(3, 0, 12);
  f.column(3, 0, {{13, TALL_GRASS}});
  f.ground_to(4, 0, 8, SAND);                                    // water over sand: its surface
  f.column(4, 0, {{9, WATER}, {10, WATER}});
  f.ground_to(0, 1, 11, COBBLE);
  // The canopy of a neighbouring tree over open grass: the air under it is no ground.
  f.ground_to(1, 1, 12);
  f.column(1, 1, {{16, BIRCH_LEAVES}, {17, BIRCH_LEAVES}});
  f.ground_to(2, 1, 12);
  f.column(2, 1, {{13, PINE_LOG}, {14, PINE_LOG}, {15, PINE_LEAVES}, {18, PINE_LEAVES}});
  f.column(3, 1, {{20, OAK_LEAVES}});  // leaves over nothing at all
  f.ground_to(4, 1, 0, STONE);         // one block on the bottom row
  // (5, *) and (*, 2..3) stay empty.

  struct Case {
    int x, z;
    float height;
  };
  const Case cases[] = {
      {0, 0, 13.0F}, {1, 0, 13.0F}, {2, 0, 13.0F}, {3, 0, 13.0F}, {4, 0, 11.0F},
      {0, 1, 12.0F}, {1, 1, 13.0F}, {2, 1, 13.0F}, {3, 1, 0.0F},  {4, 1, 1.0F},
      {5, 0, 0.0F},  {0, 3, 0.0F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroundMist::ground_height(f.grid, c.x, c.z), c.height) << "column " << c.x << "," << c.z;
  }
  const Image image = GroundMist::paint_ground(f.grid);
  ASSERT_EQ(image.format(), Image::Format::R_FLOAT);
  ASSERT_EQ(image.width(), 6);
  ASSERT_EQ(image.height(), 4);
  for (const Case& c : cases) EXPECT_EQ(image.get_value(c.x, c.z), c.height) << "pixel " << c.x << "," << c.z;
}

TEST(GroundMist, TreePartsAndPlantsAreExactlyTheSkippedBlocks) {
  const std::set<Block> skipped{OAK_LOG,  OAK_LEAVES, BIRCH_LOG,     BIRCH_LEAVES,  PINE_LOG,
                                PINE_LEAVES, TALL_GRASS, FLOWER_RED, FLOWER_YELLOW, FLOWER_BLUE};
  for (int b = 0; b < Blocks::COUNT; ++b) {
    const auto block = static_cast<Block>(b);
    EXPECT_EQ(GroundMist::is_tree_or_plant(block), skipped.count(block) == 1) << "block " << b;
  }
}

TEST(GroundMist, SetGroundHandsAFloatTextureToTheMaterialAndRebuildsIt) {
  VoxelGrid grid(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH);
  for (int x = 0; x < grid.size_x; ++x) {
    for (int z = 0; z < grid.size_z; ++z) {
      for (int y = 0; y <= (x + z) % 20; ++y) grid.set_block(x, y, z, STONE);
    }
  }
  grid.recalc_columns();
  GroundMist mist;
  mist.set_ground(grid);
  const auto texture = mist.ground_texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(*mist.material()->param<std::shared_ptr<Texture>>(GroundMistParams::GROUND_TEXTURE), texture);
  EXPECT_FALSE(texture->repeat);
  EXPECT_FALSE(texture->mipmaps);
  EXPECT_EQ(texture->filter, Texture::Filter::LINEAR);
  const Image& image = *texture->image();
  ASSERT_EQ(image.format(), Image::Format::R_FLOAT);
  ASSERT_EQ(image.width(), 160);
  ASSERT_EQ(image.height(), 72);
  for (const auto& [x, z] : {std::pair{0, 0}, {159, 0}, {0, 71}, {159, 71}, {37, 52}}) {
    EXPECT_EQ(image.get_value(x, z), static_cast<float>((x + z) % 20 + 1)) << x << "," << z;
  }

  // The next level: the same texture object with a new picture, so the renderer re-uploads.
  const auto version = texture->version();
  grid.set_block(37, 30, 52, GRAVEL);
  grid.recalc_column(37, 52);
  mist.set_ground(grid);
  EXPECT_EQ(mist.ground_texture(), texture);
  EXPECT_GT(texture->version(), version);
  EXPECT_EQ(texture->image()->get_value(37, 52), 31.0F);
}

TEST(GroundMist, GeneratedLevelGroundLiesOnGroundBlocks) {
  const auto level = LevelGenerator::generate(777);
  const VoxelGrid& grid = level->grid;
  const Image image = GroundMist::paint_ground(grid);
  int under_trees = 0;
  for (int x = 0; x < grid.size_x; ++x) {
    for (int z = 0; z < grid.size_z; ++z) {
      const float h = image.get_value(x, z);
      const int y = static_cast<int>(h) - 1;
      ASSERT_EQ(static_cast<float>(y + 1), h);
      ASSERT_GE(y, 0) << "every column of a level has ground";
      const Block below = grid.get_block(x, y, z);
      EXPECT_NE(below, AIR) << x << "," << z;
      EXPECT_FALSE(GroundMist::is_tree_or_plant(below)) << x << "," << z;
      // Nothing but trees, plants and air above it.
      for (int yy = y + 1; yy < grid.size_y; ++yy) {
        const Block b = grid.get_block(x, yy, z);
        ASSERT_TRUE(b == AIR || GroundMist::is_tree_or_plant(b)) << x << "," << yy << "," << z;
      }
      if (grid.top(x, z) > y) ++under_trees;
    }
  }
  EXPECT_GT(under_trees, 100) << "the level's forest and plants are skipped";
}

TEST(GroundMist, NoiseIsFullRangeDetailedAndSeamless) {
  const Image noise = GroundMist::paint_noise();
  ASSERT_EQ(noise.width(), 256);
  ASSERT_EQ(noise.height(), 256);
  ASSERT_EQ(noise.format(), Image::Format::RGBA8);
  EXPECT_TRUE(noise.has_mipmaps());
  EXPECT_EQ(noise.level_count(), 9);

  const auto& bytes = noise.bytes();
  auto at = [&](int x, int y) { return static_cast<int>(bytes[(static_cast<std::size_t>(y) * 256 + x) * 4]); };
  int lo = 255;
  int hi = 0;
  std::set<int> values;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 256 + x) * 4;
      ASSERT_EQ(bytes[i + 1], bytes[i]);
      ASSERT_EQ(bytes[i + 2], bytes[i]);
      ASSERT_EQ(bytes[i + 3], 255);
      lo = std::min(lo, at(x, y));
      hi = std::max(hi, at(x, y));
      values.insert(at(x, y));
    }
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  EXPECT_GT(values.size(), 200U);

  // Seamless: stepping from the last column onto the first (and the last row onto the first)
  // changes the value no more than a step inside the picture does.
  double inside_x = 0.0, wrap_x = 0.0, inside_y = 0.0, wrap_y = 0.0;
  int worst_wrap = 0, worst_inside = 0;
  for (int i = 0; i < 256; ++i) {
    wrap_x += std::abs(at(255, i) - at(0, i));
    wrap_y += std::abs(at(i, 255) - at(i, 0));
    worst_wrap = std::max({worst_wrap, std::abs(at(255, i) - at(0, i)), std::abs(at(i, 255) - at(i, 0))});
    for (int k = 0; k < 255; ++k) {
      inside_x += std::abs(at(k + 1, i) - at(k, i));
      inside_y += std::abs(at(i, k + 1) - at(i, k));
      worst_inside = std::max({worst_inside, std::abs(at(k + 1, i) - at(k, i)), std::abs(at(i, k + 1) - at(i, k))});
    }
  }
  inside_x /= 256.0 * 255.0;
  inside_y /= 256.0 * 255.0;
  wrap_x /= 256.0;
  wrap_y /= 256.0;
  EXPECT_LT(wrap_x, 2.0 * inside_x + 0.5);
  EXPECT_LT(wrap_y, 2.0 * inside_y + 0.5);
  EXPECT_LE(worst_wrap, worst_inside + 2);

  // And the same picture every time.
  EXPECT_EQ(GroundMist::paint_noise().bytes(), bytes);
}

TEST(GroundMist, SheetFades) {
  // Edge fade: none at the map's edge, full 8 m inside.
  struct EdgeCase {
    double x, z, fade;
  };
  const EdgeCase edges[] = {
      {0.0, 36.0, 0.0}, {8.0, 36.0, 1.0}, {80.0, 0.0, 0.0}, {80.0, 64.0, 1.0},
      {160.0, 36.0, 0.0}, {4.0, 36.0, 0.5}, {80.0, 36.0, 1.0}, {2.0, 70.0, 0.15625},
  };
  for (const EdgeCase& c : edges) {
    EXPECT_NEAR(GroundMist::edge_fade(c.x, c.z), c.fade, 1e-12) << c.x << "," << c.z;
  }
  // Near the ground: a sheet at 13 over ground at 13 shows at about 0.013, over 11 in full,
  // and vanishes where the ground rises above it.
  EXPECT_NEAR(GroundMist::near_ground_fade(13.0, 13.0), 0.0127407, 1e-6);
  EXPECT_DOUBLE_EQ(GroundMist::near_ground_fade(13.0, 11.0), 1.0);
  EXPECT_DOUBLE_EQ(GroundMist::near_ground_fade(13.0, 13.2), 0.0);
  EXPECT_DOUBLE_EQ(GroundMist::near_ground_fade(11.8, 20.0), 0.0);
  // Height fade of the five sheets, bottom to top.
  const double fades[] = {1.0, 0.85, 0.7, 0.55, 0.4};
  for (int i = 0; i < GroundMist::SHEET_COUNT; ++i) {
    EXPECT_NEAR(GroundMist::height_fade(GroundMist::LAYER_HEIGHTS[i]), fades[i], 1e-12) << "sheet " << i;
  }
}

TEST(GroundMist, RoadColumnsArePavedAtTheDriveSurface) {
  struct Case {
    int top;
    Block surface;
    bool road;
  };
  const int road_y = GameConfig::ROAD_Y;
  const Case cases[] = {
      {road_y, ASPHALT, true},       {road_y, ASPHALT_LINE, true}, {road_y, KERB, true},
      {road_y, GRAVEL, true},        // the works' dug lane
      {road_y, GRASS, false},        // the flat verge beside the road
      {road_y - 1, ASPHALT, false},  // paved, but not at the drive surface
      {road_y + 3, GRAVEL, false},
  };
  for (const Case& c : cases) {
    GridFixture f;
    f.ground_to(2, 1, c.top, c.surface);
    EXPECT_EQ(GroundMist::is_road_column(f.grid, 2, 1), c.road) << "top " << c.top << " block " << int(c.surface);
  }
  // A plant on the asphalt still leaves a road column beneath it.
  GridFixture f;
  f.ground_to(2, 1, road_y, ASPHALT);
  f.column(2, 1, {{road_y + 1, TALL_GRASS}});
  EXPECT_TRUE(GroundMist::is_road_column(f.grid, 2, 1));
}

TEST(GroundMist, RoadClearingEasesOutBesideTheRoad) {
  struct Case {
    double distance, clearing;
  };
  const Case cases[] = {{0.0, 1.0}, {2.0, 1.0}, {3.0, 0.896}, {4.5, 0.5}, {6.0, 0.104}, {7.0, 0.0}, {20.0, 0.0}};
  for (const Case& c : cases) EXPECT_NEAR(GroundMist::road_clearing(c.distance), c.clearing, 1e-9) << c.distance;
}

// How much of the light from a column's ground the five sheets at full strength and the
// densest noise could hide, by the sheet fades over the mist's floor there.
double hidden_over(double floor) {
  double through = 1.0;
  for (const double y : GroundMist::LAYER_HEIGHTS) {
    through *= 1.0 - GroundMist::DENSITY_SCALE * GroundMist::near_ground_fade(y, floor) * GroundMist::height_fade(y);
  }
  return 1.0 - through;
}

TEST(GroundMist, MistKeepsOffTheRoadOfGeneratedLevels) {
  for (const std::uint64_t seed : {1ULL, 4242ULL, 12345ULL}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto level = LevelGenerator::generate(seed);
    const VoxelGrid& grid = level->grid;
    const Image ground = GroundMist::paint_ground(grid);
    const Image floor = GroundMist::paint_floor(grid);
    int road = 0;
    int misty_beside = 0;
    for (int z = 0; z < grid.size_z; ++z) {
      for (int x = 0; x < grid.size_x; ++x) {
        const double g = ground.get_value(x, z);
        const double f = floor.get_value(x, z);
        ASSERT_GE(f, g);
        // The floor never steps by more than the clearing's gentlest slope allows between
        // neighbouring columns on level ground: the clearing has soft sides.
        if (x > 0 && ground.get_value(x - 1, z) == g) {
          EXPECT_LE(std::fabs(f - floor.get_value(x - 1, z)), 1.0) << x << "," << z;
        }
        if (GroundMist::is_road_column(grid, x, z)) {
          ++road;
          EXPECT_NEAR(f, g + GroundMist::ROAD_CLEAR_LIFT, 1e-5) << x << "," << z;
          // Where the mist would hide a third of the road at full strength, a light haze is left.
          EXPECT_GT(hidden_over(g), 0.3) << x << "," << z;
          EXPECT_LT(hidden_over(f), 0.06) << x << "," << z;
        } else if (f == g && hidden_over(g) > 0.3) {
          ++misty_beside;
        }
      }
    }
    EXPECT_GT(road, 160 * 6) << "the road crosses the map";
    EXPECT_GT(misty_beside, 500) << "the low ground away from the road keeps its mist";
  }
}

TEST(GroundMist, FloorLeavesGroundAwayFromTheRoad) {
  // One road column in a field: columns within 2 m are raised in full, 7 m away not at all.
  VoxelGrid grid(20, 30, 20);
  for (int x = 0; x < 20; ++x) {
    for (int z = 0; z < 20; ++z) {
      for (int y = 0; y < GameConfig::ROAD_Y; ++y) grid.set_block(x, y, z, DIRT);
      grid.set_block(x, GameConfig::ROAD_Y, z, x == 10 && z == 10 ? ASPHALT : GRASS);
    }
  }
  grid.recalc_columns();
  const Image floor = GroundMist::paint_floor(grid);
  const float ground = GameConfig::ROAD_Y + 1.0F;
  struct Case {
    int x, z;
    double lift;
  };
  const Case cases[] = {{10, 10, 3.0}, {12, 10, 3.0}, {10, 8, 3.0}, {13, 10, 3.0 * 0.896}, {17, 10, 0.0},
                        {15, 15, 3.0 * GroundMist::road_clearing(std::sqrt(50.0))}, {0, 0, 0.0}};
  for (const Case& c : cases) EXPECT_NEAR(floor.get_value(c.x, c.z), ground + c.lift, 1e-5) << c.x << "," << c.z;
  // What the shader reads is the floor.
  GroundMist mist;
  mist.set_ground(grid);
  EXPECT_EQ(mist.ground_texture()->image()->get_value(12, 10), floor.get_value(12, 10));
}

}  // namespace
