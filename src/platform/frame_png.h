// Writing a read-back frame as a PNG file. GL hands rows over bottom row first; a PNG starts
// with the top row, so the rows are flipped on the way out and alpha is dropped (the frame
// is opaque).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FramePng {

// rgba: width × height pixels of 4 bytes, the bottom row first. The file is written through
// SafeFile: beside it first, renamed over the path once complete (a device at the path, such
// as /dev/stdout, is written straight to). False when the path is empty, the sizes do not
// match or the file cannot be written in full; then a file at the path is left as it was, no
// partial picture is left behind, and why, if given, says what went wrong (the system's
// reason for a failed write).
bool write_bottom_up_rgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                          std::string* why = nullptr);

// The same pixels as top-down RGB rows, as they go into the file.
std::vector<std::uint8_t> top_down_rgb(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace FramePng
