/*
 * Builds the shared look of the overlays in two ways. The theme carries the boxes and default
 * colours, while each label gets its size, colour and outline directly, because the outline width
 * depends on the font size. The factories hand ownership to the caller.
 */
#include "ui/ui_kit.h"

#include <algorithm>

namespace UiKit {

StyleBoxRef panel_style() {
  auto s = std::make_shared<StyleBox>();
  s->bg = PANEL_BG;
  s->set_corner_radius_all(4.0F);
  s->set_content_margin_all(12.0F);
  s->border_color = Color(0.0F, 0.0F, 0.0F, 0.6F);
  s->set_border_width_all(2.0F);
  return s;
}

StyleBoxRef _button_style(const Color& bg, const Color& border) {
  auto s = std::make_shared<StyleBox>();
  s->bg = bg;
  s->set_corner_radius_all(3.0F);
  s->content_margin = {18.0F, 10.0F, 18.0F, 10.0F};
  s->border_color = border;
  s->border_width = {2.0F, 2.0F, 2.0F, 4.0F};
  return s;
}

ThemeRef make_theme() {
  auto t = std::make_shared<Theme>();
  t->default_font_size = 22;
  t->set_style("PanelContainer", "panel", panel_style());
  t->set_style("Button", "normal", _button_style({0.18F, 0.2F, 0.24F, 0.95F}));
  t->set_style("Button", "hover", _button_style({0.26F, 0.28F, 0.33F, 0.95F}));
  // The accent at 70% brightness, about (0.69, 0.55, 0.07), and fully opaque where the normal and
  // hover boxes have alpha 0.95.
  t->set_style("Button", "pressed", _button_style(ACCENT.scaled_rgb(0.7F).with_alpha(1.0F)));
  t->set_style("Button", "focus", nullptr);
  t->set_style("LineEdit", "normal", _button_style({0.1F, 0.11F, 0.13F, 0.95F}));
  t->set_style("LineEdit", "focus", _button_style({0.14F, 0.15F, 0.18F, 0.95F}, ACCENT));
  t->set_color("Label", "font_color", TEXT);
  t->set_color("Button", "font_color", TEXT);
  t->set_color("Button", "font_hover_color", ACCENT);
  return t;
}

// Sizes up to 29 get the minimum of 4; 34 gives 5 and 72 gives 12.
int outline_size_for(int size) { return std::max(4, size / 6); }

std::unique_ptr<Label> label(std::string_view text, int size, const Color& colour) {
  auto l = std::make_unique<Label>(std::string(), std::string(text));
  l->set_font_size(size);
  l->set_color(colour);
  l->set_outline(outline_size_for(size), OUTLINE);
  return l;
}

std::unique_ptr<Button> button(std::string_view text, int size) {
  auto b = std::make_unique<Button>(std::string(), std::string(text));
  b->set_font_size(size);
  return b;
}

}  // namespace UiKit
