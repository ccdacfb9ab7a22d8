#include "core/saved_levels.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#define HOBRANE_SAVED_LEVELS_LOCK 1
#else
#define HOBRANE_SAVED_LEVELS_LOCK 0
#endif

namespace {

constexpr const char* KEY_SEED = "seed";
constexpr const char* KEY_PLAYS = "plays";
constexpr const char* KEY_LAST_PLAYED = "last_played";
constexpr const char* KEY_BEST_SCORE = "best_score";
constexpr std::string_view SECTION_PREFIX = "seed_";

struct State {
  std::filesystem::path data_dir;
  std::function<std::int64_t()> clock;  // empty: the real clock
  std::function<void(std::string_view)> report;  // empty: standard error
  bool save_failure_reported = false;
};

State& state() {
  static State instance;
  return instance;
}

// Several instances of the game may record at once: each reads the store, changes it and
// writes it back, so the whole of that holds an advisory lock on the data directory (the
// directory itself, so no lock file is left beside the store). Where it cannot be taken (no
// directory yet, a file system without locks, no POSIX) the recording goes on unlocked.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::filesystem::path& file) {
#if HOBRANE_SAVED_LEVELS_LOCK
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    do {
      _fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (_fd < 0 && errno == EINTR);
    if (_fd < 0) return;
    while (::flock(_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(_fd);
        _fd = -1;
        return;
      }
    }
#else
    (void)file;
#endif
  }
  ~DirectoryLock() {
#if HOBRANE_SAVED_LEVELS_LOCK
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
#endif
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int _fd = -1;
};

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
}

void SavedLevels::_report(const std::string& line) {
  if (state().report) {
    state().report(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void SavedLevels::_save_failed(const std::filesystem::path& file, const std::string& reason) {
  if (state().save_failure_reported) return;
  state().save_failure_reported = true;
  _report("hobrane: could not save the played levels to " + file.string() + ": " + reason +
          "; the game goes on without saving them");
}

std::int64_t SavedLevels::_now() {
  if (state().clock) return state().clock();
  // system_clock counts Unix time (C++20); floor keeps whole seconds.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since_epoch).count();
}

std::string SavedLevels::section_name(std::int64_t seed) {
  return std::string(SECTION_PREFIX) + std::to_string(seed);
}

std::vector<SavedLevels::Entry> SavedLevels::load_all() {
  ConfigFile store;
  if (store.load_salvaging(file_path()) == ConfigFile::LoadResult::Missing) return {};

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
  bool file_damaged = false;
  return _open(seed, file_damaged);
}

ConfigFile SavedLevels::_open(std::int64_t seed, bool& file_damaged) {
  ConfigFile store;
  file_damaged = store.load_salvaging(file_path()) == ConfigFile::LoadResult::Damaged;
  store.set_int(section_name(seed), KEY_SEED, seed);
  return store;
}

void SavedLevels::_save(const ConfigFile& store, bool file_damaged) {
  const std::filesystem::path file = file_path();
  std::error_code ec;
  const std::filesystem::path dir = file.parent_path();
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      _save_failed(file, ec.message());
      return;
    }
  }
  std::filesystem::path kept_as;
  bool linked = false;  // kept as a second name of the file, which is still in its place
  if (file_damaged) {
    // Keep the damaged bytes for the player (or a bug report) before writing a fresh file.
    // If they cannot be kept, writing would destroy them: skip this save instead.
    if (!_set_aside(file, kept_as, linked)) {
      _save_failed(file, "it is damaged and no free name was left to keep it under");
      return;
    }
  }
  // A failed save leaves the old file; the game goes on either way. A damaged file still in
  // place then needs no second copy.
  errno = 0;
  if (!store.save(file)) {
    const int error = errno;
    _save_failed(file, error != 0 ? std::strerror(error) : "the write failed");
    if (linked && std::filesystem::exists(file, ec)) std::filesystem::remove(kept_as, ec);
    return;
  }
  if (file_damaged) {
    _report("hobrane: " + file.string() + " was damaged; it is kept as " + kept_as.string() +
            " and the levels that could still be read are saved again");
  }
}

bool SavedLevels::_set_aside(const std::filesystem::path& file, std::filesystem::path& kept_as, bool& linked) {
  std::error_code ec;
  for (int i = 0; i < DAMAGED_NAMES; ++i) {
    std::filesystem::path bad = file;
    bad += DAMAGED_SUFFIX;
    if (i > 0) {
      bad += ".";
      bad += std::to_string(i);
    }
    // A second name for the same bytes: the damaged file stays where it is until the new one
    // is renamed over it, and an existing name is never replaced.
    std::filesystem::create_hard_link(file, bad, ec);
    if (!ec) {
      kept_as = bad;
      linked = true;
      return true;
    }
    if (ec == std::errc::file_exists) continue;
    // No hard links here (a directory in the file's place, a file system without them): move
    // the file itself, to a name nothing holds yet.
    if (std::filesystem::exists(std::filesystem::symlink_status(bad, ec))) continue;
    std::filesystem::rename(file, bad, ec);
    kept_as = bad;
    return !ec;
  }
  return false;
}

void SavedLevels::record_play(std::int64_t seed) {
  const DirectoryLock lock(file_path());
  bool file_damaged = false;
  ConfigFile store = _open(seed, file_damaged);
  const std::string section = section_name(seed);
  const std::int64_t plays = store.get_int(section, KEY_PLAYS, 0);
  // A hand-edited count at the top of the range stays there rather than overflowing.
  store.set_int(section, KEY_PLAYS,
                plays < std::numeric_limits<std::int64_t>::max() ? plays + 1 : plays);
  store.set_int(section, KEY_LAST_PLAYED, _now());
  _save(store, file_damaged);
}

void SavedLevels::record_score(std::int64_t seed, std::int64_t score) {
  const DirectoryLock lock(file_path());
  bool file_damaged = false;
  ConfigFile store = _open(seed, file_damaged);
  const std::string section = section_name(seed);
  if (!store.has_key(section, KEY_BEST_SCORE) ||
      score > store.get_int(section, KEY_BEST_SCORE, 0)) {
    store.set_int(section, KEY_BEST_SCORE, score);
  }
  _save(store, file_damaged);
}
