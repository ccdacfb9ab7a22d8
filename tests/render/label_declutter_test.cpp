#include "render/label_declutter.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/draw_list.h"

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

// ---- labels among the overlays -------------------------------------------------------------

constexpr glm::vec2 VIEW{400.0F, 300.0F};
const UiRect CLOCK_PANEL{0.0F, 0.0F, 150.0F, 60.0F};  // top-left, as the HUD's
const UiRect PAUSE_BUTTON{330.0F, 0.0F, 70.0F, 50.0F};  // top-right
const UiRect DIM{0.0F, 0.0F, 400.0F, 300.0F};          // the menu's dim over the whole view

// o placed, - thinned out, x under an overlay; in the order given.
std::string spots_as_text(const std::vector<LabelDeclutter::Spot>& spots) {
  std::string s;
  for (const LabelDeclutter::Spot& p : spots) s += p.covered ? 'x' : p.placed ? 'o' : '-';
  return s;
}

bool overlaps_rect(const DeclutterLabel& l, const glm::vec2& shift, const UiRect& r) {
  return UiRect(l.min + shift, l.max - l.min).overlaps(r);
}

bool inside_view(const DeclutterLabel& l, const glm::vec2& shift) {
  return UiRect(glm::vec2(0.0F), VIEW).encloses(UiRect(l.min + shift, l.max - l.min));
}

TEST(LabelArrange, WhoShowsAmongThePanelsAndTheDim) {
  struct Case {
    const char* what;
    std::vector<DeclutterLabel> labels;
    std::vector<UiRect> covers;
    const char* expected;
  };
  const Case cases[] = {
      {"wholly under the clock panel", {at(20, 10, 10)}, {CLOCK_PANEL}, "x"},
      {"a corner under the clock panel", {at(140, 50, 10)}, {CLOCK_PANEL}, "x"},
      {"just below the clock panel", {at(20, 60, 10)}, {CLOCK_PANEL}, "o"},
      {"a tap label under the pause button", {at(335, 5, 10, true)}, {PAUSE_BUTTON}, "x"},
      {"anything under the dim", {at(200, 200, 5, true), at(20, 250, 10)}, {DIM}, "xx"},
      // The nearer label is under the panel, so the farther one it would have hidden shows.
      {"a hidden label pushes none away", {at(100, 40, 5), at(130, 62, 20)}, {CLOCK_PANEL}, "xo"},
      {"no overlays: thinned as before", {at(100, 100, 20), at(130, 105, 10)}, {}, "-o"},
      // Cut by the view's edge, it is nudged in and then lies under the pause button.
      {"nudged in under a panel", {at(380, 20, 10)}, {UiRect(300.0F, 0.0F, 100.0F, 45.0F)}, "x"},
      {"a disc under a panel still stands", {disc(10, 10, 90)}, {CLOCK_PANEL}, "o"},
  };
  for (const Case& c : cases) {
    const std::vector<LabelDeclutter::Spot> spots = LabelDeclutter::arrange(c.labels, VIEW, c.covers);
    EXPECT_EQ(spots_as_text(spots), c.expected) << c.what;
    for (std::size_t i = 0; i < spots.size(); ++i) {
      if (!spots[i].placed || c.labels[i].fixed) continue;
      for (const UiRect& r : c.covers) EXPECT_FALSE(overlaps_rect(c.labels[i], spots[i].shift, r)) << c.what;
    }
  }
}

// A label cut by an edge of the view is drawn wholly inside it, moved no further than needed;
// one wholly outside is left where it is.
TEST(LabelArrange, LabelsAtTheEdgeAreNudgedIntoTheView) {
  struct Case {
    const char* what;
    float x, y;
    glm::vec2 expected_shift;
  };
  const Case cases[] = {
      {"inside", 100, 100, {0, 0}},
      {"across the right edge", 370, 100, {-30, 0}},
      {"across the left edge", -15, 100, {15, 0}},
      {"across the top", 100, -8, {0, 8}},
      {"across the bottom-right corner", 360, 295, {-20, -15}},
      {"wholly beyond the right edge", 420, 100, {0, 0}},
      {"wholly above", 100, -40, {0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<DeclutterLabel> labels{at(c.x, c.y, 10)};
    const std::vector<LabelDeclutter::Spot> spots = LabelDeclutter::arrange(labels, VIEW, {});
    EXPECT_EQ(spots[0].shift, c.expected_shift) << c.what;
    const bool partly_in = UiRect(glm::vec2(0.0F), VIEW).overlaps(UiRect(labels[0].min, labels[0].max - labels[0].min));
    if (partly_in) {
      EXPECT_TRUE(inside_view(labels[0], spots[0].shift)) << c.what;
    }
  }
  // Wider than the view: its left end is kept in sight.
  DeclutterLabel wide = at(-50, 100, 10);
  wide.max.x = 500.0F;
  const std::vector<LabelDeclutter::Spot> spots = LabelDeclutter::arrange(std::vector{wide}, VIEW, {});
  EXPECT_EQ(spots[0].shift.x, 50.0F);
}

// A "TOW?" sitting on a light's state disc climbs clear above it, even above a second disc it
// then meets; where the view or a panel leaves no room above, it stays (drawn over the disc,
// never lost). A telling label is never lifted, only thinned.
TEST(LabelArrange, ATapLabelIsLiftedOffALightsDisc) {
  struct Case {
    const char* what;
    std::vector<DeclutterLabel> labels;  // the label to watch comes last
    std::vector<UiRect> covers;
    bool lifted;
  };
  const Case cases[] = {
      {"on a disc", {disc(100, 150, 90), at(90, 160, 10, true)}, {}, true},
      {"on two stacked discs", {disc(100, 150, 90), disc(100, 112, 90), at(90, 160, 10, true)}, {}, true},
      {"beside a disc", {disc(100, 150, 90), at(200, 160, 10, true)}, {}, false},
      {"no room above", {disc(100, 10, 90), at(90, 20, 10, true)}, {}, false},
      {"a panel above", {disc(100, 150, 90), at(90, 160, 10, true)}, {UiRect(0.0F, 100.0F, 400.0F, 40.0F)}, false},
      {"a telling label", {disc(100, 150, 90), at(90, 160, 10)}, {}, false},
  };
  for (const Case& c : cases) {
    const std::vector<LabelDeclutter::Spot> spots = LabelDeclutter::arrange(c.labels, VIEW, c.covers);
    const std::size_t last = c.labels.size() - 1;
    const DeclutterLabel& l = c.labels[last];
    EXPECT_EQ(spots[last].shift.y < 0.0F, c.lifted) << c.what;
    EXPECT_EQ(spots[last].shift.x, 0.0F) << c.what;
    if (!c.lifted) continue;
    EXPECT_TRUE(spots[last].placed) << c.what;
    EXPECT_TRUE(inside_view(l, spots[last].shift)) << c.what;
    for (std::size_t d = 0; d < last; ++d) {
      const UiRect disc_rect(c.labels[d].min, c.labels[d].max - c.labels[d].min);
      EXPECT_FALSE(overlaps_rect(l, spots[last].shift, disc_rect)) << c.what << ", disc " << d;
    }
    // Lifted just clear, not thrown far off.
    EXPECT_GT(spots[last].shift.y, -(l.max.y - l.min.y) - 60.0F) << c.what;
  }
}

// A crowd of labels over a HUD-like screen, at random: whatever shows is inside the view, off
// every panel, and off every other shown label but for tap labels over a disc.
TEST(LabelArrange, ACrowdNeverShowsOverAPanelOrAnotherLabel) {
  std::mt19937 rng(2027);
  std::uniform_real_distribution<float> x(-40.0F, 420.0F);
  std::uniform_real_distribution<float> y(-20.0F, 300.0F);
  std::uniform_real_distribution<float> depth(5.0F, 120.0F);
  const std::vector<UiRect> covers{CLOCK_PANEL, PAUSE_BUTTON, UiRect(120.0F, 240.0F, 160.0F, 60.0F)};
  int placed = 0;
  int covered = 0;
  for (int round = 0; round < 50; ++round) {
    std::vector<DeclutterLabel> labels{disc(120, 140, 60), disc(260, 140, 60)};
    for (int i = 0; i < 25; ++i) labels.push_back(at(x(rng), y(rng), depth(rng), i % 3 == 0));
    const std::vector<LabelDeclutter::Spot> spots = LabelDeclutter::arrange(labels, VIEW, covers);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i].fixed) continue;
      covered += spots[i].covered ? 1 : 0;
      if (!spots[i].placed) continue;
      ++placed;
      const bool partly_in = UiRect(glm::vec2(0.0F), VIEW).overlaps(UiRect(labels[i].min, labels[i].max - labels[i].min));
      if (partly_in) {
        EXPECT_TRUE(inside_view(labels[i], spots[i].shift)) << "round " << round << ", label " << i;
      }
      for (const UiRect& r : covers) {
        EXPECT_FALSE(overlaps_rect(labels[i], spots[i].shift, r)) << "round " << round << ", label " << i;
      }
      for (std::size_t j = 0; j < labels.size(); ++j) {
        if (j == i || !spots[j].placed || (labels[j].fixed && labels[i].invites_tap)) continue;
        const UiRect other(labels[j].min + spots[j].shift, labels[j].max - labels[j].min);
        EXPECT_FALSE(overlaps_rect(labels[i], spots[i].shift, other))
            << "round " << round << ": labels " << i << " and " << j;
      }
    }
  }
  EXPECT_GT(placed, 100);
  EXPECT_GT(covered, 50);
}

// What an overlay paints: boxes with a fill or a border, text by its glyphs and outline, each
// cut to its clip; an empty box only lays out, and a text faded out shows nothing: neither
// covers anything.
TEST(LabelArrange, TheOverlaysCoverWhatTheyPaint) {
  DrawList list;
  const auto box = [&](UiRect r, Color fill, float border, std::int32_t clip = -1) {
    DrawList::Box b;
    b.rect = r;
    b.fill = fill;
    b.border = Color(1.0F, 1.0F, 1.0F, 1.0F);
    b.border_width = glm::vec4(border);
    list.commands.push_back({DrawList::Kind::BOX, static_cast<std::uint32_t>(list.boxes.size()), clip});
    list.boxes.push_back(b);
  };
  list.clips.push_back(UiRect(0.0F, 0.0F, 50.0F, 50.0F));
  box(UiRect(10.0F, 10.0F, 100.0F, 40.0F), Color(0.0F, 0.0F, 0.0F, 0.4F), 0.0F);     // a see-through panel
  box(UiRect(200.0F, 10.0F, 50.0F, 50.0F), Color(0.0F, 0.0F, 0.0F, 0.0F), 2.0F);     // a frame only
  box(UiRect(300.0F, 10.0F, 50.0F, 50.0F), Color(0.0F, 0.0F, 0.0F, 0.0F), 0.0F);     // nothing painted
  box(UiRect(20.0F, 20.0F, 100.0F, 100.0F), Color(1.0F, 0.0F, 0.0F, 1.0F), 0.0F, 0);  // clipped
  DrawList::Text t;
  t.first_glyph = 0;
  t.glyph_count = 2;
  t.outline = 3.0F;
  list.glyphs.push_back({{100.0F, 200.0F}, {110.0F, 220.0F}, {}, {}});
  list.glyphs.push_back({{112.0F, 198.0F}, {125.0F, 220.0F}, {}, {}});
  list.commands.push_back({DrawList::Kind::TEXT, 0, -1});
  list.texts.push_back(t);
  // The same text faded out to nothing: no cover.
  t.color.a = 0.0F;
  t.outline_color.a = 0.0F;
  list.commands.push_back({DrawList::Kind::TEXT, 1, -1});
  list.texts.push_back(t);

  std::vector<UiRect> covers;
  LabelDeclutter::covers_of(list, covers);
  const std::vector<UiRect> expected{UiRect(10.0F, 10.0F, 100.0F, 40.0F), UiRect(200.0F, 10.0F, 50.0F, 50.0F),
                                     UiRect(20.0F, 20.0F, 30.0F, 30.0F), UiRect(97.0F, 195.0F, 31.0F, 28.0F)};
  EXPECT_EQ(covers, expected);
}

// A panel coming over a shown label hides it that frame, not over a fade it would show
// through; once the panel is gone it comes back over the usual fade.
TEST(LabelFades, ALabelUnderAPanelGoesAtOnce) {
  LabelFades fades;
  std::array<const void*, 2> keys{key(0), key(1)};
  std::array<DeclutterLabel, 2> labels{at(20, 20, 10), at(250, 200, 20)};
  const std::vector<UiRect> none;
  const std::vector<UiRect> panel{CLOCK_PANEL};
  std::vector<float> a = fades.update(keys, labels, 0.0, VIEW, none);
  EXPECT_EQ(a, (std::vector<float>{1.0F, 1.0F}));
  a = fades.update(keys, labels, 1.0 / 60.0, VIEW, panel);
  EXPECT_EQ(a, (std::vector<float>{0.0F, 1.0F}));
  EXPECT_FALSE(fades.placed(0));
  a = fades.update(keys, labels, 0.1, VIEW, none);
  EXPECT_NEAR(a[0], 0.4F, 1e-6F);
  EXPECT_TRUE(fades.placed(0));
  // Nudged in from the edge: the shift is kept for the label's index.
  labels[1] = at(380, 200, 20);
  fades.update(keys, labels, 0.1, VIEW, none);
  EXPECT_EQ(fades.shift(1), glm::vec2(-40.0F, 0.0F));
}

}  // namespace
