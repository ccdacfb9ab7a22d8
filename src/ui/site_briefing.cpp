/*
 * Steps through the fixed LINES, with _index as the position and _open deciding whether input is
 * taken. A press accepted by handle_input goes to _advance, which either shows the next line or,
 * after the last, hides the layer and emits finished. dismiss() closes the briefing without that
 * signal.
 */
#include "ui/site_briefing.h"

#include <algorithm>
#include <cstdio>

#include "gui/containers.h"
#include "gui/widgets.h"

namespace {

template <typename T>
T* ignoring(T* control) {
  control->pointer_filter = PointerFilter::IGNORE;
  return control;
}

}  // namespace

SiteBriefing::SiteBriefing() : Layer("Briefing", DEPTH) {
  process_mode = ProcessMode::ALWAYS;
  needed_size = UiKit::NEEDED_SIZE;
  set_theme(UiKit::make_theme());
  visible = false;

  auto* margin = ignoring(make_child<MarginContainer>("Margin"));
  margin->set_margins_all(20.0F);
  auto* column = ignoring(margin->make_child<VBoxContainer>("Column"));
  // Takes all the spare height and so pushes the panel to the bottom.
  ignoring(column->make_child<Control>("Spacer"))->set_expand(false, true);

  auto* panel = ignoring(column->make_child<PanelContainer>("Panel"));
  // panel_style builds a new box on each call, so changing its background here leaves other panels
  // alone.
  StyleBoxRef style = UiKit::panel_style();
  style->bg = PANEL_COLOR;
  panel->set_style(style);
  _panel = panel;

  auto* row = ignoring(panel->make_child<HBoxContainer>("Row"));
  row->set_separation(14.0F);
  auto* stripe = ignoring(row->make_child<ColorRect>("Stripe", UiKit::ACCENT));
  stripe->set_min_size({8.0F, 0.0F});
  auto* text = ignoring(row->make_child<VBoxContainer>("Text"));
  text->set_separation(8.0F);
  text->set_expand(true, false);

  auto* header = ignoring(text->make_child<HBoxContainer>("Header"));
  header->set_separation(0.0F);
  _name = header->add_child(UiKit::label(SPEAKER, 22, UiKit::ACCENT));
  header->add_child(UiKit::label("  ·  on site", 20, UiKit::MUTED))->set_align(SizeAlign::FILL, SizeAlign::END);
  ignoring(header->make_child<Control>("Spacer"))->set_expand(true, false);
  _counter = header->add_child(UiKit::label("1 / 6", 20, UiKit::MUTED));
  _counter->set_align(SizeAlign::FILL, SizeAlign::END);

  _body = text->add_child(UiKit::label("", 28, UiKit::TEXT));
  _body->set_wrap(true);
  _cue = text->add_child(UiKit::label("Tap", 20, UiKit::ACCENT));
  _cue->set_text_align(TextAlign::END, TextAlign::BEGIN);
}

void SiteBriefing::open(int start) {
  // Out-of-range starts are pulled in: -3 opens at index 0 and 9 at index 5.
  _index = std::clamp(start, 0, LINE_COUNT - 1);
  _open = true;
  set_visible(true);
  _show_line();
}

void SiteBriefing::dismiss() {
  _open = false;
  set_visible(false);
}

// Empty after the last press, when _index has reached LINE_COUNT.
std::string_view SiteBriefing::current_text() const {
  if (_index < 0 || _index >= LINE_COUNT) return {};
  return LINES[static_cast<std::size_t>(_index)];
}

bool SiteBriefing::handle_input(const InputEvent& event) {
  // Releases are not taken, so the release of a press that advanced the text still goes on to
  // others.
  if (!_open || event.type != InputEvent::Type::TOUCH || !event.pressed) return false;
  _advance();
  return true;
}

void SiteBriefing::_advance() {
  if (!_open) return;
  ++_index;
  if (_index >= LINE_COUNT) {
    // Closed before the signal goes out, so a listener that calls open() again is not undone
    // afterwards.
    _open = false;
    set_visible(false);
    finished.emit();
    return;
  }
  _show_line();
}

void SiteBriefing::_show_line() {
  _body->set_text(current_text());
  char counter[32];
  std::snprintf(counter, sizeof counter, "%d / %d", _index + 1, LINE_COUNT);
  _counter->set_text(counter);
  _cue->set_text(_index == LINE_COUNT - 1 ? "Tap to start" : "Tap");
}
