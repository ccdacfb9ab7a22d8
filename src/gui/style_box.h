// StyleBox: how a panel, a button or a text field draws its box — a flat background with
// rounded corners, a border of its own width on each side, and the margins that keep the
// content away from the edges. Shared by pointer, so one change shows wherever it is used.
#pragma once

#include <memory>

#include <glm/vec4.hpp>

#include "scene/color.h"

struct StyleBox {
  Color bg{0.0F, 0.0F, 0.0F, 0.0F};
  Color border_color{0.0F, 0.0F, 0.0F, 0.0F};
  glm::vec4 corner_radius{0.0F};   // top-left, top-right, bottom-right, bottom-left
  glm::vec4 content_margin{0.0F};  // left, top, right, bottom
  glm::vec4 border_width{0.0F};    // left, top, right, bottom

  void set_corner_radius_all(float r) { corner_radius = glm::vec4(r); }
  void set_content_margin_all(float m) { content_margin = glm::vec4(m); }
  void set_border_width_all(float w) { border_width = glm::vec4(w); }

  float margin_left() const { return content_margin.x; }
  float margin_top() const { return content_margin.y; }
  float margin_right() const { return content_margin.z; }
  float margin_bottom() const { return content_margin.w; }
  // Horizontal and vertical sums of the content margins.
  float margin_width() const { return content_margin.x + content_margin.z; }
  float margin_height() const { return content_margin.y + content_margin.w; }
  // Whether drawing it would put anything on screen.
  bool draws() const { return bg.a > 0.0F || (border_color.a > 0.0F && (border_width.x > 0.0F ||
                                border_width.y > 0.0F || border_width.z > 0.0F || border_width.w > 0.0F)); }
};

using StyleBoxRef = std::shared_ptr<StyleBox>;
