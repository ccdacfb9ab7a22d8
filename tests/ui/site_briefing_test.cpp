// The site briefing: its six lines, where it opens, how presses advance it, and what it
// leaves alone.
#include <gtest/gtest.h>

#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "ui/site_briefing.h"

namespace {

// Drives a briefing with no router between: presses go straight to handle_input(). The handler
// captures this, so the struct must stay where it was built.
struct BriefingScene {
  SceneTree tree;
  SiteBriefing* briefing = nullptr;
  int finished = 0;
  BriefingScene() {
    briefing = tree.root().make_child<SiteBriefing>();
    briefing->finished.connect([this] { ++finished; });
  }
  // Returns whether the briefing took the press; one it refuses is left for whatever else handles
  // input.
  bool press(int finger = 0) { return briefing->handle_input(InputEvent::touch(finger, true, {640, 600})); }
};

TEST(SiteBriefing, IsHiddenAndClosedWhenCreated) {
  BriefingScene s;
  EXPECT_FALSE(s.briefing->visible);
  EXPECT_FALSE(s.briefing->is_open());
  // A closed briefing must not swallow presses, or the game would lose its first taps.
  EXPECT_FALSE(s.press());
  EXPECT_EQ(s.briefing->line_count(), 6);
}

TEST(SiteBriefing, OpensOnTheClampedStartLine) {
  struct Case {
    int start;
    int shown;
    const char* counter;
    const char* cue;
  };
  const Case cases[] = {{0, 1, "1 / 6", "Tap"}, {-3, 1, "1 / 6", "Tap"}, {2, 3, "3 / 6", "Tap"},
                        {5, 6, "6 / 6", "Tap to start"}, {99, 6, "6 / 6", "Tap to start"}};
  for (const Case& c : cases) {
    // A new scene for each case, so the line shown cannot come from an earlier open().
    BriefingScene s;
    s.briefing->open(c.start);
    EXPECT_TRUE(s.briefing->is_open()) << c.start;
    EXPECT_TRUE(s.briefing->visible) << c.start;
    EXPECT_EQ(s.briefing->shown_number(), c.shown) << c.start;
    EXPECT_EQ(s.briefing->counter_label()->text(), c.counter) << c.start;
    EXPECT_EQ(s.briefing->cue_label()->text(), c.cue) << c.start;
    EXPECT_EQ(s.briefing->body_label()->text(), s.briefing->current_text()) << c.start;
    EXPECT_EQ(s.briefing->current_text(), SiteBriefing::LINES[static_cast<std::size_t>(c.shown - 1)]) << c.start;
  }
}

TEST(SiteBriefing, SixPressesFinishItOnceAndTheSeventhIsNotTaken) {
  BriefingScene s;
  s.briefing->open(0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(s.press(i % 2));  // any finger
    // The briefing opens on 1, so the first press, i = 0, shows 2 and the fifth shows 6 without
    // finishing.
    EXPECT_EQ(s.briefing->shown_number(), i + 2);
    EXPECT_EQ(s.finished, 0);
  }
  EXPECT_TRUE(s.press());
  EXPECT_EQ(s.finished, 1);
  EXPECT_FALSE(s.briefing->is_open());
  EXPECT_FALSE(s.briefing->visible);
  // After the end the number stands one past the last line, at 7.
  EXPECT_EQ(s.briefing->shown_number(), 7);
  EXPECT_EQ(s.briefing->current_text(), "");
  EXPECT_FALSE(s.press());
  EXPECT_EQ(s.finished, 1);
}

TEST(SiteBriefing, TakesOnlyTouchPresses) {
  BriefingScene s;
  s.briefing->open(0);
  InputEvent release = InputEvent::touch(0, false, {640, 600});
  // The drag differs from the release in its type alone; both are events that a finger sends
  // around a press, and neither may turn the page.
  InputEvent drag = release;
  drag.type = InputEvent::Type::DRAG;
  InputEvent key;
  key.type = InputEvent::Type::KEY;
  key.key = Key::SPACE;
  key.pressed = true;
  InputEvent wheel;
  wheel.type = InputEvent::Type::WHEEL;
  wheel.delta = {0, 1};
  for (const InputEvent& e : {release, drag, key, wheel}) EXPECT_FALSE(s.briefing->handle_input(e));
  EXPECT_EQ(s.briefing->shown_number(), 1);
}

TEST(SiteBriefing, DismissClosesAtOnceWithoutTheEvent) {
  BriefingScene s;
  s.briefing->open(0);
  // One press first, so the dismissal comes in the middle of the briefing.
  s.press();
  s.briefing->dismiss();
  EXPECT_FALSE(s.briefing->is_open());
  EXPECT_FALSE(s.briefing->visible);
  // Code that dismisses the briefing gets no finished signal and has to carry on by itself.
  EXPECT_EQ(s.finished, 0);
  EXPECT_FALSE(s.press());
}

TEST(SiteBriefing, EveryWidgetLetsThePointerThrough) {
  BriefingScene s;
  // Walks the briefing and the controls below it with a stack. One widget that caught the pointer
  // would be enough to block what lies behind it. A child that is not a Control has no filter and
  // is passed over.
  std::vector<const Control*> stack{s.briefing};
  int checked = 0;
  while (!stack.empty()) {
    const Control* c = stack.back();
    stack.pop_back();
    EXPECT_EQ(c->pointer_filter, PointerFilter::IGNORE) << c->name << " (" << c->kind() << ")";
    ++checked;
    for (std::size_t i = 0; i < c->child_count(); ++i) {
      if (const auto* k = dynamic_cast<const Control*>(c->child(i))) stack.push_back(k);
    }
  }
  // Guards against a walk that found almost nothing and so passed without checking much.
  EXPECT_GT(checked, 8);
}

TEST(SiteBriefing, TheLinesAreTheForemansOwnAndNamedInTheHeader) {
  BriefingScene s;
  EXPECT_EQ(s.briefing->name_label()->text(), SiteBriefing::SPEAKER);
  EXPECT_NE(std::string_view(SiteBriefing::LINES[0]).find(SiteBriefing::SPEAKER), std::string_view::npos);
  for (std::string_view line : SiteBriefing::LINES) {
    // The bounds count bytes, so a character outside ASCII counts more than once.
    EXPECT_GT(line.size(), 40U);
    EXPECT_LT(line.size(), 160U);  // a sentence or three, readable in one look
  }
}

}  // namespace
