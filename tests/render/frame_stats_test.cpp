/*
 * Checks the median helper, the once-a-second report and the switch that asks for statistics. The
 * reporter gets its time with each frame, so the test plays 2.5 seconds without waiting. A line
 * comes back only when one is due, while the summary covers every frame added.
 */
#include "render/frame_stats.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderFrameStats, MedianOfOddEvenAndEmptyLists) {
  EXPECT_DOUBLE_EQ(median_of({}), 0.0);
  EXPECT_DOUBLE_EQ(median_of({4.0}), 4.0);
  EXPECT_DOUBLE_EQ(median_of({9.0, 1.0, 5.0}), 5.0);
  // Sorted, the middle two are 3 and 8, whose mean is 5.5; the outlier 100 has no pull.
  EXPECT_DOUBLE_EQ(median_of({8.0, 1.0, 3.0, 100.0}), 5.5);
}

TEST(RenderFrameStats, OneLinePerSecondWithThatSecondsMedian) {
  StatsReporter r;
  FrameStats f;
  f.draw_calls = 120;
  f.shadow_draw_calls = 40;
  f.triangles = 250000;
  f.shadow_triangles = 90000;
  int lines = 0;
  std::string last;
  // 60 frames a second for 2.5 seconds; CPU time 1 ms, except a slow frame now and then.
  for (int i = 0; i <= 150; ++i) {
    // One frame in ten is slow, too few to move the median from 1 ms but enough to set the
    // maximum.
    f.cpu_ms = (i % 10 == 0) ? 9.0 : 1.0;
    if (auto line = r.add(f, i / 60.0)) {
      ++lines;
      last = *line;
    }
  }
  // The last half second fills no whole second and gives no line, though its frames still count in
  // the totals below.
  EXPECT_EQ(lines, 2);
  EXPECT_NE(last.find("120 draw calls (40 shadow"), std::string::npos) << last;
  EXPECT_NE(last.find("250000 triangles (90000 shadow)"), std::string::npos) << last;
  EXPECT_NE(last.find("cpu 1.00 ms median"), std::string::npos) << last;
  EXPECT_NE(last.find("9.00 ms max"), std::string::npos) << last;
  EXPECT_NE(last.find("60.0 fps"), std::string::npos) << last;
  EXPECT_EQ(r.frame_count(), 151U);
  EXPECT_NE(r.summary().find("151 frames, cpu 1.00 ms median, 9.00 ms max"), std::string::npos) << r.summary();
}

}  // namespace

namespace {

// HOBRANE_STATS=0 used to switch the statistics on, as any value did: only a yes does now.
TEST(RenderFrameStats, OnlyAYesInTheEnvironmentAsksForTheStatistics) {
  struct Case {
    const char* value;
    bool on;
  };
  // The null pointer stands for an unset variable. "2" and " 1" show that neither other numbers
  // nor padded text pass.
  const Case cases[] = {{nullptr, false}, {"", false},    {"0", false},   {"false", false}, {"no", false},
                        {"off", false},   {"2", false},   {" 1", false},  {"1", true},      {"true", true},
                        {"TRUE", true},   {"yes", true},  {"Yes", true},  {"on", true},     {"ON", true}};
  for (const Case& c : cases) EXPECT_EQ(stats_wanted(c.value), c.on) << (c.value != nullptr ? c.value : "unset");
}

}  // namespace
