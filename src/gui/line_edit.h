// LineEdit: a single-line text field. It takes the keyboard focus when pressed (the router
// drops it on a press elsewhere, on Escape and when the field is hidden) and, while it has
// it, edits its text: typed UTF-8 text goes in at the caret, Backspace and Delete remove the
// code point before or after it, Left, Right, Home and End move it, Ctrl+V pastes, Ctrl+A
// selects the whole text (what is typed, pasted, Backspace or Delete then replaces it) and
// Enter submits. Control characters never enter the text, and bytes that are not UTF-8 enter
// as U+FFFD. A text wider than the field scrolls so the caret stays in view.
//
// An input method's composition (a phone keyboard's word in progress, a Japanese reading)
// shows at the caret, underlined, until it is typed; commit_composition types it at once (PLAY
// pressed while the keyboard still holds a word), and the input method's own commit of the
// same text that may follow is then not typed twice.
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
  // The whole text selected (Ctrl+A), or nothing.
  void select_all();
  bool all_selected() const { return _all_selected; }
  // The input method's text still being composed (empty: none).
  void set_composition(std::string_view utf8);
  const std::string& composition() const { return _composition; }
  // Types the composition at the caret, as the input method would when it commits it.
  void commit_composition();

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
  // Typed text: replaces a selected text, else goes in at the caret.
  void _type(std::string_view utf8);
  // Removes a selected text; false when there was none.
  bool _delete_selection();
  // The text as shown: the composition in at the caret; the caret's place in it (after the
  // composition).
  std::string _shown_text() const;
  std::size_t _shown_caret() const;

  std::u32string _chars;
  std::size_t _caret = 0;
  std::string _placeholder;
  int _font_size = 0;
  bool _focused = false;
  bool _all_selected = false;
  bool _ctrl_down = false;
  std::string _composition;
  // The composition commit_composition typed: the input method's commit of it is dropped.
  std::string _committed_composition;
  float _scroll_x = 0.0F;
  std::vector<float> _stops;  // caret x before each code point and after the last
  std::vector<GlyphQuad> _quads;
  mutable TextBlock _placeholder_block;
};
