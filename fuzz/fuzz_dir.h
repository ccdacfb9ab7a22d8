// A fuzz target's private scratch folder for files on disk: made once, on a memory file system
// where there is one (so millions of runs do not wear a disk), removed when the target exits,
// and emptied before each input.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace FuzzDir {

inline std::filesystem::path& folder() {
  static std::filesystem::path dir;
  return dir;
}

// Makes the folder, "<name>_XXXXXX" with the X's made unique, and returns it.
inline const std::filesystem::path& make(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path(ec);
  std::string pattern = (base / (name + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  folder() = pattern;
  std::atexit([] {
    std::error_code ignored;
    if (!folder().empty()) std::filesystem::remove_all(folder(), ignored);
  });
  return folder();
}

// Removes whatever the last input left in the folder.
inline void empty() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace FuzzDir
