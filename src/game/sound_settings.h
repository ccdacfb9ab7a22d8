// SoundSettings: the player's sound choice (muted or not), kept in "sound.cfg" beside the
// saved levels ("levels.cfg" keeps its own format). One line, "muted=true" or "muted=false"
// (files saved by earlier versions rely on it); a missing or unreadable file means sound on.
// Read and written through SafeFile, as the saved levels are: a regular file of at most
// MAX_FILE_BYTES (a FIFO or a device at the name is not read), replaced atomically through a
// temporary file created afresh.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace SoundSettings {

inline constexpr const char* FILE_NAME = "sound.cfg";
// The file holds one short line; anything larger is not read.
inline constexpr std::size_t MAX_FILE_BYTES = 4096;

// The file beside the saved levels.
std::filesystem::path file_path();

// The choice the text of sound.cfg holds: the last line that is exactly "muted=true" or
// "muted=false" (a "\r" before its newline allowed) decides; without one, sound on.
bool parse(std::string_view text);
// The file's text for the choice.
std::string to_text(bool muted);

bool load_muted(const std::filesystem::path& path = file_path());
// False when the file could not be written (the choice then lasts for this run only), with the
// reason in `why` when given. Creates the folder when it is missing.
bool save_muted(bool muted, const std::filesystem::path& path = file_path(), std::string* why = nullptr);

}  // namespace SoundSettings
