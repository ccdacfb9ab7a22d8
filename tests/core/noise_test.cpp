/*
 * Checks the noise fields against pinned numbers, against a second route to the same value, and
 * against bounds on range and smoothness. A Noise object carries its seed and settings, and these
 * must fix the value at a point, so each test builds its own objects and sets them before
 * sampling. The second routes are the batched call, the one-dimensional call at y = 0, an equally
 * set object and the seeded constructor; they are held to exact equality, not to a tolerance.
 */
#include "core/noise.h"

#include <cmath>
#include <limits>
#include <vector>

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
  // EXPECT_EQ on doubles asks for exact equality, and hexadecimal literals give the binary value
  // without decimal rounding, so even a reordered sum can fail here.
  EXPECT_EQ(defaults.get_noise_2d(10.5, -3.25), -0x1.14a3b7d5587f2p-3);
  EXPECT_EQ(defaults.get_noise_1d(123.0), 0x1.9fc963b1499dfp-9);

  Noise hills;
  hills.set_seed(588171947);
  hills.set_octaves(4);
  hills.set_frequency(0.025);
  EXPECT_EQ(hills.get_noise_2d(80, 36), -0x1.120331170305ep-8);
  EXPECT_EQ(hills.get_noise_2d(3, 70), -0x1.9f74539099d53p-4);
}

TEST(Noise, ManyPointsAtOnceAreEachPointBitForBit) {
  // The batched call must give exactly the single-point values: levels are built from both.
  Noise defaults;
  Noise hills(588171947, 4);
  hills.set_frequency(0.025);
  Noise odd;
  odd.set_octaves(7);
  odd.set_frequency(-0.37);
  odd.set_lacunarity(2.7);
  odd.set_gain(0.61);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> xs;
  std::vector<double> ys;
  // The remainder terms move points off the integers: x = -40, z = 2 gives (-39.5, 2), while x =
  // -33 has remainder -1 and raises y by 0.5. This makes 35 * 16 = 560 points.
  for (int x = -40; x < 200; x += 7) {
    for (int z = -3; z < 75; z += 5) {
      xs.push_back(x + 0.25 * (z % 3));
      ys.push_back(z - 0.5 * (x % 2));
    }
  }
  // Lattice edges, far points (the single-point call gives 0 beyond its range), and lanes
  // that are not numbers, mixed in among ordinary points of the same pairs.
  for (const double v : {0.0, -0.0, 1.0, -1.0, 1e-300, -2.5e6, 3e8, 1e13, 1e15, -1e16, 4e18, inf, -inf, nan}) {
    xs.push_back(v);
    ys.push_back(12.0);
    xs.push_back(33.0);
    ys.push_back(v);
  }
  // Until here the count is even: 560 grid points plus two for each of the 14 special values, 588
  // in all.
  xs.push_back(7.0);  // an odd count leaves one point on its own
  ys.push_back(8.0);
  for (const Noise* n : {&defaults, &hills, &odd}) {
    std::vector<double> out(xs.size());
    n->get_noise_2d_many(xs.data(), ys.data(), xs.size(), out.data());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      const double one = n->get_noise_2d(xs[k], ys[k]);
      if (std::isnan(one)) {
        EXPECT_TRUE(std::isnan(out[k])) << xs[k] << ", " << ys[k];
      } else {
        // 0.0 == -0.0 holds, so the sign is compared on its own. NaN equals nothing, itself
        // included, hence the branch above.
        EXPECT_EQ(std::signbit(out[k]), std::signbit(one)) << xs[k] << ", " << ys[k];
        EXPECT_EQ(out[k], one) << xs[k] << ", " << ys[k];
      }
    }
  }
}

TEST(Noise, StaysWithinAboutMinusOneToOne) {
  Noise fbm;
  Noise plain;
  plain.set_octaves(1);
  plain.set_frequency(1.0);
  // Both fields feed the same two extremes, so the closing checks ask for the reach of the two
  // together, not of each.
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
  // Now only the seed differs. Of the 54 * 24 = 1296 points more than 100 must change; not all,
  // since two seeds may agree at a point.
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
