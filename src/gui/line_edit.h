// LineEdit: a single-line text field. It takes the keyboard focus when pressed (the router
// drops it on a press elsewhere, on Escape and when the field is hidden) and, while it has
// it, edits its text: typed UTF-8 text goes in at the caret, Backspace and Delete remove the
// code point before or after it, Left, Right, Home and End move it, Ctrl+V pastes and Enter
// submits. Control characters never enter the text, and bytes that are not UTF-8 enter as
// U+FFFD. A text wider than the field scrolls so the caret stays in view.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/control.h"
#include "gui/text_block.h"
#include "scene/signal.h"

class LineEdit : public Control {
 public:
  explicit LineEdit(std::string node_name = {});
  std::string_view kind() const override { return "LineEdit"; }

  // Replaces the text (cleaned as typed text is) and puts the caret at its end.
  void set_text(std::string_view utf8);
  std::string text() const;
  void set_placeholder(std::string_view text);
  const std::string& placeholder() const { return _placeholder; }
  void set_font_size(int size);  // 0: the theme's
  int font_size() const;

  bool has_focus() const { return _focused; }
  // The caret as a count of code points before it.
  std::size_t caret() const { return _caret; }
  void set_caret(std::size_t position);
  std::size_t length() const { return _chars.size(); }

  // --- editing, as the keys do it ---
  void insert_text(std::string_view utf8);
  void backspace();
  void delete_forward();
  void caret_left();
  void caret_right();
  void caret_home();
  void caret_end();
  // Emits submitted with the text.
  void submit();

  Signal<std::string> submitted;
  Signal<std::string> text_changed;

  // How far the text is scrolled left to keep the caret in view, layer pixels.
  float scroll_x() const { return _scroll_x; }

 protected:
  void _pointer(const PointerEvent& event) override;
  bool _key(const InputEvent& event) override;
  void _paste(std::string_view text) override { insert_text(text); }
  bool _takes_focus() const override { return true; }
  void _focus_changed(bool focused) override;
  bool _pressable() const override { return true; }
  glm::vec2 _content_min_size() const override;
  void _arrange() override;
  void _draw(DrawContext& ctx) const override;

 private:
  UiRect _content_rect() const;
  void _changed();

  std::u32string _chars;
  std::size_t _caret = 0;
  std::string _placeholder;
  int _font_size = 0;
  bool _focused = false;
  float _scroll_x = 0.0F;
  std::vector<float> _stops;  // caret x before each code point and after the last
  std::vector<GlyphQuad> _quads;
  mutable TextBlock _placeholder_block;
};
