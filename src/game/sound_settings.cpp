#include "game/sound_settings.h"

#include <fstream>
#include <string>
#include <system_error>

#include "core/saved_levels.h"

namespace SoundSettings {

std::filesystem::path file_path() { return SavedLevels::file_path().parent_path() / FILE_NAME; }

bool load_muted(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  bool muted = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "muted=true") muted = true;
    if (line == "muted=false") muted = false;
  }
  return muted;
}

bool save_muted(bool muted, const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    out << (muted ? "muted=true\n" : "muted=false\n");
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace SoundSettings
