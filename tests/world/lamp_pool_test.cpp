#include "world/lamp_pool.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "scene/image.h"

namespace {

TEST(LampPool, GradientIsRoundAndSoftWithNoRim) {
  struct Case {
    double s, t, alpha;
  };
  const Case cases[] = {
      {0.5, 0.5, 1.0},     // the centre
      {0.75, 0.5, 0.5625},  // halfway out: g² = 0.25, (1 − 0.25)²
      {0.5, 0.25, 0.5625},  // the same distance the other way: round, not oval
      {0.5, 0.9, 0.1296},   // g = 0.8: (1 − 0.64)²
      {1.0, 0.5, 0.0},     // on the circle
      {0.0, 0.0, 0.0},     // a corner
      {0.9, 0.9, 0.0},     // outside the circle
  };
  for (const Case& c : cases) EXPECT_NEAR(LampPool::alpha(c.s, c.t), c.alpha, 1e-9) << c.s << "," << c.t;

  // The texture: white, the gradient at pixel centres, dark all round its border (no quad edge
  // shows) and never a jump between neighbouring pixels (no rim).
  const Image& im = *LampPool::texture()->image();
  ASSERT_EQ(im.width(), LampPool::TEXTURE_SIZE);
  ASSERT_EQ(im.height(), LampPool::TEXTURE_SIZE);
  const int n = LampPool::TEXTURE_SIZE;
  float steepest = 0.0F;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const Color c = im.get_pixel(x, y);
      ASSERT_EQ(c.with_alpha(1.0F), Colors::WHITE);
      ASSERT_NEAR(c.a, LampPool::alpha((x + 0.5) / n, (y + 0.5) / n), 0.5 / 255.0 + 1e-6);
      if (x == 0 || y == 0 || x == n - 1 || y == n - 1) {
        EXPECT_LT(c.a, 0.01F) << x << "," << y;
      }
      if (x > 0) steepest = std::max(steepest, std::fabs(c.a - im.get_pixel(x - 1, y).a));
      if (y > 0) steepest = std::max(steepest, std::fabs(c.a - im.get_pixel(x, y - 1).a));
    }
  }
  EXPECT_LT(steepest, 0.06F);
}

TEST(LampPool, MaterialIsAdditiveUnderTheLampAndFollowsTheStrength) {
  const Material& m = *LampPool::material();
  EXPECT_TRUE(m.unshaded);
  EXPECT_EQ(m.blend, Material::Blend::ADDITIVE);
  EXPECT_EQ(m.albedo_texture, LampPool::texture());
  ASSERT_EQ(LampPool::mesh()->surface_count(), 1U);
  EXPECT_EQ(LampPool::mesh()->surface(0).material, LampPool::material());
  EXPECT_EQ(LampPool::mesh()->aabb_min(), glm::vec3(-5.5F, 0.0F, -5.5F));
  EXPECT_EQ(LampPool::mesh()->aabb_max(), glm::vec3(5.5F, 0.0F, 5.5F));

  struct Case {
    double strength, alpha;
  };
  for (const Case c : {Case{0.0, 0.0}, Case{0.5, 0.11}, Case{1.0, 0.22}, Case{3.0, 0.22}, Case{-1.0, 0.0}}) {
    LampPool::set_strength(c.strength);
    EXPECT_NEAR(m.albedo_color.a, c.alpha, 1e-6) << c.strength;
    EXPECT_EQ(m.albedo_color.with_alpha(1.0F), LampPool::COLOUR.with_alpha(1.0F));
  }
  LampPool::set_strength(0.0);
}

}  // namespace
