#include "core/noise.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(Noise, DefaultsAreTheDocumentedOnes) {
  const Noise n;
  EXPECT_EQ(n.seed(), 0);
  EXPECT_DOUBLE_EQ(n.frequency(), 0.01);
  EXPECT_EQ(n.octaves(), 5);
  EXPECT_DOUBLE_EQ(n.lacunarity(), 2.0);
  EXPECT_DOUBLE_EQ(n.gain(), 0.5);
}

TEST(Noise, GoldenValues) {
  // Pinned bit for bit: terrain and forests are built from these fields.
  const Noise defaults;
  EXPECT_EQ(defaults.get_noise_2d(10.5, -3.25), -0x1.14a3b7d5587f2p-3);
  EXPECT_EQ(defaults.get_noise_1d(123.0), 0x1.9fc963b1499dfp-9);

  Noise hills;
  hills.set_seed(588171947);
  hills.set_octaves(4);
  hills.set_frequency(0.025);
  EXPECT_EQ(hills.get_noise_2d(80, 36), -0x1.120331170305ep-8);
  EXPECT_EQ(hills.get_noise_2d(3, 70), -0x1.9f74539099d53p-4);
}

TEST(Noise, StaysWithinAboutMinusOneToOne) {
  Noise fbm;
  Noise plain;
  plain.set_octaves(1);
  plain.set_frequency(1.0);
  double lo = 0.0;
  double hi = 0.0;
  for (int x = 0; x < 600; ++x) {
    for (int y = 0; y < 300; ++y) {
      for (const double v : {fbm.get_noise_2d(x * 3.7, y * 2.9), plain.get_noise_2d(x * 0.0137, y * 0.0291)}) {
        ASSERT_GE(v, -1.0);
        ASSERT_LE(v, 1.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
  // A field squeezed into a narrow band would flatten the hills.
  EXPECT_LT(lo, -0.8);
  EXPECT_GT(hi, 0.8);
}

TEST(Noise, IsSmooth) {
  Noise n;
  n.set_frequency(0.05);
  for (double x = 0.0; x < 200.0; x += 0.731) {
    const double a = n.get_noise_2d(x, 17.0);
    const double b = n.get_noise_2d(x + 0.01, 17.0);
    ASSERT_LT(std::fabs(a - b), 0.02) << "jump at x = " << x;
  }
}

TEST(Noise, SeedAndSettingsFixTheField) {
  Noise a;
  Noise b;
  Noise c;
  for (Noise* n : {&a, &b, &c}) {
    n->set_frequency(0.035);
    n->set_seed(103);
  }
  c.set_seed(104);
  int differing = 0;
  for (int x = 0; x < 160; x += 3) {
    for (int z = 0; z < 72; z += 3) {
      EXPECT_EQ(a.get_noise_2d(x, z), b.get_noise_2d(x, z));
      differing += a.get_noise_2d(x, z) != c.get_noise_2d(x, z);
    }
    EXPECT_EQ(a.get_noise_1d(x), a.get_noise_2d(x, 0.0));
  }
  EXPECT_GT(differing, 100);
}

TEST(Noise, SeededConstructorGivesTheFieldOfTheSettings) {
  struct Case {
    std::int64_t seed;
    int octaves;
  };
  for (const Case c : {Case{103, 5}, Case{-7, 4}, Case{1, 1}, Case{424242, 16}, Case{9, 40}}) {
    Noise set;
    set.set_seed(c.seed);
    set.set_octaves(c.octaves);
    const Noise made(c.seed, c.octaves);
    EXPECT_EQ(made.seed(), c.seed);
    EXPECT_EQ(made.octaves(), set.octaves());  // clamped alike
    for (int x = -20; x < 160; x += 7) {
      for (int z = 0; z < 72; z += 5) {
        ASSERT_EQ(made.get_noise_2d(x * 1.3, z * 0.7), set.get_noise_2d(x * 1.3, z * 0.7))
            << "seed " << c.seed << " octaves " << c.octaves;
      }
    }
  }
}

TEST(Noise, OddCoordinatesGiveANumber) {
  const Noise n;
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {inf, -inf, std::nan(""), 1e300, -1e300}) {
    EXPECT_EQ(n.get_noise_2d(v, 1.0), 0.0);
    EXPECT_EQ(n.get_noise_2d(1.0, v), 0.0);
  }
}

}  // namespace
