// The shift report: what it shows of a shift, its buttons pressed through the router, KEEP GOING
// only when playing, the share confirmation, and its dim taking every press meant for what lies
// below.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shift_rules.h"
#include "gui/containers.h"
#include "gui/router.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/shift_report.h"

namespace {

// The tests that open a report start from this played shift and change just the fields they are
// about. The watching flag and the note keep their defaults, so the baseline shows KEEP GOING and
// no note.
ShiftReport::Content today_content() {
  ShiftReport::Content c;
  c.title = "TODAY'S SHIFT 2027-01-04";
  c.tally.passed = 41;
  c.tally.crashes = 1;
  c.tally.anger = 12.7;
  c.tally.score = 298;
  c.tally.longest_wait = 47.6;
  c.tally.honks = 12;
  c.par = {40, 0, 400};
  c.stars = 2;
  c.best_stars = 2;
  c.best_shift_score = 380;
  c.new_best = false;
  return c;
}

// A scene tree with a router feeding the report, as the game shell has.
struct Scene {
  SceneTree tree;
  GuiRouter* router = nullptr;
  // The router is made as a child of the tree's root, so the pointer kept here is good for as long
  // as the tree.
  explicit Scene(glm::vec2 view) {
    tree.set_view_size(view);
    router = tree.root().make_child<GuiRouter>();
    // A fixed clock keeps real time out of the presses, so the tests give the same result at
    // whatever speed they run.
    router->clock_ms = [] { return std::uint64_t{0}; };
  }
  // Steps are a sixtieth of a second, so 60 frames make one second of tree time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) tree.frame(1.0 / 60.0);
  }
};

// Counts how often the report's four signals fire. The handlers capture this, so a ReportScene has
// to be built in place: a copied or moved one would leave the handlers counting in the old object.
struct ReportScene {
  Scene scene;
  ShiftReport* report = nullptr;
  int next = 0;
  int retry = 0;
  int keep_going = 0;
  int share = 0;
  explicit ReportScene(glm::vec2 view = {1280.0F, 720.0F}) : scene(view) {
    report = scene.tree.root().make_child<ShiftReport>();
    scene.router->add_layer(*report);
    report->next_pressed.connect([this] { ++next; });
    report->retry_pressed.connect([this] { ++retry; });
    report->keep_going_pressed.connect([this] { ++keep_going; });
    report->share_pressed.connect([this] { ++share; });
  }
  // A tap (press and release) at a view position, through the router.
  void tap(glm::vec2 at) {
    // Press and release share finger 0 and the same point, so together they make a tap and not a
    // drag off the button.
    scene.router->handle_input(InputEvent::touch(0, true, at));
    scene.router->handle_input(InputEvent::touch(0, false, at));
  }
  void tap(const Control& c) {
    // No frame may have run since open(), so the layout is brought up to date first; otherwise the
    // centre could be that of an old rectangle and the tap would miss.
    report->ensure_layout();
    tap(c.screen_rect().center());
  }
};

TEST(ShiftReport, ShowsTheShiftItsStarsTheAccountParAndBest) {
  ReportScene s;
  ShiftReport& r = *s.report;
  // Being in the tree and known to the router does not open the report; that takes open().
  EXPECT_FALSE(r.is_open());
  // By depth the report lies above the HUD and below the main menu.
  EXPECT_LT(Hud::DEPTH, r.depth);
  EXPECT_LT(r.depth, MainMenu::DEPTH);
  const ShiftReport::Content c = today_content();
  r.open(c);
  ASSERT_TRUE(r.is_open());
  EXPECT_EQ(r.title_label()->text(), "TODAY'S SHIFT 2027-01-04");
  // Two of three stars: the earned ones filled in the accent, the other hollow and muted.
  const std::string filled = "\u2605";
  const std::string hollow = "\u2606";
  const auto& stars = r.star_labels();
  EXPECT_EQ(stars[0]->text(), filled);
  EXPECT_EQ(stars[1]->text(), filled);
  EXPECT_EQ(stars[2]->text(), hollow);
  EXPECT_EQ(stars[0]->color(), UiKit::ACCENT);
  EXPECT_EQ(stars[1]->color(), UiKit::ACCENT);
  EXPECT_EQ(stars[2]->color(), UiKit::MUTED);
  EXPECT_EQ(stars[0]->font_size(), ShiftReport::STAR_SIZE);
  // The account is the rules' own lines, in three columns, the score last in the accent.
  const std::vector<ShiftRules::ScoreLine> lines = ShiftRules::score_lines(c.tally);
  const auto rows = r.score_rows();
  ASSERT_EQ(rows.size(), lines.size());
  // The texts are ready after open(), but the rectangles compared below need a layout.
  r.ensure_layout();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0]->text(), lines[i].what) << i;
    EXPECT_EQ(rows[i][1]->text(), lines[i].amount) << i;
    EXPECT_EQ(rows[i][2]->text(), lines[i].points) << i;
    // Level with each other, in columns from left to right.
    EXPECT_FLOAT_EQ(rows[i][1]->screen_rect().top(), rows[i][0]->screen_rect().top()) << i;
    EXPECT_FLOAT_EQ(rows[i][2]->screen_rect().top(), rows[i][0]->screen_rect().top()) << i;
    // Less-or-equal lets columns touch but not overlap; the row check below does the same from top
    // to bottom.
    EXPECT_LE(rows[i][0]->screen_rect().right(), rows[i][1]->screen_rect().left()) << i;
    EXPECT_LE(rows[i][1]->screen_rect().right(), rows[i][2]->screen_rect().left()) << i;
    if (i > 0) {
      EXPECT_GE(rows[i][0]->screen_rect().top(), rows[i - 1][0]->screen_rect().bottom()) << i;
    }
  }
  // The last and first rows must differ in colour, which holds only because the account has more
  // than one line.
  EXPECT_EQ(rows.back()[2]->color(), UiKit::ACCENT);
  EXPECT_EQ(rows.front()[2]->color(), UiKit::TEXT);
  EXPECT_EQ(r.wait_label()->text(), "Longest wait 48 s");
  EXPECT_EQ(r.honks_label()->text(), "Honks 12");
  EXPECT_EQ(r.par_label()->text(), "Par 400 (the director: 40 cars, 0 crashes)");
  // The best line is fed by best_stars and best_shift_score. This shift scored 298 while the best
  // is 380, so mixing up the two scores would show here.
  EXPECT_EQ(r.best_label()->text(), "Best " + ShiftRules::stars_text(2) + " 380");
  EXPECT_FALSE(r.new_best_label()->visible);
  EXPECT_FALSE(r.note_label()->visible);
  EXPECT_TRUE(r.keep_going_button()->visible);
  r.close();
  EXPECT_FALSE(r.is_open());
}

TEST(ShiftReport, StarsFillAsEarnedAndNeverMoreThanThree) {
  ReportScene s;
  struct Case {
    int stars;
    int filled;
  };
  // Counts outside 0 to 3 are clamped: -1 fills none and 7 fills three. The report is reopened for
  // each case without a close between, so the stars must also empty again when the count drops
  // from 3 to -1.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {7, 3}};
  for (const Case& c : cases) {
    ShiftReport::Content content = today_content();
    content.stars = c.stars;
    s.report->open(content);
    int filled = 0;
    for (const Label* star : s.report->star_labels()) {
      // A star that is not filled has to be exactly the hollow one, so a blank or wrong character
      // fails instead of counting as unearned.
      const bool full = star->text() == "\u2605";
      EXPECT_TRUE(full || star->text() == "\u2606") << c.stars;
      EXPECT_EQ(star->color(), full ? UiKit::ACCENT : UiKit::MUTED) << c.stars;
      filled += full ? 1 : 0;
    }
    EXPECT_EQ(filled, c.filled) << c.stars;
  }
}

TEST(ShiftReport, ItsLinesReadAsThePlayerExpects) {
  struct Wait {
    double seconds;
    const char* text;
  };
  // Seconds are rounded to the nearest whole one, with 125.5 going up to 126. A negative wait and
  // a NaN both read as 0, so a bad number never reaches the player.
  const Wait waits[] = {{47.6, "Longest wait 48 s"}, {47.4, "Longest wait 47 s"}, {0.0, "Longest wait 0 s"},
                        {0.4, "Longest wait 0 s"},   {-3.0, "Longest wait 0 s"},  {125.5, "Longest wait 126 s"},
                        {std::numeric_limits<double>::quiet_NaN(), "Longest wait 0 s"}};
  for (const Wait& w : waits) EXPECT_EQ(ShiftReport::wait_text(w.seconds), w.text) << w.seconds;

  struct Par {
    ShiftRules::Par par;
    const char* text;
  };
  // Exactly one takes the singular, while zero takes the plural. The score is printed with its
  // sign; the rows fit 10 a car and -100 a crash, so 1 car and 1 crash give 10 - 100 = -90.
  const Par pars[] = {{{41, 0, 410}, "Par 410 (the director: 41 cars, 0 crashes)"},
                      {{1, 1, -90}, "Par -90 (the director: 1 car, 1 crash)"},
                      {{0, 2, -200}, "Par -200 (the director: 0 cars, 2 crashes)"}};
  for (const Par& p : pars) EXPECT_EQ(ShiftReport::par_text(p.par), p.text);

  EXPECT_EQ(ShiftReport::best_text(3, 412), "Best \u2605\u2605\u2605 412");
  // No stars still print as three hollow ones, so the text keeps its width.
  EXPECT_EQ(ShiftReport::best_text(0, -40), "Best \u2606\u2606\u2606 -40");
  // Without a score the text ends after the stars, with no trailing space or zero.
  EXPECT_EQ(ShiftReport::best_text(1, std::nullopt), "Best \u2605\u2606\u2606");
}

TEST(ShiftReport, ANewBestAndANoteShowOnlyWhenGivenAndReopeningReplacesTheAccount) {
  ReportScene s;
  ShiftReport::Content c = today_content();
  c.new_best = true;
  c.note = "This replay played differently in this build.";
  s.report->open(c);
  ASSERT_TRUE(s.report->new_best_label()->visible);
  EXPECT_EQ(s.report->new_best_label()->text(), "NEW BEST!");
  EXPECT_EQ(s.report->new_best_label()->color(), UiKit::ACCENT);
  ASSERT_TRUE(s.report->note_label()->visible);
  EXPECT_EQ(s.report->note_label()->text(), c.note);
  const std::size_t lines = ShiftRules::score_lines(c.tally).size();
  EXPECT_EQ(s.report->score_rows().size(), lines);

  // Built afresh, so it carries neither the new best nor the note; the second open() has to hide
  // both labels that the first one showed.
  ShiftReport::Content other = today_content();
  other.tally.passed = 7;
  other.tally.score = 70;
  s.report->open(other);
  EXPECT_FALSE(s.report->new_best_label()->visible);
  EXPECT_FALSE(s.report->note_label()->visible);
  const auto rows = s.report->score_rows();
  // Both tallies give the same number of lines, so rows merely appended would show up as twice
  // that number.
  ASSERT_EQ(rows.size(), lines);  // the new account only, not added to the old
  EXPECT_EQ(rows.front()[1]->text(), ShiftRules::score_lines(other.tally).front().amount);
  EXPECT_EQ(rows.back()[2]->text(), "70");
  s.scene.frames(1);  // the old rows are gone at the frame's end
  // The count is right on both sides of the frame: score_rows() leaves out the old rows while they
  // still wait for removal, and the new ones survive when the old are freed.
  EXPECT_EQ(s.report->score_rows().size(), lines);
}

TEST(ShiftReport, EachButtonPressedOnScreenAsksForItsOwnThing) {
  ReportScene s;
  s.report->open(today_content());
  // A press does not close the report, since the buttons after this one still answer. Closing is
  // left to whoever listens to the signals.
  s.tap(*s.report->next_button());
  EXPECT_EQ(s.next, 1);
  s.tap(*s.report->retry_button());
  EXPECT_EQ(s.retry, 1);
  s.tap(*s.report->keep_going_button());
  EXPECT_EQ(s.keep_going, 1);
  s.tap(*s.report->share_button());
  s.tap(*s.report->share_button());
  EXPECT_EQ(s.share, 2);
  // The earlier counters are read again to show that no later press also fired another button's
  // signal.
  EXPECT_EQ(s.next, 1);
  EXPECT_EQ(s.retry, 1);
  EXPECT_EQ(s.keep_going, 1);
  EXPECT_EQ(s.report->next_button()->text(), "NEXT SHIFT");
  EXPECT_EQ(s.report->retry_button()->text(), "RETRY");
  EXPECT_EQ(s.report->keep_going_button()->text(), "KEEP GOING");
  EXPECT_EQ(s.report->share_button()->text(), "SHARE");
}

TEST(ShiftReport, WatchingAReplayOffersNoKeepGoing) {
  ReportScene s;
  ShiftReport::Content c = today_content();
  c.watching = true;
  s.report->open(c);
  s.report->ensure_layout();
  EXPECT_FALSE(s.report->keep_going_button()->visible);
  // SHARE takes the row to itself, and pressing where KEEP GOING was shares.
  const UiRect share = s.report->share_button()->screen_rect();
  // SHARE now begins at the left edge of the button row, in line with NEXT SHIFT.
  EXPECT_NEAR(share.left(), s.report->next_button()->screen_rect().left(), 0.01F);
  // Four units in from the top left corner is a point that KEEP GOING covers when it is shown, so
  // a hidden button that still took presses would be caught here.
  s.tap(share.pos + glm::vec2(4.0F));
  EXPECT_EQ(s.keep_going, 0);
  EXPECT_EQ(s.share, 1);
  // The flag belongs to one opening: a later open() without it brings the button back.
  c.watching = false;
  s.report->open(c);
  EXPECT_TRUE(s.report->keep_going_button()->visible);
}

TEST(ShiftReport, TheShareConfirmationShowsAMomentAndFadesEvenWhilePaused) {
  ReportScene s;
  s.report->open(today_content());
  s.scene.tree.set_paused(true);  // the report is shown over the stopped game
  // This reference is still read after the second open(), so the label has to be kept and
  // refilled, unlike the score rows, which are replaced.
  const Label& shared = *s.report->shared_label();
  EXPECT_EQ(shared.opacity, 0.0F);
  s.report->show_shared("Copied");
  EXPECT_EQ(shared.text(), "Copied");
  EXPECT_EQ(shared.opacity, 1.0F);
  s.scene.frames(60);  // 1 s
  EXPECT_EQ(shared.opacity, 1.0F);
  // The first message is 1 s old here. Had its timer run on, it would be 2.75 s old after the next
  // 105 frames and already gone, so full opacity there proves the restart.
  s.report->show_shared("Could not share");  // a second one starts afresh
  s.scene.frames(105);  // 1.75 s
  EXPECT_EQ(shared.text(), "Could not share");
  EXPECT_EQ(shared.opacity, 1.0F);
  // 105 + 45 = 150 frames, or 2.5 s. The test fixes full opacity up to 1.75 s and none at 2.5 s,
  // and leaves the shape of the fade between them open.
  s.scene.frames(45);  // 2.5 s after it: gone
  EXPECT_EQ(shared.opacity, 0.0F);
  // Opening the report again starts without one.
  s.report->show_shared("Shared");
  // No frame runs before the check, so open() itself has to clear the message.
  s.report->open(today_content());
  EXPECT_EQ(shared.opacity, 0.0F);
}

TEST(ShiftReport, ItsDimTakesEveryPressMeantForWhatLiesBelow) {
  ReportScene s;
  // This layer has the HUD's depth and joins the router after the report, so it is the depth and
  // not the order of adding that puts the report on top.
  auto* below = s.scene.tree.root().make_child<Layer>("Below", Hud::DEPTH);
  s.scene.router->add_layer(*below);
  auto* under = below->make_child<Button>("Under", "UNDER");
  int pressed = 0;
  under->pressed.connect([&pressed] { ++pressed; });
  s.report->open(today_content());
  s.report->ensure_layout();
  const glm::vec2 corner(10.0F, 10.0F);  // outside the card
  // A point on the card would test the card and not the dim, so the test stops if the layout ever
  // reaches this corner.
  ASSERT_FALSE(s.report->panel()->screen_rect().contains(corner));
  s.tap(corner);
  EXPECT_EQ(pressed, 0);
  s.report->close();
  // The same tap must now reach the button. Without this half, a button that simply did not lie
  // under the corner would pass the check above.
  s.tap(corner);
  EXPECT_EQ(pressed, 1);
}

}  // namespace
