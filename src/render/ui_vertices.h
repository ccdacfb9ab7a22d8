// The overlay layers' vertices, built on the CPU with no GL: every layer's draw list, in
// painting order, becomes quads in drawable pixels in one vertex array, and the commands
// become as few draws as their clip rectangles allow — one per run of commands under the same
// scissor, across layers too. GlUi uploads the array and issues the draws.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gui/rect.h"

struct DrawList;

// One corner of a box or glyph quad. Boxes are shaded as a signed-distance rounded
// rectangle round their centre; glyphs sample the label font's distance atlas.
struct UiVertex {
  static constexpr float BOX = 0.0F;
  static constexpr float GLYPH = 1.0F;

  glm::vec2 position{0.0F};  // drawable pixels, origin top-left, y down
  // Box: this corner's offset from the box's centre, drawable pixels; glyph: atlas texels.
  glm::vec2 local{0.0F};
  // x: BOX or GLYPH. Box: y, z the half size; glyph: y drawable pixels per atlas texel,
  // z the drawable pixels the outline reaches beyond the glyph's edge.
  glm::vec4 params{0.0F};
  glm::vec4 color{0.0F};     // box fill or glyph fill, sRGB, straight alpha
  glm::vec4 color2{0.0F};    // box border or glyph outline, sRGB, straight alpha
  glm::vec4 radius{0.0F};    // box corner radii (top-left, top-right, bottom-right, bottom-left)
  glm::vec4 border{0.0F};    // box border widths (left, top, right, bottom)
};

// A scissor rectangle in GL terms: drawable pixels from the bottom-left corner.
struct UiScissor {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const UiScissor&, const UiScissor&) = default;
};

struct UiDraw {
  std::uint32_t first = 0;  // vertex
  std::uint32_t count = 0;
  bool clipped = false;     // scissor applies only when clipped
  UiScissor scissor;
};

struct UiBatch {
  std::vector<UiVertex> vertices;
  std::vector<UiDraw> draws;
  void clear() {
    vertices.clear();
    draws.clear();
  }
};

// Appends one layer's draw list, mapping logical pixels to drawable pixels by scale (per
// axis) in a drawable of drawable_size; continues the last draw when the clip agrees. A
// command that lies wholly inside its clip is drawn unclipped; what would put nothing on
// screen (transparent, empty or wholly clipped away) adds nothing.
void append_ui_draw_list(const DrawList& list, const glm::vec2& scale, const glm::ivec2& drawable_size,
                         UiBatch& out);

// A clip rectangle in logical pixels as a scissor: edges scaled and rounded outwards to
// whole drawable pixels, kept inside the drawable, y flipped.
UiScissor ui_scissor(const UiRect& clip, const glm::vec2& scale, const glm::ivec2& drawable_size);
