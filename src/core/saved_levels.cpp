#include "core/saved_levels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/safe_file.h"
#include "core/unicode.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#define HOBRANE_SAVED_LEVELS_LOCK 1
#else
#define HOBRANE_SAVED_LEVELS_LOCK 0
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* KEY_SEED = "seed";
constexpr const char* KEY_PLAYS = "plays";
constexpr const char* KEY_LAST_PLAYED = "last_played";
constexpr const char* KEY_BEST_SCORE = "best_score";
constexpr const char* KEY_SHIFTS_PLAYED = "shifts_played";
constexpr const char* KEY_BEST_STARS = "best_stars";
constexpr const char* KEY_BEST_SHIFT_SCORE = "best_shift_score";
constexpr const char* KEY_SEED_TEXT = "seed_text";
constexpr const char* DAILY_SECTION = "daily";
constexpr const char* KEY_STREAK_DAYS = "streak_days";
constexpr const char* KEY_STREAK_BEST = "streak_best";
constexpr const char* KEY_STREAK_LAST_DAY = "streak_last_day";
constexpr std::string_view SECTION_PREFIX = "seed_";
// A recording waiting for the lock looks again this often.
constexpr std::chrono::milliseconds LOCK_POLL{10};

// What one level's recordings add to the store, merged as they mean: plays and shifts add up,
// the latest stamp, the best score, best stars and best shift score win, and so does the
// latest seed text given.
struct Change {
  std::int64_t seed = 0;
  std::int64_t plays = 0;
  std::optional<std::int64_t> last_played;
  std::optional<std::int64_t> best_score;
  std::int64_t shifts = 0;
  std::optional<std::int64_t> best_stars;
  std::optional<std::int64_t> best_shift_score;
  std::string seed_text;  // empty: the text kept before stays
};

// One shift of today's level, as the streak takes it.
struct DailyResult {
  DailyShift::Date date;
  int stars = 0;
};

// The records of one store not yet saved: each level once, in the order first recorded (new
// sections keep that order), and today's shifts in the order played (the streak depends on it).
struct Kept {
  std::vector<Change> levels;
  std::vector<DailyResult> daily;
};

std::int64_t add_plays(std::int64_t plays, std::int64_t more) {
  // A hand-edited count at the top of the range stays there rather than overflowing.
  return plays > std::numeric_limits<std::int64_t>::max() - more ? std::numeric_limits<std::int64_t>::max()
                                                                 : plays + more;
}

std::optional<std::int64_t> greater(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

void merge(Change& into, const Change& change) {
  into.plays = add_plays(into.plays, change.plays);
  into.last_played = greater(into.last_played, change.last_played);
  into.best_score = greater(into.best_score, change.best_score);
  into.shifts = add_plays(into.shifts, change.shifts);
  into.best_stars = greater(into.best_stars, change.best_stars);
  into.best_shift_score = greater(into.best_shift_score, change.best_shift_score);
  if (!change.seed_text.empty()) into.seed_text = change.seed_text;
}

struct State {
  fs::path data_dir;
  std::function<std::int64_t()> clock;  // empty: the real clock
  std::function<void(std::string_view)> report;  // empty: standard error
  bool save_failure_reported = false;
  bool lock_busy_reported = false;
  // Records not yet saved because another instance held the lock, by the store they belong to.
  std::map<fs::path, Kept> pending;
  std::chrono::steady_clock::time_point last_try{};
};

State& state() {
  static State instance;
  return instance;
}

std::int64_t now() {
  if (state().clock) return state().clock();
  // system_clock counts Unix time (C++20); floor keeps whole seconds.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since_epoch).count();
}

void report(const std::string& line) {
  if (state().report) {
    state().report(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void save_failed(const fs::path& file, const std::string& reason) {
  if (state().save_failure_reported) return;
  state().save_failure_reported = true;
  report("hobrane: could not save the played levels to " + file.string() + ": " + reason +
         "; the game goes on without saving them");
}

// Each instance reads the store, changes it and writes it back, so the whole of that holds an
// advisory lock on the data directory (the directory itself, so no lock file is left beside
// the store). The lock is polled for a bounded time, never waited on without end: an instance
// stopped while it holds the lock must not freeze another one's frame. Where it cannot be
// taken at all (no directory yet, a file system without locks, no POSIX) the recording goes
// on unlocked.
class DirectoryLock {
 public:
  DirectoryLock(const fs::path& file, std::chrono::milliseconds wait) {
#if HOBRANE_SAVED_LEVELS_LOCK
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    do {
      _fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (_fd < 0 && errno == EINTR);
    if (_fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno == EINTR) continue;
      const bool held_elsewhere = errno == EWOULDBLOCK;
      if (!held_elsewhere || std::chrono::steady_clock::now() >= deadline) {
        ::close(_fd);
        _fd = -1;
        _busy = held_elsewhere;
        return;
      }
      std::this_thread::sleep_for(LOCK_POLL);
    }
#else
    (void)file;
    (void)wait;
#endif
  }
  ~DirectoryLock() {
#if HOBRANE_SAVED_LEVELS_LOCK
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
#endif
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Another instance held the lock all the time we waited.
  bool busy() const { return _busy; }

 private:
  int _fd = -1;
  bool _busy = false;
};

// The store as read from disk, with what the read found.
struct LoadedStore {
  ConfigFile store;
  ConfigFile::LoadResult result = ConfigFile::LoadResult::Missing;
  SafeFile::ReadResult read;
  std::size_t levels = 0;  // the levels it holds as read (of a damaged file: salvaged)
};

LoadedStore load_store(const fs::path& file) {
  LoadedStore loaded;
  loaded.result = loaded.store.load_salvaging(file, &loaded.read);
  for (const std::string& section : loaded.store.sections()) {
    if (std::string_view(section).starts_with(SECTION_PREFIX)) ++loaded.levels;
  }
  return loaded;
}

// A key's integer, or none when it is absent or not an integer (get_int answers its fallback
// for those, so two different fallbacks tell them from a stored value).
std::optional<std::int64_t> stored_int(const ConfigFile& store, std::string_view section, std::string_view key) {
  if (!store.has_key(section, key)) return std::nullopt;
  const std::int64_t value = store.get_int(section, key, 0);
  if (value == 0 && store.get_int(section, key, 1) != 0) return std::nullopt;
  return value;
}

// Sets `key` to `value` when the store holds no integer there yet or a smaller one.
void keep_greater(ConfigFile& store, const std::string& section, const char* key, std::optional<std::int64_t> value) {
  if (!value) return;
  const std::optional<std::int64_t> stored = stored_int(store, section, key);
  if (!stored || *value > *stored) store.set_int(section, key, *value);
}

DailyShift::Streak read_streak(const ConfigFile& store) {
  // A hand-edited count beyond an int's range stays at its top rather than wrapping.
  const auto count = [&](const char* key) {
    return static_cast<int>(std::clamp<std::int64_t>(store.get_int(DAILY_SECTION, key, 0), 0,
                                                     std::numeric_limits<int>::max()));
  };
  DailyShift::Streak streak;
  streak.days = count(KEY_STREAK_DAYS);
  streak.best = count(KEY_STREAK_BEST);
  streak.last_day = store.get_int(DAILY_SECTION, KEY_STREAK_LAST_DAY, streak.last_day);
  return streak;
}

void apply_daily(ConfigFile& store, const DailyResult& result) {
  const DailyShift::Streak before = read_streak(store);
  const DailyShift::Streak after = DailyShift::after_shift(before, result.date, result.stars);
  if (after == before) return;  // a shift without a star adds no section to the file
  store.set_int(DAILY_SECTION, KEY_STREAK_DAYS, after.days);
  store.set_int(DAILY_SECTION, KEY_STREAK_BEST, after.best);
  store.set_int(DAILY_SECTION, KEY_STREAK_LAST_DAY, after.last_day);
}

void apply(ConfigFile& store, const Change& change) {
  const std::string section = SavedLevels::section_name(change.seed);
  store.set_int(section, KEY_SEED, change.seed);
  if (change.plays > 0) store.set_int(section, KEY_PLAYS, add_plays(store.get_int(section, KEY_PLAYS, 0), change.plays));
  if (change.last_played &&
      (!store.has_key(section, KEY_LAST_PLAYED) ||
       *change.last_played > store.get_int(section, KEY_LAST_PLAYED, std::numeric_limits<std::int64_t>::min()))) {
    store.set_int(section, KEY_LAST_PLAYED, *change.last_played);
  }
  // The first score recorded (even a negative one), afterwards only a strictly greater one.
  if (change.best_score &&
      (!store.has_key(section, KEY_BEST_SCORE) || *change.best_score > store.get_int(section, KEY_BEST_SCORE, 0))) {
    store.set_int(section, KEY_BEST_SCORE, *change.best_score);
  }
  if (change.shifts > 0) {
    store.set_int(section, KEY_SHIFTS_PLAYED, add_plays(store.get_int(section, KEY_SHIFTS_PLAYED, 0), change.shifts));
  }
  keep_greater(store, section, KEY_BEST_STARS, change.best_stars);
  // Like the best score: the first shift's score, afterwards only a strictly greater one.
  keep_greater(store, section, KEY_BEST_SHIFT_SCORE, change.best_shift_score);
  if (!change.seed_text.empty()) store.set_value(section, KEY_SEED_TEXT, change.seed_text);
}

void apply_pending(const fs::path& file, ConfigFile& store) {
  const auto found = state().pending.find(file);
  if (found == state().pending.end()) return;
  for (const Change& change : found->second.levels) apply(store, change);
  for (const DailyResult& result : found->second.daily) apply_daily(store, result);
}

void keep(const fs::path& file, const Change& change) {
  std::vector<Change>& kept = state().pending[file].levels;
  const auto same_level = std::find_if(kept.begin(), kept.end(), [&](const Change& c) { return c.seed == change.seed; });
  if (same_level != kept.end()) {
    merge(*same_level, change);
  } else {
    kept.push_back(change);
  }
}

// Keeps the damaged file's bytes under the first free ".bad" name, as a second name of the
// file (it stays where it is until the new one is renamed over it) or by moving it there;
// false with the reason when no name is free or they cannot be kept.
bool set_aside(const fs::path& file, fs::path& kept_as, bool& linked, std::string& why) {
  const SafeFile::SetAside kept = SafeFile::set_aside(file, true);
  if (kept.kept_as.empty()) {
    why = "it is damaged and " + kept.why;
    return false;
  }
  kept_as = kept.kept_as;
  linked = kept.linked;
  return true;
}

// The line that tells a damaged file was set aside: what was wrong with it, where it is
// kept, and whether anything of it is saved again.
std::string set_aside_line(const fs::path& file, const fs::path& kept_as, const LoadedStore& loaded) {
  const std::string cap = std::to_string(ConfigFile::MAX_FILE_BYTES);
  std::string what = "was damaged";
  if (loaded.read.too_large) {
    what = "is larger than the " + cap + " bytes the game reads";
  } else if (loaded.read.status == SafeFile::ReadStatus::Failed) {
    what = "could not be read (" + loaded.read.reason + ")";
  }
  std::string kept;
  if (loaded.levels == 0) {
    kept = loaded.read.too_large ? "no level could be read from its first " + cap + " bytes"
                                 : std::string("no level could be read from it");
  } else {
    kept = loaded.read.too_large ? "the levels in its first " + cap + " bytes are saved again"
                                 : std::string("the levels that could still be read are saved again");
  }
  return "hobrane: " + file.string() + " " + what + "; it is kept as " + kept_as.string() + " and " + kept;
}

void save(const fs::path& file, const ConfigFile& store, const LoadedStore& loaded) {
  std::error_code ec;
  const fs::path dir = file.parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) {
      save_failed(file, ec.message());
      return;
    }
  }
  // A link at the store's name keeps pointing at its file: what is set aside and replaced is
  // the link's target (a regular file; anything else is refused, never written through). The
  // player who links the store into another folder wants the records there.
  fs::path target;
  std::string why;
  if (!SafeFile::write_target(file, target, why)) {
    save_failed(file, why);
    return;
  }
  // The player's choice to keep the file as it is holds, damaged or not.
  if (SafeFile::is_read_only(target)) {
    save_failed(file, "the file is read-only");
    return;
  }
  fs::path kept_as;
  bool linked = false;  // kept as a second name of the file, which is still in its place
  const bool damaged = loaded.result == ConfigFile::LoadResult::Damaged;
  // Keep the damaged bytes for the player (or a bug report) before writing a fresh file. If
  // they cannot be kept, writing would destroy them: skip this save instead.
  if (damaged && !set_aside(target, kept_as, linked, why)) {
    save_failed(file, why);
    return;
  }
  // A failed save leaves the old file; the game goes on either way. A damaged file still in
  // place then needs no second copy.
  if (!store.save(target, &why)) {
    save_failed(file, why);
    if (linked && fs::exists(target, ec)) fs::remove(kept_as, ec);
    return;
  }
  if (damaged) report(set_aside_line(file, kept_as, loaded));
}

// Saves what is kept for `file` under its lock, waiting up to `wait`; false when the lock
// stayed busy (everything is then still kept). `written`, when given, receives the store as
// it was to be saved (also when the save failed).
bool flush(const fs::path& file, std::chrono::milliseconds wait, ConfigFile* written = nullptr) {
  State& s = state();
  s.last_try = std::chrono::steady_clock::now();
  const DirectoryLock lock(file, wait);
  if (lock.busy()) {
    if (!s.lock_busy_reported) {
      s.lock_busy_reported = true;
      report("hobrane: another HOBRANE is saving the played levels to " + file.string() +
             " (it holds the folder's lock); this game keeps its records and saves them when it is done");
    }
    return false;
  }
  LoadedStore loaded = load_store(file);
  ConfigFile store = loaded.store;
  apply_pending(file, store);
  // Tried once under the lock: saved, or failed and reported. Kept no longer either way.
  s.pending.erase(file);
  save(file, store, loaded);
  if (written != nullptr) *written = std::move(store);
  return true;
}

void record(const Change& change) {
  const fs::path file = SavedLevels::file_path();
  keep(file, change);
  flush(file, SavedLevels::LOCK_WAIT);
}

// What SeedUtil::parse trims from both ends of typed text.
bool trimmed_by_parse(char32_t cp) { return cp <= U' '; }

// Characters a seed text never keeps: the C0 and C1 controls (line feed, tab, NEL...), DEL,
// and the Unicode line and paragraph separators.
bool control_or_break(char32_t cp) {
  return cp < U' ' || (cp >= U'\x7f' && cp <= U'\x9f') || cp == U'\u2028' || cp == U'\u2029';
}

// Blank, or what SeedUtil::parse reads as a number: an optional sign and ASCII digits, after
// the trim. Such a text says no more than the seed itself.
bool blank_or_number(std::u32string_view cps) {
  while (!cps.empty() && trimmed_by_parse(cps.front())) cps.remove_prefix(1);
  while (!cps.empty() && trimmed_by_parse(cps.back())) cps.remove_suffix(1);
  if (cps.empty()) return true;
  if (cps.front() == U'+' || cps.front() == U'-') cps.remove_prefix(1);
  return !cps.empty() && std::all_of(cps.begin(), cps.end(), [](char32_t cp) { return cp >= U'0' && cp <= U'9'; });
}

}  // namespace

void SavedLevels::set_data_dir(std::filesystem::path dir) { state().data_dir = std::move(dir); }

std::filesystem::path SavedLevels::file_path() {
  const char* env = std::getenv(DATA_DIR_ENV);
  const std::filesystem::path dir =
      (env != nullptr && *env != '\0') ? std::filesystem::path(env) : state().data_dir;
  return dir / FILE_NAME;  // an empty directory leaves the bare name: the current directory
}

void SavedLevels::set_clock(std::function<std::int64_t()> unix_seconds) {
  state().clock = std::move(unix_seconds);
}

void SavedLevels::set_reporter(std::function<void(std::string_view)> report) {
  state().report = std::move(report);
  state().save_failure_reported = false;
  state().lock_busy_reported = false;
}

std::string SavedLevels::section_name(std::int64_t seed) {
  return std::string(SECTION_PREFIX) + std::to_string(seed);
}

std::vector<SavedLevels::Entry> SavedLevels::load_all() {
  const fs::path file = file_path();
  ConfigFile store;
  const bool missing = store.load_salvaging(file) == ConfigFile::LoadResult::Missing;
  if (missing && state().pending.find(file) == state().pending.end()) return {};
  apply_pending(file, store);

  std::vector<Entry> entries;
  for (const std::string& section : store.sections()) {
    if (!std::string_view(section).starts_with(SECTION_PREFIX)) continue;
    Entry entry;
    entry.seed_value = store.get_int(section, KEY_SEED, 0);
    entry.best_score = store.get_int(section, KEY_BEST_SCORE, 0);
    entry.plays = store.get_int(section, KEY_PLAYS, 0);
    entry.last_played_unix = store.get_int(section, KEY_LAST_PLAYED, 0);
    entry.shifts_played = store.get_int(section, KEY_SHIFTS_PLAYED, 0);
    entry.best_stars = store.get_int(section, KEY_BEST_STARS, 0);
    entry.best_shift_score = stored_int(store, section, KEY_BEST_SHIFT_SCORE);
    // A hand-edited text is held to what a play would keep, so a menu row never shows more.
    entry.seed_text = _seed_text_to_keep(store.get_value(section, KEY_SEED_TEXT).value_or(""));
    entries.push_back(entry);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.last_played_unix > b.last_played_unix;
  });
  return entries;
}

ConfigFile SavedLevels::_open(std::int64_t seed) {
  ConfigFile store = load_store(file_path()).store;
  store.set_int(section_name(seed), KEY_SEED, seed);
  return store;
}

void SavedLevels::record_play(std::int64_t seed, std::string_view seed_text) {
  Change change;
  change.seed = seed;
  change.plays = 1;
  change.last_played = now();
  change.seed_text = _seed_text_to_keep(seed_text);
  record(change);
}

void SavedLevels::record_shift(std::int64_t seed, int stars, std::int64_t shift_score) {
  Change change;
  change.seed = seed;
  change.shifts = 1;
  change.best_stars = stars;
  change.best_shift_score = shift_score;
  record(change);
}

DailyShift::Streak SavedLevels::load_streak() {
  const fs::path file = file_path();
  ConfigFile store;
  store.load_salvaging(file);
  apply_pending(file, store);
  return read_streak(store);
}

DailyShift::Streak SavedLevels::record_daily(const DailyShift::Date& date, int stars) {
  const fs::path file = file_path();
  state().pending[file].daily.push_back({date, stars});
  // Saved under the lock: the streak as written, on the file's own streak (another instance
  // may have played a day since). Kept back: the stored streak with everything kept applied.
  ConfigFile written;
  if (flush(file, LOCK_WAIT, &written)) return read_streak(written);
  return load_streak();
}

std::string SavedLevels::_seed_text_to_keep(std::string_view typed) {
  const std::u32string decoded = unicode::decode_utf8(typed);
  if (blank_or_number(decoded)) return {};
  std::u32string cps;
  std::copy_if(decoded.begin(), decoded.end(), std::back_inserter(cps), [](char32_t cp) { return !control_or_break(cp); });
  std::u32string_view shown(cps);
  while (!shown.empty() && trimmed_by_parse(shown.front())) shown.remove_prefix(1);
  // Whole characters only, up to the cap; invalid bytes come back as U+FFFD, which is also
  // what the seed was hashed from.
  std::string text;
  std::u32string kept;
  for (const char32_t cp : shown) {
    std::string bytes;
    unicode::append_utf8(bytes, cp);
    if (text.size() + bytes.size() > SEED_TEXT_BYTES) break;
    text += bytes;
    kept.push_back(cp);
  }
  // Without its controls, or cut short, a text may read as a number ("12<tab>34", or a long
  // run of digits before a letter), which it is not: the level is that of the hashed text, so
  // showing the digits would mislead.
  if (blank_or_number(kept)) return {};
  // Blanks left at the end by the cut or by a dropped control go too.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void SavedLevels::record_score(std::int64_t seed, std::int64_t score) {
  Change change;
  change.seed = seed;
  change.best_score = score;
  record(change);
}

void SavedLevels::retry_pending() {
  const State& s = state();
  if (s.pending.empty() || std::chrono::steady_clock::now() - s.last_try < RETRY_INTERVAL) return;
  save_pending(std::chrono::milliseconds(0));
}

bool SavedLevels::save_pending(std::chrono::milliseconds wait) {
  std::vector<fs::path> files;
  for (const auto& [file, changes] : state().pending) files.push_back(file);
  for (const fs::path& file : files) flush(file, wait);
  return state().pending.empty();
}
