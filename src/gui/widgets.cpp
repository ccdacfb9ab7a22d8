/*
 * Lays out and draws the leaf widgets. For text, the minimum size is measured into _block,
 * _arrange turns that block into _quads for the final rectangle, and _draw only submits them.
 * Setters that affect size or placement therefore queue a layout, while colours and button looks
 * are read afresh at each draw. A button's pointer and hover handlers only change its state, from
 * which look() picks style and text colour.
 */
#include "gui/widgets.h"

#include "gui/draw_context.h"

namespace {

// The size stops at zero: a width of 20 with margins of 8 and 8 leaves 4, and a width of 10 leaves
// 0, not -6. Without a style the rectangle is returned whole.
UiRect inset(const UiRect& r, const StyleBox* s) {
  if (s == nullptr) return r;
  return {r.pos + glm::vec2(s->margin_left(), s->margin_top()),
          glm::max(r.size - glm::vec2(s->margin_width(), s->margin_height()), glm::vec2(0.0F))};
}

}  // namespace

// --- ColorRect ---

ColorRect::ColorRect(std::string node_name, const Color& c) : Control(std::move(node_name)), color(c) {}

void ColorRect::_draw(DrawContext& ctx) const { ctx.fill(rect(), color); }

// --- Label ---

Label::Label(std::string node_name, std::string text) : Control(std::move(node_name)), _text(std::move(text)) {
  pointer_filter = PointerFilter::IGNORE;
}

void Label::set_text(std::string_view text) {
  if (text == _text) return;
  _text.assign(text);
  queue_layout();
}

void Label::set_font_size(int size) {
  if (size == _font_size) return;
  _font_size = size;
  queue_layout();
}

int Label::font_size() const { return _font_size > 0 ? _font_size : theme_font_size(kind()); }

Color Label::color() const { return _color ? *_color : theme_color(kind(), "font_color"); }

void Label::set_text_align(TextAlign horizontal, TextAlign vertical) {
  _h_align = horizontal;
  _v_align = vertical;
  queue_layout();
}

void Label::set_wrap(bool wrap) {
  if (wrap == _wrap) return;
  _wrap = wrap;
  queue_layout();
}

float Label::measure(std::string_view text, int font_size) {
  TextBlock b;
  b.set(text, static_cast<float>(font_size), 0.0F);
  return b.size().x;
}

// A wrapping label reports no width, so its text never forces its parent wider. Its height is that
// of the text at the last arranged width, which is 0 until _arrange has run.
glm::vec2 Label::_content_min_size() const {
  _block.set(_text, static_cast<float>(font_size()), _wrap ? _wrap_width : 0.0F);
  if (!_wrap) return _block.size();
  return {0.0F, _block.size().y};
}

// Wrapped height depends on a width known only here. If wrapping to the new width changes the
// height, the minimum size reported earlier is stale and another pass is requested. Remembering
// the width ends this: a pass that gives the same width skips the block.
void Label::_arrange() {
  if (_wrap && rect().size.x != _wrap_width) {
    _wrap_width = rect().size.x;
    const float before = _block.size().y;
    _block.set(_text, static_cast<float>(font_size()), _wrap_width);
    if (_block.size().y != before) _request_another_pass();
  }
  _quads.clear();
  _block.place(rect(), _h_align, _v_align, _quads);
}

void Label::_draw(DrawContext& ctx) const {
  ctx.text(_quads, _block.text_size(), color(), _outline_color, static_cast<float>(_outline_size));
}

// --- Button ---

Button::Button(std::string node_name, std::string text) : Control(std::move(node_name)), _text(std::move(text)) {}

void Button::set_text(std::string_view text) {
  if (text == _text) return;
  _text.assign(text);
  queue_layout();
}

void Button::set_font_size(int size) {
  if (size == _font_size) return;
  _font_size = size;
  queue_layout();
}

int Button::font_size() const { return _font_size > 0 ? _font_size : theme_font_size(kind()); }

void Button::set_flat(bool flat) { _flat = flat; }

void Button::set_text_align(TextAlign horizontal) {
  _align = horizontal;
  queue_layout();
}

// Held wins over hovered. A held button whose pointer has slid off falls back to hover or normal,
// showing that a release there won't press it.
Button::Look Button::look() const {
  if (_held_by >= 0 && _held_inside) return Look::PRESSED;
  if (_hovered) return Look::HOVER;
  return Look::NORMAL;
}

StyleBoxRef Button::current_style() const {
  switch (look()) {
    case Look::PRESSED: return theme_style(kind(), "pressed");
    case Look::HOVER: return theme_style(kind(), "hover");
    case Look::NORMAL: break;
  }
  return theme_style(kind(), "normal");
}

Color Button::current_text_color() const {
  switch (look()) {
    case Look::PRESSED: return theme_color(kind(), "font_pressed_color");
    case Look::HOVER: return theme_color(kind(), "font_hover_color");
    case Look::NORMAL: break;
  }
  return theme_color(kind(), "font_color");
}

void Button::set_shrink_text(bool shrink) {
  _shrink_text = shrink;
  queue_layout();
}

// Measured with the "normal" style whatever the look, as _arrange does too, so hovering or
// pressing never resizes the button or shifts its text.
glm::vec2 Button::_content_min_size() const {
  _block.set(_text, static_cast<float>(font_size()), 0.0F);
  glm::vec2 m = _block.size();
  if (_shrink_text) m.x = 0.0F;
  if (const StyleBoxRef s = theme_style(kind(), "normal")) m += glm::vec2(s->margin_width(), s->margin_height());
  return m;
}

void Button::_arrange() {
  const StyleBoxRef s = theme_style(kind(), "normal");
  const UiRect box = inset(rect(), s.get());
  const float nominal = static_cast<float>(font_size());
  _block.set(_text, nominal, 0.0F);
  if (_shrink_text && _block.size().x > box.size.x && _block.size().x > 0.0F) {
    // Scales the font by the ratio of room to text: size 16 with text 200 wide in a box of 100
    // gives 8.
    _block.set(_text, nominal * box.size.x / _block.size().x, 0.0F);
  }
  _quads.clear();
  _block.place(box, _align, TextAlign::CENTER, _quads);
}

void Button::_draw(DrawContext& ctx) const {
  if (!_flat) {
    if (const StyleBoxRef s = current_style()) ctx.box(rect(), *s);
  }
  ctx.text(_quads, _block.text_size(), current_text_color(), Colors::TRANSPARENT, 0.0F);
}

void Button::_hover_changed(bool hovered) { _hovered = hovered; }

// The first pointer to press owns the button until its release or cancel; events of other indices
// change nothing meanwhile. If finger 0 holds it, finger 1 can tap it without effect.
void Button::_pointer(const PointerEvent& event) {
  switch (event.type) {
    case PointerEvent::Type::PRESS:
      if (_held_by < 0) {
        _held_by = event.index;
        _held_inside = true;
      }
      break;
    case PointerEvent::Type::DRAG:
      // Sliding back inside restores the pressed look, and a release there still counts.
      if (event.index == _held_by) _held_inside = event.inside;
      break;
    case PointerEvent::Type::RELEASE:
      if (event.index == _held_by) {
        const bool press = event.inside;
        _held_by = -1;
        _held_inside = false;
        // Emitted after the hold is cleared, so handlers see a button that is no longer held.
        if (press) pressed.emit();
      }
      break;
    case PointerEvent::Type::CANCEL:
      if (event.index == _held_by) {
        _held_by = -1;
        _held_inside = false;
      }
      break;
  }
}
