// Where a text label lands on screen and the rectangle it covers there. The renderer draws
// labels with it and the tap picking hits them with it, so what the player sees is exactly
// what a tap finds.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class Camera;
class TextLabel;
struct TextLayout;

struct LabelPlacement {
  bool visible = false;    // false for anchors not in front of the near plane, or no text
  glm::vec2 center{0.0F};  // logical pixels: the text's centre, text_offset and align included
  float scale = 0.0F;      // logical pixels per text pixel, the distance shrink included
  float depth = 0.0F;      // metres of the anchor in front of the camera
  float window_depth = 0.0F;  // the anchor's depth-buffer value, 0 … 1
  float outline = 0.0F;    // text pixels the outline reaches beyond the glyphs' edges
  glm::vec2 min{0.0F};     // logical pixels: the text's box with its outline
  glm::vec2 max{0.0F};
};

// Past this depth (metres) fixed-size labels start to shrink, as the square root of the
// distance ratio: a label twice as far as another is about 0.7 of its size.
inline constexpr double LABEL_SHRINK_FROM = 30.0;

// The size factor of a fixed-size label whose anchor lies depth metres ahead: 1 up to
// LABEL_SHRINK_FROM, then sqrt(LABEL_SHRINK_FROM / depth), never below floor.
double label_distance_scale(double depth, double floor);

// The label laid out as layout_text lays out its text at its font size (the renderer has
// that layout anyway for the glyphs).
LabelPlacement place_label(const Camera& camera, const glm::vec2& view_size, const TextLabel& label,
                           const glm::vec3& anchor, const TextLayout& layout);
// The same, laying the text out itself with the built-in font (main thread only).
LabelPlacement place_label(const Camera& camera, const glm::vec2& view_size, const TextLabel& label,
                           const glm::vec3& anchor);

// Pixels from point to the nearest point of the placement's rectangle; 0 inside it.
double label_rect_distance(const LabelPlacement& placement, const glm::vec2& point);

// The shift (logical pixels) that brings the rectangle min..max wholly inside a view of
// view_size, so a label at the edge is drawn nudged in rather than cut; a rectangle larger
// than the view keeps its top-left corner in view. None for one wholly outside the view: it
// is not seen at all, and pulled in it would seem to stand for something on screen.
glm::vec2 label_shift_into_view(const glm::vec2& min, const glm::vec2& max, const glm::vec2& view_size);
