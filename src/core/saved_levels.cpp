#include "core/saved_levels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/safe_file.h"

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
constexpr std::string_view SECTION_PREFIX = "seed_";
// A recording waiting for the lock looks again this often.
constexpr std::chrono::milliseconds LOCK_POLL{10};

// What one level's recordings add to the store, merged as they mean: plays add up, the latest
// stamp and the best score win.
struct Change {
  std::int64_t seed = 0;
  std::int64_t plays = 0;
  std::optional<std::int64_t> last_played;
  std::optional<std::int64_t> best_score;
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
}

struct State {
  fs::path data_dir;
  std::function<std::int64_t()> clock;  // empty: the real clock
  std::function<void(std::string_view)> report;  // empty: standard error
  bool save_failure_reported = false;
  bool lock_busy_reported = false;
  // Records not yet saved because another instance held the lock, by the store they belong
  // to; each level once, in the order first recorded (new sections keep that order).
  std::map<fs::path, std::vector<Change>> pending;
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
}

void apply_pending(const fs::path& file, ConfigFile& store) {
  const auto found = state().pending.find(file);
  if (found == state().pending.end()) return;
  for (const Change& change : found->second) apply(store, change);
}

void keep(const fs::path& file, const Change& change) {
  std::vector<Change>& kept = state().pending[file];
  const auto same_level = std::find_if(kept.begin(), kept.end(), [&](const Change& c) { return c.seed == change.seed; });
  if (same_level != kept.end()) {
    merge(*same_level, change);
  } else {
    kept.push_back(change);
  }
}

fs::path damaged_name(const fs::path& file, int index) {
  fs::path bad = file;
  bad += SavedLevels::DAMAGED_SUFFIX;
  if (index > 0) {
    bad += ".";
    bad += std::to_string(index);
  }
  return bad;
}

// Keeps the damaged file's bytes under the first free ".bad" name, as a second name of the
// file (linked) or by moving it there; false with the reason when no name is free or they
// cannot be kept.
bool set_aside(const fs::path& file, fs::path& kept_as, bool& linked, std::string& why) {
  std::error_code ec;
  // Anything but a file (a directory, a FIFO) is moved away, since the new file cannot take
  // its place while it is there.
  const bool regular = fs::is_regular_file(fs::symlink_status(file, ec));
  for (int i = 0; i < SavedLevels::DAMAGED_NAMES; ++i) {
    const fs::path bad = damaged_name(file, i);
    // A second name for the same bytes: the damaged file stays where it is until the new one
    // is renamed over it, and an existing name is never replaced.
    ec = std::make_error_code(std::errc::operation_not_supported);
    if (regular) fs::create_hard_link(file, bad, ec);
    if (!ec) {
      kept_as = bad;
      linked = true;
      return true;
    }
    if (ec == std::errc::file_exists) continue;
    const bool no_hard_link = ec == std::errc::operation_not_permitted || ec == std::errc::too_many_links ||
                              ec == std::errc::operation_not_supported;
    if (!no_hard_link) {
      // A folder that cannot be written, a full disk: the system's reason, not a guess.
      why = "it is damaged and could not be kept as " + bad.string() + ": " + ec.message();
      return false;
    }
    // No hard link here (not a file, a file system without them, a file of another user):
    // move it itself, to a name nothing holds yet.
    if (fs::exists(fs::symlink_status(bad, ec))) continue;
    fs::rename(file, bad, ec);
    if (ec) {
      why = "it is damaged and could not be moved to " + bad.string() + ": " + ec.message();
      return false;
    }
    kept_as = bad;
    return true;
  }
  why = "it is damaged and no free name was left to keep it under";
  return false;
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
// stayed busy (everything is then still kept).
bool flush(const fs::path& file, std::chrono::milliseconds wait) {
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
  return true;
}

void record(const Change& change) {
  const fs::path file = SavedLevels::file_path();
  keep(file, change);
  flush(file, SavedLevels::LOCK_WAIT);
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

void SavedLevels::record_play(std::int64_t seed) {
  Change change;
  change.seed = seed;
  change.plays = 1;
  change.last_played = now();
  record(change);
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
