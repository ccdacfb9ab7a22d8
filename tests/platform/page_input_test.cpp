// The browser page's input and canvas sizing that the web platform builds on.
#include <gtest/gtest.h>

#include "platform/page_input.h"

namespace {

TEST(PageInput, KeysByWhatTheyTypeOrWhereTheyAre) {
  struct Case {
    const char* key;
    const char* code;
    Key expected;
  };
  const Case cases[] = {
      {"a", "KeyA", Key::A},
      {"Q", "KeyQ", Key::Q},          // shifted
      {"z", "KeyY", Key::Z},          // a German layout: what it types counts
      {"\xD1\x84", "KeyA", Key::A},   // a Cyrillic layout types no Latin letter: the key's place
      {"7", "Digit7", Key::NUM_7},
      {"&", "Digit1", Key::NUM_1},    // a French layout's unshifted digit row
      {"7", "Numpad7", Key::UNKNOWN}, // the keypad's digits are not the number row's
      {"+", "NumpadAdd", Key::PLUS},
      {"+", "Equal", Key::PLUS},      // shift and = types a plus
      {"=", "Equal", Key::EQUALS},
      {"-", "Minus", Key::MINUS},
      {"ArrowLeft", "ArrowLeft", Key::LEFT},
      {"Enter", "NumpadEnter", Key::RETURN},
      {" ", "Space", Key::SPACE},
      {"Escape", "Escape", Key::ESCAPE},
      {"Backspace", "Backspace", Key::BACKSPACE},
      {"Control", "ControlRight", Key::CTRL},
      {"F1", "F1", Key::F1},
      {"F11", "F11", Key::F11},
      {"F12", "F12", Key::F12},
      {"F13", "F13", Key::UNKNOWN},
      {"Dead", "BracketLeft", Key::UNKNOWN},
      {"", "", Key::UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(PageInput::key_of(c.key, c.code)), static_cast<int>(c.expected))
        << c.key << " / " << c.code;
  }
}

TEST(PageInput, DrawableIsCssTimesRatioUpToTheCap) {
  struct Case {
    glm::vec2 css;
    double ratio;
    glm::ivec2 expected;
  };
  const Case cases[] = {
      {{1280.0F, 720.0F}, 1.0, {1280, 720}},
      {{1280.0F, 720.0F}, 1.5, {1920, 1080}},  // 2.07 MP: just over, scaled to fit
      {{390.0F, 844.0F}, 1.0, {390, 844}},
      {{390.0F, 844.0F}, 2.0, {780, 1688}},    // 1.3 MP, under the cap
      {{0.0F, 0.0F}, 2.0, {0, 0}},
      {{100.0F, 50.0F}, 0.0, {100, 50}},       // no ratio known: 1
  };
  for (const Case& c : cases) {
    const glm::ivec2 got = PageInput::drawable_size(c.css, c.ratio);
    if (c.css.x * c.css.y * c.ratio * c.ratio <= PageInput::MAX_DRAWABLE_PIXELS) {
      EXPECT_EQ(got, c.expected) << c.css.x << "x" << c.css.y << "@" << c.ratio;
    } else {
      EXPECT_LE(static_cast<double>(got.x) * got.y, PageInput::MAX_DRAWABLE_PIXELS);
      EXPECT_GE(static_cast<double>(got.x) * got.y, 0.98 * PageInput::MAX_DRAWABLE_PIXELS);
    }
  }
  // A 3x phone held upright: capped at about 2 megapixels with its shape kept.
  const glm::ivec2 phone = PageInput::drawable_size({390.0F, 844.0F}, 3.0);
  EXPECT_LE(static_cast<double>(phone.x) * phone.y, PageInput::MAX_DRAWABLE_PIXELS);
  EXPECT_GT(static_cast<double>(phone.x) * phone.y, 1.95e6);
  EXPECT_NEAR(static_cast<double>(phone.y) / phone.x, 844.0 / 390.0, 0.01);
  EXPECT_GT(phone.x, 390);
  // A tiny canvas still draws at least one pixel a side.
  EXPECT_EQ(PageInput::drawable_size({0.3F, 0.3F}, 1.0), glm::ivec2(1, 1));
}

TEST(PageInput, WheelNotchesAreStepsUpAwayFromTheUser) {
  EXPECT_EQ(PageInput::wheel_steps({0.0F, 100.0F}, PageInput::DELTA_PIXEL), glm::vec2(0.0F, -1.0F));
  EXPECT_EQ(PageInput::wheel_steps({0.0F, -3.0F}, PageInput::DELTA_LINE), glm::vec2(0.0F, 1.0F));
  EXPECT_EQ(PageInput::wheel_steps({1.0F, 0.0F}, PageInput::DELTA_PAGE), glm::vec2(1.0F, 0.0F));
  EXPECT_EQ(PageInput::wheel_steps({0.0F, 50.0F}, PageInput::DELTA_PIXEL), glm::vec2(0.0F, -0.5F));
}

}  // namespace
