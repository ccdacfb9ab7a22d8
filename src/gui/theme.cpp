/*
 * Keeps theme items in maps and builds the built-in look. Styles and colours are filed under a
 * joined kind and name, font sizes under the kind alone. A lookup that finds nothing says so
 * separately from the value, so a caller can tell "not set" from a set value and try the next
 * theme.
 */
#include "gui/theme.h"

// "Button" and "hover" become "Button/hover". Setters and lookups both build their keys here, so
// the two always agree.
std::string Theme::_key(std::string_view kind, std::string_view name) {
  std::string key(kind);
  key += '/';
  key += name;
  return key;
}

void Theme::set_font_size(std::string_view kind, int size) { _font_sizes[std::string(kind)] = size; }

std::optional<int> Theme::font_size(std::string_view kind) const {
  const auto it = _font_sizes.find(kind);
  if (it == _font_sizes.end()) return std::nullopt;
  return it->second;
}

void Theme::set_style(std::string_view kind, std::string_view state, StyleBoxRef style) {
  _styles[_key(kind, state)] = std::move(style);
}

// On false, out keeps whatever it held before. On true it may be nullptr, so callers must test the
// result and the pointer separately.
bool Theme::find_style(std::string_view kind, std::string_view state, StyleBoxRef& out) const {
  const auto it = _styles.find(_key(kind, state));
  if (it == _styles.end()) return false;
  out = it->second;
  return true;
}

void Theme::set_color(std::string_view kind, std::string_view name, const Color& color) {
  _colors[_key(kind, name)] = color;
}

std::optional<Color> Theme::color(std::string_view kind, std::string_view name) const {
  const auto it = _colors.find(_key(kind, name));
  if (it == _colors.end()) return std::nullopt;
  return it->second;
}

namespace {

StyleBoxRef flat(const Color& bg, float margin_x, float margin_y) {
  auto s = std::make_shared<StyleBox>();
  s->bg = bg;
  s->content_margin = {margin_x, margin_y, margin_x, margin_y};
  s->set_corner_radius_all(3.0F);
  return s;
}

Theme make_default_theme() {
  Theme t;
  t.default_font_size = 16;
  const Color text(0.875F, 0.875F, 0.875F);
  t.set_style("PanelContainer", "panel", flat({0.1F, 0.1F, 0.12F, 0.9F}, 8.0F, 8.0F));
  t.set_style("Button", "normal", flat({0.2F, 0.2F, 0.24F, 1.0F}, 8.0F, 4.0F));
  t.set_style("Button", "hover", flat({0.26F, 0.26F, 0.3F, 1.0F}, 8.0F, 4.0F));
  t.set_style("Button", "pressed", flat({0.12F, 0.12F, 0.15F, 1.0F}, 8.0F, 4.0F));
  // Stored as an entry on purpose: find_style returns true with a null box, whereas leaving the
  // line out would make it return false.
  t.set_style("Button", "focus", nullptr);
  t.set_style("LineEdit", "normal", flat({0.1F, 0.1F, 0.12F, 1.0F}, 6.0F, 4.0F));
  t.set_style("LineEdit", "focus", flat({0.14F, 0.14F, 0.17F, 1.0F}, 6.0F, 4.0F));
  t.set_style("TooltipPanel", "panel", flat({0.08F, 0.08F, 0.1F, 0.95F}, 8.0F, 4.0F));
  for (const char* kind : {"Label", "Button", "LineEdit"}) t.set_color(kind, "font_color", text);
  t.set_color("Button", "font_hover_color", Color(0.95F, 0.95F, 0.95F));
  t.set_color("Button", "font_pressed_color", Color(1.0F, 1.0F, 1.0F));
  t.set_color("LineEdit", "font_placeholder_color", Color(0.875F, 0.875F, 0.875F, 0.6F));
  t.set_color("LineEdit", "caret_color", Color(0.95F, 0.95F, 0.95F));
  t.set_color("Label", "font_outline_color", Color(0.0F, 0.0F, 0.0F, 1.0F));
  return t;
}

}  // namespace

// Built on the first call and kept until the program exits, so the reference may be held; later
// calls return the same object.
const Theme& default_theme() {
  static const Theme theme = make_default_theme();
  return theme;
}
