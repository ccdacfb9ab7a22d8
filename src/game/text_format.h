// text_format: printf-style formatting into a std::string, for the shell's printed lines (at
// most 255 characters; longer lines are cut).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

template <typename... Args>
std::string text_format(const char* fmt, Args... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}
