// UiKit: the one place that fixes how every overlay looks — four named colours, the theme
// each overlay's root uses, the flat panel and button styles, and the factories for labels
// and buttons. Dark translucent panels with thin black borders, off-white text with a dark
// outline that reads over the 3D scene, and a warm yellow accent for important numbers,
// titles and the pressed state.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "gui/style_box.h"
#include "gui/theme.h"
#include "gui/widgets.h"
#include "scene/color.h"

namespace UiKit {

inline constexpr Color PANEL_BG{0.06F, 0.07F, 0.09F, 0.78F};
inline constexpr Color ACCENT{0.98F, 0.78F, 0.1F};
inline constexpr Color TEXT{0.96F, 0.96F, 0.94F};
inline constexpr Color MUTED{0.7F, 0.72F, 0.75F};
inline constexpr Color OUTLINE{0.0F, 0.0F, 0.0F, 0.85F};
inline constexpr Color BUTTON_BORDER{0.0F, 0.0F, 0.0F, 0.7F};

// The view every overlay is laid out for at UI scale 1; smaller views scale them all alike.
inline constexpr glm::vec2 NEEDED_SIZE{640.0F, 720.0F};

// A fresh theme for an overlay's root; every call builds new style boxes.
ThemeRef make_theme();
// A fresh panel style: PANEL_BG, radius 4, content margin 12, black border of alpha 0.6 and
// width 2 all round.
StyleBoxRef panel_style();
// A button's box on the background: radius 3, content margins 18 across and 10 up and down,
// border 2 on the left, top and right and 4 at the bottom.
StyleBoxRef _button_style(const Color& bg, const Color& border = BUTTON_BORDER);

// max(4, size / 6), the division dropping any remainder.
int outline_size_for(int size);

// A label with the text, font size and colour, outlined in OUTLINE.
std::unique_ptr<Label> label(std::string_view text, int size = 22, const Color& colour = TEXT);
// A push button with the text and font size; its look comes from the theme.
std::unique_ptr<Button> button(std::string_view text, int size = 24);

}  // namespace UiKit
