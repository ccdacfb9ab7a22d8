/*
 * Edits a single line of text held as code points, with the caret as an index between them; UTF-8
 * appears at the edges. A word still being composed lives apart in _composition: it is shown at
 * the caret but stays out of text() until committed. Edits change this state and ask for a layout,
 * and _arrange then rebuilds the caret stops, scroll and glyph quads from the shown text. _draw
 * and _pointer read those results, so they work on the text as last laid out.
 */
#include "gui/line_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/unicode.h"
#include "gui/draw_context.h"
#include "text/sdf_font.h"

namespace {

// Typed or pasted text as the field keeps it: no control characters (C0, DEL, C1), so a
// pasted line break or tab never splits the single line.
std::u32string cleaned(std::string_view utf8) {
  std::u32string out = unicode::decode_utf8(utf8);
  std::erase_if(out, [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
  return out;
}

std::string encoded(const std::u32string& chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) unicode::append_utf8(out, c);
  return out;
}

}  // namespace

LineEdit::LineEdit(std::string node_name) : Control(std::move(node_name)) {}

std::string LineEdit::text() const { return encoded(_chars); }

void LineEdit::set_text(std::string_view utf8) {
  std::u32string next = cleaned(utf8);
  _all_selected = false;
  _composition.clear();
  _committed_composition.clear();
  // Compared before the move empties next. Setting the same text again still resets caret,
  // selection and composition, but emits nothing.
  const bool differs = next != _chars;
  _chars = std::move(next);
  _caret = _chars.size();
  queue_layout();
  if (differs) text_changed.emit(text());
}

void LineEdit::set_placeholder(std::string_view text) {
  _placeholder.assign(text);
  queue_layout();
}

void LineEdit::set_font_size(int size) {
  _font_size = size;
  queue_layout();
}

int LineEdit::font_size() const { return _font_size > 0 ? _font_size : theme_font_size(kind()); }

void LineEdit::set_caret(std::size_t position) {
  _all_selected = false;
  _caret = std::min(position, _chars.size());
  queue_layout();
}

std::size_t LineEdit::_shown_caret() const {
  // Counts in the shown text, where the composition sits at the caret: with four characters, the
  // caret at 2 and a composition of three, the shown caret is 5.
  return std::min(_caret, _chars.size()) + unicode::decode_utf8(_composition).size();
}

void LineEdit::_changed() {
  queue_layout();
  text_changed.emit(text());
}

bool LineEdit::_delete_selection() {
  if (!_all_selected) return false;
  _all_selected = false;
  _chars.clear();
  _caret = 0;
  return true;
}

void LineEdit::insert_text(std::string_view utf8) {
  const std::u32string add = cleaned(utf8);
  // Tested before the selection is deleted, so pasting nothing but line breaks leaves the selected
  // text alone.
  if (add.empty()) return;
  _delete_selection();
  _chars.insert(_caret, add);
  _caret += add.size();
  _changed();
}

void LineEdit::backspace() {
  // A selection is the whole deletion: the character before the caret is not removed on top of it.
  if (_delete_selection()) {
    _changed();
    return;
  }
  if (_caret == 0) return;
  // With "abc" and the caret at 2 this erases index 1, leaving "ac" with the caret at 1.
  _chars.erase(_caret - 1, 1);
  --_caret;
  _changed();
}

void LineEdit::delete_forward() {
  if (_delete_selection()) {
    _changed();
    return;
  }
  if (_caret >= _chars.size()) return;
  _chars.erase(_caret, 1);
  _changed();
}

void LineEdit::caret_left() { set_caret(_caret > 0 ? _caret - 1 : 0); }
// Stepping past the end is harmless because set_caret clamps to the text length.
void LineEdit::caret_right() { set_caret(_caret + 1); }
void LineEdit::caret_home() { set_caret(0); }
void LineEdit::caret_end() { set_caret(_chars.size()); }

void LineEdit::submit() { submitted.emit(text()); }

void LineEdit::select_all() {
  _all_selected = !_chars.empty();
  queue_layout();
}

void LineEdit::set_composition(std::string_view utf8) {
  _composition = encoded(cleaned(utf8));
  // A new word in progress: whatever was committed before is no longer the one to drop.
  if (!_composition.empty()) _committed_composition.clear();
  queue_layout();
}

void LineEdit::commit_composition() {
  if (_composition.empty()) return;
  // Emptied before the insert, so when text_changed fires the word is not both in the text and
  // still shown as a composition.
  const std::string typed = std::exchange(_composition, {});
  insert_text(typed);
  _committed_composition = typed;
}

void LineEdit::_type(std::string_view utf8) {
  // The input method commits what it was composing: when PLAY (or a lost focus) typed it
  // already, this is the same text once more.
  if (!_committed_composition.empty() && utf8 == _committed_composition) {
    // Forgotten after one match: if "wor" was committed on losing focus, the next typed "wor" is
    // dropped, but a second one is inserted as new text.
    _committed_composition.clear();
    return;
  }
  _committed_composition.clear();
  // The typed text replaces the word in progress, so that word must go first or both would show.
  _composition.clear();
  insert_text(utf8);
}

std::string LineEdit::_shown_text() const {
  if (_composition.empty()) return text();
  std::u32string shown = _chars;
  shown.insert(std::min(_caret, shown.size()), unicode::decode_utf8(_composition));
  return encoded(shown);
}

void LineEdit::_focus_changed(bool focused) {
  _focused = focused;
  // Ctrl may be released while another control has the focus, and this field would not hear of it;
  // a stale flag would turn a plain A into select all.
  _ctrl_down = false;
  // A word still being composed when the field lets go is kept, as the keyboard would.
  if (!focused) commit_composition();
  queue_layout();
}

bool LineEdit::_key(const InputEvent& event) {
  if (event.type == InputEvent::Type::TEXT) {
    if (event.composing) {
      set_composition(event.text);
    } else {
      _type(event.text);
    }
    return true;
  }
  if (event.type != InputEvent::Type::KEY) return false;
  if (event.key == Key::CTRL) _ctrl_down = event.pressed;
  if (event.pressed && event.key == Key::A && _ctrl_down) {
    select_all();
    return true;
  }
  if (event.pressed) {
    switch (event.key) {
      case Key::BACKSPACE: backspace(); break;
      case Key::DELETE: delete_forward(); break;
      case Key::LEFT: caret_left(); break;
      case Key::RIGHT: caret_right(); break;
      case Key::HOME: caret_home(); break;
      case Key::END: caret_end(); break;
      case Key::RETURN:
        // A held Return repeats with echo set, so one press submits once.
        if (!event.echo) submit();
        break;
      default: break;
    }
  }
  // Every other key belongs to the field too while it has the focus: typing a W must not
  // also pan the view.
  return true;
}

void LineEdit::_pointer(const PointerEvent& event) {
  // While a word is being composed the stops also cover its characters, so a stop's index would
  // not be a position in _chars.
  if (event.type != PointerEvent::Type::PRESS || _stops.empty() || !_composition.empty()) return;
  // The caret goes to the stop nearest the press.
  const UiTransform t = screen_transform();
  // Undoes the screen transform, then the box's left edge and the scroll, to reach the coordinates
  // of the stops. With stops at 0, 10 and 20, an x of 14 picks index 1; at exactly 15 the strict
  // comparison keeps the earlier stop.
  const float x = t.inverse(event.position).x - _content_rect().left() + _scroll_x;
  std::size_t best = 0;
  for (std::size_t i = 1; i < _stops.size(); ++i) {
    if (std::fabs(_stops[i] - x) < std::fabs(_stops[best] - x)) best = i;
  }
  set_caret(best);
}

UiRect LineEdit::_content_rect() const {
  UiRect r = rect();
  // Uses the "normal" margins even while focused, so the text does not shift when the "focus" box
  // is drawn instead.
  if (const StyleBoxRef s = theme_style(kind(), "normal")) {
    r.pos += glm::vec2(s->margin_left(), s->margin_top());
    r.size = glm::max(r.size - glm::vec2(s->margin_width(), s->margin_height()), glm::vec2(0.0F));
  }
  return r;
}

glm::vec2 LineEdit::_content_min_size() const {
  const float size = gui_text_size(static_cast<float>(font_size()));
  // Depends on the font size but not on the text, so typing does not change the field's minimum:
  // four text sizes wide and one line tall, plus margins.
  glm::vec2 m(size * 4.0F, text_ascent(gui_font(), size) + text_descent(gui_font(), size));
  if (const StyleBoxRef s = theme_style(kind(), "normal")) m += glm::vec2(s->margin_width(), s->margin_height());
  return m;
}

void LineEdit::_arrange() {
  SdfFont& font = gui_font();
  const float size = gui_text_size(static_cast<float>(font_size()));
  const std::string utf8 = _shown_text();
  _stops = caret_stops(font, utf8, size);
  const UiRect box = _content_rect();
  const float caret_x = _stops[std::min(_shown_caret(), _stops.size() - 1)];
  // Keep the caret inside the box, scrolling no further than the text needs.
  const float width = std::max(1.0F, box.size.x - 2.0F);
  if (caret_x - _scroll_x > width) _scroll_x = caret_x - width;
  if (caret_x - _scroll_x < 0.0F) _scroll_x = caret_x;
  // In a box 100 wide, width is 98 and a caret at 150 scrolls to 52. If deleting then leaves the
  // last stop at 60, the upper bound becomes 0 and the text slides back into full view.
  _scroll_x = std::clamp(_scroll_x, 0.0F, std::max(0.0F, _stops.back() - width));
  const float ascent = text_ascent(font, size);
  const float height = ascent + text_descent(font, size);
  const float baseline = box.top() + (box.size.y - height) * 0.5F + ascent;
  _quads.clear();
  if (!utf8.empty()) {
    // The scroll is baked into the quads here, so stop_x in _draw must subtract the same _scroll_x
    // to line up with them.
    append_line_quads(font, utf8, size, glm::vec2(box.left() - _scroll_x, baseline), _quads);
  } else if (!_placeholder.empty()) {
    _placeholder_block.set(_placeholder, static_cast<float>(font_size()), 0.0F);
    _placeholder_block.place(box, TextAlign::BEGIN, TextAlign::CENTER, _quads);
  }
}

void LineEdit::_draw(DrawContext& ctx) const {
  const StyleBoxRef style = theme_style(kind(), _focused ? "focus" : "normal");
  if (style) ctx.box(rect(), *style);
  const UiRect box = _content_rect();
  const float size = gui_text_size(static_cast<float>(font_size()));
  const Color colour = _chars.empty() && _composition.empty() ? theme_color(kind(), "font_placeholder_color") : theme_color(kind(), "font_color");
  // Pushed after the style box, whose border lies outside the content rectangle and would
  // otherwise be cut.
  const std::int32_t saved = ctx.push_clip(box);
  const float height = text_ascent(gui_font(), size) + text_descent(gui_font(), size);
  const float top = box.top() + (box.size.y - height) * 0.5F;
  const Color caret_colour = theme_color(kind(), "caret_color");
  // Clamped to the last stop, as the caret may point beyond the stops of the last layout.
  const auto stop_x = [&](std::size_t i) { return box.left() - _scroll_x + _stops[std::min(i, _stops.size() - 1)]; };
  if (_all_selected && !_stops.empty()) {
    // The selection: a band in the caret's colour behind the whole text.
    Color band = caret_colour;
    band.a *= 0.35F;
    ctx.fill(UiRect(stop_x(0), top, stop_x(_stops.size() - 1) - stop_x(0), height), band);
  }
  ctx.text(_quads, size, colour, Colors::TRANSPARENT, 0.0F);
  if (!_composition.empty() && !_stops.empty()) {
    // The word still being composed, underlined as input methods mark it.
    const float from = stop_x(std::min(_caret, _chars.size()));
    // Spans the composed characters: with the caret at 2 and three of them, the line runs from
    // stop 2 to stop 5.
    ctx.fill(UiRect(from, top + height - 2.0F, stop_x(_shown_caret()) - from, 2.0F), colour);
  }
  if (_focused && !_stops.empty()) {
    const float x = stop_x(_shown_caret());
    ctx.fill(UiRect(x - 1.0F, top, 2.0F, height), caret_colour);
  }
  ctx.clip = saved;
}
