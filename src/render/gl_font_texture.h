// GlFontTexture: the label font's signed-distance atlas on the GPU, one texture for the 3D
// view's labels and the overlays alike. The atlas grows as new characters are met, so it is
// uploaded again whenever its version has moved on since the last upload.
#pragma once

#include <cstdint>

#include "render/gl.h"

class GlFontTexture {
 public:
  GlFontTexture() = default;
  GlFontTexture(const GlFontTexture&) = delete;
  GlFontTexture& operator=(const GlFontTexture&) = delete;
  ~GlFontTexture();

  void init();
  // After a lost context: drops the GL name without deleting it, as before init (the atlas,
  // baked in memory, is uploaded again at the next bind).
  void forget_gl_objects();
  // Binds the texture to the active unit, first uploading the atlas if glyphs were added.
  // Call it after the frame's text layout, which is what bakes new glyphs.
  void bind();

 private:
  GLuint _texture = 0;
  std::uint64_t _version = 0;  // atlas_version() of the uploaded atlas; 0: none yet
};
