// GlTextures: the GPU copies of the scene's textures, found by texture id (with a weak
// reference, swept when the texture dies) and uploaded again when the texture's version
// changes. Colour pictures are read as sRGB when they colour a lit surface, as they are
// when drawn straight onto the screen (labels, sprites) or used as data (the mist's noise).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render/gl.h"
#include "scene/texture.h"

class GlTextures {
 public:
  GlTextures() = default;
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;
  ~GlTextures();

  void init();
  // After a lost context: drops every GL name without deleting it, as before init (the
  // scene's images are uploaded again as they are next drawn).
  void forget_gl_objects();
  // The GL texture of a scene texture, or fallback when it has no picture.
  GLuint get(const std::shared_ptr<Texture>& texture, bool srgb, GLuint fallback);
  GLuint white() const { return _white; }
  GLuint black() const { return _black; }
  GLuint zero_float() const { return _zero_float; }  // one float channel holding 0
  void sweep();
  std::size_t count() const { return _textures.size(); }

 private:
  struct Record {
    std::weak_ptr<Texture> texture;
    std::uint64_t version = 0;
    GLuint name = 0;
    Texture::Filter filter = Texture::Filter::LINEAR;
    bool mipmaps = false;
    bool repeat = false;
    bool has_mips = false;
    bool floats = false;  // an R16F image, never mipmapped
  };
  void _upload(Record& r, const Texture& t, bool srgb);
  static void _sample(const Record& r);

  std::unordered_map<std::uint64_t, Record> _textures;  // by id × 2 + sRGB
  GLuint _white = 0;
  GLuint _black = 0;
  GLuint _zero_float = 0;
};
