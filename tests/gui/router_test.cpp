// Input routing through the layers: stop and pass, fingers followed from their press, the
// 3D view's fingers, scrolling, the mouse's hover and tooltips, and the keyboard focus.
#include <gtest/gtest.h>

#include "gui/containers.h"
#include "gui/layer.h"
#include "gui/line_edit.h"
#include "gui/router.h"
#include "gui/widgets.h"
#include "gui_fixtures.h"

namespace {

using namespace gui_test;

// With zero anchors the offsets are plain view pixels, so r is where the tests aim their presses.
// The counter is captured by pointer and has to live for as long as the button can be pressed.
Button* button_at(Control& parent, UiRect r, int* presses) {
  auto* b = parent.make_child<Button>("", "OK");
  b->set_anchors({0, 0, 0, 0});
  b->set_offsets({r.left(), r.top(), r.right(), r.bottom()});
  b->pressed.connect([presses] { ++*presses; });
  return b;
}

TEST(GuiRouter, AStoppingLayerInFrontBlocksTheButtonsBelowIt) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  Layer* menu = scene.layer("Menu", 10);
  // Nothing in the menu reacts to a press, but the dim covers the point and stops it.
  // handle_input() returning true with no press counted means the event was swallowed, and neither
  // the HUD nor the view gets it.
  menu->make_child<ColorRect>("Dim", Color(0, 0, 0, 0.35F));
  const glm::vec2 at(150, 130);
  EXPECT_TRUE(scene.router->handle_input(press(at)));
  EXPECT_TRUE(scene.router->handle_input(release(at)));
  EXPECT_EQ(presses, 0);
  // A hidden layer takes no part in hit testing, so the same point now reaches the button in the
  // layer behind.
  menu->set_visible(false);
  EXPECT_TRUE(scene.router->handle_input(press(at)));
  EXPECT_TRUE(scene.router->handle_input(release(at)));
  EXPECT_EQ(presses, 1);
}

TEST(GuiRouter, PassingAndIgnoringControlsLetAPressThroughToTheView) {
  Scene scene;
  Layer* layer = scene.layer("L", 5);
  auto* box = layer->make_child<VBoxContainer>();  // passes
  ASSERT_EQ(box->pointer_filter, PointerFilter::PASS);
  box->make_child<Label>("", "just text");  // ignores
  auto* spacer = box->make_child<Control>();
  // Expanding both ways stretches the spacer under the press at (640, 400). Without that the press
  // might meet no control at all, and the IGNORE filter would go untested.
  spacer->set_expand(true, true);
  spacer->pointer_filter = PointerFilter::IGNORE;
  // A false result leaves the event to the view. The drag and the release follow the verdict on
  // their press, so all three have to agree.
  EXPECT_FALSE(scene.router->handle_input(press({640, 400})));
  EXPECT_FALSE(scene.router->handle_input(drag({660, 420})));
  EXPECT_FALSE(scene.router->handle_input(release({660, 420})));
}

TEST(GuiRouter, APressThatSlidesOffItsButtonDoesNotPressIt) {
  Scene scene;
  int presses = 0;
  Layer* layer = scene.layer("L", 5);
  Button* b = button_at(*layer, UiRect(100, 100, 100, 60), &presses);
  scene.router->handle_input(press({150, 130}));
  EXPECT_EQ(b->look(), Button::Look::PRESSED);
  // x = 300 is well outside the button's 100 to 200, but the finger has belonged to the button
  // since its press, so the router still consumes the drag and the view does not start to pan.
  EXPECT_TRUE(scene.router->handle_input(drag({300, 130})));
  EXPECT_EQ(b->look(), Button::Look::NORMAL);
  EXPECT_TRUE(scene.router->handle_input(release({300, 130})));
  EXPECT_EQ(presses, 0);
  // Sliding back in before the release still counts.
  scene.router->handle_input(press({150, 130}));
  scene.router->handle_input(drag({300, 130}));
  scene.router->handle_input(drag({160, 140}));
  scene.router->handle_input(release({160, 140}));
  EXPECT_EQ(presses, 1);
}

TEST(GuiRouter, APanThatStartedOnTheViewKeepsGoingAcrossTheHud) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  // No control is under this press, so the finger belongs to the view until it is lifted, whatever
  // it passes over on the way.
  EXPECT_FALSE(scene.router->handle_input(press({600, 400})));
  EXPECT_FALSE(scene.router->handle_input(drag({150, 130})));  // over the button
  EXPECT_FALSE(scene.router->handle_input(release({150, 130})));
  EXPECT_EQ(presses, 0);
}

TEST(GuiRouter, ASecondFingerPressesAButtonWhileTheFirstPans) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  // The last argument is the finger's index. The events of the two fingers are interleaved, so
  // ownership has to be kept per finger: lifting finger 1 must not end the pan of finger 0, whose
  // own release still goes to the view.
  EXPECT_FALSE(scene.router->handle_input(press({600, 400}, 0)));
  EXPECT_TRUE(scene.router->handle_input(press({150, 130}, 1)));
  EXPECT_FALSE(scene.router->handle_input(drag({620, 420}, 0)));
  EXPECT_TRUE(scene.router->handle_input(release({150, 130}, 1)));
  EXPECT_FALSE(scene.router->handle_input(release({620, 420}, 0)));
  EXPECT_EQ(presses, 1);
}

TEST(GuiRouter, AReleaseWhosePressTheRouterNeverSawIsLeftAlone) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  // The point is right on the button, but with no press on record for this finger the release
  // neither clicks nor is consumed.
  EXPECT_FALSE(scene.router->handle_input(release({150, 130})));
  EXPECT_EQ(presses, 0);
}

TEST(GuiRouter, HidingAButtonWhileHeldCancelsItsPressButKeepsTheFingerOffTheView) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  Button* b = button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  scene.router->handle_input(press({150, 130}));
  // Hiding the button drops its pressed state but not the router's record of the finger. If that
  // went too, the release would come back false and reach the view without a press.
  b->set_visible(false);
  EXPECT_TRUE(scene.router->handle_input(release({150, 130})));
  // Shown again so that the look is read on a visible button; NORMAL means that no pressed state
  // survived the hiding.
  b->set_visible(true);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(b->look(), Button::Look::NORMAL);
}

TEST(GuiRouter, HoverFollowsTheMouseOnlyAndTheTooltipWaitsForRest) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  Button* b = button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  b->tooltip = "Copy seed";
  // A finger on the button gives no hover look and no tooltip.
  scene.router->handle_input(press({150, 130}));
  EXPECT_EQ(scene.router->hovered(), nullptr);
  // The fixture clock gains 960 ms here, longer than the 640 ms that bring up the tooltip for the
  // mouse below.
  scene.frames(60);
  EXPECT_FALSE(scene.router->tooltip_shown());
  EXPECT_EQ(b->look(), Button::Look::PRESSED);
  scene.router->handle_input(release({150, 130}));
  EXPECT_EQ(b->look(), Button::Look::NORMAL);
  // The mouse.
  EXPECT_FALSE(scene.router->handle_input(hover({150, 130})));
  // The hover came back as not consumed and was still recorded: following the mouse does not take
  // its movement away from the view.
  EXPECT_EQ(scene.router->hovered(), b);
  EXPECT_EQ(b->look(), Button::Look::HOVER);
  EXPECT_EQ(b->current_text_color(), b->theme_color("Button", "font_hover_color"));
  scene.frames(20);  // a third of a second
  EXPECT_FALSE(scene.router->tooltip_shown());
  // frames() drops the fraction of each frame's 16.67 ms, so the fixture clock stood at 320 ms
  // after the first 20 frames and reaches 640 ms here. The tooltip's delay has to fall between the
  // two.
  scene.frames(20);
  EXPECT_TRUE(scene.router->tooltip_shown());
  EXPECT_EQ(scene.router->tooltip_text(), "Copy seed");
  // The event carries no position, as the mouse is no longer over the view. It has to clear the
  // hover, the tooltip and the button's look together, since no later movement would.
  InputEvent left;
  left.type = InputEvent::Type::POINTER_LEFT;
  scene.router->handle_input(left);
  EXPECT_EQ(scene.router->hovered(), nullptr);
  EXPECT_FALSE(scene.router->tooltip_shown());
  EXPECT_EQ(b->look(), Button::Look::NORMAL);
}

TEST(GuiRouter, AMousePressAndReleaseOnAButtonPressesItAndKeepsTheHover) {
  Scene scene;
  int presses = 0;
  Layer* hud = scene.layer("HUD", 5);
  Button* b = button_at(*hud, UiRect(100, 100, 100, 60), &presses);
  scene.router->handle_input(hover({150, 130}));
  // mouse() changes only the pointer's id; the event is otherwise the same as a finger's press.
  // That id is what lets the hover outlast the release, where a finger leaves none.
  scene.router->handle_input(mouse(press({150, 130})));
  scene.router->handle_input(mouse(release({150, 130})));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(scene.router->hovered(), b);
}

// Records each text input request and each submitted text in order, so a test can compare the
// whole history: {true, false} is one focus gained and then lost. The handlers capture this, so an
// instance must not be copied or moved.
struct FieldScene {
  Scene scene;
  Layer* layer = nullptr;
  LineEdit* field = nullptr;
  std::vector<bool> text_input;
  std::vector<std::string> submitted;

  // Both handlers are connected before any event is sent, so the histories start complete. The
  // field does not have the focus yet; a test presses it first.
  FieldScene() {
    layer = scene.layer("Menu", 10);
    field = layer->make_child<LineEdit>();
    field->set_anchors({0, 0, 0, 0});
    field->set_offsets({100, 100, 400, 150});
    scene.router->text_input_wanted.connect([this](bool on) { text_input.push_back(on); });
    field->submitted.connect([this](const std::string& t) { submitted.push_back(t); });
  }
  bool send(const InputEvent& e) { return scene.router->handle_input(e); }
};

TEST(GuiRouter, ATextFieldTakesTheFocusWhenPressedAndEditsWithTheKeys) {
  FieldScene f;
  EXPECT_FALSE(f.send(typed("no")));  // no focus yet: the keys are not the field's
  EXPECT_FALSE(f.send(key(Key::A)));
  EXPECT_EQ(f.field->text(), "");
  f.send(press({200, 120}));
  f.send(release({200, 120}));
  ASSERT_TRUE(f.field->has_focus());
  EXPECT_EQ(f.text_input, std::vector<bool>{true});
  // The text is UTF-8, where Ł, ó and ź take two bytes each. The caret and the deletions below
  // have to move by whole characters, or Backspace would leave half of the Ł behind.
  EXPECT_TRUE(f.send(typed("Łódź")));
  EXPECT_TRUE(f.send(typed("42")));
  EXPECT_EQ(f.field->text(), "Łódź42");
  f.send(key(Key::HOME));
  f.send(key(Key::RIGHT));
  f.send(key(Key::BACKSPACE));  // the Ł
  f.send(key(Key::END));
  f.send(key(Key::LEFT));
  f.send(key(Key::DELETE));  // the 2
  EXPECT_EQ(f.field->text(), "ódź4");
  EXPECT_TRUE(f.send(key(Key::W)));  // every key is the field's while it has the focus
  f.send(key(Key::RETURN));
  EXPECT_EQ(f.submitted, std::vector<std::string>{"ódź4"});
}

TEST(GuiRouter, PastingGoesInAtTheCaretAsOneLine) {
  FieldScene f;
  // The router asks this hook for the text to paste. The line break and the tab are dropped and
  // not turned into spaces, so five digits go in between a and b.
  f.scene.router->clipboard_text = [] { return std::string("12\n34\t5"); };
  f.send(press({200, 120}));
  f.send(release({200, 120}));
  f.send(typed("ab"));
  f.send(key(Key::LEFT));
  // An event made by key() says nothing about modifiers, so Ctrl has to be remembered from its own
  // press until its release. That is why the V after the release pastes nothing.
  f.send(key(Key::CTRL));
  f.send(key(Key::V));
  EXPECT_EQ(f.field->text(), "a12345b");
  f.send(key(Key::CTRL, false));
  f.send(key(Key::V));  // a V on its own is typed as text by the platform, not pasted
  EXPECT_EQ(f.field->text(), "a12345b");
}

TEST(GuiRouter, TheFocusGoesOnAPressElsewhereOnEscapeAndWhenTheFieldIsHidden) {
  struct Case {
    const char* what;
    std::function<void(FieldScene&)> lose;
  };
  const Case cases[] = {
      {"a press on the view", [](FieldScene& f) { f.send(press({900, 600})); }},
      {"Escape", [](FieldScene& f) { EXPECT_TRUE(f.send(key(Key::ESCAPE))); }},
      {"hiding the field", [](FieldScene& f) { f.field->set_visible(false); }},
      {"hiding its layer", [](FieldScene& f) { f.layer->set_visible(false); }},
      {"hiding it directly", [](FieldScene& f) {
         // Setting the field directly sends no notice, so the focus is given up only when the next
         // frame finds the layer hidden.
         f.layer->visible = false;
         f.scene.frames(1);
       }},
  };
  for (const Case& c : cases) {
    FieldScene f;
    f.send(press({200, 120}));
    f.send(release({200, 120}));
    ASSERT_TRUE(f.field->has_focus()) << c.what;
    c.lose(f);
    EXPECT_FALSE(f.field->has_focus()) << c.what;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(f.text_input, (std::vector<bool>{true, false})) << c.what;
    EXPECT_FALSE(f.send(typed("x"))) << c.what;
    EXPECT_FALSE(f.send(key(Key::ESCAPE))) << c.what;  // Escape is the shell's again
    EXPECT_EQ(f.field->text(), "") << c.what;
  }
}

TEST(GuiRouter, ScrollAreasScrollByWheelAndByADragThatStartedOnARow) {
  Scene scene;
  Layer* layer = scene.layer("L", 10);
  auto* scroll = layer->make_child<ScrollContainer>();
  scroll->set_anchors({0, 0, 0, 0});
  scroll->set_offsets({100, 100, 500, 250});
  auto* list = scroll->make_child<VBoxContainer>();
  int presses = 0;
  for (int i = 0; i < 10; ++i) {
    auto* row = list->make_child<Button>("", "row");
    row->set_min_size({0, 50});
    row->pressed.connect([&presses] { ++presses; });
  }
  // Nothing has asked for a layout yet, and the scroll range is known only once the rows have been
  // measured. Ten rows of at least 50 in an area 150 tall leave at least 350 to scroll.
  layer->ensure_layout();
  ASSERT_GT(scroll->max_scroll(), 100.0F);
  InputEvent wheel;
  wheel.type = InputEvent::Type::WHEEL;
  wheel.position = {300, 150};
  wheel.delta = {0, -1};  // towards the user: further down the list
  EXPECT_TRUE(scene.router->handle_input(wheel));
  EXPECT_FLOAT_EQ(scroll->scroll(), ScrollContainer::WHEEL_STEP);
  // Five steps up after one step down would end above the list, so the result is held at zero.
  wheel.delta = {0, 5};
  scene.router->handle_input(wheel);
  EXPECT_FLOAT_EQ(scroll->scroll(), 0.0F);  // not past the top
  // A finger drag starting on a row scrolls once it has moved far enough, and the row is
  // not pressed.
  scene.router->handle_input(press({300, 200}));
  // Five pixels are still within the slack that lets a slightly moving finger press a row.
  scene.router->handle_input(drag({300, 195}));
  EXPECT_FLOAT_EQ(scroll->scroll(), 0.0F);
  scene.router->handle_input(drag({300, 140}));
  // The scroll is measured from the press and not from where the drag was recognised: 200 - 140 =
  // 60, with the first five pixels included.
  EXPECT_FLOAT_EQ(scroll->scroll(), 60.0F);
  scene.router->handle_input(release({300, 140}));
  EXPECT_EQ(presses, 0);
  // The rows scrolled out of the area are not under the pointer any more.
  for (Control* c : scene.router->hits_at({300, 90})) EXPECT_NE(c->parent(), list);
}

}  // namespace
