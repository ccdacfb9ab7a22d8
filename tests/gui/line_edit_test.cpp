// The text field's keyboard manners through the router: Ctrl+A selects the whole text for the
// next key to replace, and an input method's composition shows in the field, is typed when
// committed early, and is not typed twice when the input method commits it after.
#include "gui/line_edit.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/layer.h"
#include "gui_fixtures.h"

namespace {

using namespace gui_test;

struct Field {
  Scene scene;
  Layer* layer = nullptr;
  LineEdit* field = nullptr;

  Field() {
    layer = scene.layer("Menu", 10);
    field = layer->make_child<LineEdit>();
    field->set_anchors({0, 0, 0, 0});
    field->set_offsets({100, 100, 400, 150});
    send(press({200, 120}));
    send(release({200, 120}));
  }
  bool send(const InputEvent& e) { return scene.router->handle_input(e); }
  void ctrl(Key k) {
    send(key(Key::CTRL));
    send(key(k));
    send(key(k, false));
    send(key(Key::CTRL, false));
  }
};

InputEvent composing(std::string text) {
  InputEvent e = typed(std::move(text));
  e.composing = true;
  return e;
}

TEST(LineEditSelectAll, CtrlAThenAKeyReplacesOrRemovesTheWholeText) {
  struct Case {
    const char* what;
    std::function<void(Field&)> then;
    const char* text;
  };
  const Case cases[] = {
      {"typing", [](Field& f) { f.send(typed("7")); }, "7"},
      {"Backspace", [](Field& f) { f.send(key(Key::BACKSPACE)); }, ""},
      {"Delete", [](Field& f) { f.send(key(Key::DELETE)); }, ""},
      {"a caret move, then typing", [](Field& f) {
         f.send(key(Key::HOME));
         f.send(typed("7"));
       }, "7seed 42"},
      {"End, then Backspace", [](Field& f) {
         f.send(key(Key::END));
         f.send(key(Key::BACKSPACE));
       }, "seed 4"},
  };
  for (const Case& c : cases) {
    Field f;
    ASSERT_TRUE(f.field->has_focus());
    f.send(typed("seed 42"));
    f.ctrl(Key::A);
    EXPECT_TRUE(f.field->all_selected()) << c.what;
    EXPECT_EQ(f.field->text(), "seed 42") << c.what;  // selecting types nothing
    c.then(f);
    EXPECT_EQ(f.field->text(), c.text) << c.what;
    EXPECT_FALSE(f.field->all_selected()) << c.what;
  }
  // An A without Ctrl is not a selection (the platform types the letter as text).
  Field f;
  f.send(typed("42"));
  f.send(key(Key::A));
  EXPECT_FALSE(f.field->all_selected());
  f.send(typed("x"));
  EXPECT_EQ(f.field->text(), "42x");
}

TEST(LineEditComposition, TheCompositionShowsButIsTypedOnlyWhenCommitted) {
  Field f;
  f.send(typed("ab"));
  f.send(key(Key::LEFT));
  f.send(composing("x"));
  f.send(composing("xy"));  // each composition replaces the last
  EXPECT_EQ(f.field->composition(), "xy");
  EXPECT_EQ(f.field->text(), "ab");
  // The input method commits it: typed once, at the caret.
  f.send(typed("xy"));
  EXPECT_EQ(f.field->text(), "axyb");
  EXPECT_EQ(f.field->composition(), "");
  // A composition the input method drops leaves the text as it was.
  f.send(composing("zz"));
  f.send(composing(""));
  EXPECT_EQ(f.field->text(), "axyb");
}

// A phone keyboard still holding a word when PLAY is pressed: the word is typed then (the
// field used to read blank), and the keyboard's own commit of it afterwards adds nothing.
TEST(LineEditComposition, ACompositionCommittedEarlyIsNotTypedTwice) {
  struct Case {
    const char* what;
    std::function<void(Field&)> commit;
  };
  const Case cases[] = {
      {"committed by the game", [](Field& f) { f.field->commit_composition(); }},
      {"the field losing the focus", [](Field& f) { f.send(press({900, 600})); }},
  };
  for (const Case& c : cases) {
    Field f;
    f.send(typed("12"));
    f.send(composing("345"));
    c.commit(f);
    EXPECT_EQ(f.field->text(), "12345") << c.what;
    EXPECT_EQ(f.field->composition(), "") << c.what;
    InputEvent late = typed("345");
    // Routed to the field (given the focus back where it lost it): the late commit is dropped.
    f.scene.router->set_focus(f.field);
    f.send(late);
    EXPECT_EQ(f.field->text(), "12345") << c.what;
    // Typed text after that is typed as ever, the same text included.
    f.send(typed("345"));
    EXPECT_EQ(f.field->text(), "12345345") << c.what;
  }
}

}  // namespace
