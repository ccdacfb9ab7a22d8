/*
 * Projects a label's anchor with place_billboard, grows the laid-out text box by its outline,
 * shifts it for alignment and scales it to screen pixels. The shorter place_label only makes the
 * layout and hands over to the longer one. The last two functions need just the resulting
 * rectangle: one measures a point's distance to it, the other the nudge into view.
 */
#include "scene/label_placement.h"

#include <algorithm>
#include <cmath>

#include "scene/billboard.h"
#include "scene/text_label.h"
#include "text/sdf_font.h"
#include "text/text_layout.h"

double label_distance_scale(double depth, double floor) {
  // Written as a negated test so that a NaN depth also answers 1.
  if (!(depth > LABEL_SHRINK_FROM)) return 1.0;
  // At depth 120 this is sqrt(30 / 120) = 0.5, or floor if that is larger. Capping floor at 1
  // keeps the clamp's bounds in order.
  return std::clamp(std::sqrt(LABEL_SHRINK_FROM / depth), std::min(floor, 1.0), 1.0);
}

LabelPlacement place_label(const Camera& camera, const glm::vec2& view_size, const TextLabel& label,
                           const glm::vec3& anchor, const TextLayout& layout) {
  LabelPlacement out;
  if (layout.quads.empty()) return out;
  const BillboardPlacement b = place_billboard(camera, view_size, anchor, label.pixel_size, label.fixed_size);
  if (!b.visible || b.scale <= 0.0F) return out;
  out.visible = true;
  out.depth = b.depth;
  out.window_depth = b.window_depth;
  out.scale = label.fixed_size
                  ? b.scale * static_cast<float>(label_distance_scale(b.depth, label.min_distance_scale))
                  : b.scale;
  // Screen y grows downwards, so a positive text_offset.y moves the text up.
  out.center = b.center + glm::vec2(label.text_offset.x, -label.text_offset.y) * out.scale;
  // The outline is drawn half its size beyond the glyph's edge, and no further than the
  // font's baked distance reaches.
  const float font_pixel = static_cast<float>(label.font_size) / SdfFont::BAKE_SIZE;
  out.outline = std::min(static_cast<float>(label.outline_size) * 0.5F,
                         static_cast<float>(SdfFont::PADDING - 1) * font_pixel);
  const glm::vec2 lo = layout.min - glm::vec2(out.outline);
  const glm::vec2 hi = layout.max + glm::vec2(out.outline);
  // Cancels the lo.x added below, so the box's left edge, outline included, lands on the offset
  // anchor; RIGHT does the same with hi.x.
  if (label.align == TextLabel::Align::LEFT) out.center.x -= lo.x * out.scale;
  if (label.align == TextLabel::Align::RIGHT) out.center.x -= hi.x * out.scale;
  out.min = out.center + lo * out.scale;
  out.max = out.center + hi * out.scale;
  return out;
}

LabelPlacement place_label(const Camera& camera, const glm::vec2& view_size, const TextLabel& label,
                           const glm::vec3& anchor) {
  return place_label(camera, view_size, label, anchor,
                     layout_text(builtin_font(), label.text, static_cast<float>(label.font_size)));
}

double label_rect_distance(const LabelPlacement& placement, const glm::vec2& point) {
  const double dx = std::max({static_cast<double>(placement.min.x) - point.x, 0.0,
                              static_cast<double>(point.x) - placement.max.x});
  const double dy = std::max({static_cast<double>(placement.min.y) - point.y, 0.0,
                              static_cast<double>(point.y) - placement.max.y});
  return std::sqrt(dx * dx + dy * dy);
}

glm::vec2 label_shift_into_view(const glm::vec2& min, const glm::vec2& max, const glm::vec2& view_size) {
  glm::vec2 shift(0.0F);
  // One wholly out of the view stays there: pulled in, it would stand for something off screen.
  if (!(min.x < view_size.x && max.x > 0.0F && min.y < view_size.y && max.y > 0.0F)) return shift;
  for (int axis = 0; axis < 2; ++axis) {
    if (max[axis] > view_size[axis]) shift[axis] = view_size[axis] - max[axis];
    // Tested second so that the left or top edge wins: in a view 100 wide, a box from 40 to 160
    // first gets -60, which puts its left edge at -20, so the shift becomes -40.
    if (min[axis] + shift[axis] < 0.0F) shift[axis] = -min[axis];
  }
  return shift;
}
