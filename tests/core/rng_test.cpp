/*
 * Checks that a seed fixes the sequence of draws and that float and integer draws keep to their
 * ranges. Draws advance the generator they are called on, so the order of calls is part of the
 * expected values; set_seed returns to the start of the sequence and sets the draw count to zero.
 * The statistical tests use fixed seeds too, so their outcome repeats from run to run.
 */
#include "core/rng.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(Rng, GoldenSequenceForAFixedSeed) {
  // Pinned: a change here changes every level of the game.
  Rng rng(12345);
  const std::array<std::uint32_t, 4> expected = {0x5421840FU, 0xBCA9019BU, 0xC8519E77U, 0x9105380BU};
  for (const std::uint32_t e : expected) EXPECT_EQ(rng.randi(), e);

  Rng other(674027268);
  EXPECT_DOUBLE_EQ(other.randf(), 0.53095325211318056);
  EXPECT_DOUBLE_EQ(other.randf_range(-3.0, 3.0), -2.6750629981223177);
  EXPECT_EQ(other.randi_range(1, 6), 2);
  EXPECT_EQ(other.randi_range(-10, 10), 5);
}

TEST(Rng, EqualSeedsGiveEqualSequencesAndReseedingRestarts) {
  Rng a(99);
  Rng b(99);
  Rng c(100);
  bool differs = false;
  std::array<std::uint32_t, 64> first{};
  for (std::uint32_t& v : first) {
    v = a.randi();
    EXPECT_EQ(v, b.randi());
    // Once differs is true the || skips c.randi(), so c stops advancing; one difference is enough.
    differs = differs || v != c.randi();
  }
  EXPECT_TRUE(differs) << "neighbouring seeds must not give the same sequence";
  a.set_seed(99);
  for (const std::uint32_t v : first) EXPECT_EQ(a.randi(), v);
}

TEST(Rng, FloatDrawsStayInTheirRanges) {
  Rng rng(7);
  double lo = 1.0;
  double hi = 0.0;
  double sum = 0.0;
  constexpr int N = 200000;
  for (int i = 0; i < N; ++i) {
    const double f = rng.randf();
    ASSERT_GE(f, 0.0);
    ASSERT_LE(f, 1.0);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
    sum += f;
    const double r = rng.randf_range(22.0, 36.0);
    ASSERT_GE(r, 22.0);
    ASSERT_LE(r, 36.0);
  }
  // For even draws the mean of 200000 typically strays by about 0.00065, so 0.005 leaves wide
  // room, and about 20 draws should fall below 0.0001.
  EXPECT_NEAR(sum / N, 0.5, 0.005);
  EXPECT_LT(lo, 0.0001);
  EXPECT_GT(hi, 0.9999);
}

TEST(Rng, IntegerDrawsAreInclusiveAndEven) {
  Rng rng(2024);
  std::array<int, 6> counts{};
  constexpr int N = 60000;
  for (int i = 0; i < N; ++i) {
    const std::int64_t v = rng.randi_range(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[static_cast<std::size_t>(v - 1)];
  }
  for (const int c : counts) EXPECT_NEAR(c, N / 6, 400) << "every face of the die must come up as often";

  struct Case {
    std::int64_t from, to;
  };
  // Single values, a reversed pair, and spans wider than a signed 32-bit integer: 0..0xFFFFFFFF
  // holds 2^32 values, a count that itself does not fit in 32 bits.
  for (const Case c : {Case{5, 5}, Case{-3, -3}, Case{9, 2}, Case{0, 0xFFFFFFFFLL}, Case{-2000000000, 2000000000}}) {
    const std::int64_t lo = std::min(c.from, c.to);
    const std::int64_t hi = std::max(c.from, c.to);
    for (int i = 0; i < 200; ++i) {
      const std::int64_t v = rng.randi_range(c.from, c.to);
      ASSERT_GE(v, lo) << c.from << ".." << c.to;
      ASSERT_LE(v, hi) << c.from << ".." << c.to;
    }
  }
}

TEST(Rng, CountsOneDrawPerCall) {
  Rng rng(1);
  EXPECT_EQ(rng.draw_count(), 0U);
  rng.randf();
  rng.randf_range(0.0, 2.0);
  rng.randi_range(0, 2);  // may reject internally, still one draw
  rng.randi();
  EXPECT_EQ(rng.draw_count(), 4U);
  rng.set_seed(1);
  EXPECT_EQ(rng.draw_count(), 0U);
}

}  // namespace
