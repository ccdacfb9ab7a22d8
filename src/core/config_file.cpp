#include "core/config_file.h"

#include <charconv>
#include <system_error>

// File access is the only platform-specific part of the store. POSIX systems get the
// careful version (fsync of the file and of its directory); anything else falls back to the
// standard library, which a Windows or web build can replace with its own durable write.
#if defined(__unix__) || defined(__APPLE__)
#define HOBRANE_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#define HOBRANE_POSIX_FILES 0
#include <fstream>
#endif

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool has_line_breaking_byte(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return tmp;
}

enum class ReadStatus { Ok, Missing, Failed };

#if HOBRANE_POSIX_FILES

ReadStatus read_file(const std::filesystem::path& path, std::string& out) {
  int fd = -1;
  do {
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the game; it has no effect on
    // the regular file we expect.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
  }

  ReadStatus status = ReadStatus::Ok;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uintmax_t>(info.st_size) > ConfigFile::MAX_FILE_BYTES) {
    status = ReadStatus::Failed;
  } else {
    out.clear();
    out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        status = ReadStatus::Failed;
        break;
      }
      if (n == 0) break;
      // The size was checked above, but the file may grow while we read it.
      if (out.size() + static_cast<std::size_t>(n) > ConfigFile::MAX_FILE_BYTES) {
        status = ReadStatus::Failed;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return status;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool replace_file(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path tmp = temporary_path_for(path);
  // A temporary file left by an interrupted save is stale: remove it and create ours afresh
  // (O_EXCL, so we never write through whatever else might sit at that name).
  ::unlink(tmp.c_str());
  // The new file keeps the permissions of the one it replaces (a file the player made
  // read-only stays read-only).
  struct stat old_info {};
  const bool keep_mode = ::stat(path.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode);
  int fd = -1;
  do {
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  // The new text must be on disk before the rename makes it the file; otherwise a crash
  // shortly after could leave an empty or partial file under the real name.
  bool ok = (!keep_mode || ::fchmod(fd, old_info.st_mode & 07777) == 0) && write_all(fd, text) && ::fsync(fd) == 0;
  // close() can report a late write error; on Linux the descriptor is gone either way.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    const int error = errno;  // what went wrong, for the caller; the clean-up must not change it
    ::unlink(tmp.c_str());
    errno = error;
    return false;
  }

  // Make the rename itself durable. The new file is already in place, so a directory that
  // cannot be synced (some file systems refuse) does not make the save fail.
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  int dir_fd = -1;
  do {
    dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (dir_fd < 0 && errno == EINTR);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

#else  // !HOBRANE_POSIX_FILES

ReadStatus read_file(const std::filesystem::path& path, std::string& out) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return ReadStatus::Missing;
  if (ec || status.type() != std::filesystem::file_type::regular) return ReadStatus::Failed;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > ConfigFile::MAX_FILE_BYTES) return ReadStatus::Failed;

  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadStatus::Failed;
  out.clear();
  char buffer[16384];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    if (out.size() + n > ConfigFile::MAX_FILE_BYTES) return ReadStatus::Failed;
    out.append(buffer, n);
  }
  return in.bad() ? ReadStatus::Failed : ReadStatus::Ok;
}

// Without POSIX there is no portable fsync; the write-then-rename still keeps a failed write
// from touching the old file.
bool replace_file(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path tmp = temporary_path_for(path);
  std::error_code ec;
  // Remove a leftover first so that we never write through a link planted at that name.
  std::filesystem::remove(tmp, ec);
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  if (ok) {
    std::filesystem::rename(tmp, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(tmp, ec);
  return ok;
}

#endif  // HOBRANE_POSIX_FILES

}  // namespace

bool ConfigFile::valid_section_name(std::string_view name) {
  return !name.empty() && !has_line_breaking_byte(name) &&
         name.find_first_of("[]") == std::string_view::npos;
}

bool ConfigFile::valid_key(std::string_view key) {
  if (key.empty() || has_line_breaking_byte(key)) return false;
  if (key.find('=') != std::string_view::npos) return false;
  if (is_blank(key.front()) || is_blank(key.back())) return false;
  return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

bool ConfigFile::valid_value(std::string_view value) { return !has_line_breaking_byte(value); }

const ConfigFile::Section* ConfigFile::_find(std::string_view section) const {
  const auto it = _index.find(section);
  return it == _index.end() ? nullptr : &_sections[it->second];
}

ConfigFile::Section& ConfigFile::_section(std::string_view section) {
  const auto it = _index.find(section);
  if (it != _index.end()) return _sections[it->second];
  _index.emplace(std::string(section), _sections.size());
  Section& added = _sections.emplace_back();
  added.name = std::string(section);
  return added;
}

void ConfigFile::_put(Section& section, std::string_view key, std::string_view value) {
  const auto it = section.index.find(key);
  if (it != section.index.end()) {
    section.entries[it->second].second = std::string(value);
    return;
  }
  section.index.emplace(std::string(key), section.entries.size());
  section.entries.emplace_back(std::string(key), std::string(value));
}

bool ConfigFile::has_section(std::string_view section) const { return _find(section) != nullptr; }

bool ConfigFile::has_key(std::string_view section, std::string_view key) const {
  const Section* found = _find(section);
  return found != nullptr && found->index.find(key) != found->index.end();
}

std::optional<std::string> ConfigFile::get_value(std::string_view section,
                                                 std::string_view key) const {
  const Section* found = _find(section);
  if (found == nullptr) return std::nullopt;
  const auto it = found->index.find(key);
  if (it == found->index.end()) return std::nullopt;
  return found->entries[it->second].second;
}

std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key,
                                 std::int64_t fallback) const {
  const std::optional<std::string> value = get_value(section, key);
  if (!value) return fallback;
  const std::string_view digits = trim_blanks(*value);
  const char* const first = digits.data();
  const char* const last = first + digits.size();
  std::int64_t result = 0;
  const auto [end, ec] = std::from_chars(first, last, result, 10);
  if (ec != std::errc() || end != last) return fallback;
  return result;
}

bool ConfigFile::set_value(std::string_view section, std::string_view key,
                           std::string_view value) {
  if (!valid_section_name(section) || !valid_key(key) || !valid_value(value)) return false;
  _put(_section(section), key, value);
  return true;
}

bool ConfigFile::set_int(std::string_view section, std::string_view key, std::int64_t value) {
  char buffer[24];  // "-9223372036854775808" is 20 characters
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return false;
  return set_value(section, key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::vector<std::string> ConfigFile::sections() const {
  std::vector<std::string> names;
  names.reserve(_sections.size());
  for (const Section& section : _sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> ConfigFile::keys(std::string_view section) const {
  std::vector<std::string> names;
  if (const Section* found = _find(section)) {
    names.reserve(found->entries.size());
    for (const auto& entry : found->entries) names.push_back(entry.first);
  }
  return names;
}

bool ConfigFile::parse(std::string_view text) { return _read(text, true) == 0; }

std::size_t ConfigFile::salvage(std::string_view text) { return _read(text, false); }

std::size_t ConfigFile::_read(std::string_view text, bool strict) {
  constexpr std::size_t REJECTED = std::string_view::npos;
  if (strict && text.find('\0') != std::string_view::npos) return REJECTED;
  if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());

  // Build into a fresh store so that malformed text leaves this one as it was.
  ConfigFile parsed;
  Section* current = nullptr;
  // After a dropped line the key lines that follow may belong to a section whose header was
  // hit: they add keys to the current section but never overwrite one it has.
  bool after_damage = false;
  std::size_t dropped = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t newline = text.find('\n', pos);
    const std::size_t line_end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(pos, line_end - pos);
    pos = line_end + 1;

    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool bad = line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos;

    const std::string_view trimmed = trim_blanks(line);
    if (!bad && (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')) continue;

    if (!bad && trimmed.front() == '[') {
      const bool good_header = trimmed.size() >= 2 && trimmed.back() == ']' &&
                               valid_section_name(trimmed.substr(1, trimmed.size() - 2));
      if (good_header) {
        current = &parsed._section(trimmed.substr(1, trimmed.size() - 2));  // lives until the next header
        after_damage = false;
        continue;
      }
      // The key lines under a malformed header belong to no section that can be named.
      bad = true;
      current = nullptr;
    }

    if (!bad) {
      const std::size_t equals = line.find('=');
      const std::string_view key =
          equals == std::string_view::npos ? std::string_view() : trim_blanks(line.substr(0, equals));
      if (current != nullptr && !key.empty()) {
        if (!after_damage || current->index.find(key) == current->index.end()) {
          _put(*current, key, line.substr(equals + 1));
        }
        continue;
      }
      bad = true;
    }
    if (strict) return REJECTED;
    ++dropped;
    after_damage = true;
  }
  *this = std::move(parsed);
  return dropped;
}

std::string ConfigFile::to_text() const {
  std::string text;
  for (const Section& section : _sections) {
    if (!text.empty()) text += '\n';
    text += '[';
    text += section.name;
    text += "]\n";
    for (const auto& [key, value] : section.entries) {
      text += key;
      text += '=';
      text += value;
      text += '\n';
    }
  }
  return text;
}

ConfigFile::LoadResult ConfigFile::load(const std::filesystem::path& path) {
  std::string text;
  switch (read_file(path, text)) {
    case ReadStatus::Missing:
      return LoadResult::Missing;
    case ReadStatus::Failed:
      return LoadResult::Damaged;
    case ReadStatus::Ok:
      break;
  }
  return parse(text) ? LoadResult::Loaded : LoadResult::Damaged;
}

ConfigFile::LoadResult ConfigFile::load_salvaging(const std::filesystem::path& path) {
  std::string text;
  switch (read_file(path, text)) {
    case ReadStatus::Missing:
      return LoadResult::Missing;
    case ReadStatus::Failed:
      *this = ConfigFile();
      return LoadResult::Damaged;
    case ReadStatus::Ok:
      break;
  }
  return salvage(text) == 0 ? LoadResult::Loaded : LoadResult::Damaged;
}

bool ConfigFile::save(const std::filesystem::path& path) const {
  if (path.empty()) return false;
  return replace_file(path, to_text());
}
