// DrawList: what one overlay layer puts on screen this frame, in painting order — rounded
// boxes with a border of its own width on each side, and runs of outlined signed-distance
// glyphs from the label font's atlas — each with an optional clip rectangle. Everything is in
// the view's logical pixels (the layer's UI scale and every control's own scale applied), so
// the renderer only maps logical to drawable pixels. No GL here.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "gui/rect.h"
#include "scene/color.h"
#include "text/text_layout.h"

struct DrawList {
  struct Box {
    UiRect rect;
    Color fill;
    Color border;
    glm::vec4 radius{0.0F};        // top-left, top-right, bottom-right, bottom-left
    glm::vec4 border_width{0.0F};  // left, top, right, bottom
  };
  struct Text {
    std::uint32_t first_glyph = 0;  // into glyphs
    std::uint32_t glyph_count = 0;
    Color color;
    Color outline_color;
    float outline = 0.0F;        // how far the outline reaches beyond the glyph's edge, pixels
    float px_per_texel = 1.0F;   // pixels per atlas texel at this run's size
  };
  enum class Kind : std::uint8_t { BOX, TEXT };
  struct Command {
    Kind kind = Kind::BOX;
    std::uint32_t index = 0;  // into boxes or texts
    std::int32_t clip = -1;   // into clips; -1 draws unclipped
  };

  std::vector<Box> boxes;
  std::vector<Text> texts;
  std::vector<GlyphQuad> glyphs;  // positions in pixels, uv in atlas texels
  std::vector<UiRect> clips;
  std::vector<Command> commands;

  void clear() {
    boxes.clear();
    texts.clear();
    glyphs.clear();
    clips.clear();
    commands.clear();
  }
  bool empty() const { return commands.empty(); }
};
