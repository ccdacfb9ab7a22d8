// LanePath finds the segment holding s by a guess (from a table of its stretches, or a hint of
// the caller's) and a short walk; whatever the spacing or the hint, the answer must be the one
// a plain binary search over the arc lengths gives (the first point reaching s, minus one,
// clamped to the segments), or the traffic that samples paths every step would place cars
// differently.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "level/lane_path.h"
#include "level/lane_path_seam.h"
#include "level/level_data.h"
#include "level/level_generator.h"

namespace {

// Bit for bit (a not-a-number s gives not-a-number points, which compare unequal).
bool same(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0; }

int searched_segment(const LanePath& p, double s) {
  const auto it = std::lower_bound(p.cumulative.begin(), p.cumulative.end(), s,
                                   [](float c, double v) { return c < v; });
  const int k = static_cast<int>(it - p.cumulative.begin());
  return std::clamp(k - 1, 0, static_cast<int>(p.points.size()) - 2);
}

std::vector<double> probes(const LanePath& p) {
  std::vector<double> s = {-1e9, -1.0, -0.0, 0.0, p.length, p.length + 0.25, 1e9,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const float c : p.cumulative) {
    // Exactly on every point, and the nearest doubles either side of it.
    s.push_back(c);
    s.push_back(std::nextafter(static_cast<double>(c), -1e30));
    s.push_back(std::nextafter(static_cast<double>(c), 1e30));
  }
  for (double x = -3.0; x < p.length + 3.0; x += 0.0371) s.push_back(x);
  return s;
}

struct Case {
  const char* name;
  std::vector<glm::vec3> points;
};

TEST(LanePathLookup, SegmentIsTheSearchedOneOnEvenAndUnevenPaths) {
  std::vector<glm::vec3> bunched;  // sixty points in the first metre, then one long stretch
  for (int i = 0; i < 60; ++i) bunched.emplace_back(static_cast<float>(i) / 60.0F, 0.0F, 0.0F);
  bunched.emplace_back(100.0F, 0.0F, 0.0F);
  std::vector<glm::vec3> tail;  // one long stretch, then sixty short steps
  tail.emplace_back(0.0F, 0.0F, 0.0F);
  for (int i = 0; i < 60; ++i) tail.emplace_back(100.0F + static_cast<float>(i) * 0.1F, 0.0F, 0.0F);
  std::vector<glm::vec3> repeats;  // points given twice or more: arc lengths that repeat
  for (int i = 0; i < 20; ++i) {
    const glm::vec3 q(static_cast<float>(i) * 0.5F, 13.0F, static_cast<float>(i % 3));
    repeats.push_back(q);
    if (i % 4 == 0) repeats.push_back(q);
    if (i % 7 == 0) repeats.push_back(q);
  }

  std::vector<Case> cases = {
      {"two points", {{0, 0, 0}, {10, 0, 0}}},
      {"one point padded", {{5, 13, 5}}},
      {"no length", {{5, 13, 5}, {5, 13, 5}, {5, 13, 5}}},
      {"bunched at the start", bunched},
      {"bunched at the end", tail},
      {"repeated points", repeats},
  };
  for (const std::int64_t seed : {1, 12345}) {
    const auto level = LevelGenerator::generate(seed);
    cases.push_back({"east lane", level->lanes[EAST].points});
    cases.push_back({"west lane", level->lanes[WEST].points});
  }

  for (const Case& c : cases) {
    const LanePath p(c.points);
    const int last = static_cast<int>(p.points.size()) - 2;
    int carried = -1;  // the hint a caller walking along the probes would carry
    for (const double s : probes(p)) {
      const int want = searched_segment(p, s);
      ASSERT_EQ(LanePathSeam::segment(p, s), want) << c.name << " at s = " << s;
      // From any hint, near or far, in range or not: the same segment, the same point and
      // direction to the bit.
      const glm::vec3 at = p.position_at(s);
      const glm::vec3 ahead = p.forward_at(s);
      for (const int hint : {carried, -7, 0, last / 2, last, last + 1, last + 40}) {
        int h = hint;
        const glm::vec3 got = p.position_at(s, h);
        ASSERT_EQ(h, want) << c.name << " at s = " << s << " from hint " << hint;
        ASSERT_TRUE(same(got, at)) << c.name << " at s = " << s << " from hint " << hint;
        ASSERT_TRUE(same(p.forward_at(s, hint), ahead)) << c.name << " at s = " << s << " from hint " << hint;
      }
      p.position_at(s, carried);
    }
  }
}

}  // namespace
