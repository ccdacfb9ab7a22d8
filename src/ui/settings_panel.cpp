/*
 * Builds the rows of settings and turns each press into a Change signal, leaving its own texts as
 * they were. The owner applies the change and calls show() with a full View, which rewrites every
 * setting's text. Opening does not refresh the values, so the panel shows whatever the last show()
 * gave it, or the View defaults before that.
 */
#include "ui/settings_panel.h"

#include <cmath>

#include "gui/containers.h"
#include "gui/widgets.h"
#include "ui/main_menu.h"
#include "ui/ui_kit.h"

namespace {

// Indexed by the Volume enum, so the order must match it and a new volume needs a name here.
constexpr const char* VOLUME_NAMES[] = {"Volume", "Effects", "Ambience"};
// Indexed by the Switch enum in the same way.
constexpr const char* SWITCH_NAMES[] = {"Colour-blind lights", "Screen shake", "Pause when not in front"};

}  // namespace

SettingsPanel::SettingsPanel() : Layer("SettingsPanel", DEPTH) {
  process_mode = ProcessMode::ALWAYS;
  needed_size = UiKit::NEEDED_SIZE;
  set_theme(UiKit::make_theme());

  _dim = make_child<ColorRect>("Dim", MainMenu::DIM);  // takes the pointer: the menu behind is not pressed
  auto* centre = make_child<CenterContainer>("Centre");
  centre->pointer_filter = PointerFilter::IGNORE;
  centre->set_clamp_margin(SCREEN_MARGIN);
  _panel = centre->make_child<PanelContainer>("Panel");
  _panel->set_min_size({PANEL_MIN_WIDTH, 0.0F});
  // Opaque: the menu behind it does not show through its rows.
  StyleBoxRef style = UiKit::panel_style();
  style->bg.a = 0.97F;
  _panel->set_style(style);
  _scroll = _panel->make_child<ScrollContainer>("Scroll");
  _scroll->set_follow_content(true);
  auto* list = _scroll->make_child<VBoxContainer>("List");
  list->pointer_filter = PointerFilter::IGNORE;
  list->set_separation(10.0F);

  Label* title = list->add_child(UiKit::label("SETTINGS", 40, UiKit::ACCENT));
  title->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);

  for (std::size_t i = 0; i < VOLUMES; ++i) {
    const auto which = static_cast<Volume>(i);
    auto* row = list->make_child<HBoxContainer>(std::string("Volume") + std::to_string(i));
    row->pointer_filter = PointerFilter::IGNORE;
    row->set_separation(8.0F);
    // Full volume matches the View defaults until show() brings the real values.
    _volume_labels[i] = row->add_child(UiKit::label(volume_text(which, 1.0F), 24));
    _volume_labels[i]->set_expand(true, false);
    _volume_labels[i]->set_text_align(TextAlign::BEGIN, TextAlign::CENTER);
    _volume_down[i] = row->add_child(UiKit::button("\u2212", 28));
    _volume_up[i] = row->add_child(UiKit::button("+", 28));
    for (Button* b : {_volume_down[i], _volume_up[i]}) b->set_min_size({MIN_BUTTON * 1.3F, MIN_BUTTON});
    // The step is a direction; how far one press moves the volume is for the owner to decide. The
    // index is captured by value, so each row keeps its own.
    _volume_down[i]->pressed.connect(*this, [this, which] { changed.emit({Change::What::VOLUME, which, -1}); });
    _volume_up[i]->pressed.connect(*this, [this, which] { changed.emit({Change::What::VOLUME, which, +1}); });
  }

  _quality = list->add_child(UiKit::button(quality_text("auto"), 24));
  _quality->set_min_size({0.0F, MIN_BUTTON});
  // Carries no target quality: the owner picks the next one and reports it through show().
  _quality->pressed.connect(*this, [this] { changed.emit({Change::What::QUALITY}); });

  for (std::size_t i = 0; i < SWITCHES; ++i) {
    const auto which = static_cast<Switch>(i);
    _switches[i] = list->add_child(UiKit::button(switch_text(which, _view.switches[i]), 24));
    _switches[i]->set_min_size({0.0F, MIN_BUTTON});
    _switches[i]->pressed.connect(*this, [this, which] {
      // Filled by name because toggled is the last member, after the volume and steps that a
      // switch does not use.
      Change c;
      c.what = Change::What::SWITCH;
      c.toggled = which;
      changed.emit(c);
    });
  }

  _done = list->add_child(UiKit::button("DONE", 30));
  _done->set_min_size({0.0F, MIN_BUTTON * 1.2F});
  // Hidden before the signal goes out, so a handler already sees is_open() as false. Calling
  // close() directly emits nothing.
  _done->pressed.connect(*this, [this] {
    close();
    closed.emit();
  });

  set_visible(false);
}

void SettingsPanel::open() {
  set_visible(true);
  _scroll->set_scroll(0.0F);
}

void SettingsPanel::close() { set_visible(false); }

// Does not touch visibility, so it can also be called while the panel is closed.
void SettingsPanel::show(const View& view) {
  _view = view;
  for (std::size_t i = 0; i < VOLUMES; ++i) _volume_labels[i]->set_text(volume_text(static_cast<Volume>(i), view.volumes[i]));
  _quality->set_text(quality_text(view.quality));
  for (std::size_t i = 0; i < SWITCHES; ++i) _switches[i]->set_text(switch_text(static_cast<Switch>(i), view.switches[i]));
}

std::string SettingsPanel::volume_text(Volume v, float volume) {
  // Infinity and NaN count as 0, since rounding them to an integer has no defined result. Rounding
  // matters: 0.7 as a float is slightly less, about 69.999999 percent, and truncating would show
  // 69%. Values above 1 are not clamped: 1.5 reads 150%.
  const long percent = std::lround(static_cast<double>(std::isfinite(volume) ? volume : 0.0F) * 100.0);
  return std::string(VOLUME_NAMES[static_cast<std::size_t>(v)]) + "  " + std::to_string(percent) + "%";
}

std::string SettingsPanel::switch_text(Switch s, bool on) {
  return std::string(SWITCH_NAMES[static_cast<std::size_t>(s)]) + (on ? ": ON" : ": OFF");
}

std::string SettingsPanel::quality_text(const std::string& quality) { return "Quality: " + quality; }
