// The kit's look: outline sizes, the theme's settings, and fresh styles on every call.
#include <gtest/gtest.h>

#include "gui/control_seam.h"
#include "gui/widgets.h"
#include "ui/ui_kit.h"

namespace {

TEST(UiKit, OutlineSizeIsASixthOfTheFontSizeButAtLeastFour) {
  // The division drops the fraction and the result is raised to at least 4: 20 / 6 is 3 and
  // becomes 4, 28 / 6 is 4, 34 / 6 is 5 and 64 / 6 is 10. The step from 4 to 5 comes at 30.
  const std::pair<int, int> cases[] = {{12, 4}, {18, 4}, {20, 4}, {22, 4}, {26, 4}, {28, 4},
                                       {30, 5}, {34, 5}, {40, 6}, {64, 10}};
  for (const auto& [size, outline] : cases) {
    EXPECT_EQ(UiKit::outline_size_for(size), outline) << size;
    EXPECT_EQ(UiKit::label("x", size)->outline_size(), outline) << size;
  }
}

TEST(UiKit, LabelsAndButtonsTakeTheirTextSizeAndColour) {
  const std::unique_ptr<Label> l = UiKit::label("SCORE 0", 30, UiKit::ACCENT);
  EXPECT_EQ(l->text(), "SCORE 0");
  EXPECT_EQ(l->font_size(), 30);
  EXPECT_EQ(l->color(), UiKit::ACCENT);
  EXPECT_EQ(l->outline_color(), Color(0.0F, 0.0F, 0.0F, 0.85F));
  // With size and colour left out, a label gets 22 and the plain text colour.
  const std::unique_ptr<Label> plain = UiKit::label("x");
  EXPECT_EQ(plain->font_size(), 22);
  EXPECT_EQ(plain->color(), UiKit::TEXT);
  const std::unique_ptr<Button> b = UiKit::button("PLAY", 34);
  EXPECT_EQ(b->text(), "PLAY");
  EXPECT_EQ(b->font_size(), 34);
  // Kit buttons stay out of focus handling, in keeping with the theme's empty focus style for
  // buttons.
  EXPECT_FALSE(ControlSeam::takes_focus(*b));
}

TEST(UiKit, TheThemeGivesEveryWidgetItsLook) {
  const ThemeRef t = UiKit::make_theme();
  EXPECT_EQ(t->default_font_size, 22);
  StyleBoxRef s;
  ASSERT_TRUE(t->find_style("PanelContainer", "panel", s));
  EXPECT_EQ(s->bg, UiKit::PANEL_BG);
  EXPECT_EQ(s->corner_radius, glm::vec4(4));
  EXPECT_EQ(s->content_margin, glm::vec4(12));
  EXPECT_EQ(s->border_width, glm::vec4(2));
  // Colours are compared exactly, so the values here have to be written as the kit computes them.
  EXPECT_EQ(s->border_color, Color(0, 0, 0, 0.6F));
  struct Case {
    const char* kind;
    const char* state;
    Color bg;
    Color border;
  };
  const Color black(0, 0, 0, 0.7F);
  // The pressed fill is the colour (0.98, 0.78, 0.1) dimmed to 0.7 of itself, about (0.686, 0.546,
  // 0.07), and is fully opaque. It is left as products so that the floats match exactly. Of these
  // five only the focused text field changes its border.
  const Case buttons[] = {
      {"Button", "normal", {0.18F, 0.2F, 0.24F, 0.95F}, black},
      {"Button", "hover", {0.26F, 0.28F, 0.33F, 0.95F}, black},
      {"Button", "pressed", {0.98F * 0.7F, 0.78F * 0.7F, 0.1F * 0.7F, 1.0F}, black},
      {"LineEdit", "normal", {0.1F, 0.11F, 0.13F, 0.95F}, black},
      {"LineEdit", "focus", {0.14F, 0.15F, 0.18F, 0.95F}, UiKit::ACCENT},
  };
  for (const Case& c : buttons) {
    ASSERT_TRUE(t->find_style(c.kind, c.state, s)) << c.kind << " " << c.state;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bg, c.bg) << c.kind << " " << c.state;
    EXPECT_EQ(s->border_color, c.border) << c.kind << " " << c.state;
    EXPECT_EQ(s->corner_radius, glm::vec4(3)) << c.kind << " " << c.state;
    EXPECT_EQ(s->content_margin, glm::vec4(18, 10, 18, 10)) << c.kind << " " << c.state;
    EXPECT_EQ(s->border_width, glm::vec4(2, 2, 2, 4)) << c.kind << " " << c.state;
  }
  // A style can be found and still be null: the entry exists and says to draw nothing, which
  // differs from a missing one. Since s still holds the last box from the loop, the lookup must
  // really write the null.
  ASSERT_TRUE(t->find_style("Button", "focus", s));
  EXPECT_EQ(s, nullptr);  // no focus frame at all
  EXPECT_EQ(t->color("Label", "font_color"), UiKit::TEXT);
  EXPECT_EQ(t->color("Button", "font_color"), UiKit::TEXT);
  EXPECT_EQ(t->color("Button", "font_hover_color"), UiKit::ACCENT);
}

// A StyleBoxRef is a shared handle, so editing through one changes the box for everyone who holds
// it. Screens can adjust a style in place only because each call hands out new objects.
TEST(UiKit, EveryCallBuildsAThemeAndStylesOfItsOwn) {
  const ThemeRef a = UiKit::make_theme();
  const ThemeRef b = UiKit::make_theme();
  StyleBoxRef sa;
  StyleBoxRef sb;
  a->find_style("Button", "normal", sa);
  sa->bg = Color(1, 0, 0);
  a->default_font_size = 40;
  a->set_color("Label", "font_color", Color(0, 1, 0));
  b->find_style("Button", "normal", sb);
  EXPECT_EQ(sb->bg, Color(0.18F, 0.2F, 0.24F, 0.95F));
  EXPECT_EQ(b->default_font_size, 22);
  EXPECT_EQ(b->color("Label", "font_color"), UiKit::TEXT);
  const StyleBoxRef p = UiKit::panel_style();
  // The edit goes to the box held by p; the next call must still return the standard background.
  p->bg = Color(0.06F, 0.07F, 0.09F, 0.94F);
  EXPECT_EQ(UiKit::panel_style()->bg, UiKit::PANEL_BG);
}

}  // namespace
