#include "platform/frame_png.h"

#include <cstddef>
#include <string_view>

#include <stb/stb_image_write.h>

#include "core/safe_file.h"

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

namespace {

bool fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size > 0) out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool write_bottom_up_rgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                          std::string* why) {
  if (path.empty()) return fail(why, "no file name given");
  const std::vector<std::uint8_t> rgb = top_down_rgb(width, height, rgba);
  if (rgb.empty()) return fail(why, "the frame's size does not match its pixels");
  // stb's own file writer ignores failed writes (a full disk gives a cut-off file and
  // success), so the PNG is made in memory and written here, every step checked.
  std::vector<std::uint8_t> png;
  if (stbi_write_png_to_func(append_bytes, &png, width, height, 3, rgb.data(), width * 3) == 0 || png.empty()) {
    return fail(why, "the PNG could not be encoded");
  }
  // The picture replaces an earlier one at the path only once it is complete: a failed write
  // (a full disk) leaves the earlier picture, and a cut-off picture, which could pass for the
  // frame, never stays behind. A device such as /dev/stdout or /dev/full is written straight
  // to (and stays).
  SafeFile::WriteOptions options;
  options.to_device = true;
  const SafeFile::WriteResult written =
      SafeFile::write(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), options);
  return written.ok || fail(why, written.reason);
}

}  // namespace FramePng
