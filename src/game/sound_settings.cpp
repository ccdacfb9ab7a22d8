/*
 * Maps the mute choice to one line of text and back, and keeps that text in a small file. Loading
 * answers muted only when the read succeeds and the text says so, so a caller cannot tell a
 * missing file from a saved choice of sound on.
 */
#include "game/sound_settings.h"

#include <system_error>

#include "core/safe_file.h"
#include "core/saved_levels.h"

namespace SoundSettings {

std::filesystem::path file_path() { return SavedLevels::file_path().parent_path() / FILE_NAME; }

bool parse(std::string_view text) {
  bool muted = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline empties the text. Adding 1 to npos would wrap to 0, remove
    // nothing and loop for good.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "muted=true") muted = true;
    if (line == "muted=false") muted = false;
  }
  return muted;
}

std::string to_text(bool muted) { return muted ? "muted=true\n" : "muted=false\n"; }

bool load_muted(const std::filesystem::path& path) {
  std::string text;
  return SafeFile::read(path, MAX_FILE_BYTES, text).status == SafeFile::ReadStatus::Read && parse(text);
}

bool save_muted(bool muted, const std::filesystem::path& path, std::string* why) {
  std::error_code ec;
  if (path.has_parent_path()) {
    // This overload reports failure through ec instead of throwing; a folder that already exists
    // is no error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      if (why != nullptr) *why = ec.message();
      return false;
    }
  }
  SafeFile::WriteOptions options;
  options.max_bytes = MAX_FILE_BYTES;
  const SafeFile::WriteResult written = SafeFile::write(path, to_text(muted), options);
  if (!written.ok && why != nullptr) *why = written.reason;
  return written.ok;
}

}  // namespace SoundSettings
