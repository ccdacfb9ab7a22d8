/*
 * Builds the whole menu once as a fixed widget tree, then switches between title, pause and
 * loading views by changing visibility, texts and sizes. Button presses leave through signals; a
 * typed or rolled seed passes through the seed field and the parser first, while a recent row
 * sends its stored number directly. Opening stores the mode before fitting the layout, because the
 * fitting reads it. The recent rows are the one part rebuilt, on each opening.
 */
#include "ui/main_menu.h"

#include <cinttypes>
#include <cstdio>

#include "core/saved_levels.h"
#include "core/seed_util.h"
#include "core/shift_rules.h"
#include "core/unicode.h"
#include "gui/containers.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"

MainMenu::MainMenu() : Layer("MainMenu", DEPTH) {
  process_mode = ProcessMode::ALWAYS;
  needed_size = UiKit::NEEDED_SIZE;
  set_theme(UiKit::make_theme());

  _dim = make_child<ColorRect>("Dim", DIM);  // takes the pointer: nothing below is pressed

  auto* centre = make_child<CenterContainer>("Centre");
  centre->pointer_filter = PointerFilter::IGNORE;
  centre->set_clamp_margin(SCREEN_MARGIN);
  _panel = centre->make_child<PanelContainer>("Panel");
  _panel->set_min_size({PANEL_MIN_WIDTH, 0.0F});
  _panel_scroll = _panel->make_child<ScrollContainer>("PanelScroll");
  _panel_scroll->set_follow_content(true);
  auto* list = _panel_scroll->make_child<VBoxContainer>("List");
  _list = list;
  list->pointer_filter = PointerFilter::IGNORE;
  list->set_separation(12.0F);

  _title = list->add_child(UiKit::label("HOBRANE", 64, UiKit::ACCENT));
  _title->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _subtitle = list->add_child(UiKit::label(TITLE_SUBTITLE, 20, UiKit::MUTED));
  _subtitle->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _subtitle->set_wrap(true);

  _resume = list->add_child(UiKit::button("RESUME", 30));
  _resume->pressed.connect(*this, [this] { resume_requested.emit(); });
  _restart = list->add_child(UiKit::button("RESTART THIS LEVEL", 24));
  _restart->pressed.connect(*this, [this] { restart_requested.emit(); });

  auto* seed_row = list->make_child<HBoxContainer>("SeedRow");
  seed_row->pointer_filter = PointerFilter::IGNORE;
  seed_row->set_separation(8.0F);
  _seed_field = seed_row->make_child<LineEdit>("SeedField");
  _seed_field->set_placeholder("Seed (blank = random)");
  _seed_field->set_font_size(24);
  _seed_field->set_expand(true, false);
  // The submitted text is ignored: _play() reads the field itself after committing any
  // composition, so Enter and PLAY give the same seed.
  _seed_field->submitted.connect(*this, [this](const std::string&) { _play(); });
  _roll_button = seed_row->add_child(UiKit::button("Roll", 22));
  _roll_button->tooltip = "Random seed";
  _roll_button->pressed.connect(*this, [this] { _roll(); });

  auto* play_row = list->make_child<HBoxContainer>("PlayRow");
  play_row->pointer_filter = PointerFilter::IGNORE;
  play_row->set_separation(10.0F);
  _play_button = play_row->add_child(UiKit::button("PLAY", 34));
  // The two as wide as each other, whatever their texts.
  _play_button->set_min_size({PLAY_MIN_WIDTH, PLAY_MIN_HEIGHT});
  _play_button->set_expand(true, false);
  _play_button->pressed.connect(*this, [this] { _play(); });
  _today_button = play_row->add_child(UiKit::button("TODAY", 34));
  _today_button->tooltip = "Today's shift";
  _today_button->set_min_size({PLAY_MIN_WIDTH, PLAY_MIN_HEIGHT});
  _today_button->set_expand(true, false);
  _today_button->pressed.connect(*this, [this] { today_requested.emit(); });
  _streak = list->add_child(UiKit::label(NO_STREAK, 20, UiKit::MUTED));
  _streak->name = "Streak";
  _streak->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _streak->set_wrap(true);

  list->add_child(UiKit::label("Recent levels", 20, UiKit::MUTED));
  _recent_scroll = list->make_child<ScrollContainer>("RecentScroll");
  _recent_scroll->set_min_size({0.0F, RECENT_MIN_HEIGHT});
  _recent = _recent_scroll->make_child<VBoxContainer>("Recent");
  _recent->pointer_filter = PointerFilter::IGNORE;
  _recent->set_separation(4.0F);

  _settings_button = list->add_child(UiKit::button("SETTINGS", 24));
  _settings_button->tooltip = "Sound, quality, colour-blind lights";
  _settings_button->pressed.connect(*this, [this] { settings_requested.emit(); });

  _help = list->add_child(UiKit::label("Drag to pan  ·  Pinch / scroll to zoom  ·  Tap the lights", 18, UiKit::MUTED));
  _help->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _help->set_wrap(true);

  _loading = add_child(UiKit::label("Building level...", 40, UiKit::ACCENT));
  _loading->name = "Loading";
  _loading->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  _loading->set_visible(false);

  // Matches the initial mode, TITLE. open() sets both again for the mode it is given.
  _resume->set_visible(false);
  _restart->set_visible(false);
}

// Resets what an earlier use left behind: visibility, panel style, seed text and scroll position.
// current_seed is shown in PAUSE and ignored in TITLE.
void MainMenu::open(Mode m, std::int64_t current_seed) {
  mode = m;
  set_visible(true);
  _panel->set_visible(true);
  _dim->set_visible(true);
  // Undoes show_loading(), which hides the panel and leaves this label showing.
  _loading->set_visible(false);
  const bool paused = m == Mode::PAUSE;
  _resume->set_visible(paused);
  _restart->set_visible(paused);
  // Today's shift starts from the title menu; in play the pause menu is about this level.
  _today_button->set_visible(!paused);
  _streak->set_visible(!paused);
  // Paused, the panel hides the level's messages behind it: an opaque panel.
  StyleBoxRef style;
  if (paused) {
    style = UiKit::panel_style();
    style->bg.a = 0.97F;
  }
  // Set in both modes: on the title menu the default-constructed style replaces the opaque one
  // from an earlier pause.
  _panel->set_style(style);
  if (paused) {
    // Large enough for any seed: the fixed text takes 17 bytes in UTF-8 and the longest 64-bit
    // number 20 with its sign, so 38 with the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "Paused  ·  seed %" PRId64, current_seed);
    _subtitle->set_text(text);
  } else {
    _subtitle->set_text(TITLE_SUBTITLE);
  }
  _seed_field->set_text("");
  _panel_scroll->set_scroll(0.0F);
  // Read again at each opening, so levels saved since the last one are listed.
  _rebuild_recent();
  _fit_to_view();
  // Comes last, so whoever handles the signal finds the field already shown and blank.
  if (!paused && focus_seed_on_title) focus_requested.emit(_seed_field);
}

void MainMenu::update(double dt) {
  Layer::update(dt);
  // A hidden menu is left alone, since open() fits it anyway. While visible, the layout is redone
  // just when the view size differs from the one last fitted.
  if (visible && view_size() != _fitted_view) _fit_to_view();
}

void MainMenu::_fit_to_view() {
  const glm::vec2 view = view_size();
  // Remembered here so that update() stays quiet until the size changes again.
  _fitted_view = view;
  // Dividing by the UI scale turns the height into layer pixels. A view 720 high is compact at
  // scale 1.5 (480) but not at scale 1; exactly 640 is not compact.
  _compact = view.y / ui_scale() < COMPACT_HEIGHT;
  const bool paused = mode == Mode::PAUSE;
  _title->set_visible(!(_compact && paused));
  _title->set_font_size(_compact ? 40 : 64);
  _list->set_separation(_compact ? 6.0F : 12.0F);
  const float play_height = _compact ? COMPACT_PLAY_HEIGHT : PLAY_MIN_HEIGHT;
  // PLAY and TODAY share one row, so both get the new height together.
  _play_button->set_min_size({PLAY_MIN_WIDTH, play_height});
  _today_button->set_min_size({PLAY_MIN_WIDTH, play_height});
}

void MainMenu::close() {
  // Hiding the field drops its focus, so a second Enter cannot ask for a second level.
  set_visible(false);
}

// Also works after close(), because it shows the layer again. The dim stays up, so presses are
// still blocked while the level is built. open() brings the panel back.
void MainMenu::show_loading() {
  set_visible(true);
  _dim->set_visible(true);
  _panel->set_visible(false);
  _loading->set_visible(true);
}

// Zero or negative days give the no-streak text whatever played_today says. One day not yet played
// gives "Streak: 1 day  ·  Play today's shift to keep it"; three days already played give "Streak:
// 3 days".
std::string MainMenu::streak_text(int days, bool played_today) {
  if (days <= 0) return NO_STREAK;
  std::string text = "Streak: ";
  text += std::to_string(days);
  text += days == 1 ? " day" : " days";
  if (!played_today) text += "  \u00B7  Play today's shift to keep it";
  return text;
}

// Sets the text alone; whether the label shows is decided by open().
void MainMenu::set_streak(int days, bool played_today) { _streak->set_text(streak_text(days, played_today)); }

// Seed number 42 with no typed text, no shift score, a best score of 900 and 3 plays gives "Seed
// 42   ·   best 900   ·   played 3x".
std::string MainMenu::recent_text(const SavedLevels::Entry& e) {
  constexpr const char* SEPARATOR = "   \u00B7   ";
  std::string text = "Seed ";
  if (e.seed_text.empty()) {
    text += std::to_string(e.seed_value);
  } else {
    // Whole characters: a long name is cut short with an ellipsis, never inside a character.
    const std::u32string typed = unicode::decode_utf8(e.seed_text);
    // Counts decoded code points, not bytes. A typed seed of 25 shows its first 20 and the
    // ellipsis; one of exactly 20 is shown whole.
    for (std::size_t i = 0; i < typed.size() && i < RECENT_SEED_CHARS; ++i) unicode::append_utf8(text, typed[i]);
    if (typed.size() > RECENT_SEED_CHARS) text += "\u2026";
  }
  text += SEPARATOR;
  if (e.best_shift_score) {
    text += ShiftRules::stars_text(static_cast<int>(e.best_stars));
    text += " best ";
    text += std::to_string(*e.best_shift_score);
  } else {
    text += "best ";
    text += std::to_string(e.best_score);
  }
  text += SEPARATOR;
  text += "played ";
  text += std::to_string(e.plays);
  text += 'x';
  return text;
}

// The composition must be committed before the text is read, or the word in progress could be
// missing from the seed. A blank field is not treated specially here: its text goes to the parser
// like any other.
void MainMenu::_play() {
  // A word the keyboard still composes is part of the seed the player sees in the field.
  _seed_field->commit_composition();
  play_requested.emit(SeedUtil::parse(_seed_field->text()));
}

// Starts nothing: the number lands in the field as text, where the player can still edit it, and
// PLAY later parses it back.
void MainMenu::_roll() { _seed_field->set_text(std::to_string(SeedUtil::random_seed())); }

void MainMenu::_rebuild_recent() {
  // The test runs before the decrement, so the unsigned index never wraps: three rows are visited
  // as 2, 1, 0 and an empty list not at all.
  for (std::size_t i = _recent->child_count(); i-- > 0;) {
    Node* row = _recent->child(i);
    // Rows go at the end of the frame; until then they are no longer laid out or pressed.
    if (auto* c = dynamic_cast<Control*>(row)) c->set_visible(false);
    row->queue_free();
  }
  const std::vector<SavedLevels::Entry> entries = SavedLevels::load_all();
  if (entries.empty()) {
    Label* none = _recent->add_child(UiKit::label(NO_RECENT, 18, UiKit::MUTED));
    none->set_wrap(true);
    return;
  }
  // Takes the first RECENT_ROWS entries in the order load_all() returns them, without sorting.
  for (std::size_t i = 0; i < entries.size() && i < RECENT_ROWS; ++i) {
    const SavedLevels::Entry& e = entries[i];
    Button* row = _recent->add_child(UiKit::button(recent_text(e), 20));
    row->set_text_align(TextAlign::BEGIN);
    row->set_shrink_text(true);
    // Copied for the handler, which outlives this function: entries is a local vector, so a
    // captured reference to e would dangle by the time the row is pressed.
    const std::int64_t seed = e.seed_value;
    row->pressed.connect(*this, [this, seed] { play_requested.emit(seed); });
  }
}
