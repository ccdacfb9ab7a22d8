// The saved-levels store: every level the player has played, kept in "levels.cfg" in the
// per-user data directory, one section per level seed:
//
//   [seed_12345]
//   seed=12345
//   plays=3
//   last_played=1718000000
//   best_score=-40
//
// All values are integers; a section's seed comes from its "seed" key, not from its name.
// Sections and keys the game does not know (a "[settings]" section, a key a later version
// adds) are kept on every rewrite. Each call loads and saves the whole file synchronously;
// main thread only. A failed save does not stop the game: it goes on without the record, and
// the first failure of a run is reported in one line (see set_reporter). A
// recording holds an advisory lock on the data directory from its read to its write, so
// several instances of the game recording at once lose none of each other's records.
//
// A damaged file (one that exists but cannot be read, or holds lines that are not the
// store's) loses none of the levels it still holds: it lists every well-formed section and key
// it has (ConfigFile::salvage), and the next recording first keeps the damaged bytes under
// the first free name of "levels.cfg.bad", "levels.cfg.bad.1", ... "levels.cfg.bad.99" (an
// older one is never replaced, so a second damage does not destroy the first evidence) and
// then writes what was salvaged with the new record. If no name is free or the bytes cannot be
// kept, nothing is written. A file that cannot be read at all lists as empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_file.h"

class SavedLevels {
 public:
  struct Entry {
    std::int64_t seed_value = 0;
    std::int64_t best_score = 0;
    std::int64_t plays = 0;
    std::int64_t last_played_unix = 0;
  };

  static constexpr const char* FILE_NAME = "levels.cfg";
  static constexpr const char* DAMAGED_SUFFIX = ".bad";  // appended to a damaged file's name
  static constexpr int DAMAGED_NAMES = 100;  // ".bad", then ".bad.1" up to ".bad.99"
  // When set and non-empty, this environment variable names the data directory instead of
  // set_data_dir(), so tests and portable installs never touch the player's real file.
  static constexpr const char* DATA_DIR_ENV = "HOBRANE_DATA_DIR";

  SavedLevels() = delete;

  // The per-user data directory, handed in by the platform layer. Created when saving if
  // missing. An empty path means the current directory.
  static void set_data_dir(std::filesystem::path dir);
  // The store's full path: FILE_NAME in the data directory (DATA_DIR_ENV first).
  static std::filesystem::path file_path();

  // The clock for "last_played", in whole Unix seconds. An empty function restores the real
  // clock.
  static void set_clock(std::function<std::int64_t()> unix_seconds);

  // Where the store's problems are told, one line each without its newline: the first save of
  // the run that fails (with the path and the reason; later failures are not repeated), and
  // every damaged file set aside (with the name it was kept under). An empty function, the
  // default, writes them to standard error. Setting one starts the run's count afresh.
  static void set_reporter(std::function<void(std::string_view)> report);

  // Every "seed_..." section of the store in file order, then sorted by last_played_unix,
  // newest first (ties keep file order). Keys that are absent or not integers read as 0.
  // A missing or unreadable file gives an empty list, a damaged one what it still holds.
  static std::vector<Entry> load_all();

  // Counts one more play of the level and stamps it with the clock's time.
  static void record_play(std::int64_t seed);
  // Keeps the level's best score: the first score recorded (even a negative one), afterwards
  // only a strictly greater one.
  static void record_score(std::int64_t seed, std::int64_t score);

  // The section name of a level: "seed_<seed>" in decimal, e.g. "seed_12345", "seed_-3".
  static std::string section_name(std::int64_t seed);

  // The store as a recording starts from: what the file holds (all that can be salvaged of a
  // damaged one, nothing when it cannot be read), with the level's section present and its
  // "seed" key set.
  static ConfigFile _open(std::int64_t seed);

 private:
  // As above; also tells whether the file on disk is damaged and must be moved aside first.
  static ConfigFile _open(std::int64_t seed, bool& file_damaged);
  static void _save(const ConfigFile& store, bool file_damaged);
  // Keeps the damaged file's bytes under the first free ".bad" name, as a second name of the
  // file (linked) or by moving it there; false when no name is free or they cannot be kept.
  static bool _set_aside(const std::filesystem::path& file, std::filesystem::path& kept_as, bool& linked);
  static std::int64_t _now();
  static void _report(const std::string& line);
  // The first failed save of the run is reported, no later one.
  static void _save_failed(const std::filesystem::path& file, const std::string& reason);
};
