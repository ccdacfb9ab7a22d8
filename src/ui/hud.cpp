#include "ui/hud.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numbers>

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

  _margin = pass_through(make_child<MarginContainer>("Margin"));
  _margin->set_margins_all(MARGIN);
  auto* column = pass_through(_margin->make_child<VBoxContainer>("Column"));

  auto* top = column->make_child<CornerRow>("Top");
  _left = top->make_child<PanelContainer>("Left");
  auto* left_column = pass_through(_left->make_child<VBoxContainer>("LeftColumn"));
  // The clock above the seed button: the button's tooltip opens below the mouse, where it
  // would otherwise hide the clock.
  _clock = left_column->add_child(UiKit::label("07:30", 26, UiKit::ACCENT));
  _clock->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _seed_button = left_column->add_child(UiKit::button("SEED", 20));
  _seed_button->set_flat(true);
  _seed_button->tooltip = "Copy seed";
  _seed_button->pressed.connect(*this, [this] { _copy_seed(); });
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
  _score_row = score_row;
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
  _recentre = bottom->add_child(UiKit::button(RECENTRE_TEXT, 28));
  _recentre->name = "Recentre";
  _recentre->tooltip = "Back to the start view";
  _recentre->set_min_size(RECENTRE_BUTTON_SIZE);
  _recentre->set_align(SizeAlign::FILL, SizeAlign::END);
  _recentre->pressed.connect(*this, [this] { recentre_pressed.emit(); });
  // The muted mark sits just above the speed button, in the speed button's own column.
  auto* speed_column = pass_through(bottom->make_child<VBoxContainer>("SpeedColumn"));
  speed_column->set_separation(2.0F);
  speed_column->set_align(SizeAlign::FILL, SizeAlign::END);
  _muted = speed_column->add_child(UiKit::label(MUTED_TEXT, 18, UiKit::MUTED));
  _muted->name = "Muted";
  _muted->set_text_align(TextAlign::CENTER, TextAlign::END);
  _muted->set_visible(false);
  _speed = speed_column->add_child(UiKit::button("1x", 28));
  _speed->set_min_size(CORNER_BUTTON_SIZE);
  _speed->pressed.connect(*this, [this] { speed_pressed.emit(); });
  _pause = bottom->add_child(UiKit::button("II", 28));
  _pause->set_align(SizeAlign::FILL, SizeAlign::END);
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

  _lane = _make_mark("LaneClear", 22, LANE_CLEAR_COLOR);
  _lane->set_text(LANE_CLEAR_TEXT);
  // The badges and arrows are made once, all of them: a HUD that grew a label for every wreck
  // ever marked would hold more nodes level after level.
  while (_aids.size() < MAX_LIGHT_AIDS) _aids.push_back(_make_mark("Aid" + std::to_string(_aids.size()), AID_SIZE, UiKit::TEXT));
  while (_markers.size() < MAX_EDGE_MARKERS) {
    _markers.push_back(_make_mark("Mark" + std::to_string(_markers.size()), AID_SIZE, CRASH_MARK_COLOR));
  }

  _toast_probe = add_child(UiKit::label("QUEUE JUMPER!", TOAST_SIZE, TOAST_COLOR));
  _toast_probe->name = "ToastProbe";
  _toast_probe->set_anchors({0.0F, 0.0F, 0.0F, 0.0F});
  _toast_probe->opacity = 0.0F;  // laid out for its size, never drawn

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

  _blocking = {_left, _right, _speed, _pause, _shift_panel, _recentre};
}

Label* Hud::_make_mark(std::string node_name, int size, const Color& colour) {
  Label* l = add_child(UiKit::label("", size, colour));
  l->name = std::move(node_name);
  l->set_anchors({0.0F, 0.0F, 0.0F, 0.0F});
  l->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  l->set_visible(false);
  return l;
}

void Hud::_set_compact(bool compact) {
  if (compact == _compact) return;
  _compact = compact;
  // Font sizes of the usual HUD and of the compact one, panel by panel.
  const auto size = [compact](int usual, int small) { return compact ? small : usual; };
  _margin->set_margins_all(compact ? COMPACT_MARGIN : MARGIN);
  _seed_button->set_font_size(size(20, 13));
  _clock->set_font_size(size(26, 19));
  _score->set_font_size(size(30, 18));
  _honk_cost->set_font_size(size(24, 15));
  _muted->set_font_size(size(18, 13));
  _lane->set_font_size(size(22, 16));
  _score_row->set_separation(compact ? 4.0F : 10.0F);
  // Panels with half the usual room round their texts.
  ThemeRef tight;
  if (compact) {
    tight = UiKit::make_theme();
    StyleBoxRef panel = UiKit::panel_style();
    panel->set_content_margin_all(6.0F);
    tight->set_style("PanelContainer", "panel", panel);
  }
  for (PanelContainer* p : {_left, _right, _shift_panel}) p->set_theme(tight);
  _through->set_font_size(size(20, 15));
  _crashes->set_font_size(size(20, 15));
  _shift_left->set_font_size(size(30, 21));
  _hint->set_font_size(size(22, 17));
  for (Label* l : {_clock, _score, _honk_cost, _through, _crashes, _shift_left, _hint, _muted, _lane}) {
    l->set_outline(UiKit::outline_size_for(l->font_size()), UiKit::OUTLINE);
  }
  _hint_lines_width = -1.0F;
  _request_another_pass();
}

void Hud::_arrange() {
  _set_compact(rect().size.x < COMPACT_BELOW.x || rect().size.y < COMPACT_BELOW.y);
  const float margin = _compact ? COMPACT_MARGIN : MARGIN;
  Control::_arrange();
  // Where the corner panels reach lower than the toast line (stacked on a narrow view, or
  // grown to a thumb's height at a small UI scale) and the toast's text is wide enough to
  // meet them, the toast comes down below them.
  const glm::vec2 a = _left->minimum_size();
  const glm::vec2 b = _right->minimum_size();
  const std::optional<glm::vec2> m =
      _shift_panel->visible ? std::optional(_shift_panel->minimum_size()) : std::nullopt;
  const CornerPlaces at(rect().size.x - 2.0F * margin, a, m, b);
  const float panels_bottom = margin + at.bottom;
  // Only where the centred text itself would reach a panel: at 1280 x 720 it clears them all.
  // (The wider of the toast now and a long one, so the line keeps one place whatever it says.)
  const float half_text = std::max(_toast->minimum_size().x, _toast_probe->minimum_size().x) * 0.5F;
  const float middle = rect().center().x;
  const float left_end = margin + std::max(at.first.right(), m ? at.middle.right() : 0.0F);
  const float right_end = rect().right() - margin - b.x;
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
    // Above the corner buttons and the muted mark over them.
    const float row = CORNER_BUTTON_SIZE.y + (_muted->visible ? _muted->minimum_size().y + 2.0F : 0.0F);
    const float above = _compact || _muted->visible ? row + 2.0F * margin : HINT_BOTTOM;
    _set_rect(*_hint, UiRect(r.left() + margin, r.bottom() - above - height, r.size.x - 2.0F * margin, height));
  }
  // Even lines for the width the hint has now (a little under it, so the label's own
  // wrapping never breaks them again).
  const float width = _hint->rect().size.x;
  if (width != _hint_lines_width) {
    _hint_lines_width = width;
    std::string text;
    for (const std::string& line : balanced_lines(HINT_TEXT, _hint->font_size(), width - 2.0F)) {
      text += (text.empty() ? "" : "\n") + line;
    }
    if (text != _hint->text()) {
      _hint->set_text(text);
      _request_another_pass();
    }
  }
  _toast_home = _toast->rect();
  _hint_home = _hint->rect();
  _set_rect(*_toast, UiRect(_toast_home.pos + glm::vec2(0.0F, _toast_dy), _toast_home.size));
  _set_rect(*_hint, UiRect(_hint_home.pos + glm::vec2(0.0F, _hint_dy), _hint_home.size));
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
  return _clear_place(UiRect(p.x - size.x * 0.5F, p.y - size.y * 0.5F - rise, size.x, size.y + rise), FLOAT_EDGE);
}

std::optional<UiRect> Hud::_clear_place(UiRect r, float inset, const std::vector<UiRect>& avoid) const {
  const UiRect view(glm::vec2(inset), view_size() - glm::vec2(2.0F * inset));
  if (r.size.x > view.size.x || r.size.y > view.size.y) return std::nullopt;
  const auto clamped = [&view](UiRect q) {
    q.pos = glm::clamp(q.pos, view.pos, view.end() - q.size);
    return q;
  };
  const UiRect home = clamped(r);
  std::vector<UiRect> areas = blocking_rects();
  areas.insert(areas.end(), avoid.begin(), avoid.end());
  const auto clear = [&areas](const UiRect& q) {
    return std::none_of(areas.begin(), areas.end(), [&q](const UiRect& a) { return a.overlaps(q); });
  };
  if (clear(home)) return home;
  // Where it may go instead: against each side of an area it meets, and from there against
  // each side of the next area met (a gap between two panels), kept in view. The nearest
  // clear one wins.
  std::vector<UiRect> tries{home};
  for (int round = 0; round < 2; ++round) {
    const std::vector<UiRect> from = tries;
    for (const UiRect& q : from) {
      for (const UiRect& a : areas) {
        if (!a.overlaps(q)) continue;
        // A pixel's gap beyond the side, so rounding on the way to layer pixels and back
        // never leaves the two touching by a hair.
        constexpr float GAP = 1.0F;
        for (const glm::vec2 m : {glm::vec2(a.left() - q.right() - GAP, 0.0F), glm::vec2(a.right() - q.left() + GAP, 0.0F),
                                  glm::vec2(0.0F, a.top() - q.bottom() - GAP), glm::vec2(0.0F, a.bottom() - q.top() + GAP)}) {
          tries.push_back(clamped(UiRect(q.pos + m, q.size)));
        }
      }
    }
  }
  std::optional<UiRect> best;
  for (const UiRect& q : tries) {
    if (!clear(q)) continue;
    if (!best || glm::length(q.pos - home.pos) < glm::length(best->pos - home.pos)) best = q;
  }
  return best;
}

// ---- aids for the core skill ----------------------------------------------------------------

const char* Hud::arrow_for(glm::vec2 dir) {
  // Eight sectors of 45 degrees, the first centred on the right, turning clockwise on the
  // screen (y points down).
  static constexpr std::array<const char*, 8> ARROWS{"\u2192", "\u2198", "\u2193", "\u2199",
                                                     "\u2190", "\u2196", "\u2191", "\u2197"};
  if (dir == glm::vec2(0.0F)) return ARROWS[0];
  const double turns = std::atan2(static_cast<double>(dir.y), static_cast<double>(dir.x)) / (2.0 * std::numbers::pi);
  const auto sector = static_cast<int>(std::lround(turns * 8.0));
  return ARROWS[static_cast<std::size_t>((sector % 8 + 8) % 8)];
}

glm::vec2 Hud::edge_point(const UiRect& view, glm::vec2 half, glm::vec2 p) {
  const glm::vec2 c = view.center();
  const glm::vec2 room = glm::max(view.size * 0.5F - half, glm::vec2(0.0F));
  const glm::vec2 d = p - c;
  float t = 1.0F;
  for (int axis = 0; axis < 2; ++axis) {
    if (std::abs(d[axis]) > room[axis]) t = std::min(t, room[axis] / std::abs(d[axis]));
  }
  return c + d * t;
}

void Hud::_show_at(Label& l, glm::vec2 c, std::vector<UiRect>& placed, const std::vector<UiRect>& soft) {
  const float s = ui_scale();
  const glm::vec2 size = l.minimum_size() * s;
  const UiRect want(c - size * 0.5F, size);
  // Clear of everything else shown where it can be, else at least of the panels, the buttons
  // and the marks placed before it.
  std::vector<UiRect> all = placed;
  all.insert(all.end(), soft.begin(), soft.end());
  std::optional<UiRect> at = _clear_place(want, EDGE_INSET * s, all);
  if (!at) at = _clear_place(want, EDGE_INSET * s, placed);
  l.set_visible(at.has_value());
  if (!at) return;  // no room clear of the panels: better none than one over the score
  placed.push_back(*at);
  const glm::vec2 p = at->pos / s;
  // Already there (to within float rounding of the offsets): no new layout.
  const auto near = [](glm::vec2 a, glm::vec2 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec2(0.01F))); };
  if (near(l.rect().pos, p) && near(l.rect().size, l.minimum_size())) return;
  const glm::vec2 q = p + l.minimum_size();
  l.set_offsets({p.x, p.y, q.x, q.y});
}

void Hud::set_light_aids(const std::vector<LightAid>& aids) {
  _aid_data = aids;
  _place_aids();
}

void Hud::set_lane_clear(bool clear) {
  _lane_clear = clear;
  _place_aids();
}

void Hud::set_edge_markers(const std::vector<EdgeMarker>& markers) {
  _marker_data = markers;
  _place_aids();
}

void Hud::set_muted(bool muted) { _muted->set_visible(muted); }

void Hud::_place_aids() {
  const float s = ui_scale();
  const UiRect view(glm::vec2(0.0F), view_size());
  const UiRect inner(glm::vec2(EDGE_INSET * s), view.size - glm::vec2(2.0F * EDGE_INSET * s));
  // First every text, so that one layout gives every size.
  for (std::size_t i = 0; i < _aids.size(); ++i) {
    if (i >= _aid_data.size()) {
      _aids[i]->set_visible(false);
      continue;
    }
    const LightAid& a = _aid_data[i];
    const std::string count = std::to_string(std::max(0, a.waiting)) + " waiting";
    _aids[i]->set_visible(true);
    _aids[i]->set_text(inner.contains(a.screen) ? count : std::string(arrow_for(a.screen - view.center())) + " " + count);
  }
  _lane->set_visible(_lane_clear);
  static constexpr std::array<const char*, 3> WORDS{"CRASH", "STUCK", "QUEUE"};
  static constexpr std::array<Color, 3> COLOURS{CRASH_MARK_COLOR, STUCK_MARK_COLOR, QUEUE_MARK_COLOR};
  for (std::size_t i = 0; i < _markers.size(); ++i) {
    if (i >= _marker_data.size() || inner.contains(_marker_data[i].screen)) {
      _markers[i]->set_visible(false);
      continue;
    }
    const EdgeMarker& m = _marker_data[i];
    const auto kind = static_cast<std::size_t>(m.kind);
    _markers[i]->set_text(std::string(arrow_for(m.screen - view.center())) + " " + WORDS[kind]);
    _markers[i]->set_color(COLOURS[kind]);
    _markers[i]->set_visible(true);
  }
  ensure_layout();
  // Then the places: the lane sign first (it has the fewest places to go), then the badges,
  // then the arrows, each clear of those before it.
  // Besides the panels and buttons, they keep off the muted mark and what the shell keeps
  // clear (the lights: a mark with no room beside a light is better left out than laid over
  // it, where it would hide the light's TAP), and the hint and the toast where there is room.
  std::vector<UiRect> placed = _keep_clear;
  if (_muted->is_visible_in_tree()) placed.push_back(_muted->screen_rect());
  std::vector<UiRect> soft;
  if (_hint->opacity > 0.0F) soft.push_back(_hint->screen_rect());
  if (_toast->opacity > 0.0F) soft.push_back(_toast_ink(_toast_dy));
  if (_lane_clear) {
    const float top = (_compact ? COMPACT_MARGIN : MARGIN) * s;
    _show_at(*_lane, {view.center().x, top + _lane->minimum_size().y * s * 0.5F}, placed, soft);
  }
  for (std::size_t i = 0; i < _aid_data.size() && i < _aids.size(); ++i) {
    Label& l = *_aids[i];
    const glm::vec2 half = l.minimum_size() * s * 0.5F;
    const glm::vec2 p = _aid_data[i].screen;
    // In view, centred a little below the light's tap point (above it are the light's own
    // head and its TAP hint); out of view, at the edge on the way to it.
    const glm::vec2 c = inner.contains(p) ? p + glm::vec2(0.0F, AID_DROP * s + half.y) : edge_point(inner, half, p);
    _show_at(l, c, placed, soft);
  }
  for (std::size_t i = 0; i < _marker_data.size() && i < _markers.size(); ++i) {
    Label& l = *_markers[i];
    if (inner.contains(_marker_data[i].screen)) continue;
    _show_at(l, edge_point(inner, l.minimum_size() * s * 0.5F, _marker_data[i].screen), placed, soft);
  }
}

// ---- the hint and the toast line -------------------------------------------------------------

std::vector<std::string> Hud::balanced_lines(std::string_view text, int font_size, float width) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find(' ', i), text.size());
    if (end > i) words.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
  if (words.empty()) return {};
  // First fit at a width: each line takes words while they fit.
  const auto fill = [&words, font_size](float w) {
    std::vector<std::string> lines{words.front()};
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string longer = lines.back() + " " + words[i];
      if (Label::measure(longer, font_size) <= w) {
        lines.back() = std::move(longer);
      } else {
        lines.push_back(words[i]);
      }
    }
    return lines;
  };
  const std::size_t count = fill(width).size();
  if (count <= 1) return fill(width);
  // The narrowest width that still takes no more lines: the longest line as short as can be.
  float lo = 0.0F;
  for (const std::string& w : words) lo = std::max(lo, Label::measure(w, font_size));
  float hi = std::max(width, lo);
  for (int i = 0; i < 24 && hi - lo > 0.25F; ++i) {
    const float mid = 0.5F * (lo + hi);
    if (fill(mid).size() <= count) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // Lines may use the whole width again where that lets a break fall between sentences.
  const float limit = std::max(width, lo);
  // As many lines as first fit takes, broken where the lines come out most even: the least
  // sum of squared room left on each line, the last included (so never one lone word).
  const std::size_t n = words.size();
  const auto line_of = [&words](std::size_t from, std::size_t to) {
    std::string l = words[from];
    for (std::size_t i = from + 1; i < to; ++i) l += " " + words[i];
    return l;
  };
  constexpr double NONE = 1e300;
  // best[k][i]: the least cost of the first i words in k lines; from[k][i] where the last began.
  std::vector<std::vector<double>> best(count + 1, std::vector<double>(n + 1, NONE));
  std::vector<std::vector<std::size_t>> from(count + 1, std::vector<std::size_t>(n + 1, 0));
  best[0][0] = 0.0;
  for (std::size_t k = 1; k <= count; ++k) {
    for (std::size_t i = k; i <= n; ++i) {
      for (std::size_t j = i; j-- > k - 1;) {
        if (best[k - 1][j] >= NONE) continue;
        const float w = Label::measure(line_of(j, i), font_size);
        if (w > limit) break;  // longer lines from further back only grow
        // A lone word never ends the text; a line that ends a sentence costs less, so the
        // breaks fall between sentences where the lengths allow.
        if (k == count && i == n && i - j == 1 && count > 1) continue;
        const double room = static_cast<double>(hi - w);
        const bool sentence_end = i < n && (words[i - 1].back() == '.' || words[i - 1].back() == '!' || words[i - 1].back() == '?');
        const double cost = best[k - 1][j] + room * room - (sentence_end ? 0.02 * static_cast<double>(hi * hi) : 0.0);
        if (cost < best[k][i]) {
          best[k][i] = cost;
          from[k][i] = j;
        }
      }
    }
  }
  if (best[count][n] >= NONE) return fill(hi);
  std::vector<std::string> lines(count);
  for (std::size_t k = count, i = n; k > 0; --k) {
    lines[k - 1] = line_of(from[k][i], i);
    i = from[k][i];
  }
  return lines;
}

void Hud::set_keep_clear(std::vector<UiRect> rects) {
  _keep_clear = std::move(rects);
  _place_messages();
}

UiRect Hud::_toast_ink(float dy) const {
  const float s = ui_scale();
  const float text = std::max(_toast->minimum_size().x, _toast_probe->minimum_size().x);
  const float width = std::min(text, TOAST_MAX_WIDTH * view_size().x / s) * s;
  const float height = std::max(_toast->minimum_size().y, _toast_probe->minimum_size().y) * s;
  const float top = (_toast_home.top() + dy) * s;
  return {view_size().x * 0.5F - width * 0.5F, top, width, height};
}

void Hud::_place_messages() {
  ensure_layout();
  const float s = ui_scale();
  const float view_height = view_size().y;
  const std::vector<UiRect> areas = blocking_rects();
  const auto meets = [](const std::vector<UiRect>& rs, const UiRect& r) {
    return std::any_of(rs.begin(), rs.end(), [&r](const UiRect& a) { return a.overlaps(r); });
  };
  // The least move up or down (layer pixels) that takes `at(dy)` off every keep-clear
  // rectangle while it stays in view and off the panels; no move where none does.
  const auto least_move = [&](const auto& at) {
    std::vector<float> tries{0.0F};
    for (int round = 0; round < 2; ++round) {
      const std::vector<float> from = tries;
      for (const float dy : from) {
        const UiRect r = at(dy);
        for (const UiRect& k : _keep_clear) {
          if (!k.overlaps(r)) continue;
          tries.push_back(dy + (k.bottom() + CornerRow::GAP * s - r.top()) / s);
          tries.push_back(dy + (k.top() - CornerRow::GAP * s - r.bottom()) / s);
        }
      }
    }
    std::optional<float> best;
    for (const float dy : tries) {
      const UiRect r = at(dy);
      if (r.top() < 0.0F || r.bottom() > view_height || meets(_keep_clear, r) || meets(areas, r)) continue;
      if (!best || std::abs(dy) < std::abs(*best)) best = dy;
    }
    return best.value_or(0.0F);
  };
  const float toast_dy = least_move([this](float dy) { return _toast_ink(dy); });
  const float hint_dy =
      least_move([this, s](float dy) { return UiRect(_hint_home.pos.x * s, (_hint_home.top() + dy) * s, _hint_home.size.x * s, _hint_home.size.y * s); });
  if (toast_dy != _toast_dy || hint_dy != _hint_dy) {
    _toast_dy = toast_dy;
    _hint_dy = hint_dy;
    queue_layout();
    ensure_layout();
  }
}

void Hud::set_corner_buttons_visible(bool show_buttons) {
  _speed->set_visible(show_buttons);
  _pause->set_visible(show_buttons);
  _recentre->set_visible(show_buttons);
}

void Hud::show_start_hint() {
  _place_messages();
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
  _place_messages();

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
  // Laid out and moved clear whether or not they show now: where they will show.
  auto* self = const_cast<Hud*>(this);
  self->_place_messages();
  return {_hint->screen_rect(), _toast_ink(_toast_dy)};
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
