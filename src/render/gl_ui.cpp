/*
 * Turns the layers' draw lists into one batch of vertices, uploads it and draws it run by run with
 * a single program. init must succeed before draw, since it builds the program and vertex layout
 * and stores the font pointer. The order of the batch alone decides what covers what, as depth
 * testing is off and later runs blend over earlier ones. The batch and the buffer's capacity
 * persist between frames so that their memory need not grow from nothing each time.
 */
#include "render/gl_ui.h"

#include <algorithm>
#include <cstddef>

#include <glm/common.hpp>

#include "gui/layer.h"
#include "render/gl_font_texture.h"
#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "text/sdf_font.h"

// The font texture is borrowed, so it is not freed here.
GlUi::~GlUi() {
  if (_program != 0) glDeleteProgram(_program);
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_buffer != 0) glDeleteBuffers(1, &_buffer);
}

void GlUi::forget_gl_objects() {
  _font = nullptr;
  _program = 0;
  _target_size = -1;
  _vao = 0;
  _buffer = 0;
  _capacity = 0;
}

bool GlUi::init(const std::string& prefix, GlFontTexture& font, std::string* error) {
  // The appended .0 makes the number a float literal, because GLSL ES does not convert integers
  // implicitly: 8 would become 8.0.
  const std::string defines = "#define SDF_PADDING " + std::to_string(SdfFont::PADDING) + ".0\n";
  _program = GlProgram::build(prefix, defines, {GlShaders::UI_VS}, {GlShaders::UI_FS}, error);
  if (_program == 0) return false;
  // Unit 0 is the one draw activates before it binds the font.
  GlProgram::bind_sampler(_program, "u_font", 0);
  _target_size = glGetUniformLocation(_program, "u_target_size");
  font.init();
  _font = &font;

  GlProgram::make_vertex_array(_vao, _buffer);
  const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
    GlProgram::float_attribute(index, size, static_cast<GLsizei>(sizeof(UiVertex)), offset);
  };
  attribute(0, 2, offsetof(UiVertex, position));
  attribute(1, 2, offsetof(UiVertex, local));
  attribute(2, 4, offsetof(UiVertex, params));
  attribute(3, 4, offsetof(UiVertex, color));
  attribute(4, 4, offsetof(UiVertex, color2));
  attribute(5, 4, offsetof(UiVertex, radius));
  attribute(6, 4, offsetof(UiVertex, border));
  glBindVertexArray(0);
  return true;
}

int GlUi::draw(const std::vector<const Layer*>& layers, const glm::vec2& view_size, const glm::ivec2& drawable_size,
               int* triangles) {
  _batch.clear();
  if (layers.empty() || drawable_size.x <= 0 || drawable_size.y <= 0) return 0;
  // Drawable pixels per logical pixel, by axis: 2560 × 1440 over a 1280 × 720 view gives 2 and 2.
  // The lower bound of 1 avoids dividing by zero.
  const glm::vec2 scale = glm::vec2(drawable_size) / glm::max(view_size, glm::vec2(1.0F));
  for (const Layer* layer : layers) append_ui_draw_list(layer->draw_list(), scale, drawable_size, _batch);
  if (_batch.draws.empty()) return 0;

  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _buffer);
  // A fresh store each frame, grown in steps, so the driver need not wait for last frame's draws.
  const std::size_t bytes = _batch.vertices.size() * sizeof(UiVertex);
  // Doubling keeps growth rare: with 8000 bytes held, a need for 10000 gives 16000, but a need for
  // 20000 gives exactly that.
  if (bytes > _capacity) _capacity = std::max(bytes, _capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _batch.vertices.data());
  glUseProgram(_program);
  glUniform2f(_target_size, static_cast<float>(drawable_size.x), static_cast<float>(drawable_size.y));
  glActiveTexture(GL_TEXTURE0);
  // Laying text out for the draw lists and the view's labels may have baked new glyphs.
  _font->bind();
  // Depth testing and culling stay off after the return, while blending and the scissor test are
  // switched off again at the end.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the shader answers premultiplied colour

  int draws = 0;
  bool scissor_on = false;
  for (const UiDraw& d : _batch.draws) {
    // The test is toggled only when it changes, which assumes that it is off on entry. The
    // rectangle is set for each clipped run, since neighbouring runs may differ in it.
    if (d.clipped != scissor_on) {
      if (d.clipped) {
        glEnable(GL_SCISSOR_TEST);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      scissor_on = d.clipped;
    }
    if (d.clipped) glScissor(d.scissor.x, d.scissor.y, d.scissor.width, d.scissor.height);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
    ++draws;
    *triangles += static_cast<int>(d.count / 3);
  }
  // Left on, the last rectangle would also clip later draws and clears.
  if (scissor_on) glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  return draws;
}
