// TextLabel: a line of outlined text shown in the 3D view as a billboard (always facing the
// camera) at the node's global position. With fixed_size it does not follow the perspective:
// pixel_size metres per text pixel as seen from one metre away, shrunk only gently with the
// anchor's distance and never below min_distance_scale of that (scene/label_placement.h), so
// a far car's label reads as far without turning into specks.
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
  // Which part of the text's box (outline included) sits at the anchor plus text_offset,
  // across; the text is always centred on it upright.
  enum class Align { LEFT, CENTER, RIGHT };
  Align align = Align::CENTER;
  // Fixed-size labels shrink with distance to no less than this fraction of their size;
  // 1 keeps one size at every distance.
  double min_distance_scale = 1.0;
  // A label that invites a tap: where labels crowd each other it is placed before the rest.
  bool invites_tap = false;

  // Where the label pass last drew the label, so that a tap finds what the player sees: its
  // rectangle in logical pixels with the nudge into the view and any lift included, and
  // whether it showed at all (not thinned out, not under a panel or the dim). Unknown until a
  // frame has drawn it; a run without a renderer places the label from the camera itself.
  struct Drawn {
    bool known = false;
    bool shown = false;
    glm::vec2 min{0.0F};
    glm::vec2 max{0.0F};
    float depth = 0.0F;  // metres in front of the camera
  };
  mutable Drawn drawn;
};
