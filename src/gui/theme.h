// Theme: the look of the widgets under the control it is assigned to — a default font size,
// and per kind of widget ("Button", "Label", "LineEdit", "PanelContainer", ...) font sizes,
// style boxes per state ("normal", "hover", "pressed", "focus", "panel") and colours
// ("font_color", "font_hover_color", ...). A control looks an item up in its own theme, then
// in its ancestors' themes, then in the toolkit's built-in defaults (default_theme()).
//
// A style set to nullptr is an explicit "no box at all", which stops the lookup.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/style_box.h"
#include "scene/color.h"

class Theme {
 public:
  // The font size of every widget that sets none of its own; 0 leaves it to the ancestors.
  int default_font_size = 0;

  void set_font_size(std::string_view kind, int size);
  std::optional<int> font_size(std::string_view kind) const;

  void set_style(std::string_view kind, std::string_view state, StyleBoxRef style);
  // Whether this theme says anything about the style; `out` gets it (maybe nullptr: no box).
  bool find_style(std::string_view kind, std::string_view state, StyleBoxRef& out) const;

  void set_color(std::string_view kind, std::string_view name, const Color& color);
  std::optional<Color> color(std::string_view kind, std::string_view name) const;

 private:
  static std::string _key(std::string_view kind, std::string_view name);

  std::map<std::string, int, std::less<>> _font_sizes;
  std::map<std::string, StyleBoxRef, std::less<>> _styles;
  std::map<std::string, Color, std::less<>> _colors;
};

using ThemeRef = std::shared_ptr<Theme>;

// The toolkit's own look, used where no theme up the tree says otherwise.
const Theme& default_theme();
