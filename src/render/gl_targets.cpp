/*
 * Allocates the textures and framebuffers a frame is drawn into, and frees them again. The targets
 * that depend on the view size are rebuilt together by resize, while the shadow atlas has its own
 * size and its own call. Both free the old objects first, then attach fresh textures and finish
 * each target with a completeness check that binds framebuffer 0 again. A name of 0 means that
 * nothing exists, so freeing twice does no harm. Building and freeing need a current GL context.
 */
#include "render/gl_targets.h"

#include <algorithm>

#include <glm/common.hpp>

namespace {

// Allocates storage with undefined contents and leaves the new texture bound, which
// ensure_shadow_atlas relies on to set further parameters.
GLuint texture(GLenum internal, const glm::ivec2& size, GLenum format, GLenum type, GLint filter) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), size.x, size.y, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

// Checks whichever framebuffer is bound now, so it must run after the attachments are made and
// before another bind.
bool complete(const char* what, std::string* error) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  if (error != nullptr) *error = std::string("the ") + what + " target is incomplete (status " + std::to_string(status) + ")";
  return false;
}

}  // namespace

GlTargets::~GlTargets() {
  _destroy(_hdr);
  _destroy(_ldr);
  for (GlTarget& g : _glow) _destroy(g);
  _destroy(_shadow);
}

void GlTargets::forget_gl_objects() {
  _hdr = GlTarget{};
  _ldr = GlTarget{};
  _glow.fill(GlTarget{});
  _shadow = GlTarget{};
}

void GlTargets::_destroy(GlTarget& t) {
  if (t.framebuffer != 0) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.color != 0) glDeleteTextures(1, &t.color);
  if (t.depth != 0) glDeleteTextures(1, &t.depth);
  t = GlTarget{};
}

bool GlTargets::resize(const glm::ivec2& requested, std::string* error) {
  // A zero-sized texture would leave the framebuffer incomplete, so an empty view still gets one
  // pixel.
  const glm::ivec2 size = glm::max(requested, glm::ivec2(1));
  if (_hdr.framebuffer != 0 && _hdr.size == size) return true;
  _destroy(_hdr);
  _destroy(_ldr);
  for (GlTarget& g : _glow) _destroy(g);

  _float_color = GlContext::has_half_float_targets();
  const GLenum color_format = _float_color ? GL_RGBA16F : GL_RGBA8;
  const GLenum color_type = _float_color ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
  _hdr.size = size;
  glGenFramebuffers(1, &_hdr.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _hdr.framebuffer);
  _hdr.color = texture(color_format, size, GL_RGBA, color_type, GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _hdr.color, 0);
  _hdr.depth = texture(GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _hdr.depth, 0);
  if (!complete("scene", error)) return false;

  _ldr.size = size;
  glGenFramebuffers(1, &_ldr.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _ldr.framebuffer);
  _ldr.color = texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _ldr.color, 0);
  if (!complete("tone-mapped", error)) return false;

  // Each level halves the one before, rounding down but not below 1: 1920 × 1080 gives 960 × 540,
  // 480 × 270, 240 × 135, 120 × 67 and 60 × 33.
  glm::ivec2 level = size;
  for (GlTarget& g : _glow) {
    level = glm::max(level / 2, glm::ivec2(1));
    g.size = level;
    glGenFramebuffers(1, &g.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
    g.color = texture(color_format, level, GL_RGBA, color_type, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    if (!complete("glow", error)) return false;
  }
  return true;
}

bool GlTargets::ensure_shadow_atlas(int map_size, std::string* error) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // The atlas is two maps wide, so one map may take at most half the largest texture side. With a
  // limit of 4096, a request for 4096 becomes 2048 and the atlas 4096 × 2048.
  const int size = std::clamp(map_size, 16, std::max(16, max_size / 2));
  if (_shadow.framebuffer != 0 && _shadow.size.y == size) return true;
  _destroy(_shadow);
  _shadow.size = glm::ivec2(size * 2, size);
  glGenFramebuffers(1, &_shadow.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _shadow.framebuffer);
  _shadow.depth = texture(GL_DEPTH_COMPONENT24, _shadow.size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_LINEAR);
  // Compared in the sampler: each lookup answers how much of a 2 × 2 texel footprint is lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadow.depth, 0);
  // With no colour attachment, desktop GL 3.3 calls the framebuffer incomplete unless its draw and
  // read buffers are none. Both settings belong to the bound framebuffer, so they come before the
  // check unbinds it.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  return complete("shadow", error);
}
