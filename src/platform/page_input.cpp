/*
 * Turns DOM input and canvas values into the game's own with pure functions that keep no state
 * between calls. Key lookup runs from the typed character to the physical code, and the first
 * match wins, so the order of the tests decides the layout's say over position.
 */
#include "platform/page_input.h"

#include <algorithm>
#include <cmath>

namespace PageInput {

Key key_of(std::string_view key, std::string_view code) {
  if (key.size() == 1) {
    char c = key[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    // A digit typed on the numeric pad matches nothing further down either, and ends as UNKNOWN.
    if (c >= '0' && c <= '9' && !code.starts_with("Numpad")) {
      return static_cast<Key>(static_cast<int>(Key::NUM_0) + (c - '0'));
    }
    // Must come before the table: Shift with the US equals key types + with code Equal, which the
    // table would turn into EQUALS.
    if (c == '+' && !code.starts_with("Numpad")) return Key::PLUS;
  }
  if (code.size() == 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    return static_cast<Key>(static_cast<int>(Key::F1) + (code[1] - '1'));
  }
  if (code.size() == 3 && code[0] == 'F' && code[1] == '1' && code[2] >= '0' && code[2] <= '2') {
    return static_cast<Key>(static_cast<int>(Key::F10) + (code[2] - '0'));
  }
  struct Name {
    std::string_view code;
    Key key;
  };
  static constexpr Name NAMES[] = {
      {"ArrowLeft", Key::LEFT},      {"ArrowRight", Key::RIGHT},      {"ArrowUp", Key::UP},
      {"ArrowDown", Key::DOWN},      {"Space", Key::SPACE},           {"Enter", Key::RETURN},
      {"NumpadEnter", Key::RETURN},  {"Escape", Key::ESCAPE},         {"Backspace", Key::BACKSPACE},
      {"Tab", Key::TAB},             {"Delete", Key::DELETE},         {"Home", Key::HOME},
      {"End", Key::END},             {"PageUp", Key::PAGE_UP},        {"PageDown", Key::PAGE_DOWN},
      {"Minus", Key::MINUS},         {"NumpadSubtract", Key::MINUS},  {"Equal", Key::EQUALS},
      {"NumpadAdd", Key::PLUS},      {"ShiftLeft", Key::SHIFT},       {"ShiftRight", Key::SHIFT},
      {"ControlLeft", Key::CTRL},    {"ControlRight", Key::CTRL},     {"AltLeft", Key::ALT},
      {"AltRight", Key::ALT},
  };
  for (const Name& n : NAMES) {
    if (n.code == code) return n.key;
  }
  // A layout whose letters are not Latin still has the physical key's name.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  }
  // Reached when the digit row types something else: on a French layout é with code Digit2 gives
  // NUM_2.
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return static_cast<Key>(static_cast<int>(Key::NUM_0) + (code[5] - '0'));
  }
  return Key::UNKNOWN;
}

glm::ivec2 drawable_size(const glm::vec2& css, double pixel_ratio, double max_pixels) {
  // Written as negated comparisons so that NaN also gives 0 × 0.
  if (!(css.x > 0.0F) || !(css.y > 0.0F)) return {0, 0};
  double ratio = std::isfinite(pixel_ratio) && pixel_ratio > 0.0 ? pixel_ratio : 1.0;
  const double area = static_cast<double>(css.x) * static_cast<double>(css.y) * ratio * ratio;
  // Area grows with the ratio squared, hence the root: 390 × 844 at ratio 3 drops to about 2.465,
  // giving 961 × 2080.
  if (area > max_pixels && max_pixels > 0.0) ratio *= std::sqrt(max_pixels / area);
  const auto side = [&](float logical) {
    // Rounding down keeps the product within max_pixels, except where a very thin side is raised
    // to 1.
    return std::max(1, static_cast<int>(std::floor(static_cast<double>(logical) * ratio)));
  };
  return {side(css.x), side(css.y)};
}

glm::vec2 wheel_steps(const glm::vec2& dom_delta, int delta_mode) {
  // Browsers give about 100 pixels or 3 lines for one notch of a mouse wheel.
  float per_step = 100.0F;
  // An unknown mode counts as pixels. Three lines downwards give −1 step in y.
  if (delta_mode == DELTA_LINE) per_step = 3.0F;
  if (delta_mode == DELTA_PAGE) per_step = 1.0F;
  return {dom_delta.x / per_step, -dom_delta.y / per_step};
}

}  // namespace PageInput
