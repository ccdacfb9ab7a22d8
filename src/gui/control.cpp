/*
 * Stores a widget's layout inputs and turns them into rectangles. Setters mark the owning layer
 * dirty, and nothing is measured until that layer runs its layout. A pass then makes two walks:
 * _compute_min settles minimum sizes from the leaves up, and _arrange_tree goes down from the
 * root, each control placing its children inside its own finished rectangle. Theme lookups and
 * screen_transform follow the parent chain on demand and cache nothing.
 */
#include "gui/control.h"

#include <algorithm>

#include "gui/layer.h"
#include "gui/router.h"

Control::Control(std::string node_name) : Node(std::move(node_name)) {}

Control::~Control() = default;

// The walk starts at this control, so a layer finds itself, and it ends at the first ancestor that
// is not a control: a widget below a plain scene node gets nullptr even if a layer sits further
// up.
Layer* Control::layer() const {
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    if (const auto* l = dynamic_cast<const Layer*>(n)) return const_cast<Layer*>(l);
    if (dynamic_cast<const Control*>(n) == nullptr) return nullptr;
  }
  return nullptr;
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

// Only raises a flag, so ten setter calls in a row cost one layout at the next ensure_layout.
// Without a layer it does nothing.
void Control::queue_layout() {
  if (Layer* l = layer()) l->_mark_dirty();
}

void Control::_request_another_pass() {
  if (Layer* l = layer()) l->_mark_another_pass();
}

void Control::set_min_size(const glm::vec2& size) {
  if (size == _custom_min) return;
  _custom_min = glm::max(size, glm::vec2(0.0F));
  queue_layout();
}

void Control::set_expand(bool horizontal, bool vertical) {
  _expand_h = horizontal;
  _expand_v = vertical;
  queue_layout();
}

void Control::set_align(SizeAlign horizontal, SizeAlign vertical) {
  _align_h = horizontal;
  _align_v = vertical;
  queue_layout();
}

void Control::set_anchors(const glm::vec4& anchors) {
  _anchors = anchors;
  queue_layout();
}

void Control::set_offsets(const glm::vec4& offsets) {
  _offsets = offsets;
  queue_layout();
}

void Control::set_grow(Grow horizontal, Grow vertical) {
  _grow_h = horizontal;
  _grow_v = vertical;
  queue_layout();
}

void Control::set_visible(bool show) {
  if (visible == show) return;
  visible = show;
  queue_layout();
  if (!show) {
    if (Layer* l = layer(); l != nullptr && l->_router_of() != nullptr) l->_router_of()->_on_hidden(*this);
  }
}

void Control::set_theme(ThemeRef theme) {
  _theme = std::move(theme);
  queue_layout();
}

UiTransform Control::screen_transform() const {
  UiTransform t;
  if (const auto* l = dynamic_cast<const Layer*>(this)) {
    t.scale = glm::vec2(l->ui_scale());
  } else if (const Control* p = parent_control()) {
    t = p->screen_transform();
  }
  // The control's own scale is applied inside its parent's transform, the same nesting
  // Layer::_paint builds, so the rectangle on screen matches what is drawn.
  if (draw_scale != glm::vec2(1.0F)) t = t.scaled_about(_rect.pos + pivot, draw_scale);
  return t;
}

UiRect Control::screen_rect() const { return screen_transform().apply(_rect); }

int Control::theme_font_size(std::string_view kind_name) const {
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c == nullptr) break;
    if (c->_theme) {
      if (const std::optional<int> size = c->_theme->font_size(kind_name)) return *size;
      // A theme's default size ends the search before any ancestor is asked: with a default of 18
      // and no entry for the kind here, the answer is 18 even if the parent's theme lists 24.
      if (c->_theme->default_font_size > 0) return c->_theme->default_font_size;
    }
  }
  if (const std::optional<int> size = default_theme().font_size(kind_name)) return *size;
  return default_theme().default_font_size;
}

StyleBoxRef Control::theme_style(std::string_view kind_name, std::string_view state) const {
  StyleBoxRef found;
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c == nullptr) break;
    if (c->_theme && c->_theme->find_style(kind_name, state, found)) return found;
  }
  default_theme().find_style(kind_name, state, found);
  return found;
}

Color Control::theme_color(std::string_view kind_name, std::string_view name) const {
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c == nullptr) break;
    if (c->_theme) {
      if (const std::optional<Color> color = c->_theme->color(kind_name, name)) return *color;
    }
  }
  return default_theme().color(kind_name, name).value_or(Colors::WHITE);
}

std::vector<Control*> Control::_layout_children() const {
  std::vector<Control*> out;
  for (std::size_t i = 0; i < child_count(); ++i) {
    auto* c = dynamic_cast<Control*>(child(i));
    if (c != nullptr && c->visible && !c->is_dying()) out.push_back(c);
  }
  return out;
}

void Control::_compute_min() {
  _laid_out_visible = visible;
  // Walks the raw children, not _layout_children, because hidden ones need their visibility
  // recorded too. Nothing below a hidden child is visited, which suffices since
  // _visibility_changed does not look there either.
  for (std::size_t i = 0; i < child_count(); ++i) {
    auto* c = dynamic_cast<Control*>(child(i));
    if (c == nullptr) continue;
    if (c->visible) {
      c->_compute_min();
    } else {
      c->_laid_out_visible = false;
    }
  }
  _min = glm::max(_custom_min, _content_min_size());
  if (_pressable()) {
    // The touch height is in view pixels, so dividing by the scale gives layer units: 40 at a
    // scale of 0.8 asks for 50.
    if (const Layer* l = layer()) _min.y = std::max(_min.y, Layer::MIN_TOUCH_HEIGHT / l->ui_scale());
  }
}

void Control::_arrange_tree() {
  // A control's rectangle must be final before its children are placed in it, hence parent first.
  _arrange();
  for (Control* c : _layout_children()) c->_arrange_tree();
}

void Control::_arrange() {
  for (Control* c : _layout_children()) {
    const glm::vec2 a0 = _rect.pos + _rect.size * glm::vec2(c->_anchors.x, c->_anchors.y);
    const glm::vec2 a1 = _rect.pos + _rect.size * glm::vec2(c->_anchors.z, c->_anchors.w);
    glm::vec2 p0 = a0 + glm::vec2(c->_offsets.x, c->_offsets.y);
    glm::vec2 p1 = a1 + glm::vec2(c->_offsets.z, c->_offsets.w);
    const auto grow = [](float& lo, float& hi, float need, Grow g) {
      // With lo 20, hi 60 and a need of 100, 60 is missing: END gives 20 to 120, BEGIN -40 to 60,
      // BOTH -10 to 90.
      const float missing = need - (hi - lo);
      if (missing <= 0.0F) return;
      switch (g) {
        case Grow::BEGIN: lo -= missing; break;
        case Grow::END: hi += missing; break;
        case Grow::BOTH:
          lo -= missing * 0.5F;
          hi += missing * 0.5F;
          break;
      }
    };
    grow(p0.x, p1.x, c->_min.x, c->_grow_h);
    grow(p0.y, p1.y, c->_min.y, c->_grow_v);
    c->_rect = UiRect(p0, p1 - p0);
  }
}

void Control::_fit_child(Control& child, const UiRect& slot) {
  UiRect r = slot;
  const auto place = [](float& pos, float& size, float slot_pos, float slot_size, float need, SizeAlign align) {
    if (align == SizeAlign::FILL) {
      pos = slot_pos;
      size = std::max(slot_size, 0.0F);
      return;
    }
    // A child is cut to its slot: in a slot at 10 of length 100, a centred need of 40 lands at 10
    // + 30 = 40, while a need of 150 takes 100 and starts at 10.
    size = std::min(need, std::max(slot_size, 0.0F));
    switch (align) {
      case SizeAlign::BEGIN: pos = slot_pos; break;
      case SizeAlign::CENTER: pos = slot_pos + (slot_size - size) * 0.5F; break;
      case SizeAlign::END: pos = slot_pos + slot_size - size; break;
      case SizeAlign::FILL: break;
    }
  };
  place(r.pos.x, r.size.x, slot.pos.x, slot.size.x, child._min.x, child._align_h);
  place(r.pos.y, r.size.y, slot.pos.y, slot.size.y, child._min.y, child._align_v);
  child._rect = r;
}
