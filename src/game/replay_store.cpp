#include "game/replay_store.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/safe_file.h"
#include "core/saved_levels.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = "shift-";
constexpr std::size_t SECOND_DIGITS = 12;
constexpr std::int64_t LAST_SECOND = 999'999'999'999;  // the most 12 digits hold
// Names tried for one second and seed before giving up: far more than one player makes.
constexpr int MAX_CLASHES = 1000;

std::function<std::int64_t()>& clock_function() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t now() {
  std::int64_t seconds = 0;
  if (clock_function()) {
    seconds = clock_function()();
  } else {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  }
  return std::clamp<std::int64_t>(seconds, 0, LAST_SECOND);
}

std::string file_name(std::int64_t seconds, std::int64_t seed, int clash) {
  char stamp[SECOND_DIGITS + 1];
  std::snprintf(stamp, sizeof stamp, "%012lld", static_cast<long long>(seconds));
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about "-" + std::to_string(...).
  std::string name(PREFIX);
  name += stamp;
  name += '-';
  name += std::to_string(seed);
  if (clash > 0) {
    name += '-';
    name += std::to_string(clash);
  }
  name += ReplayStore::EXTENSION;
  return name;
}

// Where a store's file sorts: its second, then its clash number.
struct NameKey {
  std::int64_t seconds = 0;
  std::int64_t clash = 0;
};

bool read_digits(std::string_view& text, std::int64_t& value, std::size_t max_digits) {
  std::size_t n = 0;
  while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0 || std::from_chars(text.data(), text.data() + n, value).ec != std::errc()) return false;
  text.remove_prefix(n);
  return true;
}

// The key of a name the store gives its files ("shift-<12 digits>-<seed>[-<n>].replay"), or
// none for any other name.
std::optional<NameKey> store_name(std::string_view name) {
  if (!name.starts_with(PREFIX) || !name.ends_with(ReplayStore::EXTENSION)) return std::nullopt;
  name.remove_prefix(PREFIX.size());
  name.remove_suffix(std::string_view(ReplayStore::EXTENSION).size());
  NameKey key;
  const std::size_t before = name.size();
  if (!read_digits(name, key.seconds, SECOND_DIGITS) || before - name.size() != SECOND_DIGITS) return std::nullopt;
  if (!name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (name.starts_with('-')) name.remove_prefix(1);  // a negative seed
  std::int64_t seed = 0;
  if (!read_digits(name, seed, 19)) return std::nullopt;
  if (name.empty()) return key;
  if (!name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (name.starts_with('0') || !read_digits(name, key.clash, 9) || !name.empty()) return std::nullopt;
  return key;
}

// Moves the file to the first free ".bad" name (a name already taken is never replaced). The
// name it went to, or none with the reason.
std::optional<fs::path> set_aside(const fs::path& file, std::string& why) {
  const SafeFile::SetAside kept = SafeFile::set_aside(file, false);
  if (kept.kept_as.empty()) {
    why = "it " + kept.why;
    return std::nullopt;
  }
  return kept.kept_as;
}

// Whether the file's folder is the store's (however either is spelled).
bool in_store(const fs::path& path) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
  if (ec) return false;
  const fs::path store = fs::weakly_canonical(fs::absolute(ReplayStore::folder(), ec), ec);
  return !ec && dir == store;
}

// The store's files as (key, path), newest first.
std::vector<std::pair<NameKey, fs::path>> store_files() {
  std::vector<std::pair<NameKey, fs::path>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ReplayStore::folder(), ec)) {
    const std::optional<NameKey> key = store_name(entry.path().filename().string());
    if (!key) continue;
    // A folder under such a name is not a replay (a link is: deleting it deletes the link).
    const fs::file_status status = entry.symlink_status(ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    files.emplace_back(*key, entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.seconds, a.first.clash, a.second) > std::tie(b.first.seconds, b.first.clash, b.second);
  });
  return files;
}

// Deletes the store's files beyond the newest KEEP, never the one just written (which a clock
// set back would sort among the oldest).
void prune(const fs::path& written) {
  int kept = 1;  // the one just written
  std::error_code ec;
  for (const auto& [key, path] : store_files()) {
    if (path == written) continue;
    if (kept < ReplayStore::KEEP) {
      ++kept;
      continue;
    }
    fs::remove(path, ec);  // one left behind is deleted by the next save
  }
}

}  // namespace

std::filesystem::path ReplayStore::folder() { return SavedLevels::file_path().parent_path() / FOLDER_NAME; }

void ReplayStore::set_clock(std::function<std::int64_t()> unix_seconds) { clock_function() = std::move(unix_seconds); }

std::optional<std::filesystem::path> ReplayStore::save(const Replay& replay, std::string* why) {
  const auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  const std::string text = replay.to_text();
  std::string not_read;
  if (!Replay::parse(text, &not_read)) return refuse("the replay would not read back (" + not_read + ")");
  const fs::path dir = folder();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return refuse("could not make the folder " + dir.string() + ": " + ec.message());

  const std::int64_t seconds = now();
  fs::path path;
  for (int clash = 0; clash < MAX_CLASHES && path.empty(); ++clash) {
    const fs::path candidate = dir / file_name(seconds, replay.seed, clash);
    if (!fs::exists(fs::symlink_status(candidate, ec))) path = candidate;
  }
  if (path.empty()) return refuse("no free name was left in " + dir.string());

  SafeFile::WriteOptions options;
  options.max_bytes = Replay::MAX_TEXT_BYTES;
  const SafeFile::WriteResult written = SafeFile::write(path, text, options);
  if (!written.ok) return refuse("could not write " + path.string() + ": " + written.reason);
  prune(path);
  return path;
}

std::vector<std::filesystem::path> ReplayStore::list() {
  std::vector<fs::path> paths;
  for (auto& [key, path] : store_files()) paths.push_back(std::move(path));
  return paths;
}

std::optional<Replay> ReplayStore::load(const std::filesystem::path& path, std::string* why) {
  const auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  std::string bytes;
  const SafeFile::ReadResult read = SafeFile::read(path, Replay::MAX_TEXT_BYTES, bytes);
  if (read.status == SafeFile::ReadStatus::Missing) return refuse(path.string() + ": there is no such file");
  std::string damage;
  if (read.too_large) {
    damage = "it is larger than the 1 MB a replay may be";
  } else if (read.status == SafeFile::ReadStatus::Failed) {
    // Not a file's damage (a folder, a device, no permission): nothing to set aside.
    return refuse(path.string() + ": " + read.reason);
  } else {
    std::optional<Replay> replay = Replay::parse(bytes, &damage);
    if (replay) return replay;
  }
  // A file the player named is theirs to mend; one of the store's would be offered again and
  // again, so it is moved out of the list, kept for a look.
  if (!in_store(path)) return refuse(path.string() + " is not a replay: " + damage + "; the file is left as it is");
  std::string not_kept;
  const std::optional<fs::path> kept_as = set_aside(path, not_kept);
  if (!kept_as) return refuse(path.string() + " is not a replay: " + damage + "; " + not_kept);
  return refuse(path.string() + " is not a replay: " + damage + "; it is set aside as " + kept_as->string());
}
