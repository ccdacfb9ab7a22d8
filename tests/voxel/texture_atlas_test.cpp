/*
 * Checks the painted block atlas pixel by pixel, along with the hash and colour helpers behind it,
 * the texture built from it and the star field. The tile tests share one image from atlas() and
 * read it as raw bytes through px(), so flat colours can be compared exactly and varied ones
 * within a band. Expected pixels come from rules restated here, such as mortar spacing, sprite
 * outlines and hash thresholds. The star test instead replays the random generator and must make
 * its draws in the same order as the painter.
 */
#include "voxel/texture_atlas.h"

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.h"

namespace {

using Blocks::Tile;
using TextureAtlas::TILE_PX;

// Channels are ints, so that failed comparisons print numbers; bytes would be written to a stream
// as characters.
struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The atlas painted once for all tests here.
const Image& atlas() {
  // Painted on the first call and kept until the program ends, so the returned reference stays
  // valid across tests.
  static const Image image = TextureAtlas::paint();
  return image;
}

// Pixel (x, y) of a tile as bytes.
Rgba px(Tile tile, int x, int y) {
  // Tiles lie eight to a row, 16 pixels square, four bytes per pixel. COBBLE, tile 19, is in
  // column 3 of row 2, so its pixel (0, 0) is at x 48, y 32 and byte (32 × 128 + 48) × 4 = 16576.
  // x and y must stay within 0 to 15, or the result comes from another tile.
  const int t = static_cast<int>(tile);
  const Image& im = atlas();
  const std::uint8_t* p = &im.bytes()[(static_cast<std::size_t>(16 * (t / 8) + y) * im.width() + 16 * (t % 8) + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// GoogleTest finds this operator through Rgba's namespace and uses it to print both colours when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

TEST(TextureAtlas, TileCoordinates) {
  struct Case {
    int tile;
    float u, v;
  };
  // With eight columns and four rows, u is (tile % 8) / 8 and v is (tile / 8) / 4 with the inner
  // division rounded down: tile 19 gives 3 / 8 = 0.375 and 2 / 4 = 0.5.
  const Case cases[] = {{0, 0.0F, 0.0F}, {7, 0.875F, 0.0F}, {8, 0.0F, 0.25F}, {19, 0.375F, 0.5F}, {23, 0.875F, 0.5F}};
  for (const Case& c : cases) {
    EXPECT_EQ(TextureAtlas::tile_uv_origin(c.tile), glm::vec2(c.u, c.v)) << "tile " << c.tile;
  }
  EXPECT_EQ(TextureAtlas::tile_uv_origin(Tile::COBBLE), glm::vec2(0.375F, 0.5F));
  EXPECT_EQ(TextureAtlas::tile_uv_size(), glm::vec2(0.125F, 0.25F));
  EXPECT_EQ(atlas().width(), 128);
  EXPECT_EQ(atlas().height(), 64);
}

TEST(TextureAtlas, PixelHashGoldenValues) {
  // The divisor is 2 to the power 24, so the quotient is exact in a double and can be tested for
  // equality.
  EXPECT_EQ(TextureAtlas::_n(0, 0, 13), 3249445.0 / 16777216.0);
  EXPECT_NEAR(TextureAtlas::_n(1, 0, 13), 0.286300, 1e-6);
  EXPECT_NEAR(TextureAtlas::_n(0, 0, 14), 0.727536, 1e-6);
  // Salts rise by 97 per tile from 13: tile 23 has 13 + 23 × 97 = 2244.
  EXPECT_EQ(TextureAtlas::tile_salt(0), 13U);
  EXPECT_EQ(TextureAtlas::tile_salt(23), 2244U);
  // Large arguments wrap in 32 bits instead of overflowing.
  const double big = TextureAtlas::_n(4000000000U, 4000000000U, 4000000000U);
  EXPECT_GE(big, 0.0);
  EXPECT_LT(big, 1.0);
}

TEST(TextureAtlas, VaryScalesClampsAndKeepsAlpha) {
  const Color c(0.5F, 0.2F, 0.9F, 0.4F);
  // The factor is k = 1 + amount × (n - 0.5), so 0.4 with n = 1 gives 1.2. A negative amount turns
  // the variation round, and n = 0.5 leaves the colour as it was.
  const Color up = TextureAtlas::_vary(c, 0.4, 1.0);  // k = 1.2
  EXPECT_NEAR(up.r, 0.6F, 1e-6F);
  EXPECT_NEAR(up.g, 0.24F, 1e-6F);
  EXPECT_EQ(up.b, 1.0F);  // 1.08 clamped
  EXPECT_EQ(up.a, 0.4F);
  const Color turned = TextureAtlas::_vary(c, -0.4, 1.0);  // k = 0.8
  EXPECT_NEAR(turned.r, 0.4F, 1e-6F);
  EXPECT_EQ(TextureAtlas::_vary(c, 0.3, 0.5), c);
}

TEST(TextureAtlas, GrassTopLeftPixel) {
  // n = 0.193682, nc = 0.727536: grass × 0.96753, about (91.9, 153.8, 51.3).
  const Color v = TextureAtlas::_vary(TextureAtlas::_c(95, 159, 53), 0.35,
                                      0.6 * TextureAtlas::_n(0, 0, 13) + 0.4 * TextureAtlas::_n(0, 0, 14));
  EXPECT_NEAR(v.r * 255.0F, 91.92F, 0.01F);
  EXPECT_NEAR(v.g * 255.0F, 153.84F, 0.01F);
  EXPECT_NEAR(v.b * 255.0F, 51.28F, 0.01F);
  EXPECT_EQ(px(Tile::GRASS_TOP, 0, 0), (Rgba{92, 154, 51, 255}));
}

TEST(TextureAtlas, KerbJointsAndCobbleMortar) {
  // The joint is the tile's first row and first column, in one flat colour without variation.
  for (int i = 0; i < TILE_PX; ++i) {
    EXPECT_EQ(px(Tile::KERB, 0, i), (Rgba{150, 150, 146, 255})) << "row " << i;
    EXPECT_EQ(px(Tile::KERB, i, 0), (Rgba{150, 150, 146, 255})) << "column " << i;
  }
  EXPECT_NE(px(Tile::KERB, 1, 1), (Rgba{150, 150, 146, 255}));
  // Mortar rows come every five pixels, which leaves courses four pixels high between them.
  for (int y : {0, 5, 10, 15}) {
    for (int x = 0; x < TILE_PX; ++x) EXPECT_EQ(px(Tile::COBBLE, x, y), (Rgba{70, 70, 70, 255})) << x << "," << y;
  }
  // Vertical joints: every fifth pixel of a course, the odd courses shifted by three.
  EXPECT_EQ(px(Tile::COBBLE, 5, 2), (Rgba{70, 70, 70, 255}));
  EXPECT_EQ(px(Tile::COBBLE, 2, 7), (Rgba{70, 70, 70, 255}));  // 2 + 3 = 5
  // In the odd course 5 + 3 = 8 is no multiple of five, so the joint of the course above does not
  // run on here.
  EXPECT_NE(px(Tile::COBBLE, 5, 7), (Rgba{70, 70, 70, 255}));
}

TEST(TextureAtlas, LogTopsHaveUnvariedRims) {
  struct Case {
    Tile tile;
    Rgba rim;
  };
  const Case cases[] = {{Tile::OAK_TOP, {102, 81, 51, 255}},
                        {Tile::BIRCH_TOP, {220, 220, 214, 255}},
                        {Tile::PINE_TOP, {70, 50, 30, 255}}};
  for (const Case& c : cases) {
    // Distances run from the tile's centre at 7.5, 7.5, which puts the corners at about 10.6, well
    // out in the rim.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 15}, std::pair{15, 15}}) {
      EXPECT_EQ(px(c.tile, x, y), c.rim) << int(c.tile) << " at " << x << "," << y;
    }
    EXPECT_EQ(px(c.tile, 1, 4), c.rim);  // d = 7.38, just outside the wood
    // Inside the rim (d = 0.71 at the centre pixels) the wood is varied, not the rim colour.
    EXPECT_NE(px(c.tile, 7, 7), c.rim);
    // Together with pixel (1, 4) this places the edge of the wood between 6.52 and 7.38.
    EXPECT_NE(px(c.tile, 1, 7), c.rim);  // d = 6.52
  }
}

TEST(TextureAtlas, AsphaltLineStripeAndItsOwnGrit) {
  int differing = 0;
  for (int y = 0; y < TILE_PX; ++y) {
    for (int x = 0; x < TILE_PX; ++x) {
      const Rgba line = px(Tile::ASPHALT_LINE, x, y);
      if (y >= 6 && y <= 9) {
        // (232, 230, 215) varied by at most 4 %.
        EXPECT_NEAR(line.r, 232, 10);
        EXPECT_NEAR(line.b, 215, 10);
        continue;
      }
      // The asphalt rule, with the line tile's salt 692: dark grey, grit up to × 1.175.
      EXPECT_GE(line.r, 47);
      EXPECT_LE(line.r, 69);
      // Same pixel, same rule, other salt: had the line tile used the plain asphalt's salt, none
      // of these pixels would differ.
      if (line != px(Tile::ASPHALT, x, y)) ++differing;
    }
  }
  EXPECT_EQ(TextureAtlas::tile_salt(static_cast<int>(Tile::ASPHALT)), 595U);
  EXPECT_EQ(TextureAtlas::tile_salt(static_cast<int>(Tile::ASPHALT_LINE)), 692U);
  EXPECT_GT(differing, 100);  // of 192 pixels outside the stripe
}

TEST(TextureAtlas, AlphaOfPaintedTiles) {
  // Tiles 0 to 19 are filled to the edges. The plant tiles start with TALL_GRASS at 20, and
  // expect_sprite checks their alpha.
  for (int t = 0; t < 20; ++t) {
    const int want = t == static_cast<int>(Tile::WATER) ? 185 : 255;
    for (int y = 0; y < TILE_PX; ++y) {
      for (int x = 0; x < TILE_PX; ++x) ASSERT_EQ(px(static_cast<Tile>(t), x, y).a, want) << "tile " << t;
    }
  }
}

TEST(TextureAtlas, FourthRowIsTransparent) {
  const Image& im = atlas();
  // Three rows of eight hold the 24 tiles, so rows 48 to 63 of the image are spare.
  for (int y = 48; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      const std::uint8_t* p = &im.bytes()[(static_cast<std::size_t>(y) * 128 + x) * 4];
      // Or-ing the four bytes gives 0 only if each of them is 0.
      ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
    }
  }
}

// Everything of a plant tile outside its sprite is transparent black, and the sprite itself
// is opaque.
void expect_sprite(Tile tile, const std::set<std::pair<int, int>>& sprite) {
  // Visits all 256 pixels, so a missing sprite pixel fails as surely as a stray one.
  for (int y = 0; y < TILE_PX; ++y) {
    for (int x = 0; x < TILE_PX; ++x) {
      const Rgba c = px(tile, x, y);
      if (sprite.count({x, y}) != 0) {
        EXPECT_EQ(c.a, 255) << int(tile) << " at " << x << "," << y;
      } else {
        EXPECT_EQ(c, (Rgba{0, 0, 0, 0})) << int(tile) << " at " << x << "," << y;
      }
    }
  }
}

TEST(TextureAtlas, TallGrassBladesForSalt1953) {
  // The blade tables below hold for this salt only, so a changed salt stops the test here.
  ASSERT_EQ(TextureAtlas::tile_salt(static_cast<int>(Tile::TALL_GRASS)), 1953U);
  const int feet[7] = {1, 4, 6, 7, 10, 12, 13};
  const int heights[7] = {14, 6, 6, 13, 8, 11, 9};
  const int leans[7] = {1, -1, -1, 1, 1, -1, -1};
  std::set<std::pair<int, int>> sprite;
  for (int i = 0; i < 7; ++i) {
    // Blades grow up from row 15, and above half their height they shift one column by their lean.
    // Blade 0 stands in column 1 for j 0 to 7, rows 15 to 8, then in column 2 for j 8 to 13, rows
    // 7 to 2. Blades 4 and 5 overlap in column 11, which the set absorbs.
    for (int j = 0; j < heights[i]; ++j) sprite.insert({feet[i] + (j > heights[i] / 2 ? leans[i] : 0), 15 - j});
  }
  expect_sprite(Tile::TALL_GRASS, sprite);
  // Blade colour: (88, 150, 50) varied by at most 15 %.
  const Rgba foot = px(Tile::TALL_GRASS, 1, 15);
  // 15 % of 150 is 22.5, rounded up to 23.
  EXPECT_NEAR(foot.g, 150, 23);
  EXPECT_GT(foot.g, foot.r);
}

TEST(TextureAtlas, FlowerSprites) {
  std::set<std::pair<int, int>> sprite;
  // A stem in column 8, one leaf pixel on each side, and a head of 5 × 4 pixels without its four
  // corners.
  for (int y = 7; y <= 15; ++y) sprite.insert({8, y});
  sprite.insert({7, 11});
  sprite.insert({9, 13});
  for (int y = 3; y <= 6; ++y) {
    for (int x = 6; x <= 10; ++x) {
      if ((x == 6 || x == 10) && (y == 3 || y == 6)) continue;
      sprite.insert({x, y});
    }
  }
  struct Case {
    Tile tile;
    int head_r, head_g, head_b;
  };
  const Case cases[] = {{Tile::FLOWER_RED, 220, 40, 40}, {Tile::FLOWER_YELLOW, 245, 210, 40}, {Tile::FLOWER_BLUE, 70, 110, 230}};
  for (const Case& c : cases) {
    expect_sprite(c.tile, sprite);
    EXPECT_EQ(px(c.tile, 8, 4), (Rgba{250, 230, 120, 255}));
    EXPECT_EQ(px(c.tile, 8, 5), (Rgba{250, 230, 120, 255}));
    EXPECT_EQ(px(c.tile, 8, 12), (Rgba{60, 130, 40, 255}));
    EXPECT_EQ(px(c.tile, 7, 11), (Rgba{60, 130, 40, 255}));
    EXPECT_EQ(px(c.tile, 9, 13), (Rgba{60, 130, 40, 255}));
    const Rgba head = px(c.tile, 7, 3);  // varied by at most 10 %
    // One tolerance per channel serves all three flowers, so it is sized for the largest value:
    // red 245 may move by 24.5, green 210 by 21 and blue 230 by 23.
    EXPECT_NEAR(head.r, c.head_r, 26);
    EXPECT_NEAR(head.g, c.head_g, 22);
    EXPECT_NEAR(head.b, c.head_b, 24);
  }
}

TEST(TextureAtlas, GrassSideHasARaggedFringe) {
  std::set<int> depths;
  for (int x = 0; x < TILE_PX; ++x) {
    int fringe = 0;
    // Walks down the column while green exceeds red; the bound ends the walk if no dirt is found.
    while (fringe < TILE_PX) {
      const Rgba c = px(Tile::GRASS_SIDE, x, fringe);
      if (c.g <= c.r) break;  // dirt is redder than green
      ++fringe;
    }
    // Three rows, one more where the column's first hash passes 0.55, one more where its
    // second passes 0.8.
    const std::uint32_t salt = TextureAtlas::tile_salt(static_cast<int>(Tile::GRASS_SIDE));
    const auto ux = static_cast<std::uint32_t>(x);
    // The depth is therefore 3, 4 or 5 rows, fixed by the column's hashes at rows 0 and 1.
    const int want = 3 + (TextureAtlas::_n(ux, 0, salt) > 0.55 ? 1 : 0) + (TextureAtlas::_n(ux, 1, salt) > 0.8 ? 1 : 0);
    EXPECT_EQ(fringe, want) << "column " << x;
    // Below the fringe no pixel may turn green again.
    for (int y = fringe; y < TILE_PX; ++y) EXPECT_GT(px(Tile::GRASS_SIDE, x, y).r, px(Tile::GRASS_SIDE, x, y).g);
    depths.insert(fringe);
  }
  // At least two different depths, or the fringe would be a straight line.
  EXPECT_GE(depths.size(), 2U);
}

TEST(TextureAtlas, TextureHasNearestFilteringAndMipMaps) {
  const std::shared_ptr<Texture> t = TextureAtlas::build();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->image(), nullptr);
  EXPECT_EQ(t->filter, Texture::Filter::NEAREST);
  EXPECT_TRUE(t->mipmaps);
  // The widths 128, 64, 32, 16, 8, 4, 2 and 1 make eight levels.
  EXPECT_EQ(t->image()->level_count(), 8);  // 128 × 64 down to 1 × 1
  // Level 0 must be the painted atlas unchanged.
  EXPECT_EQ(t->image()->bytes(0), atlas().bytes(0));
}

TEST(TextureAtlas, StarFieldFollowsItsDrawOrder) {
  const Image stars = TextureAtlas::paint_stars();
  ASSERT_EQ(stars.width(), 1024);
  ASSERT_EQ(stars.height(), 512);
  EXPECT_FALSE(stars.has_mipmaps());

  // Replay the generator: x, y, brightness per star, later stars overwriting earlier ones.
  Rng rng(1234);
  // Both ends of randi_range are included, so y can be 256 and the table needs 257 rows. -1 marks
  // a pixel without a star.
  std::vector<int> last(1024 * 257, -1);
  std::array<double, 1400> brightness{};
  int lowest_row = 0;
  for (int i = 0; i < 1400; ++i) {
    // The draws are separate statements because their order matters: swapping x and y, or drawing
    // brightness first, would shift the sequence for all later stars.
    const auto x = static_cast<int>(rng.randi_range(0, 1023));
    const auto y = static_cast<int>(rng.randi_range(0, 256));
    brightness[i] = rng.randf_range(0.4, 1.0);
    last[y * 1024 + x] = i;
    lowest_row = std::max(lowest_row, y);
  }
  // 1400 stars at three draws each.
  EXPECT_EQ(rng.draw_count(), 4200U);
  EXPECT_EQ(lowest_row, 256);  // this seed reaches the row just below the upper half

  int lit = 0;
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const Color c = stars.get_pixel(x, y);
      // Rows below 256 are outside the table, so the row is tested before the lookup.
      const int star = y <= 256 ? last[y * 1024 + x] : -1;
      if (star < 0) {
        ASSERT_EQ(c, Colors::TRANSPARENT) << x << "," << y;
        continue;
      }
      ++lit;
      const double b = brightness[star];
      ASSERT_NEAR(c.r, b, 0.5 / 255.0 + 1e-6) << x << "," << y;
      ASSERT_EQ(c.g, c.r);
      // Blue is a little stronger than red and green and is capped: b = 0.5 gives 0.525, while b =
      // 0.96 gives 1.008 and is held at 1.
      ASSERT_NEAR(c.b, std::min(1.05 * b, 1.0), 0.5 / 255.0 + 1e-6);
      ASSERT_EQ(c.a, 1.0F);
    }
  }
  // Stars that land on the same pixel count once, so the total may fall short of 1400, here by
  // fewer than 20.
  EXPECT_GT(lit, 1380);
  EXPECT_LE(lit, 1400);
}

}  // namespace
