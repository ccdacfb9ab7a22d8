// The label font's TrueType bytes, built into the program from Debian's fonts-dejavu-core
// (DejaVuSans-Bold.ttf) by the build.
#pragma once

#include <cstddef>

extern const unsigned char HOBRANE_FONT_DATA[];
extern const std::size_t HOBRANE_FONT_SIZE;
