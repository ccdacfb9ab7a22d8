// TextLabel: a line of outlined text shown in the 3D view as a billboard (always facing the
// camera) at the node's global position. With fixed_size it keeps one on-screen size at any
// distance: pixel_size metres per text pixel as seen from one metre away.
#pragma once

#include <glm/vec2.hpp>

#include "scene/color.h"
#include "scene/node.h"

class TextLabel : public Node {
 public:
  explicit TextLabel(std::string node_name = {}) : Node(std::move(node_name)) {}

  std::string text;
  int font_size = 32;    // text pixels
  int outline_size = 12; // text pixels
  double pixel_size = 0.005;  // metres per text pixel
  bool fixed_size = false;
  bool always_on_top = false;  // drawn without depth test
  bool billboard = true;
  Color tint = Colors::WHITE;           // the text colour
  Color outline_color = Colors::BLACK;  // the outline's colour
  glm::vec2 text_offset{0.0F};          // text pixels; +y draws the text higher
};
