/*
 * Checks the material objects that SharedMaterials hands out: the chunk materials on the block
 * atlas, one material per Kind for models, and the light pool with its gradient texture. set_night
 * and tick write emission energies and the pool's alpha into those same shared objects, so a
 * change made in one test would reach the next. The fixture therefore calls
 * test_materials::ensure() before each test and puts the lights back after it, and the tests that
 * expect 0.3 or a zero alpha rely on that.
 */
#include "voxel/shared_materials.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "materials_once.h"

namespace {

using SharedMaterials::Kind;

double energy(Kind kind) { return SharedMaterials::for_kind(kind)->emission_energy; }
// The alpha is a float widened to double, so it is compared to within 1e-6, while the energies are
// held to 1e-9.
double pool_alpha() { return SharedMaterials::light_pool()->albedo_color.a; }

class SharedMaterialsTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
  // Leave the lights as init made them for whoever runs next.
  void TearDown() override {
    // PAINT and GLASS are not in the list because set_night leaves their energy at 1.0.
    for (Kind k : {Kind::HEADLIGHT, Kind::TAILLIGHT, Kind::AMBER, Kind::LAMP}) {
      SharedMaterials::for_kind(k)->emission_energy = SharedMaterials::GLOW_ENERGY;
    }
    // Only the alpha needs a reset, since set_night keeps the pool's red, green and blue.
    SharedMaterials::light_pool()->albedo_color.a = 0.0F;
  }
};

TEST_F(SharedMaterialsTest, ChunkMaterialsShareTheAtlas) {
  const auto& terrain = *SharedMaterials::terrain();
  const auto& plants = *SharedMaterials::plants();
  const auto& water = *SharedMaterials::water();
  // Fatal, because the next lines read through this pointer.
  ASSERT_NE(terrain.albedo_texture, nullptr);
  EXPECT_EQ(terrain.albedo_texture->filter, Texture::Filter::NEAREST);
  EXPECT_TRUE(terrain.albedo_texture->mipmaps);
  EXPECT_EQ(terrain.albedo_texture->width(), 128);
  EXPECT_TRUE(terrain.vertex_color_as_albedo);
  EXPECT_EQ(terrain.roughness, 1.0);
  EXPECT_EQ(terrain.blend, Material::Blend::OPAQUE);
  EXPECT_EQ(terrain.cull, Material::Cull::BACK);
  EXPECT_FALSE(terrain.alpha_scissor);

  // Plants: the terrain material cut out at alpha 0.5 and drawn from both sides.
  EXPECT_NE(SharedMaterials::plants(), SharedMaterials::terrain());
  // The same texture object, not a second atlas with equal pixels.
  EXPECT_EQ(plants.albedo_texture, terrain.albedo_texture);
  EXPECT_TRUE(plants.vertex_color_as_albedo);
  EXPECT_EQ(plants.roughness, 1.0);
  EXPECT_TRUE(plants.alpha_scissor);
  EXPECT_EQ(plants.alpha_scissor_threshold, 0.5);
  EXPECT_EQ(plants.cull, Material::Cull::DISABLED);
  EXPECT_EQ(plants.blend, Material::Blend::OPAQUE);

  EXPECT_EQ(water.albedo_texture, terrain.albedo_texture);
  EXPECT_FALSE(water.vertex_color_as_albedo);
  EXPECT_EQ(water.blend, Material::Blend::ALPHA);
  EXPECT_EQ(water.roughness, 0.15);
  EXPECT_EQ(water.metallic, 0.1);
}

TEST_F(SharedMaterialsTest, ModelMaterialsByKind) {
  struct Case {
    Kind kind;
    double roughness, metallic;
    bool glows;
    Color emission;
  };
  // BLACK in the PAINT and GLASS rows is only a filler: the emission colour is compared just where
  // glows is true.
  const Case cases[] = {
      {Kind::PAINT, 0.75, 0.0, false, Colors::BLACK},
      {Kind::GLASS, 0.12, 0.4, false, Colors::BLACK},
      {Kind::HEADLIGHT, 0.3, 0.0, true, {1.0F, 0.96F, 0.85F}},
      {Kind::TAILLIGHT, 0.3, 0.0, true, {1.0F, 0.12F, 0.08F}},
      {Kind::AMBER, 0.3, 0.0, true, {1.0F, 0.6F, 0.05F}},
      {Kind::LAMP, 0.3, 0.0, true, {1.0F, 0.85F, 0.55F}},
  };
  for (const Case& c : cases) {
    const auto& m = SharedMaterials::for_kind(c.kind);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->vertex_color_as_albedo) << int(c.kind);
    EXPECT_EQ(m->albedo_color, Colors::WHITE) << int(c.kind);
    EXPECT_EQ(m->roughness, c.roughness) << int(c.kind);
    EXPECT_EQ(m->metallic, c.metallic) << int(c.kind);
    EXPECT_EQ(m->emission_enabled, c.glows) << int(c.kind);
    if (c.glows) {
      EXPECT_EQ(m->emission_color, c.emission) << int(c.kind);
      // True only while the lights are as init made them. After set_night(1.0), without the reset
      // in TearDown, the lamp would still be at 5.0.
      EXPECT_EQ(m->emission_energy, 0.3) << int(c.kind);
    }
  }
  // One object per kind, shared by every call.
  EXPECT_EQ(SharedMaterials::for_kind(Kind::AMBER), SharedMaterials::for_kind(Kind::AMBER));
  EXPECT_NE(SharedMaterials::for_kind(Kind::AMBER), SharedMaterials::for_kind(Kind::LAMP));

  const auto& smoke = *SharedMaterials::smoke();
  EXPECT_TRUE(smoke.vertex_color_as_albedo);
  EXPECT_EQ(smoke.roughness, 1.0);
  EXPECT_FALSE(smoke.emission_enabled);
}

TEST_F(SharedMaterialsTest, LightPoolMaterial) {
  const auto& pool = *SharedMaterials::light_pool();
  EXPECT_TRUE(pool.unshaded);
  EXPECT_EQ(pool.blend, Material::Blend::ADDITIVE);
  EXPECT_EQ(pool.cull, Material::Cull::DISABLED);
  EXPECT_EQ(pool.albedo_color, Color(1.0F, 0.92F, 0.7F, 0.0F));
  EXPECT_EQ(pool.albedo_texture, SharedMaterials::light_pool_texture());
  ASSERT_NE(pool.albedo_texture, nullptr);
  EXPECT_EQ(pool.albedo_texture->width(), 64);
  EXPECT_EQ(pool.albedo_texture->height(), 64);
}

TEST_F(SharedMaterialsTest, SetNightStrengthsAndPoolAlpha) {
  struct Case {
    double night;
    double headlight, taillight, lamp, pool;
  };
  // The rows follow straight lines: headlight 0.4 + 3.6 × night, taillight 0.5 + 2.5 × night, lamp
  // 5 × night, and pool 1.2 × night - 0.36 held within 0 to 0.5. For night 0.55 that is 2.38,
  // 1.875, 2.75 and 0.66 - 0.36 = 0.3. The pool first shows above night 0.3.
  const Case cases[] = {
      {0.0, 0.4, 0.5, 0.0, 0.0},       // pool clamped up from -0.36
      {0.3, 1.48, 1.25, 1.5, 0.0},
      {0.5, 2.2, 1.75, 2.5, 0.24},
      {0.55, 2.38, 1.875, 2.75, 0.3},
      {0.75, 3.1, 2.375, 3.75, 0.5},   // clamped down from 0.54
      {1.0, 4.0, 3.0, 5.0, 0.5},
  };
  // The rows run on the same materials with no reset between them, so each value must come from
  // night alone and not build on the last one.
  for (const Case& c : cases) {
    SharedMaterials::set_night(c.night);
    EXPECT_NEAR(energy(Kind::HEADLIGHT), c.headlight, 1e-9) << c.night;
    EXPECT_NEAR(energy(Kind::TAILLIGHT), c.taillight, 1e-9) << c.night;
    EXPECT_NEAR(energy(Kind::LAMP), c.lamp, 1e-9) << c.night;
    EXPECT_NEAR(pool_alpha(), c.pool, 1e-6) << c.night;
    // The pool keeps its warm colour; paint, glass and amber are left alone.
    const Color pool = SharedMaterials::light_pool()->albedo_color;
    EXPECT_EQ(pool.with_alpha(1.0F), Color(1.0F, 0.92F, 0.7F, 1.0F));
    // Still the initial value, because tick is what moves the amber energy and this test does not
    // call it.
    EXPECT_EQ(energy(Kind::AMBER), 0.3);
    EXPECT_EQ(energy(Kind::PAINT), 1.0);
    EXPECT_EQ(energy(Kind::GLASS), 1.0);
  }
}

TEST_F(SharedMaterialsTest, TickBlinksAmberInStep) {
  struct Case {
    double time, amber;
  };
  // The blink repeats each second: 4.0 for the first half, 0.1 for the second, with 0.5 itself
  // already in the dim half. Time 12.75 has a fraction of 0.75 and is dim; 360.0 has none and is
  // bright.
  const Case cases[] = {{0.0, 4.0}, {0.49, 4.0}, {0.5, 0.1}, {0.99, 0.1}, {12.25, 4.0}, {12.75, 0.1}, {360.0, 4.0}};
  for (const Case& c : cases) {
    SharedMaterials::tick(c.time);
    EXPECT_EQ(energy(Kind::AMBER), c.amber) << c.time;
    EXPECT_EQ(energy(Kind::LAMP), 0.3) << c.time;
    EXPECT_EQ(energy(Kind::HEADLIGHT), 0.3) << c.time;
  }
}

TEST_F(SharedMaterialsTest, LightPoolGradient) {
  struct Case {
    double s, t, alpha;
  };
  // The alpha is a product of falloffs (1 - d²)², where d is 0 at the brightest point and 1 at an
  // edge, and a fade near the nose. At t = 0.3, g² = 0.3265 and 0.6735² = 0.4536. At t = 0.9, g² =
  // 0.0816, so 0.9184² × 0.352 is about 0.297.
  const Case cases[] = {
      {0.5, 0.7, 1.0},        // the brightest point, 30 % of the way out from the nose
      {0.25, 0.7, 0.5625},    // halfway to a side: (1 − 0.25)²
      {0.5, 0.3, 0.45356},    // ahead: g = 0.4 / 0.7
      {0.5, 0.9, 0.29689},    // near the nose: g = 0.2 / 0.7, fading in (0.352)
      {0.5, 1.0, 0.0},        // the nose edge
      {0.5, 0.0, 0.0},        // the far edge
      {0.0, 0.7, 0.0},        // both sides
      {1.0, 0.7, 0.0},
      {0.0, 1.0, 0.0},        // the nose's corners
      {1.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SharedMaterials::light_pool_alpha(c.s, c.t), c.alpha, 1e-4) << c.s << "," << c.t;
  }

  // The texture: white everywhere, the alpha of each pixel's centre; dark all round its border,
  // so no edge of the quad shows as a line, and without a jump between neighbouring pixels.
  const Image& im = *SharedMaterials::light_pool_texture()->image();
  float steepest = 0.0F;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Color c = im.get_pixel(x, y);
      ASSERT_EQ(c.with_alpha(1.0F), Colors::WHITE);
      // Sampling at pixel centres means adding half a pixel: (31, 44) reads s = 31.5 / 64 = 0.492
      // and t = 44.5 / 64 = 0.695, close to the peak at (0.5, 0.7).
      const double want = SharedMaterials::light_pool_alpha((x + 0.5) / 64.0, (y + 0.5) / 64.0);
      // A stored byte can be off by half a step of 1 / 255 from the exact alpha.
      ASSERT_NEAR(c.a, want, 0.5 / 255.0 + 1e-6) << x << "," << y;
      if (x == 0 || y == 0 || x == 63 || y == 63) {
        // Small rather than zero, because the centre of a border pixel lies half a pixel inside
        // the edge.
        EXPECT_LT(c.a, 0.02F) << x << "," << y;
      }
      // Looking only left and up meets each neighbouring pair once, and the guards keep the
      // lookups inside the image.
      if (x > 0) steepest = std::max(steepest, std::fabs(c.a - im.get_pixel(x - 1, y).a));
      if (y > 0) steepest = std::max(steepest, std::fabs(c.a - im.get_pixel(x, y - 1).a));
    }
  }
  EXPECT_LT(steepest, 0.1F);
  EXPECT_GT(im.get_pixel(31, 44).a, 0.95F);  // brightest a little ahead of the nose's middle
}

}  // namespace
