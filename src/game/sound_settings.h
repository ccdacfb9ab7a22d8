// SoundSettings: the player's sound choice (muted or not), kept in "sound.cfg" beside the
// saved levels ("levels.cfg" keeps its own format). One line, "muted=true" or "muted=false";
// a missing or unreadable file means sound on. Written through a temporary file and a rename.
#pragma once

#include <filesystem>

namespace SoundSettings {

inline constexpr const char* FILE_NAME = "sound.cfg";

// The file beside the saved levels.
std::filesystem::path file_path();
bool load_muted(const std::filesystem::path& path = file_path());
// False when the file could not be written (the choice then lasts for this run only).
bool save_muted(bool muted, const std::filesystem::path& path = file_path());

}  // namespace SoundSettings
