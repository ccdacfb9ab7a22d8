/*
 * Keeps a cache of GL textures that follows the scene's textures without keeping them alive. A
 * lookup uploads the picture when it is new or its version has moved on, and otherwise only brings
 * the sampling settings up to date. sweep later frees the copies whose scene texture is gone. The
 * one-pixel textures made by init live outside the cache, and their names are 0 until it has run.
 */
#include "render/gl_textures.h"

#include <algorithm>

namespace {

// Nearest filtering without mipmaps lets the single level count as a complete texture, and every
// coordinate reads the same pixel.
GLuint solid(GLenum internal, GLenum format, GLenum type, const void* pixel) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 1, 1, 0, format, type, pixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return name;
}

}  // namespace

GlTextures::~GlTextures() {
  for (auto& [key, r] : _textures) glDeleteTextures(1, &r.name);
  const GLuint own[] = {_white, _black, _zero_float};
  for (const GLuint n : own) {
    if (n != 0) glDeleteTextures(1, &n);
  }
}

// With the records gone, the next get finds no name and uploads afresh; the one-pixel textures
// come back only through init.
void GlTextures::forget_gl_objects() {
  _textures.clear();
  _white = 0;
  _black = 0;
  _zero_float = 0;
}

void GlTextures::init() {
  const unsigned char white[4] = {255, 255, 255, 255};
  const unsigned char black[4] = {0, 0, 0, 255};
  const float zero = 0.0F;
  _white = solid(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white);
  _black = solid(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, black);
  _zero_float = solid(GL_R16F, GL_RED, GL_FLOAT, &zero);
}

// An upload or a changed setting leaves this texture bound on the active unit, while an unchanged
// one makes no GL call. Callers therefore have to bind the returned name themselves.
GLuint GlTextures::get(const std::shared_ptr<Texture>& texture, bool srgb, GLuint fallback) {
  if (!texture || !texture->image() || texture->image()->is_empty()) return fallback;
  // The same picture can be needed in both readings, so each gets its own copy: id 7 is kept under
  // 14 as plain data and under 15 as sRGB.
  const std::uint64_t key = texture->id() * 2U + (srgb ? 1U : 0U);
  // A missing key creates a record with name 0, which forces the first upload whatever the version
  // is.
  Record& r = _textures[key];
  if (r.name == 0 || r.version != texture->version()) {
    r.texture = texture;
    _upload(r, *texture, srgb);
    r.version = texture->version();
  }
  // An upload has already copied these settings, so this catches changes made without a new
  // version; a new filter or wrap then costs no upload.
  if (r.filter != texture->filter || r.mipmaps != texture->mipmaps || r.repeat != texture->repeat) {
    r.filter = texture->filter;
    r.mipmaps = texture->mipmaps;
    r.repeat = texture->repeat;
    if (r.mipmaps && !r.has_mips && !r.floats) {
      glBindTexture(GL_TEXTURE_2D, r.name);
      glGenerateMipmap(GL_TEXTURE_2D);
      r.has_mips = true;
    }
    _sample(r);
  }
  return r.name;
}

void GlTextures::_upload(Record& r, const Texture& t, bool srgb) {
  const Image& image = *t.image();
  if (r.name == 0) glGenTextures(1, &r.name);
  glBindTexture(GL_TEXTURE_2D, r.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Float images (the mist's height map) are R16F: WebGL filters R32F only with
  // OES_texture_float_linear (without it a linear sample reads 0), R16F always. They get no
  // mipmaps, which float formats need not support.
  const bool floats = image.format() == Image::Format::R_FLOAT;
  r.floats = floats;
  // The sRGB format makes the sampler convert to linear light; float images ignore the flag.
  const GLenum internal = floats ? GL_R16F : (srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8);
  const GLenum format = floats ? GL_RED : GL_RGBA;
  const GLenum type = floats ? GL_FLOAT : GL_UNSIGNED_BYTE;
  // Row 0 of the image goes first, so texture coordinate v = 0 is the picture's top row, as
  // every texture of the game is laid out.
  const int levels = t.mipmaps && !floats && image.has_mipmaps() ? image.level_count() : 1;
  for (int level = 0; level < levels; ++level) {
    const void* data = floats ? static_cast<const void*>(image.floats(level).data())
                              : static_cast<const void*>(image.bytes(level).data());
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), image.level_width(level),
                 image.level_height(level), 0, format, type, data);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  r.has_mips = levels > 1;
  if (t.mipmaps && levels == 1 && !floats) {
    // An earlier upload under this name may have lowered the limit. 1000 is GL's default and lets
    // the whole chain be generated.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    glGenerateMipmap(GL_TEXTURE_2D);
    r.has_mips = true;
  } else {
    // Only the levels supplied may count, or the texture would be incomplete for mipmapped
    // filters: 5 levels give a limit of 4, a single one 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  }
  r.filter = t.filter;
  r.mipmaps = t.mipmaps;
  r.repeat = t.repeat;
  _sample(r);
}

void GlTextures::_sample(const Record& r) {
  glBindTexture(GL_TEXTURE_2D, r.name);
  const bool nearest = r.filter == Texture::Filter::NEAREST;
  const bool mips = r.mipmaps && r.has_mips;
  // Blocky texels close up; between mip levels the blend keeps distant tiles from shimmering.
  const GLint min = mips ? (nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR) : (nearest ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  const GLint wrap = r.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Must run with the context current. A texture's plain and sRGB copies are separate records, and
// both go in the same pass.
void GlTextures::sweep() {
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.texture.expired()) {
      glDeleteTextures(1, &it->second.name);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}
