/*
 * Tests the pixel side of the scene: images that store bytes or floats, the mipmap chain built
 * from them, sRGB conversion and the identity of textures. Pixels are written through setters that
 * take colours or heights, then checked both through the getters and in the raw arrays, which pins
 * down the layout as well as the values. Mipmaps are made on request from the current pixels, and
 * a later write discards them, so they must be generated after painting.
 */
#include "scene/image.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene/color.h"
#include "scene/texture.h"

namespace {

TEST(SceneImage, Rgba8StoresTheNearestByteAndClamps) {
  Image img(4, 2);
  EXPECT_EQ(img.get_pixel(1, 1), Colors::TRANSPARENT) << "starts transparent black";
  img.set_pixel(1, 1, Color::from_bytes(185, 12, 255, 128));
  EXPECT_EQ(img.get_pixel(1, 1), Color::from_bytes(185, 12, 255, 128));
  img.set_pixel(2, 0, Color(1.7F, -0.2F, 0.5F, 1.0F));
  const std::vector<std::uint8_t>& b = img.bytes();
  // Pixels are stored row by row with four bytes each, so (2, 0) in a 4-wide image starts at byte
  // (0 × 4 + 2) × 4 = 8.
  const std::size_t o = (0 * 4 + 2) * 4;
  EXPECT_EQ(b[o], 255);
  EXPECT_EQ(b[o + 1], 0);
  EXPECT_EQ(b[o + 2], 128) << "0.5 × 255 = 127.5 rounds to nearest";
  // Outside the image nothing happens and reads are transparent.
  img.set_pixel(4, 0, Colors::WHITE);
  img.set_pixel(-1, 0, Colors::WHITE);
  EXPECT_EQ(img.get_pixel(4, 0), Colors::TRANSPARENT);
  // The size is still 4 × 2 × 4 = 32 bytes, so the writes outside did not grow the storage.
  EXPECT_EQ(img.bytes().size(), 4U * 2U * 4U);
}

TEST(SceneImage, FloatImageKeepsUnclampedHeights) {
  Image ground(160, 72, Image::Format::R_FLOAT);
  ground.set_value(3, 5, 13.0F);
  ground.set_value(159, 71, -1.5F);
  EXPECT_EQ(ground.get_value(3, 5), 13.0F);
  EXPECT_EQ(ground.get_value(159, 71), -1.5F);
  EXPECT_EQ(ground.get_value(0, 0), 0.0F);
  EXPECT_EQ(ground.floats().size(), 160U * 72U);
  // Only the array that fits the format is filled; a float image has no bytes to read.
  EXPECT_TRUE(ground.bytes().empty());
}

TEST(SceneImage, MipmapChainHalvesDownToOnePixel) {
  struct Case {
    int w, h, levels;
  };
  // The larger side decides the length of the chain: 5×3 goes to 2×1 and then 1×1, which is three
  // levels, and 256×1 halves eight times for nine.
  const Case cases[] = {{64, 64, 7}, {128, 64, 8}, {5, 3, 3}, {1, 1, 1}, {256, 1, 9}};
  for (const Case& c : cases) {
    Image img(c.w, c.h);
    img.generate_mipmaps();
    EXPECT_EQ(img.level_count(), c.levels) << c.w << "x" << c.h;
    int w = c.w;
    int h = c.h;
    for (int level = 0; level < img.level_count(); ++level) {
      EXPECT_EQ(img.level_width(level), w);
      EXPECT_EQ(img.level_height(level), h);
      EXPECT_EQ(img.bytes(level).size(), static_cast<std::size_t>(w * h * 4));
      // Halving rounds down, and a side that has reached one stays there while the other goes on
      // shrinking.
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
}

TEST(SceneImage, MipmapPixelsAreMeansOfTheBlockAbove) {
  Image img(4, 2);
  // Left 2×2 block: black, white, white, black → mid grey; right block all the same red.
  img.set_pixel(0, 0, Colors::BLACK);
  img.set_pixel(1, 0, Colors::WHITE);
  img.set_pixel(0, 1, Colors::WHITE);
  img.set_pixel(1, 1, Colors::BLACK);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) img.set_pixel(x, y, Color::from_bytes(200, 10, 10, 100));
  }
  img.generate_mipmaps();
  // Level 1 is 2×1 pixels of four bytes: index 0 is the left pixel's red and 3 its alpha, 4 the
  // right pixel's red and 7 its alpha.
  const std::vector<std::uint8_t>& l1 = img.bytes(1);
  ASSERT_EQ(l1.size(), 2U * 4U);
  EXPECT_EQ(l1[0], 128);  // (0 + 255 + 255 + 0) / 4 = 127.5, to nearest
  EXPECT_EQ(l1[3], 255);
  EXPECT_EQ(l1[4], 200);
  EXPECT_EQ(l1[7], 100);

  Image heights(3, 1, Image::Format::R_FLOAT);
  heights.set_value(0, 0, 1.0F);
  heights.set_value(1, 0, 2.0F);
  heights.set_value(2, 0, 9.0F);
  // Three columns halve to one, whose value is the mean of all three: (1 + 2 + 9) / 3 = 4.
  // Averaging only the first pair would give 1.5.
  heights.generate_mipmaps();
  // An odd size: the last pixel takes in the spare column, so nothing is left out.
  EXPECT_EQ(heights.floats(1), std::vector<float>{4.0F});
  // Painting again invalidates the chain.
  heights.set_value(0, 0, 5.0F);
  EXPECT_FALSE(heights.has_mipmaps());
}

TEST(SceneColor, SrgbConversionMatchesTheStandardCurve) {
  EXPECT_EQ(srgb_to_linear(0.0F), 0.0F);
  EXPECT_NEAR(srgb_to_linear(1.0F), 1.0F, 1e-6F);
  EXPECT_NEAR(srgb_to_linear(0.5F), 0.2140411F, 1e-6F);
  // Below about 0.04045 the sRGB curve is a straight line, c / 12.92, so this value tests the
  // other branch than 0.5 does.
  EXPECT_NEAR(srgb_to_linear(0.04F), 0.04F / 12.92F, 1e-7F);
  // 0.01 takes the straight part of the curve and the rest the power part, so the inverse is
  // checked on both.
  for (const float c : {0.01F, 0.1F, 0.33F, 0.75F, 0.98F}) EXPECT_NEAR(linear_to_srgb(srgb_to_linear(c)), c, 1e-5F);
  const Color lin = Color(1.0F, 0.5F, 0.0F, 0.25F).to_linear();
  EXPECT_NEAR(lin.g, 0.2140411F, 1e-6F);
  EXPECT_EQ(lin.a, 0.25F) << "alpha is not a light level";
}

TEST(SceneTexture, NewImageBumpsTheVersionAndIdsDiffer) {
  auto img = std::make_shared<Image>(16, 16);
  Texture a(img);
  Texture b(img);
  EXPECT_NE(a.id(), b.id());
  const auto v = a.version();
  a.set_image(std::make_shared<Image>(8, 8));
  EXPECT_GT(a.version(), v);
  EXPECT_EQ(a.width(), 8);
  // The two textures began with one shared image, but replacing it in a leaves b with the old one.
  EXPECT_EQ(b.width(), 16);
}

}  // namespace
