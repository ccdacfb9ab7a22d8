// GlUi: draws the overlay layers (HUD, briefing, menu, tooltip) over the finished picture,
// back to front, from their draw lists: one vertex buffer for all of them, one program for
// boxes and glyphs, and one draw call per run of commands under the same clip rectangle.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "render/gl.h"
#include "render/ui_vertices.h"

class GlFontTexture;
class Layer;

class GlUi {
 public:
  GlUi() = default;
  GlUi(const GlUi&) = delete;
  GlUi& operator=(const GlUi&) = delete;
  ~GlUi();

  // The font texture is shared with the 3D view's labels and must outlive this.
  bool init(const std::string& prefix, GlFontTexture& font, std::string* error);
  // After a lost context: drops every GL name without deleting it, as before init.
  void forget_gl_objects();

  // Draws the layers' finished draw lists (built in the frame's update, Layer::build_draw_lists)
  // in the order given into the bound target of drawable pixels, the view being view_size
  // logical pixels. Answers the draw calls issued; adds the triangles.
  int draw(const std::vector<const Layer*>& layers, const glm::vec2& view_size, const glm::ivec2& drawable_size,
           int* triangles);

 private:
  GlFontTexture* _font = nullptr;
  GLuint _program = 0;
  GLint _target_size = -1;
  GLuint _vao = 0;
  GLuint _buffer = 0;
  std::size_t _capacity = 0;  // bytes
  UiBatch _batch;
};
