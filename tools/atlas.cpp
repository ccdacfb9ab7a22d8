// hobrane-atlas [ATLAS.png [STARS.png]]: writes the block texture atlas, scaled up 8 times with
// nearest filtering so every texel is a visible square (transparent where the atlas is), and
// the night sky's star field at its own size, laid on black so the stars show in any viewer
// (the game's texture is transparent between them). Defaults: atlas.png and stars.png in the
// current directory. A developer tool, not part of the game.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <stb/stb_image_write.h>

#include "voxel/texture_atlas.h"

namespace {

constexpr int SCALE = 8;

bool write_png(const char* path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (stbi_write_png(path, width, height, 4, rgba.data(), width * 4) == 0) {
    std::fprintf(stderr, "hobrane-atlas: cannot write %s\n", path);
    return false;
  }
  std::printf("%s: %d x %d\n", path, width, height);
  return true;
}

std::vector<std::uint8_t> scaled(const Image& image, int factor) {
  const int w = image.width() * factor;
  const int h = image.height() * factor;
  const std::vector<std::uint8_t>& src = image.bytes();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y / factor) * image.width() + x / factor) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * w + x) * 4;
      for (int c = 0; c < 4; ++c) out[to + c] = src[from + c];
    }
  }
  return out;
}

// The picture over opaque black.
std::vector<std::uint8_t> on_black(const Image& image) {
  std::vector<std::uint8_t> out = image.bytes();
  for (std::size_t i = 0; i < out.size(); i += 4) {
    for (int c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>(out[i + c] * out[i + 3] / 255);
    out[i + 3] = 255;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: hobrane-atlas [ATLAS.png [STARS.png]]\n");
    return 2;
  }
  const char* atlas_path = argc > 1 ? argv[1] : "atlas.png";
  const char* stars_path = argc > 2 ? argv[2] : "stars.png";

  const Image atlas = TextureAtlas::paint();
  const Image stars = TextureAtlas::paint_stars();
  const bool ok = write_png(atlas_path, atlas.width() * SCALE, atlas.height() * SCALE, scaled(atlas, SCALE)) &&
                  write_png(stars_path, stars.width(), stars.height(), on_black(stars));
  return ok ? 0 : 1;
}
