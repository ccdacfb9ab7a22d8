#include "platform/frame_png.h"

#include <cstddef>

#include <stb/stb_image_write.h>

namespace FramePng {

std::vector<std::uint8_t> top_down_rgb(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> rgb;
  if (width <= 0 || height <= 0) return rgb;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  if (rgba.size() != w * h * 4U) return rgb;
  rgb.resize(w * h * 3U);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = rgba.data() + (h - 1U - y) * w * 4U;
    std::uint8_t* dst = rgb.data() + y * w * 3U;
    for (std::size_t x = 0; x < w; ++x) {
      dst[x * 3U + 0U] = src[x * 4U + 0U];
      dst[x * 3U + 1U] = src[x * 4U + 1U];
      dst[x * 3U + 2U] = src[x * 4U + 2U];
    }
  }
  return rgb;
}

bool write_bottom_up_rgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  const std::vector<std::uint8_t> rgb = top_down_rgb(width, height, rgba);
  if (rgb.empty() || path.empty()) return false;
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace FramePng
