#include "render/gl_font_texture.h"

#include "text/sdf_font.h"

GlFontTexture::~GlFontTexture() {
  if (_texture != 0) glDeleteTextures(1, &_texture);
}

void GlFontTexture::forget_gl_objects() {
  _texture = 0;
  _version = 0;
}

void GlFontTexture::init() {
  if (_texture != 0) return;
  glGenTextures(1, &_texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlFontTexture::bind() {
  glBindTexture(GL_TEXTURE_2D, _texture);
  const SdfFont& font = builtin_font();
  if (font.atlas_version() == _version || font.atlas().empty()) return;
  // The whole atlas each time: glyphs are added rarely (a character met for the first time)
  // and the atlas may have grown, which needs a new image anyway.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlas_width(), font.atlas_height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font.atlas().data());
  _version = font.atlas_version();
}
