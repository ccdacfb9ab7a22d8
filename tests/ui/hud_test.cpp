// The HUD at 1280 x 720 on exact rectangles, its texts, toasts, hint and blocking areas; the
// shift's time left, the honk cost beside the score, and the points rising from the view.
#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "gui/containers.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "ui/hud.h"
#include "ui/hud_seam.h"

namespace {

// Sets the view size before the Hud is made and lays it out once, so a test can read rectangles
// straight away. After that, a test that changes texts or panels has to call ensure_layout()
// before it reads rectangles again.
struct HudScene {
  SceneTree tree;
  Hud* hud = nullptr;
  explicit HudScene(glm::vec2 view = {1280.0F, 720.0F}) {
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    hud->ensure_layout();
  }
  // Scaled seconds of frames at 1/60 s each.
  void run(double seconds) {
    // Rounds to the nearest frame, so a product a hair under a whole number does not lose one:
    // 0.75 s gives 45 frames, 0.05 s gives 3.
    const int n = static_cast<int>(std::lround(seconds * 60.0));
    for (int i = 0; i < n; ++i) tree.frame(1.0 / 60.0);
  }
};

TEST(Hud, CornerAreasToastAndHintSitWhereTheyShouldAt1280x720) {
  HudScene s;
  Hud& hud = *s.hud;
  // The tests read this list by position: the seed and clock panel, the score panel, the speed
  // button, the pause button. A new order in the HUD would make these checks measure the wrong
  // controls.
  const auto& areas = hud.blocking();
  const UiRect left = areas[0]->screen_rect();
  const UiRect right = areas[1]->screen_rect();
  const UiRect speed = areas[2]->screen_rect();
  const UiRect pause = areas[3]->screen_rect();
  EXPECT_EQ(left.pos, glm::vec2(16, 16));
  EXPECT_FLOAT_EQ(right.right(), 1280 - 16);
  EXPECT_FLOAT_EQ(right.top(), 16);
  EXPECT_EQ(speed.size, Hud::CORNER_BUTTON_SIZE);
  EXPECT_EQ(pause.size, Hud::CORNER_BUTTON_SIZE);
  // The margin is 16 pixels on each side, so the pause button ends at (1264, 704) and the speed
  // button ends 10 pixels before the pause button starts.
  EXPECT_EQ(pause.end(), glm::vec2(1280 - 16, 720 - 16));
  EXPECT_FLOAT_EQ(speed.right() + 10.0F, pause.left());
  EXPECT_FLOAT_EQ(speed.top(), pause.top());
  EXPECT_FALSE(left.overlaps(right));
  const UiRect toast = hud.toast_label()->screen_rect();
  // The toast's rectangle spans the whole width whatever its text, and it is laid out even with no
  // toast showing. It is therefore no measure of what takes taps; blocks() decides that.
  EXPECT_FLOAT_EQ(toast.top(), 120);
  EXPECT_FLOAT_EQ(toast.left(), 0);
  EXPECT_FLOAT_EQ(toast.size.x, 1280);
  const UiRect hint = hud.hint_label()->screen_rect();
  EXPECT_FLOAT_EQ(hint.left(), 120);
  EXPECT_FLOAT_EQ(hint.right(), 1280 - 220);
  // The hint ends at y 624 and starts at 580 or higher, so it is at least 44 pixels tall and stays
  // above the corner buttons.
  EXPECT_FLOAT_EQ(hint.bottom(), 720 - 96);
  EXPECT_LE(hint.top(), 720 - 140);
  EXPECT_FALSE(hint.overlaps(speed));
  EXPECT_FALSE(hint.overlaps(pause));
  // The clock sits centred above the seed button inside the left panel (the button's tooltip
  // opens below it).
  EXPECT_TRUE(left.encloses(hud.seed_button()->screen_rect()));
  EXPECT_LE(hud.clock_label()->screen_rect().bottom(), hud.seed_button()->screen_rect().top());
}

TEST(Hud, StartsWithItsInitialTextsAndRefreshFillsThemIn) {
  HudScene s;
  Hud& hud = *s.hud;
  EXPECT_EQ(hud.seed_button()->text(), "SEED");
  EXPECT_EQ(hud.clock_label()->text(), "07:30");
  EXPECT_EQ(hud.score_label()->text(), "SCORE 0");
  EXPECT_EQ(hud.through_label()->text(), "Through 0");
  EXPECT_EQ(hud.crashes_label()->text(), "Crashes 0");
  EXPECT_EQ(hud.speed_button()->text(), "1x");
  EXPECT_EQ(hud.pause_button()->text(), "II");
  // Messages are hidden by an opacity of 0, not by the visible flag, so their labels keep a place
  // in the layout while nothing is said.
  EXPECT_EQ(hud.toast_label()->opacity, 0.0F);
  EXPECT_EQ(hud.hint_label()->opacity, 0.0F);
  // The arguments are seed, clock text, score, cars through and crashes. The three plain numbers
  // are easy to swap, so each has its own value here.
  hud.refresh(12345, "13:05", -120, 7, 2);
  EXPECT_EQ(hud.seed_button()->text(), "SEED 12345");
  EXPECT_EQ(hud.clock_label()->text(), "13:05");
  EXPECT_EQ(hud.score_label()->text(), "SCORE -120");
  EXPECT_EQ(hud.through_label()->text(), "Through 7");
  EXPECT_EQ(hud.crashes_label()->text(), "Crashes 2");
  hud.set_speed(2);
  EXPECT_EQ(hud.speed_button()->text(), "2x");
}

TEST(Hud, ANewerToastReplacesTheOlderAtOnceAndFadesOnSchedule) {
  HudScene s;
  Hud& hud = *s.hud;
  Label& toast = *hud.toast_label();
  hud.toast("CRASH!  -100");
  EXPECT_EQ(toast.opacity, 1.0F);
  // Read before any frame runs: the toast starts at 1.3 times its size and shrinks to 1. The pivot
  // has to be the middle of its rectangle, or it would shrink toward a corner.
  EXPECT_EQ(toast.draw_scale, glm::vec2(1.3F));
  EXPECT_EQ(toast.pivot, toast.rect().size * 0.5F);
  // The second toast comes while the first still runs, so the first one's animation has to end.
  // Otherwise its fade would begin 0.5 s early and break the hold checked below, at 1.45 s after
  // the second toast and 1.95 s after the first.
  s.run(0.5);
  hud.toast("LANDSLIDE!", Color(0.85F, 0.6F, 0.35F));
  EXPECT_EQ(toast.text(), "LANDSLIDE!");
  EXPECT_EQ(toast.color(), Color(0.85F, 0.6F, 0.35F));
  EXPECT_EQ(toast.opacity, 1.0F);
  s.run(0.25);
  EXPECT_NEAR(toast.draw_scale.x, 1.0F, 1e-4);  // popped in
  s.run(1.2);
  EXPECT_EQ(toast.opacity, 1.0F);  // held
  // The checks fall 0.25, 1.45, 1.75 and 2.05 s after the second toast: popped in, held, half
  // faded, gone.
  s.run(0.3);
  EXPECT_NEAR(toast.opacity, 0.5F, 0.03F);  // half faded
  s.run(0.3);
  EXPECT_EQ(toast.opacity, 0.0F);  // 2.05 s after the second toast
  EXPECT_EQ(toast.running_animation_count(), 0U);
}

TEST(Hud, TheToastPopsWithAnOvershootBelowItsFinalSize) {
  HudScene s;
  Label& toast = *s.hud->toast_label();
  s.hud->toast("QUEUE JUMPER!");
  // Starts above the 1.3 the pop begins at, so the first frame already replaces it. The 15 frames
  // are 0.25 s, the whole pop; a scale that only shrank from 1.3 to 1 would never go under 1.
  float smallest = 2.0F;
  for (int i = 0; i < 15; ++i) {
    s.tree.frame(1.0 / 60.0);
    smallest = std::min(smallest, toast.draw_scale.x);
  }
  EXPECT_LT(smallest, 1.0F);
}

TEST(Hud, TheHintFadesOnScheduleEvenThroughAPause) {
  HudScene s;
  Label& hint = *s.hud->hint_label();
  s.hud->show_start_hint();
  EXPECT_EQ(hint.opacity, 1.0F);
  s.run(4.0);
  // The tree stays paused to the end of the test. The hint is still full at 4 + 5 = 9 s, half
  // faded at 9.75 s and gone at 10.5 s, so paused seconds must count like the others; if they did
  // not, it would still be full at 9.75 s.
  s.tree.set_paused(true);
  s.run(5.0);
  EXPECT_EQ(hint.opacity, 1.0F);
  s.run(0.75);
  EXPECT_NEAR(hint.opacity, 0.5F, 0.02F);
  s.run(0.75);
  EXPECT_EQ(hint.opacity, 0.0F);
}

TEST(Hud, ClearingEndsAToastAndAHintAtOnce) {
  HudScene s;
  s.hud->show_start_hint();
  s.hud->toast("CRASH!  -100");
  s.run(0.1);
  s.hud->clear_messages();
  s.run(3.0);
  EXPECT_EQ(s.hud->toast_label()->opacity, 0.0F);
  EXPECT_EQ(s.hud->hint_label()->opacity, 0.0F);
  // The clear comes 0.1 s into the pop, with the scale still on its way. It has to be put back to
  // 1, not just left where the stopped animation had it.
  EXPECT_EQ(s.hud->toast_label()->draw_scale, glm::vec2(1.0F));
  s.hud->show_start_hint();  // and they work again afterwards
  EXPECT_EQ(s.hud->hint_label()->opacity, 1.0F);
}

TEST(Hud, AnimationsRunInScaledTime) {
  HudScene s;
  s.tree.set_time_scale(3.0);
  s.hud->show_start_hint();
  // 3.5 s of frames at three times the speed make 10.5 s of animation, the hint's full run.
  // Without the time scale the hint would still be at full opacity here.
  s.run(10.5 / 3.0);  // real seconds
  EXPECT_EQ(s.hud->hint_label()->opacity, 0.0F);
}

TEST(Hud, TheSeedButtonCopiesTheLastSeedShownWithAToast) {
  HudScene s;
  std::vector<std::string> copied;
  // The clipboard is a function the HUD calls, so the test can collect the texts instead of
  // touching the system's clipboard.
  s.hud->set_clipboard = [&copied](const std::string& t) { copied.push_back(t); };
  // Before any refresh the seed is 0, and that is what gets copied. The second copy goes through
  // the button's own signal, and both give the bare number without the word SEED that the button
  // shows.
  HudSeam::copy_seed(*s.hud);
  s.hud->refresh(987654321, "06:00", 0, 0, 0);
  s.hud->seed_button()->pressed.emit();
  EXPECT_EQ(copied, (std::vector<std::string>{"0", "987654321"}));
  EXPECT_EQ(s.hud->toast_label()->text(), "Seed copied");
  EXPECT_EQ(s.hud->toast_label()->color(), UiKit::ACCENT);
}

TEST(Hud, BlocksOnlyItsPanelsAndShownButtonsAndNothingWhileHidden) {
  HudScene s;
  Hud& hud = *s.hud;
  // The points are taken while everything shows, so the same spots can be asked about again once
  // the buttons or the whole HUD are hidden.
  const glm::vec2 on_pause = hud.pause_button()->screen_rect().center();
  const glm::vec2 on_score = hud.score_label()->screen_rect().center();
  const glm::vec2 on_view(640, 400);
  const glm::vec2 on_toast(640, 150);
  EXPECT_TRUE(hud.blocks(on_pause));
  EXPECT_TRUE(hud.blocks(on_score));
  EXPECT_FALSE(hud.blocks(on_view));
  EXPECT_FALSE(hud.blocks(on_toast));
  // Hiding the corner buttons frees their spot for taps on the view, while the score panel goes on
  // blocking its own.
  hud.set_corner_buttons_visible(false);
  EXPECT_FALSE(hud.blocks(on_pause));
  EXPECT_TRUE(hud.blocks(on_score));
  hud.set_corner_buttons_visible(true);
  hud.set_visible(false);
  for (const glm::vec2 p : {on_pause, on_score, on_view}) EXPECT_FALSE(hud.blocks(p));
}

TEST(Hud, ButtonsEmitTheirEvents) {
  HudScene s;
  int pauses = 0;
  int speeds = 0;
  s.hud->pause_pressed.connect([&] { ++pauses; });
  s.hud->speed_pressed.connect([&] { ++speeds; });
  s.hud->pause_button()->pressed.emit();
  s.hud->speed_button()->pressed.emit();
  s.hud->speed_button()->pressed.emit();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(speeds, 2);
}

// ---- the shift's time left ------------------------------------------------------------------

TEST(HudShift, TimeLeftReadsInWholeSecondsRoundedUp) {
  struct Case {
    double seconds;
    const char* text;
  };
  // A part of a second counts as a whole one: 271.2 becomes 272 and reads 4:32, and 1e-9 still
  // reads 0:01, so 0:00 means nothing is left. Minutes do not roll into hours (3605 s is 60:05)
  // and the text stops at 999:59. Negative times and NaN read 0:00. NaN and infinity need handling
  // before any conversion to an integer, which C++ leaves undefined for them.
  const Case cases[] = {
      {300.0, "5:00"},   {299.01, "5:00"}, {272.0, "4:32"},  {271.2, "4:32"},  {60.0, "1:00"},
      {59.5, "1:00"},    {59.0, "0:59"},   {10.0, "0:10"},   {0.4, "0:01"},    {1e-9, "0:01"},
      {0.0, "0:00"},     {-3.0, "0:00"},   {3605.0, "60:05"}, {1e12, "999:59"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00"},
      {std::numeric_limits<double>::infinity(), "999:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hud::shift_left_text(c.seconds), c.text) << c.seconds;
}

TEST(HudShift, TheTimeLeftShowsInItsOwnBlockedPanelBesideTheClockAndHidesWithNone) {
  for (const glm::vec2 view : {glm::vec2(1280.0F, 720.0F), glm::vec2(390.0F, 844.0F), glm::vec2(844.0F, 390.0F)}) {
    HudScene s(view);
    Hud& hud = *s.hud;
    // Long texts make the seed and score panels wide, which leaves the least room for the shift's
    // panel between them.
    hud.refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud.ensure_layout();
    const UiRect left = hud.blocking()[0]->screen_rect();
    const UiRect right = hud.blocking()[1]->screen_rect();
    const std::string what = std::to_string(static_cast<int>(view.x));
    EXPECT_FALSE(hud.shift_panel()->visible) << what;
    // blocking_rects() leaves out hidden areas, so the count goes from 5 to 6 when the shift's
    // panel appears. The seed and score panels keep their places 0 and 1 in blocking() either way.
    EXPECT_EQ(hud.blocking_rects().size(), 5U) << what;
    hud.set_shift_left(272.4);
    hud.ensure_layout();
    const Label& line = *hud.shift_left_label();
    ASSERT_TRUE(hud.shift_panel()->visible) << what;
    EXPECT_EQ(line.text(), "4:33") << what;
    EXPECT_EQ(hud.clock_label()->text(), "23:59") << what;  // the day's time stays in the clock
    const UiRect panel = hud.shift_panel()->screen_rect();
    EXPECT_TRUE(panel.encloses(line.screen_rect())) << what;
    // Just right of the seed panel, level with its top, and clear of the score panel.
    EXPECT_EQ(hud.blocking()[0]->screen_rect(), left) << what;
    // The gap of 8 grows and shrinks with the UI scale, so it is compared with a small allowance
    // for float rounding.
    EXPECT_NEAR(panel.left() - left.right(), 8.0F * hud.ui_scale(), 0.01F) << what;
    EXPECT_FLOAT_EQ(panel.top(), left.top()) << what;
    EXPECT_LE(panel.bottom(), left.bottom()) << what;
    EXPECT_FALSE(panel.overlaps(right)) << what;
    EXPECT_EQ(hud.blocking()[1]->screen_rect(), right) << what;
    EXPECT_EQ(hud.blocking_rects().size(), 6U) << what;
    EXPECT_TRUE(hud.blocks(line.screen_rect().center())) << what;
    // An empty optional takes the panel away. The label's last rectangle still gives a spot to ask
    // about, and taps there have to reach the view again.
    hud.set_shift_left(std::nullopt);
    hud.ensure_layout();
    EXPECT_FALSE(hud.shift_panel()->visible) << what;
    EXPECT_FALSE(hud.blocks(line.screen_rect().center())) << what;
  }
}

// In a shift of an everyday level (a nine-digit seed, a four-digit score, some honking) every
// panel and button of the HUD lies wholly inside the view, the shift's panel beside the others.
TEST(HudShift, AShiftsPanelsAllFitTheViewAtDesktopAndPhoneSizes) {
  for (const glm::vec2 view : {glm::vec2(1280.0F, 720.0F), glm::vec2(390.0F, 844.0F), glm::vec2(844.0F, 390.0F)}) {
    HudScene s(view);
    Hud& hud = *s.hud;
    hud.refresh(987654321, "16:45", 1234, 140, 3);
    hud.set_shift_left(299.0);
    hud.set_honk_cost(85);
    hud.ensure_layout();
    const std::vector<UiRect> areas = hud.blocking_rects();
    ASSERT_EQ(areas.size(), 6U);
    // Starts 0.01 before the view and is 0.02 larger, which leaves 0.01 pixel of slack on all four
    // sides.
    const UiRect screen(glm::vec2(-0.01F), view + glm::vec2(0.02F));  // float rounding of the scale
    for (std::size_t i = 0; i < areas.size(); ++i) {
      EXPECT_TRUE(screen.encloses(areas[i])) << view.x << "x" << view.y << " area " << i;
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        EXPECT_FALSE(areas[i].overlaps(areas[j])) << view.x << "x" << view.y << " areas " << i << ", " << j;
      }
    }
  }
}

TEST(HudShift, TheTimeLeftTurnsRedOverTheShiftsLastSeconds) {
  HudScene s;
  Hud& hud = *s.hud;
  const Label& line = *hud.shift_left_label();
  struct Case {
    double seconds;
    Color colour;
  };
  // The change lies at 30 s, which is still red, while 30.5 is not. The last case goes from 0 back
  // to 120, so the colour has to be set on each call and not only turned red once.
  const Case cases[] = {{300.0, UiKit::TEXT}, {30.5, UiKit::TEXT}, {30.0, Hud::TOAST_COLOR},
                        {4.0, Hud::TOAST_COLOR}, {0.0, Hud::TOAST_COLOR}, {120.0, UiKit::TEXT}};
  for (const Case& c : cases) {
    hud.set_shift_left(c.seconds);
    EXPECT_EQ(line.color(), c.colour) << c.seconds;
  }
}

// ---- the honk cost ------------------------------------------------------------------------------

TEST(HudHonks, TheCostShowsInRedJustLeftOfTheScoreOnlyWhileAboveZero) {
  HudScene s;
  Hud& hud = *s.hud;
  hud.refresh(1, "07:30", 480, 50, 0);
  hud.ensure_layout();
  const Label& cost = *hud.honk_cost_label();
  const Label& score = *hud.score_label();
  // Reads the rectangle afresh on each call, because the score's label changes width when the cost
  // comes and goes.
  const auto score_ink_right = [&score] { return score.screen_rect().right(); };
  const float right_edge = score_ink_right();
  EXPECT_FALSE(cost.visible);
  // One, two and three digits in mixed order, so the cost has to both shrink and grow. It takes
  // the space to its left, and the score's right edge never moves.
  for (const int points : {12, 1, 250}) {
    hud.set_honk_cost(points);
    hud.ensure_layout();
    ASSERT_TRUE(cost.visible) << points;
    EXPECT_EQ(cost.text(), "-" + std::to_string(points));
    EXPECT_EQ(cost.color(), Hud::HONK_COST_COLOR);
    const UiRect c = cost.screen_rect();
    const UiRect t = score.screen_rect();
    // Beside the score: on its line, just before it, and the score keeps the right edge.
    // (the cost's text keeps to the right end of its widget).
    EXPECT_EQ(cost.h_align(), TextAlign::END);
    EXPECT_NEAR(t.left() - c.right(), 10.0F, 0.01F) << points;
    EXPECT_FLOAT_EQ(c.top(), t.top()) << points;
    EXPECT_FLOAT_EQ(score_ink_right(), right_edge) << points;
    EXPECT_TRUE(hud.blocking()[1]->screen_rect().encloses(c)) << points;
  }
  for (const int points : {0, -5}) {
    // Shows a cost first, so that both 0 and -5 are tested as hiding one that was there. Without
    // this the -5 case would find it already hidden by the 0.
    hud.set_honk_cost(7);
    hud.set_honk_cost(points);
    hud.ensure_layout();
    EXPECT_FALSE(cost.visible) << points;
    EXPECT_FLOAT_EQ(score_ink_right(), right_edge) << points;
    // The score line is as wide as the column again: its text keeps to the right end.
    EXPECT_FLOAT_EQ(score.screen_rect().left(), hud.through_label()->screen_rect().left()) << points;
  }
}

// ---- points rising from the view ------------------------------------------------------------------

// The pool's labels now showing.
std::vector<const Label*> showing_floats(const Hud& hud) {
  // A label counts as showing by its opacity, as the pool's labels are kept and used again. That
  // is why a test can hold on to one and still read it after it has faded.
  std::vector<const Label*> out;
  for (const Label* f : hud.float_labels()) {
    if (f->opacity > 0.0F) out.push_back(f);
  }
  return out;
}

TEST(HudFloats, PointsRiseFromWhereTheyWereEarnedAndFadeOut) {
  HudScene s;
  Hud& hud = *s.hud;
  hud.float_points({640.0F, 400.0F}, "+10", UiKit::ACCENT);
  std::vector<const Label*> shown = showing_floats(hud);
  ASSERT_EQ(shown.size(), 1U);
  const Label& f = *shown[0];
  EXPECT_EQ(f.text(), "+10");
  EXPECT_EQ(f.color(), UiKit::ACCENT);
  EXPECT_EQ(f.opacity, 1.0F);
  hud.ensure_layout();
  const UiRect start = f.screen_rect();
  // The given point is the middle of the text, not its corner.
  EXPECT_NEAR(start.center().x, 640.0F, 0.5F);
  EXPECT_NEAR(start.center().y, 400.0F, 0.5F);
  s.run(0.4);  // still at full opacity, on its way up
  hud.ensure_layout();
  EXPECT_EQ(f.opacity, 1.0F);
  EXPECT_LT(f.screen_rect().top(), start.top() - 10.0F);
  s.run(0.35);  // fading
  EXPECT_GT(f.opacity, 0.2F);
  EXPECT_LT(f.opacity, 0.9F);
  s.run(0.45);  // 1.2 s: risen all the way, gone
  hud.ensure_layout();
  EXPECT_EQ(f.opacity, 0.0F);
  // The label keeps its final place at opacity 0, so the whole rise can still be measured once it
  // is gone.
  EXPECT_NEAR(f.screen_rect().top(), start.top() - Hud::FLOAT_RISE, 0.01F);
  EXPECT_NEAR(f.screen_rect().center().x, 640.0F, 0.5F);
  EXPECT_EQ(f.running_animation_count(), 0U);
  EXPECT_TRUE(showing_floats(hud).empty());
}

TEST(HudFloats, AtMostAPoolShowAtOnceAndANewOneTakesTheOldestsPlace) {
  HudScene s;
  Hud& hud = *s.hud;
  // Three more than the pool holds, so "+1", "+2" and "+3" have to give way and "+4" is the oldest
  // left. They start 0.05 s apart, which gives each a different age; the pool's size times 0.05 s
  // has to stay under a float's life, or the older ones would have faded before they are counted.
  const int count = static_cast<int>(Hud::FLOAT_POOL) + 3;
  for (int i = 1; i <= count; ++i) {
    hud.float_points({200.0F + 60.0F * static_cast<float>(i), 450.0F}, "+" + std::to_string(i), UiKit::ACCENT);
    s.run(0.05);
  }
  std::set<std::string> texts;
  for (const Label* f : showing_floats(hud)) texts.insert(f->text());
  std::set<std::string> newest;
  for (int i = count - static_cast<int>(Hud::FLOAT_POOL) + 1; i <= count; ++i) newest.insert("+" + std::to_string(i));
  EXPECT_EQ(texts, newest);
  // The one that took the oldest's place starts afresh, at full opacity where it was earned.
  hud.ensure_layout();
  for (const Label* f : showing_floats(hud)) {
    if (f->text() == "+" + std::to_string(count)) {
      EXPECT_EQ(f->opacity, 1.0F);
      // Only the x is compared, since the label has already been rising for 3 frames.
      EXPECT_NEAR(f->screen_rect().center().x, 200.0F + 60.0F * static_cast<float>(count), 0.5F);
    }
  }
  // Once they have all ended the pool is free again: a new one takes a quiet label.
  s.run(Hud::FLOAT_SECONDS);
  EXPECT_TRUE(showing_floats(hud).empty());
  hud.float_points({640.0F, 400.0F}, "+10", UiKit::ACCENT);
  EXPECT_EQ(showing_floats(hud).size(), 1U);
}

TEST(HudFloats, PointsKeepInsideTheViewAndOffThePanelsAndButtonsAllTheWayUp) {
  const glm::vec2 views[] = {{1280.0F, 720.0F}, {390.0F, 844.0F}, {844.0F, 390.0F}};
  for (const glm::vec2 view : views) {
    HudScene s(view);
    Hud& hud = *s.hud;
    hud.refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud.set_shift_left(299.0);
    hud.set_honk_cost(120);
    hud.ensure_layout();
    // The hardest places to start from: the four corners, the top edge, where there is no room to
    // rise, and the middle of each panel and button. The float has to be moved to a free spot
    // rather than dropped.
    std::vector<glm::vec2> points{{0.0F, 0.0F}, view, {0.0F, view.y}, {view.x, 0.0F}, {view.x * 0.5F, 2.0F}};
    for (const Control* area : hud.blocking()) points.push_back(area->screen_rect().center());
    for (const glm::vec2 p : points) {
      const std::string what = std::to_string(static_cast<int>(view.x)) + "x" +
                               std::to_string(static_cast<int>(view.y)) + " from " + std::to_string(p.x) + "," +
                               std::to_string(p.y);
      // Ends the float of the point before, so that exactly one label shows and it is the one
      // under test.
      hud.clear_messages();
      hud.float_points(p, "+10", UiKit::ACCENT);
      const std::vector<const Label*> shown = showing_floats(hud);
      ASSERT_EQ(shown.size(), 1U) << what << ": there is room for it";
      const Label& f = *shown[0];
      const std::vector<UiRect> areas = hud.blocking_rects();
      // Checks every fifth frame up to frame 75, which is 1.25 s and so just past the end of the
      // rise, to catch a float that starts clear but drifts into a panel on its way.
      for (int frame = 0; frame <= 75; frame += 5) {
        hud.ensure_layout();
        const UiRect r = f.screen_rect();
        EXPECT_TRUE(UiRect(glm::vec2(0.0F), view).encloses(r)) << what << " frame " << frame;
        for (const UiRect& a : areas) EXPECT_FALSE(a.overlaps(r)) << what << " frame " << frame;
        s.run(5.0 / 60.0);
      }
    }
  }
}

TEST(HudFloats, TextsTooWideForTheViewAreNotShownRatherThanSpillingOffIt) {
  HudScene s({390.0F, 844.0F});
  std::string wide;
  // Makes 120 characters, far wider than 390 pixels. A text like this is dropped whole, and it
  // must not stop the next short one from showing.
  for (int i = 0; i < 30; ++i) wide += "+10 ";
  s.hud->float_points({195.0F, 400.0F}, wide, UiKit::ACCENT);
  EXPECT_TRUE(showing_floats(*s.hud).empty());
  s.hud->float_points({195.0F, 400.0F}, "+10", UiKit::ACCENT);  // a short one still shows
  EXPECT_EQ(showing_floats(*s.hud).size(), 1U);
}

TEST(HudFloats, ClearingEndsThePointsStillRising) {
  HudScene s;
  s.hud->float_points({640.0F, 400.0F}, "+10", UiKit::ACCENT);
  s.hud->float_points({500.0F, 400.0F}, "+10", UiKit::ACCENT);
  s.run(0.1);
  s.hud->clear_messages();
  EXPECT_TRUE(showing_floats(*s.hud).empty());
  // At 0.6 s in all, a float left running would still be visible, so this finds an animation that
  // survived the clear and set the opacity again.
  s.run(0.5);
  EXPECT_TRUE(showing_floats(*s.hud).empty());
}

}  // namespace
