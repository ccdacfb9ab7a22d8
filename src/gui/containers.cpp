/*
 * Computes how much room each container needs and where its children go. The two halves mirror
 * each other: _content_min_size() adds up the children's minimum sizes and whatever margins or
 * gaps the container puts around them, and _arrange() takes the same amounts off the rectangle it
 * was given before placing the children. Setters that affect the layout only store the value and
 * queue a new layout. The scroll area also keeps state between layouts: its content height is
 * measured in _arrange(), and the scroll limit depends on it.
 */
#include "gui/containers.h"

#include <algorithm>

#include "gui/draw_context.h"

// --- MarginContainer ---

MarginContainer::MarginContainer(std::string node_name) : Control(std::move(node_name)) {
  pointer_filter = PointerFilter::PASS;
}

void MarginContainer::set_margins(const glm::vec4& m) {
  _margins = m;
  queue_layout();
}

glm::vec2 MarginContainer::_content_min_size() const {
  glm::vec2 m(0.0F);
  // The children share one rectangle, so the largest width and the largest height count, not the
  // sum.
  for (const Control* c : _layout_children()) m = glm::max(m, c->minimum_size());
  return m + glm::vec2(_margins.x + _margins.z, _margins.y + _margins.w);
}

void MarginContainer::_arrange() {
  // A rectangle smaller than its margins gives an inner size of 0, never a negative one.
  const UiRect inner(rect().pos + glm::vec2(_margins.x, _margins.y),
                     glm::max(rect().size - glm::vec2(_margins.x + _margins.z, _margins.y + _margins.w), glm::vec2(0)));
  for (Control* c : _layout_children()) _fit_child(*c, inner);
}

// --- BoxContainer ---

BoxContainer::BoxContainer(bool vertical, std::string node_name)
    : Control(std::move(node_name)), _vertical(vertical) {
  pointer_filter = PointerFilter::PASS;
}

void BoxContainer::set_separation(float pixels) {
  _separation = std::max(0.0F, pixels);
  queue_layout();
}

glm::vec2 BoxContainer::_content_min_size() const {
  const std::vector<Control*> kids = _layout_children();
  // Index of the glm component the children are stacked along: 1 is y, 0 is x.
  const int along = _vertical ? 1 : 0;
  const int across = 1 - along;
  glm::vec2 m(0.0F);
  for (const Control* c : kids) {
    m[along] += c->minimum_size()[along];
    m[across] = std::max(m[across], c->minimum_size()[across]);
  }
  if (kids.size() > 1) m[along] += _separation * static_cast<float>(kids.size() - 1);
  return m;
}

void BoxContainer::_arrange() {
  const std::vector<Control*> kids = _layout_children();
  if (kids.empty()) return;
  const int along = _vertical ? 1 : 0;
  const int across = 1 - along;
  float needed = _separation * static_cast<float>(kids.size() - 1);
  int expanding = 0;
  for (const Control* c : kids) {
    needed += c->minimum_size()[along];
    if (_vertical ? c->expand_v() : c->expand_h()) ++expanding;
  }
  // With a length of 300, a separation of 4 and three children of 50, 60 and 70, needed is 188 and
  // spare 112; two expanding children get 56 each. When the box is too short, spare is 0 and the
  // children keep their minimum lengths, running past its end.
  const float spare = std::max(0.0F, rect().size[along] - needed);
  const float share = expanding > 0 ? spare / static_cast<float>(expanding) : 0.0F;
  float at = rect().pos[along];
  for (Control* c : kids) {
    float length = c->minimum_size()[along];
    if (_vertical ? c->expand_v() : c->expand_h()) length += share;
    glm::vec2 pos = rect().pos;
    glm::vec2 size = rect().size;
    pos[along] = at;
    size[along] = length;
    // Along the box the slot is the child's own; only across does its alignment count.
    UiRect slot(pos, size);
    // The fit settles the position and size across the box. Its result along the box is then
    // overwritten, so that a child's alignment cannot shift or shrink it inside its slot and the
    // next child still starts where this one's slot ends.
    _fit_child(*c, slot);
    UiRect placed = c->rect();
    placed.pos[along] = pos[along];
    placed.size[along] = length;
    _set_rect(*c, placed);
    (void)across;
    at += length + _separation;
  }
}

// --- CenterContainer ---

CenterContainer::CenterContainer(std::string node_name) : Control(std::move(node_name)) {
  pointer_filter = PointerFilter::PASS;
}

void CenterContainer::set_clamp_margin(float pixels) {
  _clamp_margin = std::max(0.0F, pixels);
  queue_layout();
}

glm::vec2 CenterContainer::_content_min_size() const {
  // A clamping centre makes room for an oversized child itself, so it asks for none.
  if (_clamp_margin > 0.0F) return glm::vec2(0.0F);
  glm::vec2 m(0.0F);
  for (const Control* c : _layout_children()) m = glm::max(m, c->minimum_size());
  return m;
}

void CenterContainer::_arrange() {
  // Even without a clamp margin the room is the rectangle itself, so a child is never made larger
  // than it. In a width of 200 with a margin of 10, a child asking for 250 gets 180 and starts 10
  // in.
  const glm::vec2 room = glm::max(rect().size - glm::vec2(2.0F * _clamp_margin), glm::vec2(0.0F));
  for (Control* c : _layout_children()) {
    const glm::vec2 size = glm::min(c->minimum_size(), room);
    _set_rect(*c, UiRect(rect().pos + (rect().size - size) * 0.5F, size));
  }
}

// --- PanelContainer ---

PanelContainer::PanelContainer(std::string node_name) : Control(std::move(node_name)) {}

void PanelContainer::set_style(StyleBoxRef s) {
  _style = std::move(s);
  queue_layout();
}

// Looked up on each call, so measuring, arranging and drawing each have to cope with a null style
// when the theme has none.
StyleBoxRef PanelContainer::style() const { return _style ? _style : theme_style("PanelContainer", "panel"); }

glm::vec2 PanelContainer::_content_min_size() const {
  glm::vec2 m(0.0F);
  for (const Control* c : _layout_children()) m = glm::max(m, c->minimum_size());
  if (const StyleBoxRef s = style()) m += glm::vec2(s->margin_width(), s->margin_height());
  return m;
}

void PanelContainer::_arrange() {
  UiRect inner = rect();
  if (const StyleBoxRef s = style()) {
    inner.pos += glm::vec2(s->margin_left(), s->margin_top());
    inner.size = glm::max(inner.size - glm::vec2(s->margin_width(), s->margin_height()), glm::vec2(0.0F));
  }
  for (Control* c : _layout_children()) _fit_child(*c, inner);
}

void PanelContainer::_draw(DrawContext& ctx) const {
  if (const StyleBoxRef s = style()) ctx.box(rect(), *s);
}

// --- ScrollContainer ---

ScrollContainer::ScrollContainer(std::string node_name) : Control(std::move(node_name)) {}

void ScrollContainer::set_follow_content(bool follow) {
  _follow_content = follow;
  queue_layout();
}

Control* ScrollContainer::_content() const {
  const std::vector<Control*> kids = _layout_children();
  return kids.empty() ? nullptr : kids.front();
}

glm::vec2 ScrollContainer::_content_min_size() const {
  const Control* c = _content();
  if (c == nullptr) return glm::vec2(0.0F);
  // The width is asked for in either mode, since there is no sideways scrolling to reach content
  // that is cut off.
  return {c->minimum_size().x, _follow_content ? c->minimum_size().y : 0.0F};
}

// Uses the height from the last _arrange(); before the first one it is 0, so set_scroll() can then
// only give 0.
float ScrollContainer::max_scroll() const { return std::max(0.0F, _content_height - rect().size.y); }

void ScrollContainer::set_scroll(float pixels) {
  const float clamped = std::clamp(pixels, 0.0F, max_scroll());
  if (clamped == _scroll) return;
  _scroll = clamped;
  queue_layout();
}

void ScrollContainer::_arrange() {
  Control* c = _content();
  if (c == nullptr) {
    _content_height = 0.0F;
    _scroll = 0.0F;
    return;
  }
  // Content shorter than the area is stretched to fill it, which also makes max_scroll() 0.
  _content_height = std::max(c->minimum_size().y, rect().size.y);
  // Must follow the new content height: when the content shrinks or the area grows, the old offset
  // may lie beyond the new end.
  _scroll = std::clamp(_scroll, 0.0F, max_scroll());
  _set_rect(*c, UiRect(rect().pos - glm::vec2(0.0F, _scroll), glm::vec2(rect().size.x, _content_height)));
}

// Tells whether a scroll in this direction would still move the content; at either end it answers
// false for going further. A dy of 0 asks only whether there is anything to scroll.
bool ScrollContainer::_can_scroll(float dy) const {
  if (max_scroll() <= 0.0F) return false;
  if (dy > 0.0F) return _scroll < max_scroll();
  if (dy < 0.0F) return _scroll > 0.0F;
  return true;
}

void ScrollContainer::_scroll_by(float dy) { set_scroll(_scroll + dy); }

void ScrollContainer::_pointer(const PointerEvent& event) {
  // Dragging moves the content with the finger; view pixels become layer pixels here.
  const float k = std::max(1e-6F, screen_transform().scale.y);
  switch (event.type) {
    case PointerEvent::Type::PRESS:
      // The latest press takes over the drag, and moves of other fingers are ignored from then on.
      _drag_finger = event.index;
      _drag_start_scroll = _scroll;
      break;
    case PointerEvent::Type::DRAG:
      if (event.index == _drag_finger) {
        // Measured from the press rather than from the last event, so clamping and rounding do not
        // add up. From a scroll of 100, a finger moving up 40 view pixels at scale 2 gives 100 +
        // 20 = 120.
        set_scroll(_drag_start_scroll - (event.position.y - event.press_position.y) / k);
      }
      break;
    case PointerEvent::Type::RELEASE:
    case PointerEvent::Type::CANCEL:
      // Lifting another finger leaves the running drag alone.
      if (event.index == _drag_finger) _drag_finger = -1;
      break;
  }
}
