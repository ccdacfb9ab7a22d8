// The toolkit's layout on exact rectangles: boxes, margins, centring, anchors, wrapping, the
// UI scale and the touch height, and layout running only when something changed.
#include <gtest/gtest.h>

#include "gui/containers.h"
#include "gui/layer.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "gui_fixtures.h"

namespace {

// A plain child with nothing but a minimum size, so a rectangle that comes out larger was
// stretched by its container or its anchors, and one that comes out smaller was squeezed.
Control* fixed(Control& parent, glm::vec2 size, const char* name = "") {
  Control* c = parent.make_child<Control>(name);
  c->set_min_size(size);
  return c;
}

TEST(GuiLayout, UiScaleIsOneFromTheNeededSizeUpAndNeverBelowTheFloor) {
  struct Case {
    glm::vec2 view;
    float scale;
  };
  const glm::vec2 needed(640.0F, 720.0F);
  // The expected scale is the smaller of view.x / 640 and view.y / 720, held between 0.7 and 1. So
  // 512 x 900 gives min(0.8, 1.25) = 0.8, while 390 x 844 gives 390 / 640 = 0.61 and is lifted to
  // 0.7.
  const Case cases[] = {
      {{1280, 720}, 1.0F}, {{1920, 1080}, 1.0F}, {{640, 720}, 1.0F}, {{800, 600}, 600.0F / 720.0F},
      {{512, 900}, 0.8F},  {{390, 844}, 0.7F},   {{844, 390}, 0.7F}, {{360, 640}, 0.7F}, {{1, 1}, 0.7F},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Layer::ui_scale_for(c.view, needed), c.scale) << c.view.x << " x " << c.view.y;
  }
}

TEST(GuiLayout, VerticalBoxStacksWithSeparationAndSharesSpareHeightAmongExpanders) {
  gui_test::Scene scene({400.0F, 300.0F});
  Layer* layer = scene.layer("L", 1);
  auto* box = layer->make_child<VBoxContainer>();
  box->set_separation(10.0F);
  Control* a = fixed(*box, {50, 20});
  Control* b = fixed(*box, {80, 30});
  b->set_expand(false, true);
  Control* c = fixed(*box, {60, 40});
  c->set_expand(false, true);
  // CENTER across the box keeps c at its minimum width, (400 - 60) / 2 = 170 from the left. FILL
  // along the box takes the whole share, 40 + 95 = 135.
  c->set_align(SizeAlign::CENTER, SizeAlign::FILL);
  layer->ensure_layout();
  // 300 - (20 + 30 + 40) - 2 × 10 = 190 spare, 95 each to b and c.
  EXPECT_EQ(a->rect(), UiRect(0, 0, 400, 20));
  // b starts after a and one separation, 20 + 10 = 30, and ends at 30 + 125 = 155, so c begins at
  // 165.
  EXPECT_EQ(b->rect(), UiRect(0, 30, 400, 125));
  EXPECT_EQ(c->rect(), UiRect(170, 165, 60, 135));
}

TEST(GuiLayout, HorizontalBoxAlignsAcrossAndReportsItsMinimum) {
  gui_test::Scene scene({500.0F, 100.0F});
  Layer* layer = scene.layer("L", 1);
  auto* box = layer->make_child<HBoxContainer>();
  box->set_separation(8.0F);
  // With all anchors at zero and no offsets the box has no extent of its own and takes its
  // minimum: 40 + 8 + 30 = 78 wide and as tall as its tallest child, 50.
  box->set_anchors({0, 0, 0, 0});
  Control* a = fixed(*box, {40, 20});
  // END across the row puts a at the bottom of the 50 pixels that b sets, at 50 - 20 = 30 from the
  // top.
  a->set_align(SizeAlign::FILL, SizeAlign::END);
  Control* b = fixed(*box, {30, 50});
  layer->ensure_layout();
  EXPECT_EQ(box->minimum_size(), glm::vec2(78, 50));
  EXPECT_EQ(box->rect(), UiRect(0, 0, 78, 50));
  EXPECT_EQ(a->rect(), UiRect(0, 30, 40, 20));
  EXPECT_EQ(b->rect(), UiRect(48, 0, 30, 50));
}

TEST(GuiLayout, MarginsPanelsAndCentring) {
  gui_test::Scene scene({1000.0F, 800.0F});
  Layer* layer = scene.layer("L", 1);
  auto* margin = layer->make_child<MarginContainer>();
  // The order is left, top, right, bottom, which leaves 1000 - 10 - 30 = 960 by 800 - 20 - 40 =
  // 740 for the child. Four different values show up a swapped side.
  margin->set_margins({10, 20, 30, 40});
  auto* centre = margin->make_child<CenterContainer>();
  auto* panel = centre->make_child<PanelContainer>();
  auto style = std::make_shared<StyleBox>();
  style->content_margin = {5, 6, 7, 8};
  panel->set_style(style);
  Control* inner = fixed(*panel, {100, 50});
  layer->ensure_layout();
  EXPECT_EQ(margin->rect(), UiRect(0, 0, 1000, 800));
  EXPECT_EQ(centre->rect(), UiRect(10, 20, 960, 740));
  // The panel wraps its child and the style's content margin: 100 + 5 + 7 = 112 by 50 + 6 + 8 =
  // 64.
  EXPECT_EQ(panel->rect().size, glm::vec2(112, 64));
  EXPECT_EQ(panel->rect().center(), centre->rect().center());
  EXPECT_EQ(inner->rect(), UiRect(panel->rect().pos + glm::vec2(5, 6), glm::vec2(100, 50)));
}

TEST(GuiLayout, CentringKeepsAnOversizedChildInsideItsClampMargin) {
  gui_test::Scene scene({300.0F, 200.0F});
  Layer* layer = scene.layer("L", 1);
  auto* centre = layer->make_child<CenterContainer>();
  // The child's minimum is larger than the whole view, so the clamp margin wins over the minimum:
  // 300 - 2 × 8 = 284 by 200 - 2 × 8 = 184.
  centre->set_clamp_margin(8.0F);
  Control* big = fixed(*centre, {560, 400});
  layer->ensure_layout();
  EXPECT_EQ(big->rect(), UiRect(8, 8, 284, 184));
}

TEST(GuiLayout, AnchorsAndOffsetsGrowToTheMinimumInTheirGrowDirection) {
  gui_test::Scene scene({1280.0F, 720.0F});
  Layer* layer = scene.layer("L", 1);
  Control* strip = fixed(*layer, {0, 40});
  // Anchors are fractions of the parent in left, top, right, bottom order, and offsets are pixels
  // added to them. Here top and bottom both land on y = 120, so the strip has no height until it
  // grows downwards to its minimum of 40.
  strip->set_anchors({0, 0, 1, 0});
  strip->set_offsets({0, 120, 0, 120});
  Control* up = fixed(*layer, {0, 60});
  up->set_anchors({0, 1, 1, 1});
  // The left edge is 120 and the right 1280 - 220 = 1060. The top is 720 - 140 = 580 and the
  // bottom 720 - 96 = 624, only 44 apart where 60 is needed; growing towards BEGIN holds the
  // bottom and lifts the top to 564.
  up->set_offsets({120, -140, -220, -96});
  up->set_grow(Grow::END, Grow::BEGIN);
  layer->ensure_layout();
  EXPECT_EQ(strip->rect(), UiRect(0, 120, 1280, 40));
  EXPECT_EQ(up->rect(), UiRect(120, 720 - 96 - 60, 1280 - 340, 60));
}

TEST(GuiLayout, AWrappedLabelIsAsTallAsItsLinesAtTheWidthItGets) {
  gui_test::Scene scene({300.0F, 600.0F});
  Layer* layer = scene.layer("L", 1);
  auto* box = layer->make_child<VBoxContainer>();
  auto* label = box->make_child<Label>("", "one two three four five six seven eight nine ten");
  label->set_font_size(22);
  label->set_wrap(true);
  Control* below = fixed(*box, {10, 10});
  layer->ensure_layout();
  // The text has to wrap at 300 pixels, or the height checks and the later comparison of line
  // counts would show nothing.
  ASSERT_GT(label->block().line_count(), 1U);
  EXPECT_FLOAT_EQ(label->rect().size.x, 300.0F);
  EXPECT_FLOAT_EQ(label->rect().size.y, label->block().size().y);
  EXPECT_LE(label->block().size().x, 300.0F);
  EXPECT_FLOAT_EQ(below->rect().top(), label->rect().bottom() + box->separation());
  // Wider view, fewer lines, and the label shrinks to them.
  const std::size_t narrow_lines = label->block().line_count();
  layer->set_view_size({1200.0F, 600.0F});
  layer->ensure_layout();
  EXPECT_LT(label->block().line_count(), narrow_lines);
  EXPECT_FLOAT_EQ(label->rect().size.y, label->block().size().y);
}

TEST(GuiLayout, LaysOutOnlyWhenSomethingChanged) {
  gui_test::Scene scene;
  Layer* layer = scene.layer("L", 1);
  auto* box = layer->make_child<VBoxContainer>();
  auto* label = box->make_child<Label>("", "SCORE 0");
  auto* hidden = fixed(*box, {10, 10});
  layer->build_draw_list();
  // Counted after the first build, which does the initial layout, so the checks below measure only
  // what each change adds.
  const std::uint64_t first = layer->layout_count();
  layer->build_draw_list();
  label->set_text("SCORE 0");  // the same text
  label->opacity = 0.5F;       // a look change
  layer->build_draw_list();
  EXPECT_EQ(layer->layout_count(), first);
  label->set_text("SCORE 10");
  layer->build_draw_list();
  EXPECT_EQ(layer->layout_count(), first + 1);
  // Writing the field notifies nobody, so the next build has to notice the change by itself.
  hidden->visible = false;  // even without the setter
  layer->build_draw_list();
  EXPECT_EQ(layer->layout_count(), first + 2);
  layer->set_view_size({800.0F, 600.0F});
  layer->build_draw_list();
  EXPECT_EQ(layer->layout_count(), first + 3);
}

TEST(GuiLayout, PressableControlsKeepTheTouchHeightAtSmallScales) {
  gui_test::Scene scene({360.0F, 640.0F});
  Layer* layer = scene.layer("L", 1);
  // The fixture zeroes needed_size to hold the scale at 1. Putting the usual size back lets this
  // small view scale the layer down to the 0.7 asserted below.
  layer->needed_size = Layer::NEEDED_SIZE;
  auto* box = layer->make_child<VBoxContainer>();
  auto* small = box->make_child<Button>("", "x");
  small->set_font_size(8);
  auto* field = box->make_child<LineEdit>();
  field->set_font_size(8);
  auto* label = box->make_child<Label>("", "not pressed");
  label->set_font_size(8);
  layer->ensure_layout();
  ASSERT_FLOAT_EQ(layer->ui_scale(), 0.7F);
  // screen_rect() is measured after the UI scale, so at 0.7 the button has to be laid out at least
  // MIN_TOUCH_HEIGHT / 0.7 tall. The small tolerance absorbs float rounding.
  EXPECT_GE(small->screen_rect().size.y, Layer::MIN_TOUCH_HEIGHT - 1e-3F);
  EXPECT_GE(field->screen_rect().size.y, Layer::MIN_TOUCH_HEIGHT - 1e-3F);
  // The label has the same tiny font but cannot be pressed, so it shows that the height above
  // comes from the touch rule and not from the text.
  EXPECT_LT(label->screen_rect().size.y, Layer::MIN_TOUCH_HEIGHT);
}

TEST(GuiLayout, DrawScaleAndOpacityReachTheDrawListAndTheHitArea) {
  gui_test::Scene scene({1000.0F, 1000.0F});
  Layer* layer = scene.layer("L", 1);
  auto* rect = layer->make_child<ColorRect>("", Color(1, 0, 0, 1));
  rect->set_anchors({0, 0, 0, 0});
  rect->set_offsets({100, 100, 200, 140});
  // The pivot is relative to the control's own corner and stays put while the rest scales. It lies
  // at (150, 120) in the view, so doubling 100 x 40 gives left 150 - 2 × 50 = 50, top 120 - 2 × 20
  // = 80 and size 200 x 80.
  rect->pivot = {50, 20};
  rect->draw_scale = {2.0F, 2.0F};
  rect->opacity = 0.5F;
  const DrawList& list = layer->build_draw_list();
  ASSERT_EQ(list.boxes.size(), 1U);
  EXPECT_EQ(list.boxes[0].rect, UiRect(50, 80, 200, 80));
  EXPECT_FLOAT_EQ(list.boxes[0].fill.a, 0.5F);
  EXPECT_EQ(rect->screen_rect(), UiRect(50, 80, 200, 80));
  // At zero opacity the control adds nothing to the list, not even a box with zero alpha.
  rect->opacity = 0.0F;
  EXPECT_TRUE(layer->build_draw_list().empty());
}

}  // namespace
