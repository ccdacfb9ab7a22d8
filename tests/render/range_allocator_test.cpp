/*
 * Checks an allocator of offsets in a numbered span: allocate takes the first free range that
 * fits, release gives a whole range back and joins it to free neighbours, and grow lengthens the
 * span. The first tests trace small layouts by hand; the last mirrors random calls in its own list
 * and compares the two after each round.
 */
#include "render/range_allocator.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderRangeAllocator, HandsOutFirstFitAndMergesFreedNeighbours) {
  RangeAllocator a(100);
  EXPECT_EQ(a.allocate(30), 0U);
  EXPECT_EQ(a.allocate(30), 30U);
  EXPECT_EQ(a.allocate(30), 60U);
  EXPECT_FALSE(a.allocate(11).has_value());
  EXPECT_EQ(a.used(), 90U);

  a.release(30, 30);
  EXPECT_EQ(a.allocate(20), 30U);  // first fit reuses the hole
  a.release(0, 30);
  // Free space lies on both sides: 0..30, and 50..60 left over when 20 were cut from the hole of
  // 30. Joined they make 0..60; the other free range is 90..100.
  a.release(30, 20);
  // 0..50 is one free range again, next to nothing else (60..90 still taken).
  EXPECT_EQ(a.free_range_count(), 2U);
  EXPECT_EQ(a.largest_free(), 60U);
  EXPECT_EQ(a.allocate(60), 0U);
  EXPECT_EQ(a.used(), 90U);
}

TEST(RenderRangeAllocator, GrowingJoinsTheTailToTheLastFreeRange) {
  RangeAllocator a(10);
  ASSERT_EQ(a.allocate(6), 0U);
  EXPECT_FALSE(a.allocate(8).has_value());
  // The argument is the new total, not an addition: 6..10 joins 10..20, giving 14 free units from
  // 6.
  a.grow(20);
  EXPECT_EQ(a.free_range_count(), 1U);
  EXPECT_EQ(a.allocate(8), 6U);
  a.grow(5);  // never shrinks
  EXPECT_EQ(a.capacity(), 20U);
}

TEST(RenderRangeAllocator, ForeignAndEmptyReleasesChangeNothing) {
  RangeAllocator a(50);
  ASSERT_EQ(a.allocate(10), 0U);
  a.release(20, 5);   // never handed out
  a.release(0, 4);    // wrong length
  a.release(0, 0);
  EXPECT_EQ(a.used(), 10U);
  // An empty request succeeds but reserves nothing, so its offset may coincide with the live range
  // at 0.
  EXPECT_EQ(a.allocate(0), 0U);
  EXPECT_EQ(a.used(), 10U);
  a.release(0, 10);
  EXPECT_EQ(a.used(), 0U);
  EXPECT_EQ(a.largest_free(), 50U);
}

TEST(RenderRangeAllocator, ManyRandomRoundsNeverOverlap) {
  RangeAllocator a(1000);
  std::vector<std::pair<std::size_t, std::size_t>> live;
  // The fixed seed makes a failing round repeatable.
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245U + 12345U;
    return (state >> 16) & 0x7FFFU;
  };
  for (int round = 0; round < 2000; ++round) {
    // Testing for empty first keeps the modulo by live.size() below from dividing by zero.
    if (live.empty() || next() % 3 != 0) {
      const std::size_t n = 1 + next() % 40;
      if (auto at = a.allocate(n)) live.emplace_back(*at, n);
    } else {
      const std::size_t k = next() % live.size();
      a.release(live[k].first, live[k].second);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
      used += live[i].second;
      ASSERT_LE(live[i].first + live[i].second, 1000U);
      for (std::size_t j = i + 1; j < live.size(); ++j) {
        // Ranges are half-open, so one may start exactly where another ends.
        const bool apart = live[i].first + live[i].second <= live[j].first || live[j].first + live[j].second <= live[i].first;
        ASSERT_TRUE(apart) << "round " << round;
      }
    }
    ASSERT_EQ(a.used(), used);
  }
}

}  // namespace
