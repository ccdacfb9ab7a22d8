#include "ui/hud.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "gui/containers.h"
#include "gui/widgets.h"

namespace {

std::string formatted(const char* fmt, std::int64_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, value);
  return buffer;
}

// The top row: its first child in the top-left corner, its last in the top-right, whatever
// lies between ignored. Where the two do not fit side by side the first goes below the last,
// so neither is ever cut off or laid over the other.
class CornerRow : public Control {
 public:
  static constexpr float GAP = 8.0F;
  explicit CornerRow(std::string node_name) : Control(std::move(node_name)) { pointer_filter = PointerFilter::IGNORE; }
  std::string_view kind() const override { return "CornerRow"; }
  bool stacked() const { return _stacked; }

 protected:
  glm::vec2 _content_min_size() const override {
    const std::vector<Control*> kids = _layout_children();
    if (kids.size() < 2) return kids.empty() ? glm::vec2(0.0F) : kids.front()->minimum_size();
    const glm::vec2 a = kids.front()->minimum_size();
    const glm::vec2 b = kids.back()->minimum_size();
    if (_stacked) return {std::max(a.x, b.x), a.y + GAP + b.y};
    return {a.x + GAP + b.x, std::max(a.y, b.y)};
  }

  void _arrange() override {
    const std::vector<Control*> kids = _layout_children();
    if (kids.empty()) return;
    Control& first = *kids.front();
    Control& last = *kids.back();
    const glm::vec2 a = first.minimum_size();
    const glm::vec2 b = last.minimum_size();
    const bool stacked = kids.size() >= 2 && a.x + GAP + b.x > rect().size.x;
    if (stacked != _stacked) {
      _stacked = stacked;
      _request_another_pass();
    }
    _set_rect(last, UiRect(glm::vec2(rect().right() - b.x, rect().top()), b));
    _set_rect(first, UiRect(glm::vec2(rect().left(), rect().top() + (_stacked ? b.y + GAP : 0.0F)), a));
    for (std::size_t i = 1; i + 1 < kids.size(); ++i) _set_rect(*kids[i], UiRect(first.rect().end(), glm::vec2(0)));
  }

 private:
  bool _stacked = false;
};

template <typename T>
T* pass_through(T* control) {
  control->pointer_filter = PointerFilter::IGNORE;
  return control;
}

}  // namespace

Hud::Hud() : Layer("HUD", DEPTH) {
  process_mode = ProcessMode::ALWAYS;
  needed_size = UiKit::NEEDED_SIZE;
  set_theme(UiKit::make_theme());

  auto* margin = pass_through(make_child<MarginContainer>("Margin"));
  margin->set_margins_all(MARGIN);
  auto* column = pass_through(margin->make_child<VBoxContainer>("Column"));

  auto* top = column->make_child<CornerRow>("Top");
  _left = top->make_child<PanelContainer>("Left");
  auto* left_column = pass_through(_left->make_child<VBoxContainer>("LeftColumn"));
  _seed_button = left_column->add_child(UiKit::button("SEED", 20));
  _seed_button->set_flat(true);
  _seed_button->tooltip = "Copy seed";
  _seed_button->pressed.connect(*this, [this] { _copy_seed(); });
  _clock = left_column->add_child(UiKit::label("07:30", 26, UiKit::ACCENT));
  _clock->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  pass_through(top->make_child<Control>("Spacer"))->set_expand(true, false);
  _right = top->make_child<PanelContainer>("Right");
  auto* right_column = pass_through(_right->make_child<VBoxContainer>("RightColumn"));
  _score = right_column->add_child(UiKit::label("SCORE 0", 30, UiKit::ACCENT));
  _through = right_column->add_child(UiKit::label("Through 0", 20, UiKit::TEXT));
  _crashes = right_column->add_child(UiKit::label("Crashes 0", 20, UiKit::TEXT));
  for (Label* l : {_score, _through, _crashes}) l->set_text_align(TextAlign::END, TextAlign::BEGIN);

  pass_through(column->make_child<Control>("Spacer"))->set_expand(false, true);

  auto* bottom = pass_through(column->make_child<HBoxContainer>("Bottom"));
  bottom->set_separation(10.0F);
  pass_through(bottom->make_child<Control>("Spacer"))->set_expand(true, false);
  _speed = bottom->add_child(UiKit::button("1x", 28));
  _speed->set_min_size(CORNER_BUTTON_SIZE);
  _speed->pressed.connect(*this, [this] { speed_pressed.emit(); });
  _pause = bottom->add_child(UiKit::button("II", 28));
  _pause->set_min_size(CORNER_BUTTON_SIZE);
  _pause->pressed.connect(*this, [this] { pause_pressed.emit(); });

  _toast = add_child(UiKit::label("", TOAST_SIZE, TOAST_COLOR));
  _toast->name = "Toast";
  _toast->set_anchors({0.0F, 0.0F, 1.0F, 0.0F});
  _toast->set_offsets({0.0F, TOAST_TOP, 0.0F, TOAST_TOP});
  _toast->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _toast->opacity = 0.0F;

  _hint = add_child(UiKit::label(HINT_TEXT, 22, UiKit::TEXT));
  _hint->name = "Hint";
  _hint->set_anchors({0.0F, 1.0F, 1.0F, 1.0F});
  _hint->set_offsets({HINT_LEFT, -HINT_TOP, -HINT_RIGHT, -HINT_BOTTOM});
  _hint->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  _hint->set_wrap(true);
  // Taller than its box, it grows upwards, away from the corner buttons.
  _hint->set_grow(Grow::END, Grow::BEGIN);
  _hint->opacity = 0.0F;

  _blocking = {_left, _right, _speed, _pause};
}

void Hud::_arrange() {
  Control::_arrange();
  // Where the corner panels reach lower than the toast line (stacked on a narrow view, or
  // grown to a thumb's height at a small UI scale) and the toast's text is wide enough to
  // meet them, the toast comes down below them.
  const glm::vec2 a = _left->minimum_size();
  const glm::vec2 b = _right->minimum_size();
  const bool stacked = a.x + CornerRow::GAP + b.x > rect().size.x - 2.0F * MARGIN;
  const float panels_bottom = MARGIN + (stacked ? a.y + CornerRow::GAP + b.y : std::max(a.y, b.y));
  // Only where the centred text itself would reach a panel: at 1280 x 720 it clears both.
  const float half_text = _toast->minimum_size().x * 0.5F;
  const float middle = rect().center().x;
  const bool reaches = stacked || middle - half_text < MARGIN + a.x || middle + half_text > rect().right() - MARGIN - b.x;
  if (reaches && panels_bottom > TOAST_TOP) {
    const UiRect t = _toast->rect();
    _set_rect(*_toast, UiRect(t.left(), panels_bottom + CornerRow::GAP, t.size.x, t.size.y));
  }
  // On a narrow view the wide-screen box would leave the hint a sliver: it spans the view
  // above the corner buttons instead.
  const UiRect r = rect();
  if (r.size.x - HINT_LEFT - HINT_RIGHT < HINT_MIN_WIDTH) {
    const float height = std::max(HINT_TOP - HINT_BOTTOM, _hint->minimum_size().y);
    _set_rect(*_hint, UiRect(r.left() + MARGIN, r.bottom() - HINT_BOTTOM - height, r.size.x - 2.0F * MARGIN, height));
  }
}

void Hud::refresh(std::int64_t seed_value, std::string_view clock, std::int64_t score, std::int64_t passed,
                  std::int64_t crashes) {
  _seed_value = seed_value;
  _seed_button->set_text(formatted("SEED %" PRId64, seed_value));
  _clock->set_text(clock);
  _score->set_text(formatted("SCORE %" PRId64, score));
  _through->set_text(formatted("Through %" PRId64, passed));
  _crashes->set_text(formatted("Crashes %" PRId64, crashes));
}

void Hud::set_speed(std::int64_t multiplier) { _speed->set_text(formatted("%" PRId64 "x", multiplier)); }

void Hud::set_corner_buttons_visible(bool show_buttons) {
  _speed->set_visible(show_buttons);
  _pause->set_visible(show_buttons);
}

void Hud::show_start_hint() {
  _hint_animation.stop();
  _hint->opacity = 1.0F;
  Animation& a = _hint->animate();
  a.interval(HINT_HOLD_SECONDS);
  Label* hint = _hint;
  a.track([hint](float v) { hint->opacity = v; }, 1.0F, 0.0F, HINT_FADE_SECONDS);
  _hint_animation = a.ref();
}

void Hud::toast(std::string_view text, const Color& colour) {
  _toast->set_text(text);
  _toast->set_color(colour);
  // A toast wider than the view allows shrinks to fit, whole.
  int size = TOAST_SIZE;
  const float room = TOAST_MAX_WIDTH * view_size().x / ui_scale();
  const float width = Label::measure(text, TOAST_SIZE);
  if (width > room) size = std::max(8, static_cast<int>(std::floor(static_cast<float>(TOAST_SIZE) * room / width)));
  _toast->set_font_size(size);
  _toast->set_outline(UiKit::outline_size_for(size), UiKit::OUTLINE);

  _toast_animation.stop();
  _toast->opacity = 1.0F;
  _toast->draw_scale = glm::vec2(TOAST_POP_SCALE);
  ensure_layout();
  _toast->pivot = _toast->rect().size * 0.5F;
  Label* t = _toast;
  Animation& a = _toast->animate();
  a.track([t](float v) { t->draw_scale = glm::vec2(v); }, TOAST_POP_SCALE, 1.0F, TOAST_POP_SECONDS, Ease::BACK_OUT);
  a.interval(TOAST_HOLD_SECONDS);
  a.track([t](float v) { t->opacity = v; }, 1.0F, 0.0F, TOAST_FADE_SECONDS);
  _toast_animation = a.ref();
}

void Hud::clear_messages() {
  _toast_animation.stop();
  _hint_animation.stop();
  _toast->opacity = 0.0F;
  _toast->draw_scale = glm::vec2(1.0F);
  _hint->opacity = 0.0F;
}

bool Hud::blocks(const glm::vec2& screen_pos) const {
  const std::vector<UiRect> areas = blocking_rects();
  return std::any_of(areas.begin(), areas.end(), [&](const UiRect& r) { return r.contains(screen_pos); });
}

std::vector<UiRect> Hud::blocking_rects() const {
  std::vector<UiRect> out;
  if (!is_visible_in_tree()) return out;
  const_cast<Hud*>(this)->ensure_layout();
  for (const Control* c : _blocking) {
    if (c->is_visible_in_tree()) out.push_back(c->screen_rect());
  }
  return out;
}

void Hud::_copy_seed() {
  if (set_clipboard) set_clipboard(std::to_string(_seed_value));
  toast("Seed copied", UiKit::ACCENT);
}
