#include "ui/hud.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "gui/containers.h"
#include "gui/widgets.h"

namespace {

std::string formatted(const char* fmt, std::int64_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, value);
  return buffer;
}

// Where the top row's panels go in a row `width` wide, from its top-left corner: the last
// (the score) in the top-right corner, the first (seed and clock) in the top-left, or below
// the last where the two do not fit side by side, so neither is ever cut off or laid over the
// other; and the middle one (the shift's time left), when shown, just right of the first
// where it fits beside it, else under it.
struct CornerPlaces {
  static constexpr float GAP = 8.0F;
  UiRect first;
  UiRect middle;
  UiRect last;
  bool stacked = false;
  float bottom = 0.0F;

  CornerPlaces(float width, glm::vec2 a, std::optional<glm::vec2> m, glm::vec2 b) {
    stacked = a.x + GAP + b.x > width;
    last = UiRect(glm::vec2(width - b.x, 0.0F), b);
    first = UiRect(glm::vec2(0.0F, stacked ? b.y + GAP : 0.0F), a);
    bottom = std::max(first.bottom(), last.bottom());
    if (!m) return;
    const float room = stacked ? width : last.left() - GAP;
    const bool beside = first.right() + GAP + m->x <= room;
    middle = UiRect(beside ? glm::vec2(first.right() + GAP, first.top()) : glm::vec2(0.0F, first.bottom() + GAP), *m);
    bottom = std::max(bottom, middle.bottom());
  }
};

// The top row: its first, middle and last children placed as CornerPlaces says (with no
// middle child shown, only the first and last).
class CornerRow : public Control {
 public:
  static constexpr float GAP = CornerPlaces::GAP;
  explicit CornerRow(std::string node_name) : Control(std::move(node_name)) { pointer_filter = PointerFilter::IGNORE; }
  std::string_view kind() const override { return "CornerRow"; }

 protected:
  glm::vec2 _content_min_size() const override {
    const std::vector<Control*> kids = _layout_children();
    if (kids.size() < 2) return kids.empty() ? glm::vec2(0.0F) : kids.front()->minimum_size();
    // Never wider than its widest panel: asking for room for them side by side would widen
    // the row past a view too narrow for that instead of stacking them.
    float width = 0.0F;
    for (const Control* k : kids) width = std::max(width, k->minimum_size().x);
    return {width, _height};
  }

  void _arrange() override {
    const std::vector<Control*> kids = _layout_children();
    if (kids.empty()) return;
    if (kids.size() == 1) {
      _set_rect(*kids.front(), UiRect(rect().pos, kids.front()->minimum_size()));
      return;
    }
    Control& first = *kids.front();
    Control& last = *kids.back();
    Control* middle = kids.size() >= 3 ? kids[1] : nullptr;
    const std::optional<glm::vec2> m = middle != nullptr ? std::optional(middle->minimum_size()) : std::nullopt;
    const CornerPlaces at(rect().size.x, first.minimum_size(), m, last.minimum_size());
    if (at.bottom != _height) {
      _height = at.bottom;
      _request_another_pass();
    }
    const auto place = [this](Control& c, const UiRect& r) { _set_rect(c, UiRect(rect().pos + r.pos, r.size)); };
    place(last, at.last);
    place(first, at.first);
    if (middle != nullptr) place(*middle, at.middle);
  }

 private:
  float _height = 0.0F;  // as the last arrangement placed them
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
  _shift_panel = top->make_child<PanelContainer>("Shift");
  _shift_panel->set_visible(false);
  auto* shift_column = pass_through(_shift_panel->make_child<VBoxContainer>("ShiftColumn"));
  Label* caption = shift_column->add_child(UiKit::label("SHIFT", 16, UiKit::MUTED));
  caption->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _shift_left = shift_column->add_child(UiKit::label("0:00", 30, UiKit::TEXT));
  _shift_left->name = "ShiftLeft";
  _shift_left->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _right = top->make_child<PanelContainer>("Right");
  auto* right_column = pass_through(_right->make_child<VBoxContainer>("RightColumn"));
  // The honk cost sits just left of the score: while it shows it takes the row's spare width
  // (its text at the right end of it); while hidden the score does, keeping to the right edge.
  auto* score_row = pass_through(right_column->make_child<HBoxContainer>("ScoreRow"));
  score_row->set_separation(10.0F);
  _honk_cost = score_row->add_child(UiKit::label("", 24, HONK_COST_COLOR));
  _honk_cost->name = "HonkCost";
  _honk_cost->set_text_align(TextAlign::END, TextAlign::CENTER);
  _honk_cost->set_expand(true, false);
  _honk_cost->set_visible(false);
  _score = score_row->add_child(UiKit::label("SCORE 0", 30, UiKit::ACCENT));
  _score->set_expand(true, false);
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

  for (std::size_t i = 0; i < FLOAT_POOL; ++i) {
    Label* f = add_child(UiKit::label("", FLOAT_SIZE, UiKit::ACCENT));
    f->name = "Float" + std::to_string(i);
    f->set_anchors({0.0F, 0.0F, 0.0F, 0.0F});
    f->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
    f->opacity = 0.0F;
    _floats[i] = f;
  }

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

  _blocking = {_left, _right, _speed, _pause, _shift_panel};
}

void Hud::_arrange() {
  Control::_arrange();
  // Where the corner panels reach lower than the toast line (stacked on a narrow view, or
  // grown to a thumb's height at a small UI scale) and the toast's text is wide enough to
  // meet them, the toast comes down below them.
  const glm::vec2 a = _left->minimum_size();
  const glm::vec2 b = _right->minimum_size();
  const std::optional<glm::vec2> m =
      _shift_panel->visible ? std::optional(_shift_panel->minimum_size()) : std::nullopt;
  const CornerPlaces at(rect().size.x - 2.0F * MARGIN, a, m, b);
  const float panels_bottom = MARGIN + at.bottom;
  // Only where the centred text itself would reach a panel: at 1280 x 720 it clears them all.
  const float half_text = _toast->minimum_size().x * 0.5F;
  const float middle = rect().center().x;
  const float left_end = MARGIN + std::max(at.first.right(), m ? at.middle.right() : 0.0F);
  const float right_end = rect().right() - MARGIN - b.x;
  const bool reaches = at.stacked || middle - half_text < left_end || middle + half_text > right_end;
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

std::string Hud::shift_left_text(double seconds) {
  // Rounded up: the last second of a shift still reads "0:01", and "0:00" means it is over.
  // Capped at 999:59, far beyond any shift, so the line never outgrows its panel.
  constexpr double CAP = 999.0 * 60.0 + 59.0;
  const double whole = std::isnan(seconds) ? 0.0 : std::ceil(std::clamp(seconds, 0.0, CAP));
  const auto total = static_cast<std::int64_t>(whole);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, total / 60, total % 60);
  return text;
}

void Hud::set_shift_left(std::optional<double> seconds) {
  _shift_panel->set_visible(seconds.has_value());
  if (!seconds) return;
  _shift_left->set_text(shift_left_text(*seconds));
  _shift_left->set_color(*seconds <= SHIFT_ENDING_SECONDS ? TOAST_COLOR : UiKit::TEXT);
}

void Hud::set_honk_cost(int points) {
  const bool shown = points > 0;
  _honk_cost->set_visible(shown);
  _score->set_expand(!shown, false);
  if (shown) _honk_cost->set_text(formatted("-%" PRId64, points));
}

void Hud::float_points(const glm::vec2& screen, std::string_view text, const Color& colour) {
  const std::size_t slot = _free_float();
  Label* f = _floats[slot];
  _float_animations[slot].stop();
  f->opacity = 0.0F;
  f->set_text(text);
  f->set_color(colour);
  ensure_layout();
  const float s = ui_scale();
  const glm::vec2 size = f->minimum_size();
  const std::optional<UiRect> path = _float_place(screen, size * s);
  if (!path) return;  // nowhere clear of the panels: better none than one over the score
  // The path's lower end is where the text starts, in layer pixels.
  const glm::vec2 start(path->left() / s, path->bottom() / s - size.y);
  f->set_offsets({start.x, start.y, start.x + size.x, start.y + size.y});
  f->opacity = 1.0F;
  _float_started[slot] = ++_floats_started;
  Animation& a = f->animate();
  a.track(
      [f, start, size](float t) {
        const float y = start.y - FLOAT_RISE * static_cast<float>(ease(Ease::QUAD_OUT, t));
        f->set_offsets({start.x, y, start.x + size.x, y + size.y});
        const double fade = (static_cast<double>(t) - FLOAT_HOLD_SHARE) / (1.0 - FLOAT_HOLD_SHARE);
        f->opacity = static_cast<float>(1.0 - std::clamp(fade, 0.0, 1.0));
      },
      0.0F, 1.0F, FLOAT_SECONDS);
  _float_animations[slot] = a.ref();
}

std::size_t Hud::_free_float() const {
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < FLOAT_POOL; ++i) {
    if (!_float_animations[i].is_running()) return i;
    if (_float_started[i] < _float_started[oldest]) oldest = i;
  }
  return oldest;
}

std::optional<UiRect> Hud::_float_place(const glm::vec2& p, const glm::vec2& size) const {
  const float rise = FLOAT_RISE * ui_scale();
  // The whole path, from the text centred on p up to where it ends, in view pixels.
  UiRect path(p.x - size.x * 0.5F, p.y - size.y * 0.5F - rise, size.x, size.y + rise);
  const UiRect view(glm::vec2(FLOAT_EDGE), view_size() - glm::vec2(2.0F * FLOAT_EDGE));
  if (path.size.x > view.size.x || path.size.y > view.size.y) return std::nullopt;
  const auto clamped = [&view](UiRect r) {
    r.pos = glm::clamp(r.pos, view.pos, view.end() - r.size);
    return r;
  };
  path = clamped(path);
  const std::vector<UiRect> areas = blocking_rects();
  const auto clear = [&areas](const UiRect& r) {
    return std::none_of(areas.begin(), areas.end(), [&r](const UiRect& a) { return a.overlaps(r); });
  };
  if (clear(path)) return path;
  // Where it may go instead: against each side of an area it meets, and from there against
  // each side of the next area met (a gap between two panels), kept in view. The nearest
  // clear one wins.
  std::vector<UiRect> tries{path};
  for (int round = 0; round < 2; ++round) {
    const std::vector<UiRect> from = tries;
    for (const UiRect& r : from) {
      for (const UiRect& a : areas) {
        if (!a.overlaps(r)) continue;
        for (const glm::vec2 m : {glm::vec2(a.left() - r.right(), 0.0F), glm::vec2(a.right() - r.left(), 0.0F),
                                  glm::vec2(0.0F, a.top() - r.bottom()), glm::vec2(0.0F, a.bottom() - r.top())}) {
          tries.push_back(clamped(UiRect(r.pos + m, r.size)));
        }
      }
    }
  }
  std::optional<UiRect> best;
  for (const UiRect& r : tries) {
    if (!clear(r)) continue;
    if (!best || glm::length(r.pos - path.pos) < glm::length(best->pos - path.pos)) best = r;
  }
  return best;
}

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
  for (std::size_t i = 0; i < FLOAT_POOL; ++i) {
    _float_animations[i].stop();
    _floats[i]->opacity = 0.0F;
  }
}

bool Hud::blocks(const glm::vec2& screen_pos) const {
  const std::vector<UiRect> areas = blocking_rects();
  return std::any_of(areas.begin(), areas.end(), [&](const UiRect& r) { return r.contains(screen_pos); });
}

std::vector<UiRect> Hud::message_rects() const {
  std::vector<UiRect> out;
  if (!is_visible_in_tree()) return out;
  const_cast<Hud*>(this)->ensure_layout();
  for (const Control* c : {static_cast<const Control*>(_hint), static_cast<const Control*>(_toast)}) {
    out.push_back(c->screen_rect());
  }
  return out;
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
