// Texture: an Image with the way it is sampled. Shared by pointer; the renderer keeps one GPU
// copy per texture id and uploads again when the version changes.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/image.h"

class Texture {
 public:
  enum class Filter {
    NEAREST,  // blocky texels (the atlas)
    LINEAR,   // smooth
  };

  explicit Texture(std::shared_ptr<const Image> picture = nullptr);

  Filter filter = Filter::LINEAR;
  // Sample through mip-maps: the image's own chain when it has one, else the renderer's.
  bool mipmaps = false;
  bool repeat = false;  // wrap around at the edges, else clamp

  const std::shared_ptr<const Image>& image() const { return _image; }
  void set_image(std::shared_ptr<const Image> picture);  // bumps the version
  int width() const { return _image ? _image->width() : 0; }
  int height() const { return _image ? _image->height() : 0; }

  std::uint64_t id() const { return _id; }
  std::uint64_t version() const { return _version; }

 private:
  std::shared_ptr<const Image> _image;
  std::uint64_t _id;
  std::uint64_t _version = 1;
};
