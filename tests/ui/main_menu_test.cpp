// The main menu: its panel at 1280 x 720, the two modes, the loading view, PLAY, TODAY and
// Roll, today's streak, and the recent-levels list from the saved levels file.
#include <optional>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "core/seed_util.h"
#include "gui/containers.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "ui/main_menu.h"

namespace {

// Drives a MainMenu inside a scene tree and checks what it shows and which signals it sends.
// MenuScene points SavedLevels at a temporary directory and a settable clock, adds the menu to the
// tree and keeps the menu's signals in plain fields a test can compare. Tests that need saved
// levels record them before open(), because open() is what fills the recent list, and they call
// ensure_layout() before reading a screen rectangle. Presses are made by emitting a button's
// pressed signal directly, so no pointer position or hit test is involved.
struct MenuScene {
  // Declared first and so destroyed last: the directory outlives the tree and the menu, and by
  // then the destructor body has already taken it away from SavedLevels.
  test_support::TempDir dir{"hobrane_menu"};
  std::int64_t now = 1700000000;
  SceneTree tree;
  MainMenu* menu = nullptr;
  std::vector<std::int64_t> plays;
  int resumes = 0;
  int restarts = 0;
  int todays = 0;

  MenuScene() {
    SavedLevels::set_data_dir(dir.path());
    // The lambda reads the field at each call, so a test moves time by assigning to now before it
    // records a level. It holds this object's address, which is why a MenuScene must stay where it
    // was built.
    SavedLevels::set_clock([this] { return now; });
    tree.set_view_size({1280.0F, 720.0F});
    menu = tree.root().make_child<MainMenu>();
    menu->play_requested.connect([this](std::int64_t s) { plays.push_back(s); });
    menu->resume_requested.connect([this] { ++resumes; });
    menu->restart_requested.connect([this] { ++restarts; });
    menu->today_requested.connect([this] { ++todays; });
  }
  ~MenuScene() {
    // SavedLevels is reached through static functions and outlasts the scene. A clock left in
    // place would read a destroyed MenuScene the next time a level is recorded.
    SavedLevels::set_clock({});
    SavedLevels::set_data_dir({});
  }
  // The rows of the recent-levels list that are still there.
  std::vector<Control*> rows() const {
    // The result keeps the list's own order, so front() is the top row. Rows replaced by a later
    // open() may still be children while they die, and counting them would make a rebuilt list
    // look too long. The pointers belong to the tree, so fetch them again after each open().
    std::vector<Control*> out;
    for (std::size_t i = 0; i < menu->recent_list()->child_count(); ++i) {
      auto* c = dynamic_cast<Control*>(menu->recent_list()->child(i));
      if (c != nullptr && !c->is_dying()) out.push_back(c);
    }
    return out;
  }
  // Works without open(): the field and the PLAY button exist as soon as the menu does, and the
  // seed ends up in plays.
  void play_with(const std::string& text) {
    menu->seed_field()->set_text(text);
    menu->play_button()->pressed.emit();
  }
};

TEST(MainMenu, ThePanelIsCentredAndWideEnoughAndPlayIsTall) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::PAUSE, 1);
  // Rectangles are read only after this call, since opening the menu changes what has to be laid
  // out.
  s.menu->ensure_layout();
  const UiRect panel = s.menu->panel()->screen_rect();
  EXPECT_GE(panel.size.x, MainMenu::PANEL_MIN_WIDTH);
  // Half of 1280 is 640 and half of 720 is 360; the half pixel of slack allows for rounding in the
  // layout.
  EXPECT_NEAR(panel.center().x, 640.0F, 0.5F);
  EXPECT_NEAR(panel.center().y, 360.0F, 0.5F);
  EXPECT_TRUE(UiRect(0, 0, 1280, 720).encloses(panel));
  EXPECT_GE(s.menu->play_button()->screen_rect().size.y, MainMenu::PLAY_MIN_HEIGHT);
  EXPECT_GE(s.menu->recent_scroll()->screen_rect().size.y, MainMenu::RECENT_MIN_HEIGHT);
  // At 1280 x 720 the whole pause menu fits: nothing scrolls.
  EXPECT_EQ(s.menu->panel_scroll()->max_scroll(), 0.0F);
  EXPECT_EQ(s.menu->dim()->screen_rect(), UiRect(0, 0, 1280, 720));
}

TEST(MainMenu, TheModesShowTheirSubtitleAndButtons) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::PAUSE, 12345);
  EXPECT_EQ(s.menu->mode, MainMenu::Mode::PAUSE);
  EXPECT_EQ(s.menu->subtitle()->text(), "Paused  \u00B7  seed 12345");
  EXPECT_TRUE(s.menu->resume_button()->visible);
  EXPECT_TRUE(s.menu->restart_button()->visible);
  s.menu->open(MainMenu::Mode::TITLE, 12345);
  EXPECT_EQ(s.menu->subtitle()->text(), "Roadworks ahead. You're on the lights.");
  EXPECT_FALSE(s.menu->resume_button()->visible);
  EXPECT_FALSE(s.menu->restart_button()->visible);
  EXPECT_TRUE(s.menu->panel()->visible);
  EXPECT_FALSE(s.menu->loading_label()->visible);
  // Both buttons are hidden by now, but emitting the signal does not depend on that. This part
  // checks the wiring from button to menu signal, once for each.
  s.menu->resume_button()->pressed.emit();
  s.menu->restart_button()->pressed.emit();
  EXPECT_EQ(s.resumes, 1);
  EXPECT_EQ(s.restarts, 1);
}

TEST(MainMenu, OpeningEmptiesTheSeedField) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  s.menu->seed_field()->set_text("42");
  // The second open() passes seed 7, so an empty field also shows that the level's own seed is not
  // copied into it.
  s.menu->open(MainMenu::Mode::PAUSE, 7);
  EXPECT_EQ(s.menu->seed_field()->text(), "");
}

TEST(MainMenu, PlayReadsTheSeedFieldThroughTheSeedParser) {
  struct Case {
    const char* text;
    std::int64_t seed;  // -1: any random seed
  };
  // Spaces are trimmed, a minus sign is dropped and leading zeros do not count, so "0012345" gives
  // 12345. For the word the expected value is parsed from capitals, which proves that case does
  // not matter without fixing the number itself.
  const Case cases[] = {{" 42 ", 42}, {"-42", 42}, {"0012345", 12345}, {"hobrane", SeedUtil::parse("HOBRANE")},
                        {"", -1},     {"   ", -1}};
  for (const Case& c : cases) {
    // A new scene for each case keeps plays to a single entry, so index 0 is this case's seed.
    MenuScene s;
    s.play_with(c.text);
    ASSERT_EQ(s.plays.size(), 1U) << c.text;
    if (c.seed >= 0) {
      EXPECT_EQ(s.plays[0], c.seed) << c.text;
    } else {
      // A blank field has no fixed answer, so only the range is checked: 1 up to MAX_SEED, both
      // included, which leaves out 0.
      EXPECT_GE(s.plays[0], 1) << "blank";
      EXPECT_LE(s.plays[0], SeedUtil::MAX_SEED) << "blank";
    }
  }
}

TEST(MainMenu, EnterInTheSeedFieldActsAsPlay) {
  MenuScene s;
  s.menu->seed_field()->set_text("777");
  // Stands for the Enter key. Comparing the whole vector also proves that the level is asked for
  // once and not twice.
  s.menu->seed_field()->submit();
  EXPECT_EQ(s.plays, std::vector<std::int64_t>{777});
}

TEST(MainMenu, RollPutsARandomSeedInTheFieldEachTimeAndStartsNothing) {
  MenuScene s;
  s.menu->roll_button()->pressed.emit();
  // Kept as a copy, because the next roll overwrites the field.
  const std::string first = s.menu->seed_field()->text();
  s.menu->roll_button()->pressed.emit();
  const std::string second = s.menu->seed_field()->text();
  EXPECT_TRUE(s.plays.empty());
  for (const std::string& t : {first, second}) {
    ASSERT_FALSE(t.empty());
    const std::int64_t v = std::stoll(t);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, SeedUtil::MAX_SEED);
    // std::stoll stops quietly at the first character that is not a digit, so "42x" would pass the
    // range checks. Turning the number back into text catches that, and leading zeros or spaces
    // too.
    EXPECT_EQ(std::to_string(v), t);
  }
  EXPECT_NE(first, second);  // two draws in 999999999 agree about once in a billion runs
  EXPECT_EQ(s.menu->roll_button()->tooltip, "Random seed");
}

TEST(MainMenu, TheRecentListShowsTheTenNewestAndPressingARowPlaysIt) {
  MenuScene s;
  for (int i = 1; i <= 12; ++i) {
    // Each level gets a later time than the one before, so the order is certain: seed 1200 is the
    // newest and seed 100 the oldest.
    s.now = 1700000000 + i;
    SavedLevels::record_play(i * 100);
    SavedLevels::record_score(i * 100, -i);
  }
  s.menu->open(MainMenu::Mode::TITLE, 0);
  const std::vector<Control*> rows = s.rows();
  // Twelve levels are saved and ten shown: 1200 down to 300, with 200 and 100 left out.
  ASSERT_EQ(rows.size(), 10U);
  auto* top = dynamic_cast<Button*>(rows.front());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(), "Seed 1200   \u00B7   best -12   \u00B7   played 1x");
  EXPECT_EQ(top->text_align(), TextAlign::BEGIN);
  EXPECT_EQ(top->font_size(), 20);
  EXPECT_EQ(dynamic_cast<Button*>(rows.back())->text(), "Seed 300   \u00B7   best -3   \u00B7   played 1x");
  // The second row is seed 1100. A row sends its own seed through play_requested, with nothing
  // typed in the field.
  dynamic_cast<Button*>(rows[1])->pressed.emit();
  EXPECT_EQ(s.plays, std::vector<std::int64_t>{1100});
  // Opening again rebuilds the list rather than adding to it.
  s.menu->open(MainMenu::Mode::PAUSE, 1100);
  EXPECT_EQ(s.rows().size(), 10U);
}

TEST(MainMenu, WithNoSavedLevelsTheListSaysSo) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  const std::vector<Control*> rows = s.rows();
  // The message is itself a child of the list, so an empty history gives one row, not none. It is
  // a Label and not a Button, so there is nothing to press.
  ASSERT_EQ(rows.size(), 1U);
  auto* none = dynamic_cast<Label*>(rows[0]);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), "None yet. Every level you play is saved here.");
  EXPECT_EQ(none->font_size(), 18);
  EXPECT_EQ(none->color(), UiKit::MUTED);
}

TEST(MainMenu, TheLoadingViewHidesThePanelButKeepsTheDim) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  s.menu->show_loading();
  EXPECT_TRUE(s.menu->visible);
  EXPECT_TRUE(s.menu->dim()->visible);
  EXPECT_FALSE(s.menu->panel()->visible);
  ASSERT_TRUE(s.menu->loading_label()->visible);
  EXPECT_EQ(s.menu->loading_label()->text(), "Building level...");
  // show_loading() swaps the panel for the label, so the layout is brought up to date before the
  // label's rectangle is read.
  s.menu->ensure_layout();
  const Label& loading = *s.menu->loading_label();
  // The label covers the whole view and centres its text both ways, which puts the words in the
  // middle at whatever size the view has.
  EXPECT_EQ(loading.screen_rect(), UiRect(0, 0, 1280, 720));
  EXPECT_EQ(loading.h_align(), TextAlign::CENTER);
  EXPECT_EQ(loading.v_align(), TextAlign::CENTER);
  s.menu->close();
  EXPECT_FALSE(s.menu->visible);
}

TEST(MainMenu, TodayAsksForTodaysShiftFromBesidePlayOnTheTitleMenuOnly) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  s.menu->ensure_layout();
  // This reference is used across the later open() calls, so the test relies on open() changing
  // the button's visibility and not replacing the button.
  Button& today = *s.menu->today_button();
  ASSERT_TRUE(today.visible);
  EXPECT_EQ(today.text(), "TODAY");
  const UiRect play = s.menu->play_button()->screen_rect();
  const UiRect t = today.screen_rect();
  // Beside PLAY, as large as it and clear of it.
  EXPECT_FLOAT_EQ(t.top(), play.top());
  EXPECT_FLOAT_EQ(t.size.y, play.size.y);
  EXPECT_NEAR(t.size.x, play.size.x, 0.5F);
  EXPECT_GE(t.size.y, MainMenu::PLAY_MIN_HEIGHT);
  // TODAY starts at or after PLAY's right edge, so the two cannot share a press. The panel check
  // below keeps the pair from running out of its side.
  EXPECT_GE(t.left(), play.right());
  EXPECT_TRUE(s.menu->panel()->screen_rect().encloses(t));
  today.pressed.emit();
  EXPECT_EQ(s.todays, 1);
  // TODAY has a signal of its own: the menu picks no seed here and leaves that to the listener.
  EXPECT_TRUE(s.plays.empty());
  // The pause menu is about the level in play: no TODAY and no streak there.
  s.menu->open(MainMenu::Mode::PAUSE, 5);
  EXPECT_FALSE(today.visible);
  EXPECT_FALSE(s.menu->streak_label()->visible);
  s.menu->open(MainMenu::Mode::TITLE, 5);
  EXPECT_TRUE(today.visible);
  EXPECT_TRUE(s.menu->streak_label()->visible);
}

TEST(MainMenu, TheStreakLineSaysHowManyDaysAndWhetherTodayIsStillToPlay) {
  struct Case {
    int days;
    bool played_today;
    const char* text;
  };
  // Zero or fewer days gives the invitation whatever played_today says. From one day on the count
  // is shown, with "day" for exactly 1, and the reminder is added only while today is unplayed: 3
  // and false gives "Streak: 3 days" plus the reminder.
  const Case cases[] = {
      {0, false, "Today's shift: a new level every day"},
      {0, true, "Today's shift: a new level every day"},
      {-3, false, "Today's shift: a new level every day"},
      {1, true, "Streak: 1 day"},
      {1, false, "Streak: 1 day  \u00B7  Play today's shift to keep it"},
      {3, true, "Streak: 3 days"},
      {3, false, "Streak: 3 days  \u00B7  Play today's shift to keep it"},
      {120, true, "Streak: 120 days"},
  };
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  EXPECT_EQ(s.menu->streak_label()->text(), MainMenu::NO_STREAK);  // before the shell says
  for (const Case& c : cases) {
    s.menu->set_streak(c.days, c.played_today);
    EXPECT_EQ(s.menu->streak_label()->text(), c.text) << c.days << " " << c.played_today;
    // The same text is asked of the static function, so the label and streak_text() cannot drift
    // apart.
    EXPECT_EQ(MainMenu::streak_text(c.days, c.played_today), c.text);
  }
}

TEST(MainMenu, ARecentRowShowsTheSeedAsTypedAndTheBestShiftWhereThereIsOne) {
  struct Case {
    std::int64_t seed;
    const char* seed_text;
    // Empty means no shift was ever scored. A score of 0 is a real result and must still show its
    // stars.
    std::optional<std::int64_t> best_shift_score;
    std::int64_t best_stars;
    const char* row;
  };
  // Typed text replaces the number when there is any. Stars appear only with a shift score: 380
  // with 2 stars gives two filled and one hollow, while 3 stars without a score are ignored and
  // the row falls back to best_score.
  const Case cases[] = {
      {1200, "", std::nullopt, 0, "Seed 1200   \u00B7   best -12   \u00B7   played 4x"},
      {1200, "", 380, 2, "Seed 1200   \u00B7   \u2605\u2605\u2606 best 380   \u00B7   played 4x"},
      {77, "Main Street", 0, 0, "Seed Main Street   \u00B7   \u2606\u2606\u2606 best 0   \u00B7   played 4x"},
      {77, "Main Street", -150, 1, "Seed Main Street   \u00B7   \u2605\u2606\u2606 best -150   \u00B7   played 4x"},
      {77, "Main Street", std::nullopt, 3, "Seed Main Street   \u00B7   best -12   \u00B7   played 4x"},
      {9, "ringroad", 999, 3, "Seed ringroad   \u00B7   \u2605\u2605\u2605 best 999   \u00B7   played 4x"},
      // Past twenty characters a name is cut short, between whole characters.
      {5, "The Long Road Through Town", std::nullopt, 0,
       "Seed The Long Road Throug\u2026   \u00B7   best -12   \u00B7   played 4x"},
  };
  for (const Case& c : cases) {
    SavedLevels::Entry e;
    e.seed_value = c.seed;
    e.seed_text = c.seed_text;
    // The same in each case, so a row reading "best -12" shows that the fallback was used and not
    // the shift score.
    e.best_score = -12;
    e.plays = 4;
    e.best_shift_score = c.best_shift_score;
    e.best_stars = c.best_stars;
    EXPECT_EQ(MainMenu::recent_text(e), c.row) << c.seed_text;
  }
  // Twenty-two two-byte characters: cut after the twentieth whole one, not inside one.
  std::string twenty;
  // The limit counts characters, not bytes: these twenty take 40 bytes, and a cut at 20 bytes
  // would keep only ten of them.
  for (int i = 0; i < 20; ++i) twenty += "\u00FC";
  SavedLevels::Entry e;
  e.seed_value = 5;
  e.seed_text = twenty + "\u00FC\u00FC";
  e.best_score = -12;
  e.plays = 4;
  EXPECT_EQ(MainMenu::recent_text(e), "Seed " + twenty + "\u2026   \u00B7   best -12   \u00B7   played 4x");
}

TEST(MainMenu, TheRecentListShowsTheSavedSeedTextAndBestShift) {
  MenuScene s;
  s.now = 1700000001;
  SavedLevels::record_play(SeedUtil::parse("Main Street"), "Main Street");
  // The level is found by its parsed number, while the typed words were stored by record_play().
  // The row below still says "played 1x", so recording a shift does not count as another play.
  SavedLevels::record_shift(SeedUtil::parse("Main Street"), 2, 380);
  s.now = 1700000002;
  SavedLevels::record_play(4242);
  SavedLevels::record_score(4242, 90);
  s.menu->open(MainMenu::Mode::TITLE, 0);
  const std::vector<Control*> rows = s.rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(dynamic_cast<Button*>(rows[0])->text(), "Seed 4242   \u00B7   best 90   \u00B7   played 1x");
  auto* named = dynamic_cast<Button*>(rows[1]);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text(), "Seed Main Street   \u00B7   \u2605\u2605\u2606 best 380   \u00B7   played 1x");
  // The row sends the number, not the words, so it starts the level that typing the words would.
  named->pressed.emit();
  EXPECT_EQ(s.plays, std::vector<std::int64_t>{SeedUtil::parse("Main Street")});
}

// A phone keyboard may still hold the typed seed as an open composition when PLAY is pressed:
// it is part of the seed (the field used to read blank and a random level started).
TEST(MainMenu, PlayReadsAWordTheKeyboardIsStillComposing) {
  MenuScene s;
  s.menu->open(MainMenu::Mode::TITLE, 0);
  s.menu->seed_field()->set_text("42");
  // The composition is kept apart from the text until PLAY commits it. Both parts are "42", so
  // joining them at either end gives 4242, and the field reads the same afterwards.
  s.menu->seed_field()->set_composition("42");
  s.menu->play_button()->pressed.emit();
  EXPECT_EQ(s.plays, std::vector<std::int64_t>{4242});
  EXPECT_EQ(s.menu->seed_field()->text(), "4242");
}

TEST(MainMenu, TheTitleMenuAsksForTheSeedFieldsFocusWhereTheKeyboardComesFirst) {
  MenuScene s;
  std::vector<Control*> asked;
  s.menu->focus_requested.connect([&](Control* c) { asked.push_back(c); });
  s.menu->open(MainMenu::Mode::TITLE, 0);
  EXPECT_TRUE(asked.empty()) << "a touch screen's keyboard would pop up";
  // Off by default, as the first open() showed. The flag alone is not enough either: the pause
  // menu must stay silent with it on.
  s.menu->focus_seed_on_title = true;
  s.menu->open(MainMenu::Mode::PAUSE, 0);
  EXPECT_TRUE(asked.empty()) << "the pause menu's Escape resumes, it must not go to the field";
  s.menu->open(MainMenu::Mode::TITLE, 0);
  // The menu only asks, through the signal, and names the control; giving it the focus is left to
  // the listener.
  EXPECT_EQ(asked, std::vector<Control*>{s.menu->seed_field()});
}

// The pause menu on a phone on its side (844 x 390): the panel on screen and hiding the view
// behind it, PLAY and RESUME whole in view at the top, more than one recent level in view
// without scrolling, and the help line in view or in the panel's scroll.
TEST(MainMenu, ThePauseMenuFitsAPhoneOnItsSide) {
  MenuScene s;
  for (int i = 1; i <= 6; ++i) {
    s.now = 1700000000 + i;
    SavedLevels::record_play(i * 100);
  }
  s.tree.set_view_size({844.0F, 390.0F});
  s.menu->open(MainMenu::Mode::PAUSE, 1);
  s.menu->ensure_layout();
  const UiRect view(0, 0, 844, 390);
  const UiRect panel = s.menu->panel()->screen_rect();
  EXPECT_TRUE(view.encloses(panel));
  const UiRect dim = s.menu->dim()->screen_rect();
  EXPECT_NEAR(dim.left(), 0.0F, 0.01F);
  EXPECT_NEAR(dim.top(), 0.0F, 0.01F);
  EXPECT_NEAR(dim.right(), 844.0F, 0.01F);
  EXPECT_NEAR(dim.bottom(), 390.0F, 0.01F);
  // Opaque: the start hint behind it does not show through.
  ASSERT_NE(s.menu->panel()->style(), nullptr);
  EXPECT_GE(s.menu->panel()->style()->bg.a, 0.95F);
  // The scroll area's own rectangle, at the position the menu opens with: both buttons must lie
  // wholly inside it before anyone scrolls.
  const UiRect shown = s.menu->panel_scroll()->screen_rect();
  for (Control* c : {static_cast<Control*>(s.menu->resume_button()), static_cast<Control*>(s.menu->play_button())}) {
    EXPECT_TRUE(shown.encloses(c->screen_rect())) << c->name;
  }
  // The recent list scrolls inside a panel that scrolls too, so a row is in view only where both
  // areas show it. Rows that are partly cut off are not counted.
  const UiRect recent = s.menu->recent_scroll()->screen_rect().intersection(shown);
  int rows_in_view = 0;
  for (Control* row : s.rows()) {
    if (recent.encloses(row->screen_rect())) ++rows_in_view;
  }
  EXPECT_GE(rows_in_view, 2);
  // The help line is reachable: in view now, or once the panel is scrolled to its end.
  s.menu->panel_scroll()->set_scroll(s.menu->panel_scroll()->max_scroll());
  s.menu->ensure_layout();
  EXPECT_TRUE(s.menu->panel_scroll()->screen_rect().encloses(s.menu->help_label()->screen_rect()));
  EXPECT_TRUE(s.menu->settings_button()->visible);
}

TEST(MainMenu, SettingsIsOnTheTitleAndThePauseMenu) {
  MenuScene s;
  int asked = 0;
  s.menu->settings_requested.connect([&] { ++asked; });
  for (const MainMenu::Mode m : {MainMenu::Mode::TITLE, MainMenu::Mode::PAUSE}) {
    s.menu->open(m, 1);
    ASSERT_TRUE(s.menu->settings_button()->visible);
    s.menu->settings_button()->pressed.emit();
  }
  // One request from each mode, through the same button and signal.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(s.plays.empty());
}

}  // namespace
