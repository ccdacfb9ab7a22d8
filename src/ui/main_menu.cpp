#include "ui/main_menu.h"

#include <cinttypes>
#include <cstdio>

#include "core/saved_levels.h"
#include "core/seed_util.h"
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
  list->pointer_filter = PointerFilter::IGNORE;
  list->set_separation(12.0F);

  Label* title = list->add_child(UiKit::label("HOBRANE", 64, UiKit::ACCENT));
  title->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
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
  _seed_field->submitted.connect(*this, [this](const std::string&) { _play(); });
  _roll_button = seed_row->add_child(UiKit::button("Roll", 22));
  _roll_button->tooltip = "Random seed";
  _roll_button->pressed.connect(*this, [this] { _roll(); });

  _play_button = list->add_child(UiKit::button("PLAY", 34));
  _play_button->set_min_size({0.0F, PLAY_MIN_HEIGHT});
  _play_button->pressed.connect(*this, [this] { _play(); });

  list->add_child(UiKit::label("Recent levels", 20, UiKit::MUTED));
  _recent_scroll = list->make_child<ScrollContainer>("RecentScroll");
  _recent_scroll->set_min_size({0.0F, RECENT_MIN_HEIGHT});
  _recent = _recent_scroll->make_child<VBoxContainer>("Recent");
  _recent->pointer_filter = PointerFilter::IGNORE;
  _recent->set_separation(4.0F);

  Label* help = list->add_child(UiKit::label("Drag to pan  ·  Pinch / scroll to zoom  ·  Tap the lights", 18, UiKit::MUTED));
  help->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  help->set_wrap(true);

  _loading = add_child(UiKit::label("Building level...", 40, UiKit::ACCENT));
  _loading->name = "Loading";
  _loading->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  _loading->set_visible(false);

  _resume->set_visible(false);
  _restart->set_visible(false);
}

void MainMenu::open(Mode m, std::int64_t current_seed) {
  mode = m;
  set_visible(true);
  _panel->set_visible(true);
  _dim->set_visible(true);
  _loading->set_visible(false);
  const bool paused = m == Mode::PAUSE;
  _resume->set_visible(paused);
  _restart->set_visible(paused);
  if (paused) {
    char text[64];
    std::snprintf(text, sizeof text, "Paused  ·  seed %" PRId64, current_seed);
    _subtitle->set_text(text);
  } else {
    _subtitle->set_text(TITLE_SUBTITLE);
  }
  _seed_field->set_text("");
  _panel_scroll->set_scroll(0.0F);
  _rebuild_recent();
}

void MainMenu::close() {
  // Hiding the field drops its focus, so a second Enter cannot ask for a second level.
  set_visible(false);
}

void MainMenu::show_loading() {
  set_visible(true);
  _dim->set_visible(true);
  _panel->set_visible(false);
  _loading->set_visible(true);
}

void MainMenu::_play() { play_requested.emit(SeedUtil::parse(_seed_field->text())); }

void MainMenu::_roll() { _seed_field->set_text(std::to_string(SeedUtil::random_seed())); }

void MainMenu::_rebuild_recent() {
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
  for (std::size_t i = 0; i < entries.size() && i < RECENT_ROWS; ++i) {
    const SavedLevels::Entry& e = entries[i];
    char text[160];
    std::snprintf(text, sizeof text, "Seed %" PRId64 "   ·   best %" PRId64 "   ·   played %" PRId64 "x", e.seed_value,
                  e.best_score, e.plays);
    Button* row = _recent->add_child(UiKit::button(text, 20));
    row->set_text_align(TextAlign::BEGIN);
    row->set_shrink_text(true);
    const std::int64_t seed = e.seed_value;
    row->pressed.connect(*this, [this, seed] { play_requested.emit(seed); });
  }
}
