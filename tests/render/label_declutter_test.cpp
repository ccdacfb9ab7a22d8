#include "render/label_declutter.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A 60 × 20 label with its top-left corner at (x, y).
DeclutterLabel at(float x, float y, float depth, bool invites_tap = false) {
  DeclutterLabel l;
  l.min = {x, y};
  l.max = {x + 60.0F, y + 20.0F};
  l.depth = depth;
  l.invites_tap = invites_tap;
  return l;
}

DeclutterLabel disc(float x, float y, float depth) {
  DeclutterLabel l;
  l.min = {x, y};
  l.max = {x + 40.0F, y + 40.0F};
  l.depth = depth;
  l.fixed = true;
  return l;
}

std::string placed_as_text(const std::vector<bool>& placed) {
  std::string s;
  for (const bool p : placed) s += p ? 'o' : '-';
  return s;
}

TEST(LabelDeclutter, WhoIsPlacedWhenLabelsCrowd) {
  struct Case {
    const char* what;
    std::vector<DeclutterLabel> labels;
    const char* expected;  // o placed, - faded, in the order given
  };
  const Case cases[] = {
      {"apart", {at(0, 0, 20), at(200, 0, 10)}, "oo"},
      {"overlapping: the nearer stays, given last", {at(0, 0, 20), at(30, 5, 10)}, "-o"},
      {"overlapping: the nearer stays, given first", {at(30, 5, 10), at(0, 0, 20)}, "o-"},
      {"a tap label outranks a nearer one", {at(0, 0, 5), at(30, 5, 50, true)}, "-o"},
      {"of two tap labels the nearer", {at(0, 0, 40, true), at(30, 5, 30, true)}, "-o"},
      {"equal depths: the first given", {at(0, 0, 10), at(30, 5, 10)}, "o-"},
      {"touching within the gap", {at(0, 0, 10), at(61, 0, 20)}, "o-"},
      {"hidden needs the gap and the reveal margin", {at(0, 0, 10), at(67, 0, 20)}, "o-"},
      {"clear by gap and reveal margin", {at(0, 0, 10), at(69, 0, 20)}, "oo"},
      // A faded label does not push others away: the third is clear of the first.
      {"a chain: first and third", {at(0, 0, 10), at(50, 0, 20), at(100, 0, 30)}, "o-o"},
      {"a disc pushes a telling label aside", {disc(0, 0, 90), at(20, 10, 10)}, "o-"},
      {"but never a tap label", {disc(0, 0, 90), at(20, 10, 10, true)}, "oo"},
      {"discs overlapping each other both stay", {disc(0, 0, 90), disc(10, 10, 80)}, "oo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placed_as_text(LabelDeclutter::place(c.labels)), c.expected) << c.what;
  }
}

TEST(LabelDeclutter, AShownLabelKeepsItsPlaceAgainstANearlyAsNearOne) {
  struct Case {
    float shown_depth;
    float other_depth;
    const char* expected;
  };
  const Case cases[] = {
      {10.5F, 10.0F, "o-"},  // 10.5 ranks as 8.9
      {11.6F, 10.0F, "o-"},  // 9.86
      {12.0F, 10.0F, "-o"},  // 10.2: the other is plainly nearer and takes over
  };
  for (const Case& c : cases) {
    std::vector<DeclutterLabel> labels{at(0, 0, c.shown_depth), at(30, 5, c.other_depth)};
    labels[0].shown = true;
    EXPECT_EQ(placed_as_text(LabelDeclutter::place(labels)), c.expected) << c.shown_depth;
  }
  // A shown label stays shown at a distance a hidden one would need more than.
  std::vector<DeclutterLabel> labels{at(0, 0, 10), at(64, 0, 20)};
  EXPECT_EQ(placed_as_text(LabelDeclutter::place(labels)), "o-");
  labels[1].shown = true;
  EXPECT_EQ(placed_as_text(LabelDeclutter::place(labels)), "oo");
}

int key_store[4];
const void* key(int i) { return &key_store[i]; }

TEST(LabelFades, NewLabelsStartWhereTheyAreHeadedThenFadeOverAQuarterSecond) {
  LabelFades fades;
  std::array<const void*, 2> keys{key(0), key(1)};
  std::array<DeclutterLabel, 2> labels{at(0, 0, 10), at(30, 5, 20)};
  std::vector<float> a = fades.update(keys, labels, 0.0);
  EXPECT_EQ(a, (std::vector<float>{1.0F, 0.0F})) << "a crowded label never flashes up";

  // The near one drives off: the far one fades in over FADE_SECONDS.
  labels[0] = at(500, 0, 10);
  a = fades.update(keys, labels, 0.1);
  EXPECT_FLOAT_EQ(a[0], 1.0F);
  EXPECT_NEAR(a[1], 0.4F, 1e-6F);
  a = fades.update(keys, labels, 0.1);
  EXPECT_NEAR(a[1], 0.8F, 1e-6F);
  a = fades.update(keys, labels, 0.1);
  EXPECT_FLOAT_EQ(a[1], 1.0F);

  // It comes back in front of the far one: both were shown, the nearer keeps its place and
  // the far one fades out.
  labels[0] = at(30, 5, 5);
  a = fades.update(keys, labels, 0.05);
  EXPECT_FLOAT_EQ(a[0], 1.0F);
  EXPECT_NEAR(a[1], 0.8F, 1e-6F);
  a = fades.update(keys, labels, 1.0);  // a slow frame ends the fade, no further
  EXPECT_FLOAT_EQ(a[1], 0.0F);
  EXPECT_EQ(fades.size(), 2U);
}

TEST(LabelFades, ALabelMissingFromAFrameIsForgotten) {
  LabelFades fades;
  std::array<const void*, 2> both{key(0), key(1)};
  std::array<DeclutterLabel, 2> apart{at(0, 0, 10), at(300, 0, 20)};
  fades.update(both, apart, 0.0);
  std::array<const void*, 1> one{key(0)};
  std::array<DeclutterLabel, 1> first{at(0, 0, 10)};
  fades.update(one, first, 0.1);
  EXPECT_EQ(fades.size(), 1U);
  // Back, and crowded now: it starts hidden instead of fading out from where it was.
  std::array<DeclutterLabel, 2> crowded{at(0, 0, 10), at(30, 5, 20)};
  const std::vector<float> a = fades.update(both, crowded, 0.1);
  EXPECT_EQ(a, (std::vector<float>{1.0F, 0.0F}));
}

// A "HONK!" bobbing at the edge of another label: once it has started to fade it goes on
// fading while the bob is smaller than the reveal margin, instead of blinking as it bobs.
TEST(LabelFades, ALabelBobbingAtTheEdgeOfAnotherDoesNotBlink) {
  LabelFades fades;
  std::array<const void*, 2> keys{key(0), key(1)};
  std::vector<float> seen;
  for (int frame = 0; frame < 60; ++frame) {
    // Clear at first; then, three frames each, 1 px inside the gap and 4 px clear of it.
    const float x = frame == 0 ? 70.0F : (frame / 3) % 2 == 1 ? 61.0F : 66.0F;
    std::array<DeclutterLabel, 2> labels{at(0, 0, 10), at(x, 0, 20)};
    const std::vector<float> a = fades.update(keys, labels, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(a[0], 1.0F) << frame;
    seen.push_back(a[1]);
  }
  EXPECT_FLOAT_EQ(seen.front(), 1.0F);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]) << "frame " << i;
  EXPECT_FLOAT_EQ(seen.back(), 0.0F);
}

}  // namespace
