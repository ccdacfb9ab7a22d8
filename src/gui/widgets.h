// The leaf widgets: a colour rectangle, a label and a push button. (The single-line text
// field has a file of its own.)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/text_block.h"
#include "scene/color.h"
#include "scene/signal.h"

class ColorRect : public Control {
 public:
  explicit ColorRect(std::string node_name = {}, const Color& c = Colors::WHITE);
  std::string_view kind() const override { return "ColorRect"; }
  Color color;

 protected:
  void _draw(DrawContext& ctx) const override;
};

// Text with a colour and an outline, aligned in its rectangle; with wrapping on it breaks at
// word boundaries to its width and asks for the height that takes. Ignores the pointer
// unless told otherwise.
class Label : public Control {
 public:
  explicit Label(std::string node_name = {}, std::string text = {});
  std::string_view kind() const override { return "Label"; }

  void set_text(std::string_view text);
  const std::string& text() const { return _text; }
  // 0: the theme's size.
  void set_font_size(int size);
  int font_size() const;
  // Without a colour of its own the label takes the theme's "font_color".
  void set_color(const Color& c) { _color = c; }
  Color color() const;
  void set_outline(int size, const Color& c) {
    _outline_size = size;
    _outline_color = c;
  }
  int outline_size() const { return _outline_size; }
  const Color& outline_color() const { return _outline_color; }
  void set_text_align(TextAlign horizontal, TextAlign vertical);
  TextAlign h_align() const { return _h_align; }
  TextAlign v_align() const { return _v_align; }
  void set_wrap(bool wrap);
  bool wrap() const { return _wrap; }

  // As laid out last: the text's own size and its lines.
  const TextBlock& block() const { return _block; }
  // The width the text would take on one line at a font size, in layer pixels.
  static float measure(std::string_view text, int font_size);

 protected:
  glm::vec2 _content_min_size() const override;
  void _arrange() override;
  void _draw(DrawContext& ctx) const override;

 private:
  std::string _text;
  int _font_size = 0;
  std::optional<Color> _color;
  int _outline_size = 0;
  Color _outline_color = Colors::BLACK;
  TextAlign _h_align = TextAlign::BEGIN;
  TextAlign _v_align = TextAlign::BEGIN;
  bool _wrap = false;
  float _wrap_width = 0.0F;  // the width the text was last wrapped to
  mutable TextBlock _block;
  std::vector<GlyphQuad> _quads;
};

// A push button: a style box per look (normal, hovered by the mouse, held down) and a line
// of text. It is pressed when a finger or the mouse button comes up inside it after going
// down inside it; sliding off before the release does not press it. It never takes the
// keyboard focus. Flat buttons draw no box, only their text.
class Button : public Control {
 public:
  enum class Look : std::uint8_t { NORMAL, HOVER, PRESSED };

  explicit Button(std::string node_name = {}, std::string text = {});
  std::string_view kind() const override { return "Button"; }

  void set_text(std::string_view text);
  const std::string& text() const { return _text; }
  void set_font_size(int size);  // 0: the theme's
  int font_size() const;
  void set_flat(bool flat);
  bool flat() const { return _flat; }
  void set_text_align(TextAlign horizontal);
  TextAlign text_align() const { return _align; }
  // Text too wide for the button is drawn smaller until it fits, instead of widening the
  // button (a list row on a narrow phone).
  void set_shrink_text(bool shrink);

  Look look() const;
  bool is_hovered() const { return _hovered; }
  // The style of the current look (nullptr: none).
  StyleBoxRef current_style() const;
  Color current_text_color() const;
  const TextBlock& block() const { return _block; }

  Signal<> pressed;

 protected:
  void _pointer(const PointerEvent& event) override;
  void _hover_changed(bool hovered) override;
  bool _pressable() const override { return true; }
  glm::vec2 _content_min_size() const override;
  void _arrange() override;
  void _draw(DrawContext& ctx) const override;

 private:
  std::string _text;
  int _font_size = 0;
  bool _flat = false;
  TextAlign _align = TextAlign::CENTER;
  bool _shrink_text = false;
  bool _hovered = false;
  int _held_by = -1;  // the finger holding it down, or -1
  bool _held_inside = false;
  mutable TextBlock _block;
  std::vector<GlyphQuad> _quads;
};
