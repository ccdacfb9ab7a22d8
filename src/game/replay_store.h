// The replays of the last shifts played: one file each, in the "replays" folder beside the
// saved levels (so HOBRANE_DATA_DIR moves it too), named
//
//   shift-<Unix seconds, 12 digits>-<seed>.replay      e.g. shift-001799000000-12345.replay
//
// with "-1", "-2", ... before ".replay" when a shift of the same level ended in the same
// second. A save keeps the newest KEEP of the store's own files and deletes the older ones;
// nothing else in the folder is ever deleted (a file the player put there under another name,
// a damaged file set aside, a folder). Every read and write goes through SafeFile: a regular
// file only, at most Replay::MAX_TEXT_BYTES, replaced atomically. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/replay.h"

namespace ReplayStore {

inline constexpr int KEEP = 10;
inline constexpr const char* FOLDER_NAME = "replays";
inline constexpr const char* EXTENSION = ".replay";

// SavedLevels::file_path()'s folder / FOLDER_NAME.
std::filesystem::path folder();

// The clock that names the files, in whole Unix seconds. An empty function restores the real
// clock.
void set_clock(std::function<std::int64_t()> unix_seconds);

// Writes the replay under a free name of the clock's second and its seed (making the folder
// if need be), then deletes the store's files older than the newest KEEP. The path written,
// or none with the reason in `why` (a record that would not read back is not written).
std::optional<std::filesystem::path> save(const Replay& replay, std::string* why);

// The store's files, newest first: by their second, then the later of two saves in one second
// first (a clash's "-1" is newer than the name without it).
std::vector<std::filesystem::path> list();

// Reads a replay file (one of the store's, or any the player names). A file that is there but
// does not hold a replay is set aside when it lies in the store's folder, under the first free
// name of "<name>.bad", "<name>.bad.1", ... "<name>.bad.99" (none is ever replaced), so the
// list no longer offers it; a file elsewhere is left as it is. None with the reason in `why`,
// which says what became of the file.
std::optional<Replay> load(const std::filesystem::path& path, std::string* why);

}  // namespace ReplayStore
