/*
 * Exercises the quality ladder, whose levels run from 0, the cheapest, up to HIGH, and the
 * governor that moves along it by frame cost. A choice text is parsed into a starting level, and a
 * level is reduced to the shader features it needs. The governor takes one cost per add_frame and
 * reports whether the level changed. It keeps its history between calls, so the order and number
 * of frames fed in a test decide the outcome.
 */
#include "render/quality.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Quality::Governor;

// Ratios of the target, so a new TARGET_MS moves all four together; each ratio must stay inside
// the band its tests rely on.
constexpr double SLOW = Governor::TARGET_MS * 1.5;   // over the budget, short of a jump
constexpr double CRAWL = Governor::TARGET_MS * 4.0;  // far over it
constexpr double FAST = Governor::TARGET_MS * 0.4;   // well under
constexpr double FAIR = Governor::TARGET_MS * 0.9;   // neither

// Feeds n frames of one cost; answers the level after each change, in order.
std::vector<int> feed(Governor& g, double cost, int n) {
  std::vector<int> changes;
  for (int i = 0; i < n; ++i) {
    // A jump of two levels is one change and adds one entry. Successive feed calls on the same
    // governor continue its current run of frames.
    if (g.add_frame(cost)) changes.push_back(g.level());
  }
  return changes;
}

TEST(RenderQuality, ChoicesParseExactlyAndAnythingElseIsAuto) {
  const struct {
    const char* text;
    Quality::Choice choice;
    int start;
  } cases[] = {
      {"low", Quality::Choice::LOW, Quality::LOW},         {"medium", Quality::Choice::MEDIUM, Quality::MEDIUM},
      {"high", Quality::Choice::HIGH, Quality::HIGH},      {"auto", Quality::Choice::AUTO, Quality::MEDIUM},
      {"", Quality::Choice::AUTO, Quality::MEDIUM},        {"HIGH", Quality::Choice::AUTO, Quality::MEDIUM},
      {"high ", Quality::Choice::AUTO, Quality::MEDIUM},   {"ultra", Quality::Choice::AUTO, Quality::MEDIUM},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quality::parse_choice(c.text), c.choice) << '"' << c.text << '"';
    EXPECT_EQ(Quality::start_level(Quality::parse_choice(c.text)), c.start) << '"' << c.text << '"';
  }
}

TEST(RenderQuality, LadderGetsCheaperDownwardsAndEndsAtTheFullPicture) {
  const auto l = Quality::levels();
  // A level number is also the index into this ladder, so the length must be HIGH + 1.
  ASSERT_EQ(static_cast<int>(l.size()), Quality::HIGH + 1);
  EXPECT_FLOAT_EQ(l.front().render_scale, 0.5F);
  const Quality::Level full;  // the defaults are the picture as designed
  EXPECT_FLOAT_EQ(l.back().render_scale, full.render_scale);
  EXPECT_EQ(l.back().shadow_map_size, full.shadow_map_size);
  EXPECT_EQ(l.back().cascades, full.cascades);
  EXPECT_EQ(l.back().shadow_taps, full.shadow_taps);
  EXPECT_EQ(l.back().glow, full.glow);
  EXPECT_EQ(l.back().mist_sheets, full.mist_sheets);
  EXPECT_EQ(l.back().antialias, full.antialias);
  EXPECT_EQ(l.back().specular, full.specular);
  for (std::size_t i = 1; i < l.size(); ++i) {
    // Neighbours may tie, so a step can save on one setting while others stay as they are.
    EXPECT_GE(l[i].render_scale, l[i - 1].render_scale) << i;
    EXPECT_GE(l[i].shadow_map_size, l[i - 1].shadow_map_size) << i;
    EXPECT_GE(l[i].cascades, l[i - 1].cascades) << i;
    EXPECT_GE(l[i].mist_sheets, l[i - 1].mist_sheets) << i;
  }
}

TEST(RenderQuality, ShaderFeaturesFollowTheLevelAndEachSetHasItsOwnSlot) {
  Quality::Level l;
  const struct {
    int cascades;
    int taps;
    bool specular;
    int want_taps;
    const char* defines;
  } cases[] = {
      {0, 12, true, 0, "#define SHADOW_TAPS 0\n#define SPECULAR\n"},  // no cascades: no lookups, whatever the taps
      {0, 4, false, 0, "#define SHADOW_TAPS 0\n"},
      {1, 4, false, 4, "#define SHADOW_TAPS 4\n"},
      {1, 4, true, 4, "#define SHADOW_TAPS 4\n#define SPECULAR\n"},
      {2, 12, false, 12, "#define SHADOW_TAPS 12\n"},
      {2, 12, true, 12, "#define SHADOW_TAPS 12\n#define SPECULAR\n"},
  };
  std::vector<bool> used(Quality::FEATURE_SETS, false);
  for (const auto& c : cases) {
    l.cascades = c.cascades;
    l.shadow_taps = c.taps;
    l.specular = c.specular;
    const Quality::ShaderFeatures f = Quality::shader_features(l);
    EXPECT_EQ(f.shadow_taps, c.want_taps) << c.defines;
    EXPECT_EQ(f.specular, c.specular) << c.defines;
    EXPECT_EQ(Quality::feature_defines(f), c.defines);
    const int index = Quality::feature_index(f);
    // These two bounds must end the test before the index is used on the vector below.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, Quality::FEATURE_SETS);
    // A repeated index would mean that two different sets of defines compete for one slot.
    EXPECT_FALSE(used[static_cast<std::size_t>(index)]) << c.defines << " shares slot " << index;
    used[static_cast<std::size_t>(index)] = true;
  }
  // The full picture compiles everything in.
  const Quality::ShaderFeatures top = Quality::shader_features(Quality::levels().back());
  EXPECT_EQ(top.shadow_taps, 12);
  EXPECT_TRUE(top.specular);
}

TEST(RenderQuality, PinnedLevelNeverMoves) {
  // The second argument switches the movement off: even 500 frames at four times the target change
  // nothing.
  Governor g(Quality::HIGH, false);
  EXPECT_TRUE(feed(g, CRAWL, 500).empty());
  EXPECT_EQ(g.level(), Quality::HIGH);
}

TEST(RenderQuality, SlowFramesStepDownOneLevelPerWindowToTheBottom) {
  Governor g(Quality::HIGH);
  const std::vector<int> changes = feed(g, SLOW, 200);
  // HIGH is 5, so five single steps reach 0, and further slow frames there report no change. All
  // five windows must fit in the 200 frames, which holds only while WINDOW is at most 40.
  EXPECT_EQ(changes, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(Quality::levels()[0].cascades, 0) << "the bottom draws no shadows";
  // Each step waited for a full window of the new level's frames.
  Governor h(Quality::HIGH);
  EXPECT_TRUE(feed(h, SLOW, static_cast<int>(Governor::WINDOW) - 1).empty());
  EXPECT_EQ(feed(h, SLOW, 1), std::vector<int>{Quality::HIGH - 1});
}

TEST(RenderQuality, FarTooSlowFramesJumpTwoLevels) {
  Governor g(Quality::HIGH);
  // From 5 the jumps land on 3 and 1; the last one is cut short at 0 because no level lies below
  // it.
  EXPECT_EQ(feed(g, CRAWL, 100), (std::vector<int>{3, 1, 0}));
}

TEST(RenderQuality, VerySlowFramesAreJudgedSooner) {
  // A third of a second a frame: three frames are enough to judge, and it jumps.
  Governor g(Quality::HIGH);
  EXPECT_TRUE(feed(g, 300.0, static_cast<int>(Governor::MIN_WINDOW) - 1).empty());
  EXPECT_EQ(feed(g, 300.0, 1), std::vector<int>{Quality::HIGH - 2});
}

TEST(RenderQuality, OneSlowFrameInAWindowDoesNotStepDown) {
  Governor g(Quality::MEDIUM);
  for (int i = 0; i < 300; ++i) {
    // One frame in five at 4.0 times the target and four at 0.9 average (4.0 + 3.6) / 5 = 1.52
    // times, slightly more than SLOW, so a governor that judged by the plain mean would step down
    // here.
    EXPECT_FALSE(g.add_frame(i % 5 == 0 ? CRAWL : FAIR)) << "frame " << i;
  }
  EXPECT_EQ(g.level(), Quality::MEDIUM);
}

TEST(RenderQuality, FastFramesStepUpOnlyAfterAFullRunOfThem) {
  Governor g(Quality::LOW);
  EXPECT_TRUE(feed(g, FAST, Governor::UP_FRAMES - 1).empty());
  // A frame that is not fast enough starts the run again.
  EXPECT_TRUE(feed(g, FAIR, 1).empty());
  // If the middling frame had merely been skipped, the first frame of this feed would complete the
  // run and step up.
  EXPECT_TRUE(feed(g, FAST, Governor::UP_FRAMES - 1).empty());
  EXPECT_EQ(feed(g, FAST, 1), std::vector<int>{Quality::LOW + 1});
  // Exactly three runs fit, one for each step from 2 to 5: every change starts a new count, and
  // step-ups that hold do not lengthen the wait.
  EXPECT_EQ(feed(g, FAST, Governor::UP_FRAMES * 3), (std::vector<int>{3, 4, 5}));
}

TEST(RenderQuality, FramesInTheMiddleBandHoldTheLevel) {
  Governor g(Quality::MEDIUM);
  EXPECT_TRUE(feed(g, FAIR, 5000).empty());
}

TEST(RenderQuality, StepUpThatDoesNotHoldIsBarredLongerEachTime) {
  // MEDIUM runs fast, the level above it slow: a scene on the edge between them.
  Governor g(Quality::MEDIUM);
  std::vector<int> levels_seen;
  int changes = 0;
  for (int frame = 0; frame < 20000; ++frame) {
    // The cost follows the current level, which closes the loop: each step up makes the next
    // frames slow and forces a step back down.
    const double cost = g.level() <= Quality::MEDIUM ? FAST : SLOW;
    if (g.add_frame(cost)) {
      ++changes;
      levels_seen.push_back(g.level());
    }
  }
  ASSERT_GE(levels_seen.size(), 2U);
  EXPECT_EQ(levels_seen[0], Quality::MEDIUM + 1);
  EXPECT_EQ(levels_seen[1], Quality::MEDIUM);
  // Without the growing bar it would try every UP_FRAMES + WINDOW frames: over 200 changes.
  EXPECT_LE(changes, 14);
  for (const int l : levels_seen) EXPECT_TRUE(l == Quality::MEDIUM || l == Quality::MEDIUM + 1) << l;
  // The last frame must fall in a barred stretch and not in a trial of the higher level, so
  // changing the frame count or the governor's constants can upset this check.
  EXPECT_EQ(g.level(), Quality::MEDIUM);
}

TEST(RenderQuality, NonsenseCostsAreIgnored) {
  Governor g(Quality::MEDIUM);
  EXPECT_TRUE(feed(g, -1.0, 100).empty());
  EXPECT_TRUE(feed(g, 1e9, 100).empty());
  EXPECT_TRUE(feed(g, std::numeric_limits<double>::quiet_NaN(), 100).empty());
  // Still 0, so the rejected costs left no trace in the reported figure; a NaN let into a running
  // sum would keep it NaN.
  EXPECT_EQ(g.recent_ms(), 0.0);
}

}  // namespace
