// The HUD's help for the core skill and its care not to cover what it points at: the cars
// waiting by each light (at the edge with an arrow when a light is out of view), the lane-clear
// sign, the edge arrows, the hint in even lines, the hint and toast line moved off the lights,
// the compact HUD of very small windows, the muted mark, the re-centre button and the seed
// button's tooltip.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.h"
#include "gui/router.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "text/sdf_font.h"
#include "gui/text_block.h"
#include "text/text_layout.h"
#include "ui/hud.h"

namespace {

struct HudScene {
  SceneTree tree;
  Hud* hud = nullptr;
  explicit HudScene(glm::vec2 view = {1280.0F, 720.0F}) {
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    // The widest texts a level shows, in a shift with honking: the panels at their largest.
    hud->refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud->set_shift_left(3599.5);
    hud->set_honk_cost(99999);
    hud->ensure_layout();
  }
};

std::string name_of(glm::vec2 v) {
  return std::to_string(static_cast<int>(v.x)) + "x" + std::to_string(static_cast<int>(v.y));
}

// The view, a hair larger all round for the float rounding of the UI scale.
UiRect view_of(glm::vec2 v) { return {glm::vec2(-0.02F), v + glm::vec2(0.04F)}; }

bool meets_any(const std::vector<UiRect>& areas, const UiRect& r) {
  return std::any_of(areas.begin(), areas.end(), [&r](const UiRect& a) { return a.overlaps(r); });
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

const glm::vec2 VIEWS[] = {{1280, 720}, {1920, 1080}, {390, 844}, {844, 390}, {360, 640}, {320, 480}};

// ---- the hint's even lines -------------------------------------------------------------------

TEST(HudHintLines, EvenLinesTakeNoMoreLinesThanWrappingAndNeverEndOnALoneWord) {
  const std::string texts[] = {Hud::HINT_TEXT, "Tap a wreck to send the tow truck before the queue reaches the hill"};
  for (const std::string& text : texts) {
    const std::vector<std::string> words = words_of(text);
    for (const int size : {22, 17}) {
      for (float width = 160.0F; width <= 1100.0F; width += 11.0F) {
        const std::string what = text.substr(0, 12) + " size " + std::to_string(size) + " width " + std::to_string(width);
        const std::vector<std::string> lines = Hud::balanced_lines(text, size, width);
        // The label's own wrapping at that width, the first-fit breaking the even lines improve on.
        TextBlock plain;
        plain.set(text, static_cast<float>(size), width);
        const std::size_t wrapped = plain.line_count();
        ASSERT_FALSE(lines.empty()) << what;
        EXPECT_EQ(lines.size(), wrapped) << what;
        std::vector<std::string> back;
        float widest = 0.0F;
        for (const std::string& l : lines) {
          EXPECT_LE(Label::measure(l, size), width + 0.01F) << what << ": \"" << l << "\"";
          widest = std::max(widest, Label::measure(l, size));
          for (std::string& w : words_of(l)) back.push_back(std::move(w));
        }
        EXPECT_EQ(back, words) << what;
        if (lines.size() >= 2) {
          EXPECT_GE(words_of(lines.back()).size(), 2U) << what << ": lone last word \"" << lines.back() << "\"";
          // Even lines: none shorter than 0.4 of the longest (plain wrapping leaves "a time!"
          // or "lights" alone at the end).
          float shortest = 1e9F;
          for (const std::string& l : lines) shortest = std::min(shortest, Label::measure(l, size));
          EXPECT_GE(shortest, 0.4F * widest) << what;
        }
      }
    }
  }
}

TEST(HudHintLines, TheHintShowsInEvenLinesInsideTheViewAndOffThePanelsAtEverySize) {
  for (const glm::vec2 view : {glm::vec2(1280, 720), glm::vec2(390, 844), glm::vec2(844, 390), glm::vec2(320, 480),
                               glm::vec2(360, 640), glm::vec2(200, 320), glm::vec2(1920, 1080)}) {
    HudScene s(view);
    s.hud->show_start_hint();
    s.hud->ensure_layout();
    const Label& hint = *s.hud->hint_label();
    const std::string what = name_of(view);
    EXPECT_EQ(words_of(hint.text()), words_of(Hud::HINT_TEXT)) << what;
    // On a phone the hint takes lines; a wide screen may hold it in one.
    if (view.x < 1000.0F) {
      ASSERT_GE(hint.block().line_count(), 2U) << what;
    }
    const TextLine& last = hint.block().lines().back();
    if (hint.block().line_count() >= 2) {
      EXPECT_GE(words_of(hint.text().substr(last.begin, last.end - last.begin)).size(), 2U) << what << ": " << hint.text();
    }
    EXPECT_TRUE(view_of(view).encloses(hint.screen_rect())) << what;
    EXPECT_FALSE(meets_any(s.hud->blocking_rects(), hint.screen_rect())) << what;
  }
}

// ---- the hint and the toast line kept off the lights ---------------------------------------------

TEST(HudKeepClear, TheHintAndTheToastLineMoveOffTheRectanglesTheyMustNotCover) {
  for (const glm::vec2 view : VIEWS) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    const std::vector<UiRect> home = hud.message_rects();
    ASSERT_EQ(home.size(), 2U) << what;
    // The same while the HUD is hidden (the start view is chosen before it shows).
    hud.set_visible(false);
    EXPECT_EQ(hud.message_rects(), home) << what;
    hud.set_visible(true);
    // A light (with its TAP hint above it) in the middle of each.
    std::vector<UiRect> lights;
    for (const UiRect& r : home) lights.push_back(UiRect(r.center() - glm::vec2(30.0F, 45.0F), glm::vec2(60.0F, 90.0F)));
    hud.set_keep_clear(lights);
    const std::vector<UiRect> moved = hud.message_rects();
    ASSERT_EQ(moved.size(), 2U) << what;
    for (std::size_t i = 0; i < moved.size(); ++i) {
      EXPECT_FALSE(meets_any(lights, moved[i])) << what << " message " << i << " at " << moved[i].top() << " from " << home[i].top() << " h " << home[i].size.y;
      EXPECT_TRUE(view_of(view).encloses(moved[i])) << what << " message " << i;
      EXPECT_FALSE(meets_any(hud.blocking_rects(), moved[i])) << what << " message " << i;
      EXPECT_EQ(moved[i].size, home[i].size) << what << " message " << i;  // moved, not squeezed
    }
    // Where they show is where they said they would while hidden.
    hud.show_start_hint();
    hud.toast("QUEUE JUMPER!");
    for (int i = 0; i < 30; ++i) s.tree.frame(1.0 / 60.0);  // popped in
    hud.ensure_layout();
    EXPECT_EQ(hud.hint_label()->screen_rect(), moved[0]) << what;
    const Label& toast = *hud.toast_label();
    const float ink = toast.block().size().x * toast.screen_transform().scale.x;
    const UiRect line = toast.screen_rect();
    const UiRect text(line.center().x - ink * 0.5F, line.top(), ink, line.size.y);
    EXPECT_FALSE(meets_any(lights, text)) << what;
    const UiRect said(moved[1].pos - glm::vec2(0.05F), moved[1].size + glm::vec2(0.1F));  // float rounding
    EXPECT_TRUE(said.encloses(text)) << what << " " << text.left() << "," << text.top() << " " << text.size.x << "x"
                                         << text.size.y << " in " << moved[1].left() << "," << moved[1].top() << " "
                                         << moved[1].size.x << "x" << moved[1].size.y;
    // Nothing to keep clear: back to their usual places.
    hud.set_keep_clear({});
    EXPECT_EQ(hud.message_rects(), home) << what;
  }
}

TEST(HudKeepClear, RectanglesAwayFromTheMessagesLeaveThemWhereTheyAre) {
  HudScene s;
  const std::vector<UiRect> home = s.hud->message_rects();
  s.hud->set_keep_clear({UiRect(300, 300, 60, 90), UiRect(900, 380, 60, 90)});
  EXPECT_EQ(s.hud->message_rects(), home);
}

// ---- cars waiting by each light --------------------------------------------------------------------

TEST(HudAids, ABadgeByEachLightOrAtTheEdgeWithAnArrowTowardIt) {
  struct Case {
    glm::vec2 view;
    glm::vec2 light;
    int waiting;
    const char* text;  // the whole text of the badge
  };
  const Case cases[] = {
      {{1280, 720}, {400, 300}, 5, "5 waiting"},
      {{1280, 720}, {900, 500}, 0, "0 waiting"},
      {{1280, 720}, {1700, 360}, 3, "\u2192 3 waiting"},
      {{1280, 720}, {-400, 360}, 12, "\u2190 12 waiting"},
      {{1280, 720}, {-300, -200}, 1, "\u2196 1 waiting"},
      {{1280, 720}, {640, 1400}, 7, "\u2193 7 waiting"},
      {{390, 844}, {195, -600}, 4, "\u2191 4 waiting"},
      {{390, 844}, {700, 1300}, 9, "\u2198 9 waiting"},
      {{390, 844}, {200, 420}, 2, "2 waiting"},
      {{844, 390}, {1200, -300}, 6, "\u2197 6 waiting"},
      {{844, 390}, {-100, 600}, 8, "\u2199 8 waiting"},
  };
  for (const Case& c : cases) {
    HudScene s(c.view);
    Hud& hud = *s.hud;
    hud.set_light_aids({{c.light, c.waiting}});
    hud.ensure_layout();
    const std::string what = name_of(c.view) + " light at " + std::to_string(c.light.x) + "," + std::to_string(c.light.y);
    ASSERT_EQ(hud.aid_labels().size(), Hud::MAX_LIGHT_AIDS) << what;
    EXPECT_FALSE(hud.aid_labels()[1]->visible) << what << ": one light given, one badge";
    const Label& badge = *hud.aid_labels()[0];
    ASSERT_TRUE(badge.visible) << what;
    EXPECT_EQ(badge.text(), c.text) << what;
    const UiRect r = badge.screen_rect();
    EXPECT_TRUE(view_of(c.view).encloses(r)) << what;
    EXPECT_FALSE(meets_any(hud.blocking_rects(), r)) << what;
    const bool in_view = UiRect(glm::vec2(0.0F), c.view).contains(c.light);
    if (in_view) {
      // Just below the light's tap point, never on it.
      EXPECT_NEAR(r.center().x, c.light.x, 1.0F) << what;
      EXPECT_GT(r.top(), c.light.y) << what;
      EXPECT_LT(r.top(), c.light.y + 80.0F) << what;
    } else {
      // On the light's side of the view, at its edge.
      const glm::vec2 mid = c.view * 0.5F;
      EXPECT_GT(glm::dot(r.center() - mid, c.light - mid), 0.0F) << what;
      // Against the edge, or against a panel that lies between it and the edge.
      const float gap = std::min({r.left(), r.top(), c.view.x - r.right(), c.view.y - r.bottom()});
      const auto touches = [&r](const UiRect& a) {
        return std::abs(a.bottom() - r.top()) < 1.5F || std::abs(a.top() - r.bottom()) < 1.5F ||
               std::abs(a.right() - r.left()) < 1.5F || std::abs(a.left() - r.right()) < 1.5F;
      };
      const std::vector<UiRect> areas = hud.blocking_rects();
      EXPECT_TRUE(gap < 12.0F || std::any_of(areas.begin(), areas.end(), touches)) << what << " at " << r.left() << "," << r.top();
    }
  }
}

TEST(HudAids, TwoBadgesNeverLieOverEachOtherAndFewerAidsHideTheRest) {
  for (const glm::vec2 view : VIEWS) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    // Both lights out of view the same way: the badges would meet at the same edge point.
    hud.set_light_aids({{{view.x * 3.0F, view.y * 0.5F}, 14}, {{view.x * 3.0F, view.y * 0.55F}, 3}});
    hud.ensure_layout();
    ASSERT_EQ(hud.aid_labels().size(), 2U) << what;
    const Label& a = *hud.aid_labels()[0];
    const Label& b = *hud.aid_labels()[1];
    ASSERT_TRUE(a.visible && b.visible) << what;
    EXPECT_FALSE(a.screen_rect().overlaps(b.screen_rect())) << what;
    hud.set_light_aids({{view * 0.5F, 1}});
    EXPECT_TRUE(a.visible) << what;
    EXPECT_FALSE(b.visible) << what;
  }
}

// What the badges, the arrows and the lane sign keep off besides the panels: the muted mark
// always; the lights (the keep-clear rectangles), the hint and the toast where there is room.
TEST(HudAids, MarksKeepOffTheMutedMarkTheLightsAndTheMessagesShowing) {
  for (const glm::vec2 view : VIEWS) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    hud.set_muted(true);
    hud.ensure_layout();
    const UiRect muted = hud.muted_label()->screen_rect();
    const UiRect hint = hud.hint_label()->screen_rect();
    // Where the lane sign would go and where the hint is: both kept clear.
    const UiRect top(view.x * 0.5F - 40.0F, 0.0F, 80.0F, view.y * 0.12F);
    hud.set_keep_clear({top});
    hud.show_start_hint();
    hud.set_lane_clear(true);
    // A light just above the muted mark, another on the hint, a crash out of view beside it.
    hud.set_light_aids({{{muted.center().x, muted.top() - 20.0F}, 4}, {hint.center() - glm::vec2(0.0F, 30.0F), 9}});
    hud.set_edge_markers({{Hud::MarkKind::CRASH, {-view.x, hint.center().y}}});
    hud.ensure_layout();
    std::vector<const Label*> marks{hud.lane_label(), hud.aid_labels()[0], hud.aid_labels()[1], hud.marker_labels()[0]};
    for (const Label* m : marks) {
      ASSERT_TRUE(m->visible) << what << " " << m->name;
      const UiRect r = m->screen_rect();
      EXPECT_FALSE(r.overlaps(muted)) << what << " " << m->name;
      EXPECT_FALSE(r.overlaps(top)) << what << " " << m->name << " at " << r.left() << "," << r.top() << " " << r.size.x << "x" << r.size.y;
      EXPECT_FALSE(r.overlaps(hud.hint_label()->screen_rect())) << what << " " << m->name;
      EXPECT_TRUE(view_of(view).encloses(r)) << what << " " << m->name;
    }
  }
}

// The shell feeds the aids every frame: the same feed again lays nothing out anew.
TEST(HudAids, TheSameFeedAgainCostsNoLayout) {
  HudScene s({390.0F, 844.0F});
  Hud& hud = *s.hud;
  const auto feed = [&hud] {
    hud.set_light_aids({{{120.0F, 700.0F}, 5}, {{500.0F, 100.0F}, 2}});
    hud.set_edge_markers({{Hud::MarkKind::STUCK, {-50.0F, 400.0F}}});
    hud.set_lane_clear(true);
    hud.set_keep_clear({UiRect(90, 660, 60, 90)});
    hud.ensure_layout();
  };
  feed();
  feed();  // the first feed's places settle the layout
  const std::uint64_t layouts = hud.layout_count();
  for (int i = 0; i < 5; ++i) feed();
  EXPECT_EQ(hud.layout_count(), layouts);
  // A light that moved does move its badge.
  hud.set_light_aids({{{200.0F, 600.0F}, 5}, {{500.0F, 100.0F}, 2}});
  hud.ensure_layout();
  EXPECT_GT(hud.layout_count(), layouts);
  EXPECT_NEAR(hud.aid_labels()[0]->screen_rect().center().x, 200.0F, 1.0F);
}

TEST(HudAids, ArrowsPointTheWayOfEachOfTheEightDirections) {
  struct Case {
    glm::vec2 dir;
    const char* arrow;
  };
  const Case cases[] = {
      {{1, 0}, "\u2192"},    {{1, 0.3F}, "\u2192"}, {{1, 0.5F}, "\u2198"},  {{1, 1}, "\u2198"},
      {{0, 1}, "\u2193"},    {{-1, 1}, "\u2199"},   {{-1, 0}, "\u2190"},    {{-1, -0.2F}, "\u2190"},
      {{-1, -1}, "\u2196"},  {{0, -1}, "\u2191"},   {{0.3F, -1}, "\u2191"}, {{1, -1}, "\u2197"},
      {{1, -0.5F}, "\u2197"}, {{0.2F, 3}, "\u2193"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Hud::arrow_for(c.dir), c.arrow) << c.dir.x << "," << c.dir.y;
}

// ---- the edge arrows ---------------------------------------------------------------------------------

// The HUD's labels are made once: more marks than it shows leave it as it was, level after level.
TEST(HudMarkers, MoreMarksThanShownAddNoLabelAndTheFirstOnesShow) {
  HudScene s({1280.0F, 720.0F});
  Hud& hud = *s.hud;
  const std::size_t children = hud.child_count();
  std::vector<Hud::EdgeMarker> many;
  for (int i = 0; i < 20; ++i) many.push_back({Hud::MarkKind::CRASH, {-100.0F - 50.0F * static_cast<float>(i), 360.0F}});
  hud.set_edge_markers(many);
  hud.set_light_aids({{{-10.0F, 10.0F}, 1}, {{2000.0F, 10.0F}, 2}, {{640.0F, 360.0F}, 3}});
  hud.ensure_layout();
  EXPECT_EQ(hud.child_count(), children);
  for (const Label* m : hud.marker_labels()) EXPECT_TRUE(m->visible);
  for (const Label* a : hud.aid_labels()) EXPECT_TRUE(a->visible);
}

TEST(HudMarkers, OnlyThingsOutOfViewGetAnArrowAtTheEdgeWithTheirWordAndColour) {
  for (const glm::vec2 view : VIEWS) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    hud.set_edge_markers({{Hud::MarkKind::CRASH, {view.x * 2.0F, view.y * 0.5F}},
                          {Hud::MarkKind::STUCK, view * 0.5F},
                          {Hud::MarkKind::QUEUE, {view.x * 0.5F, -view.y}},
                          {Hud::MarkKind::STUCK, view * 0.5F + glm::vec2(-2000.0F, 2000.0F)}});
    hud.ensure_layout();
    const auto& marks = hud.marker_labels();
    ASSERT_EQ(marks.size(), Hud::MAX_EDGE_MARKERS) << what;
    EXPECT_FALSE(marks[1]->visible) << what << ": the stuck car in view needs no arrow";
    for (std::size_t i = 4; i < marks.size(); ++i) EXPECT_FALSE(marks[i]->visible) << what << ": four given";
    struct Want {
      std::size_t i;
      const char* text;
      Color colour;
    };
    const Want wants[] = {{0, "\u2192 CRASH", Hud::CRASH_MARK_COLOR},
                          {2, "\u2191 QUEUE", Hud::QUEUE_MARK_COLOR},
                          {3, "\u2199 STUCK", Hud::STUCK_MARK_COLOR}};
    std::vector<UiRect> shown;
    for (const Want& w : wants) {
      const Label& m = *marks[w.i];
      ASSERT_TRUE(m.visible) << what << " mark " << w.i;
      EXPECT_EQ(m.text(), w.text) << what;
      EXPECT_EQ(m.color(), w.colour) << what;
      const UiRect r = m.screen_rect();
      EXPECT_TRUE(view_of(view).encloses(r)) << what << " mark " << w.i;
      EXPECT_FALSE(meets_any(hud.blocking_rects(), r)) << what << " mark " << w.i;
      EXPECT_FALSE(meets_any(shown, r)) << what << " mark " << w.i;
      shown.push_back(r);
    }
    // The crash to the right: against the right edge, about level with it.
    EXPECT_GT(marks[0]->screen_rect().right(), view.x - 12.0F) << what;
    // Fewer marks later: the rest go.
    hud.set_edge_markers({});
    for (const Label* m : marks) EXPECT_FALSE(m->visible) << what;
  }
}

// ---- the lane-clear sign ---------------------------------------------------------------------------

TEST(HudLane, TheClearSignShowsNearTheTopOffThePanelsOnlyWhileTheLaneIsEmpty) {
  for (const glm::vec2 view : {glm::vec2(1280, 720), glm::vec2(390, 844), glm::vec2(844, 390), glm::vec2(320, 480),
                               glm::vec2(200, 200), glm::vec2(1920, 1080)}) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    const Label& lane = *hud.lane_label();
    EXPECT_FALSE(lane.visible) << what;
    hud.set_lane_clear(true);
    hud.ensure_layout();
    ASSERT_TRUE(lane.visible) << what;
    EXPECT_EQ(lane.text(), Hud::LANE_CLEAR_TEXT);
    EXPECT_EQ(lane.color(), Hud::LANE_CLEAR_COLOR);
    const UiRect r = lane.screen_rect();
    EXPECT_TRUE(view_of(view).encloses(r)) << what;
    EXPECT_FALSE(meets_any(hud.blocking_rects(), r)) << what;
    // Near the top where there is room for it there (a 200-pixel window has its panels there).
    if (!hud.compact()) {
      EXPECT_LT(r.center().y, view.y * 0.5F) << what;
    }
    hud.set_lane_clear(false);
    EXPECT_FALSE(lane.visible) << what;
  }
}

// ---- small windows ------------------------------------------------------------------------------------

TEST(HudSmall, EveryPanelAndButtonFitsApartDownTo200PixelsEitherWay) {
  const glm::vec2 views[] = {{200, 200}, {200, 480}, {480, 200}, {320, 480}, {250, 300},
                             {1280, 200}, {200, 844}, {300, 250}, {390, 844}};
  for (const glm::vec2 view : views) {
    HudScene s(view);
    Hud& hud = *s.hud;
    hud.set_speed(3);
    hud.set_muted(true);
    hud.ensure_layout();
    const std::string what = name_of(view);
    const std::vector<UiRect> areas = hud.blocking_rects();
    ASSERT_EQ(areas.size(), 6U) << what;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      EXPECT_TRUE(view_of(view).encloses(areas[i])) << what << " area " << hud.blocking()[i]->name;
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        EXPECT_FALSE(areas[i].overlaps(areas[j]))
            << what << ": " << hud.blocking()[i]->name << " over " << hud.blocking()[j]->name;
      }
    }
    for (const Button* b : {hud.pause_button(), hud.speed_button(), hud.recentre_button()}) {
      EXPECT_GE(b->screen_rect().size.y, Layer::MIN_TOUCH_HEIGHT - 0.01F) << what << " " << b->text();
    }
    const UiRect muted = hud.muted_label()->screen_rect();
    EXPECT_TRUE(view_of(view).encloses(muted)) << what;
    EXPECT_FALSE(meets_any(areas, muted)) << what;
  }
}

// ---- the muted mark, the re-centre button, the seed's tooltip -------------------------------------------

TEST(HudMuted, TheMutedMarkSitsJustAboveTheSpeedButtonWhileTheSoundIsOff) {
  for (const glm::vec2 view : VIEWS) {
    HudScene s(view);
    Hud& hud = *s.hud;
    const std::string what = name_of(view);
    const Label& mark = *hud.muted_label();
    EXPECT_FALSE(mark.visible) << what;
    const UiRect speed = hud.speed_button()->screen_rect();
    hud.set_muted(true);
    hud.ensure_layout();
    ASSERT_TRUE(mark.visible) << what;
    const UiRect r = mark.screen_rect();
    EXPECT_EQ(hud.speed_button()->screen_rect(), speed) << what << ": the button stays where the thumb knows it";
    EXPECT_LE(r.bottom(), speed.top() + 0.01F) << what;
    EXPECT_GT(r.bottom(), speed.top() - 10.0F) << what;
    EXPECT_LT(r.center().x, speed.right()) << what;
    EXPECT_GT(r.center().x, speed.left()) << what;
    SdfFont& font = builtin_font();
    for (const char32_t cp : unicode::decode_utf8(mark.text())) {
      if (cp != U' ') {
        EXPECT_TRUE(font.ensure_glyph(cp)) << what;
      }
    }
    hud.set_muted(false);
    hud.ensure_layout();
    EXPECT_FALSE(mark.visible) << what;
  }
}

TEST(HudRecentre, TheButtonAsksForTheStartViewBlocksTapsAndHidesWithTheCornerButtons) {
  HudScene s;
  Hud& hud = *s.hud;
  int asked = 0;
  hud.recentre_pressed.connect([&asked] { ++asked; });
  hud.recentre_button()->pressed.emit();
  EXPECT_EQ(asked, 1);
  const glm::vec2 on = hud.recentre_button()->screen_rect().center();
  EXPECT_TRUE(hud.blocks(on));
  EXPECT_FALSE(hud.recentre_button()->screen_rect().overlaps(hud.speed_button()->screen_rect()));
  EXPECT_TRUE(builtin_font().ensure_glyph(unicode::decode_utf8(hud.recentre_button()->text()).front()));
  hud.set_corner_buttons_visible(false);
  EXPECT_FALSE(hud.recentre_button()->is_visible_in_tree());
  EXPECT_FALSE(hud.blocks(on));
}

TEST(HudTooltip, TheCopySeedTooltipLeavesTheClockInSight) {
  for (const glm::vec2 view : {glm::vec2(1280, 720), glm::vec2(390, 844), glm::vec2(844, 390)}) {
    SceneTree tree;
    tree.set_view_size(view);
    auto* router = tree.root().make_child<GuiRouter>();
    std::uint64_t now = 0;
    router->clock_ms = [&now] { return now; };
    Hud* hud = tree.root().make_child<Hud>();
    router->add_layer(*hud);
    hud->refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud->ensure_layout();
    const UiRect seed = hud->seed_button()->screen_rect();
    // Anywhere on the button the mouse may rest.
    for (const glm::vec2 at : {seed.center(), seed.pos + glm::vec2(4.0F), seed.end() - glm::vec2(4.0F)}) {
      InputEvent e;
      e.type = InputEvent::Type::HOVER;
      e.pointer = InputEvent::MOUSE_POINTER;
      e.position = at;
      router->handle_input(e);
      for (int i = 0; i < 60; ++i) {
        now += 16;
        tree.frame(1.0 / 60.0);
      }
      ASSERT_TRUE(router->tooltip_shown()) << name_of(view);
      ASSERT_EQ(router->tooltip_text(), "Copy seed");
      Layer& tip = router->tooltip_layer();
      tip.ensure_layout();
      const auto* panel = dynamic_cast<const Control*>(tip.child(0));
      ASSERT_NE(panel, nullptr);
      EXPECT_FALSE(panel->screen_rect().overlaps(hud->clock_label()->screen_rect()))
          << name_of(view) << " mouse at " << at.x << "," << at.y;
      InputEvent left;
      left.type = InputEvent::Type::POINTER_LEFT;
      router->handle_input(left);
    }
  }
}

}  // namespace
