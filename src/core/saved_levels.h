// The saved-levels store: every level the player has played, kept in "levels.cfg" in the
// per-user data directory, one section per level seed:
//
//   [seed_12345]
//   seed=12345
//   plays=3
//   last_played=1718000000
//   best_score=-40
//   shifts_played=2
//   best_stars=2
//   best_shift_score=380
//   seed_text=Main Street
//
//   [daily]
//   streak_days=4
//   streak_best=9
//   streak_last_day=20822
//
// All values but "seed_text" (the level's seed as the player typed it, when that was not a
// number) are integers; a section's seed comes from its "seed" key, not from its name. A level
// only ever played before shifts existed has the first four keys alone, and reads as no shift
// yet. The "daily" section keeps today's shift's streak (DailyShift::Streak: its days, best
// and the day number of its last day).
// Sections and keys the game does not know (a "[settings]" section, a key a later version
// adds) are kept on every rewrite. Every read and write goes through SafeFile (a regular file
// only, at most ConfigFile::MAX_FILE_BYTES, replaced atomically); main thread only. A failed
// save does not stop the game: it goes on without the record, and the first failure of a run
// is reported in one line (see set_reporter), with the system's reason.
//
// Several instances of the game may record at once: a recording holds an advisory lock on the
// data directory from its read to its write, so none loses another's record. It waits for the
// lock LOCK_WAIT at most, never longer (another copy stopped in a debugger must not freeze this
// one's frame): a record that cannot get it is kept in memory, merged with the others kept for
// the same level as they mean (plays and shifts add up, the best score, best stars and best
// shift score are the greatest, last_played the latest, the seed text the latest given; the
// results of today's shifts are kept in order and applied to the stored streak when saved),
// listed by load_all and load_streak as if saved, and saved by the next recording or by
// retry_pending(), which the game calls from its frame, and save_pending() at its exit. The
// first record kept back in a run says so in one line.
//
// A damaged file (one that exists but cannot be read, holds lines that are not the store's, or
// is larger than ConfigFile::MAX_FILE_BYTES) loses none of the levels it still holds: it lists
// every well-formed section and key it has (ConfigFile::salvage; of a file too large, those of
// its first MAX_FILE_BYTES), and the next recording first keeps the damaged bytes under the
// first free name of "levels.cfg.bad", "levels.cfg.bad.1", ... "levels.cfg.bad.99" (an older
// one is never replaced, so a second damage does not destroy the first evidence) and then
// writes what was salvaged with the new record, saying in one line what it kept. If no name is
// free or the bytes cannot be kept, nothing is written. A file that cannot be read at all
// lists as empty. A read-only file (its owner may read it, not write it) is left as it is.
// A symbolic link at "levels.cfg" keeps pointing at its file: the store behind it is the one
// read, set aside and replaced (in the link target's own folder).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_file.h"
#include "core/safe_file.h"
#include "core/daily_shift.h"

class SavedLevels {
 public:
  struct Entry {
    std::int64_t seed_value = 0;
    std::int64_t best_score = 0;
    std::int64_t plays = 0;
    std::int64_t last_played_unix = 0;
    // Shifts (keys beside the four above; a file without them reads as no shift yet):
    std::int64_t shifts_played = 0;               // "shifts_played": shifts played to their end
    std::int64_t best_stars = 0;                  // "best_stars": 0 .. 3
    std::optional<std::int64_t> best_shift_score;  // "best_shift_score": none before a finished shift
    std::string seed_text;  // "seed_text": the text the seed was typed as, empty for a number
  };

  static constexpr const char* FILE_NAME = "levels.cfg";
  static constexpr const char* DAMAGED_SUFFIX = SafeFile::DAMAGED_SUFFIX;  // appended to a damaged file's name
  static constexpr int DAMAGED_NAMES = SafeFile::DAMAGED_NAMES;  // ".bad", then ".bad.1" up to ".bad.99"
  // When set and non-empty, this environment variable names the data directory instead of
  // set_data_dir(), so tests and portable installs never touch the player's real file.
  static constexpr const char* DATA_DIR_ENV = "HOBRANE_DATA_DIR";
  // The longest seed text kept, in bytes (a menu row shows it).
  static constexpr std::size_t SEED_TEXT_BYTES = 64;
  // How long a recording waits for another instance's save to finish (polling the lock).
  static constexpr std::chrono::milliseconds LOCK_WAIT{200};
  // How long the game waits at its exit to save what it kept back.
  static constexpr std::chrono::milliseconds EXIT_LOCK_WAIT{1000};
  // retry_pending tries at most this often.
  static constexpr std::chrono::milliseconds RETRY_INTERVAL{2000};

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
  // the run that fails (with the path and the reason; later failures are not repeated), the
  // first record of the run kept back because another instance held the lock, and every
  // damaged file set aside (with the name it was kept under and what could still be read of
  // it). An empty function, the default, writes them to standard error. Setting one starts the
  // run's count afresh.
  static void set_reporter(std::function<void(std::string_view)> report);

  // Every "seed_..." section of the store in file order, then sorted by last_played_unix,
  // newest first (ties keep file order). Keys that are absent or not integers read as 0 (the
  // best shift score as none, the seed text as empty).
  // A missing or unreadable file gives an empty list, a damaged one what it still holds.
  // Records kept back (see above) count as saved.
  static std::vector<Entry> load_all();

  // Counts one more play of the level and stamps it with the clock's time. `seed_text`, what
  // the player typed for the seed, is kept as the level's "seed_text" unless it is blank or a
  // plain number (SeedUtil::parse reads it as digits): trimmed as parse trims, without control
  // characters and line breaks, at most SEED_TEXT_BYTES (cut between UTF-8 characters). A play
  // without such a text keeps the text kept before.
  static void record_play(std::int64_t seed, std::string_view seed_text = {});
  // Keeps the level's best score: the first score recorded (even a negative one), afterwards
  // only a strictly greater one.
  static void record_score(std::int64_t seed, std::int64_t score);
  // A shift of the level played to its end: one more "shifts_played", the greatest stars in
  // "best_stars", and its score in "best_shift_score" when it is the first or strictly greater.
  // (A level left before its shift ends is recorded by record_play and record_score alone.)
  static void record_shift(std::int64_t seed, int stars, std::int64_t shift_score);

  // Today's shift's streak as kept (none yet: DailyShift::Streak's defaults).
  static DailyShift::Streak load_streak();
  // A shift of the level of `date` rated `stars`: the kept streak after it
  // (DailyShift::after_shift), saved; answers that streak.
  static DailyShift::Streak record_daily(const DailyShift::Date& date, int stars);

  // For the game's frame: saves the records kept back, if any, when the lock is free. Never
  // waits, and tries at most once every RETRY_INTERVAL; with nothing kept back it does nothing.
  static void retry_pending();
  // Saves the records kept back now, waiting up to `wait` for the lock. True when none is left
  // (they were saved, or their save failed and was reported).
  static bool save_pending(std::chrono::milliseconds wait);

  // The section name of a level: "seed_<seed>" in decimal, e.g. "seed_12345", "seed_-3".
  static std::string section_name(std::int64_t seed);

 private:
  friend struct SavedLevelsSeam;  // the store's own tests

  // The store as a recording starts from: what the file holds (all that can be salvaged of a
  // damaged one, nothing when it cannot be read), with the level's section present and its
  // "seed" key set.
  static ConfigFile _open(std::int64_t seed);
  // The seed text kept for what the player typed (see record_play); empty when none is.
  static std::string _seed_text_to_keep(std::string_view typed);
};
