#include "core/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

// File access is the only platform-specific part. POSIX systems (the desktop and the web
// build's file system) get the careful version: no blocking open, exclusive creation, fsync of
// the file and of its folder. Anything else falls back to the standard library, which a
// Windows build can replace with its own durable write.
#if defined(__unix__) || defined(__APPLE__)
#define HOBRANE_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#define HOBRANE_POSIX_FILES 0
#include <fstream>
#endif

namespace SafeFile {

namespace {

WriteResult refused(std::string reason) { return WriteResult{false, std::move(reason)}; }

std::string read_too_large_reason(std::size_t max_bytes) {
  return "it is larger than the " + std::to_string(max_bytes) + " bytes the game reads";
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return tmp;
}

std::string too_large_reason(std::size_t size, std::size_t max_bytes) {
  return "it would be " + std::to_string(size) + " bytes, more than the " + std::to_string(max_bytes) +
         " bytes the game reads back";
}

#if HOBRANE_POSIX_FILES

namespace {

std::string system_reason(int error) { return error != 0 ? std::strerror(error) : "an unknown error"; }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool owner_read_only(mode_t mode) { return S_ISREG(mode) && (mode & S_IRUSR) != 0 && (mode & S_IWUSR) == 0; }

// False with errno set when a write fails or writes nothing.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The bytes go straight to the device (no temporary file, no rename, no sync: a device or a
// pipe has no old contents to keep and often refuses fsync).
WriteResult write_to_device(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refused(system_reason(errno));
  bool ok = write_all(fd, bytes);
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok ? WriteResult{true, {}} : refused(system_reason(error));
}

// Makes a rename in the folder durable. The new file is already in place, so a folder that
// cannot be synced (some file systems refuse) does not make the write fail.
void sync_folder_of(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  const int dir_fd = open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  ::fsync(dir_fd);
  ::close(dir_fd);
}

}  // namespace

bool is_read_only(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && owner_read_only(info.st_mode);
}

ReadResult read(const std::filesystem::path& path, std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  ReadResult result;
  // O_NONBLOCK: a FIFO planted at the name opens at once instead of waiting for a writer, and
  // is then refused as not a regular file.
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return result;
    result.status = ReadStatus::Failed;
    result.reason = system_reason(error);
    return result;
  }
  result.status = ReadStatus::Failed;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.reason = system_reason(errno);
  } else if (!S_ISREG(info.st_mode)) {
    result.reason = S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file";
  } else {
    // A regular file reads the ordinary way (some network file systems answer EAGAIN to a
    // non-blocking read).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (info.st_size > 0) bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), max_bytes));
    result.status = ReadStatus::Read;
    char buffer[16384];
    for (;;) {
      // Up to the cap, then one byte more to learn whether there is more (the file may also
      // grow while it is read).
      const std::size_t room = max_bytes - bytes.size();
      const ssize_t n = ::read(fd, buffer, room == 0 ? 1 : std::min(room, sizeof buffer));
      if (n < 0) {
        if (errno == EINTR) continue;
        result.status = ReadStatus::Failed;
        result.reason = system_reason(errno);
        bytes.clear();
        break;
      }
      if (n == 0) break;
      if (room == 0) {
        result.status = ReadStatus::Failed;
        result.reason = read_too_large_reason(max_bytes);
        result.too_large = true;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

bool write_target(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) {
  struct stat link_info {};
  if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) {
    target = path;
    return true;
  }
  std::error_code ec;
  const std::filesystem::path points_to = std::filesystem::read_symlink(path, ec);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    const int error = errno;
    why = "it is a link to " + points_to.string() + ", which " +
          (error == ENOENT ? std::string("does not exist") : "cannot be reached: " + system_reason(error));
    return false;
  }
  target = resolved;
  std::free(resolved);
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "it is a link to " + target.string() + ", which is not a regular file";
    return false;
  }
  return true;
}

WriteResult write(const std::filesystem::path& path, std::string_view bytes, const WriteOptions& options) {
  if (path.empty()) return refused("no file name given");
  if (bytes.size() > options.max_bytes) return refused(too_large_reason(bytes.size(), options.max_bytes));
  if (options.to_device) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
      return write_to_device(path, bytes);
    }
  }
  std::filesystem::path target;
  std::string why;
  if (!write_target(path, target, why)) return refused(why);

  struct stat old_info {};
  const bool has_old = ::stat(target.c_str(), &old_info) == 0;
  // Only a file is replaced: the rename would put a file in the place of a device node or a
  // FIFO (as root, of /dev/null itself).
  if (has_old && S_ISDIR(old_info.st_mode)) return refused("it is a directory");
  if (has_old && !S_ISREG(old_info.st_mode)) return refused("it is not a regular file");
  if (has_old && owner_read_only(old_info.st_mode)) return refused("it is read-only");

  const std::filesystem::path tmp = temporary_path(target);
  // Whatever sits at the temporary name (a file left by an interrupted save, or a link planted
  // there) is removed, and ours is created afresh: never written through.
  ::unlink(tmp.c_str());
  const int fd = open_retrying(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return refused(system_reason(errno));

  // The old file's permissions stay (a private file stays private), with the owner's read and
  // write added: a file that could not be read would otherwise be set aside as damaged on
  // every save. The bytes must be on disk before the rename makes them the file; otherwise a
  // crash shortly after could leave an empty or partial file under the real name.
  bool ok = (!has_old || ::fchmod(fd, (old_info.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0) &&
            write_all(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  // close() can report a late write error; on Linux the descriptor is gone either way.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return refused(system_reason(error));
  }
  sync_folder_of(target);
  return WriteResult{true, {}};
}

#else  // !HOBRANE_POSIX_FILES

bool is_read_only(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || status.type() != std::filesystem::file_type::regular) return false;
  using std::filesystem::perms;
  const perms mode = status.permissions();
  return (mode & perms::owner_read) != perms::none && (mode & perms::owner_write) == perms::none;
}

ReadResult read(const std::filesystem::path& path, std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  ReadResult result;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return result;
  result.status = ReadStatus::Failed;
  if (ec) {
    result.reason = ec.message();
    return result;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    result.reason = "it is not a regular file";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.reason = "it cannot be opened";
    return result;
  }
  char buffer[16384];
  for (;;) {
    const std::size_t room = max_bytes - bytes.size();
    in.read(buffer, static_cast<std::streamsize>(room == 0 ? 1 : std::min(room, sizeof buffer)));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    if (room == 0) {
      result.reason = read_too_large_reason(max_bytes);
      result.too_large = true;
      return result;
    }
    bytes.append(buffer, n);
  }
  if (in.bad()) {
    bytes.clear();
    result.reason = "a read failed";
    return result;
  }
  result.status = ReadStatus::Read;
  return result;
}

bool write_target(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) {
    target = path;
    return true;
  }
  target = std::filesystem::canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(target, ec)) {
    why = "it is a link to something that is not a regular file";
    return false;
  }
  return true;
}

// Without POSIX there is no portable fsync; the write-then-rename still keeps a failed write
// from touching the old file.
WriteResult write(const std::filesystem::path& path, std::string_view bytes, const WriteOptions& options) {
  if (path.empty()) return refused("no file name given");
  if (bytes.size() > options.max_bytes) return refused(too_large_reason(bytes.size(), options.max_bytes));
  std::filesystem::path target;
  std::string why;
  if (!write_target(path, target, why)) return refused(why);
  if (is_read_only(target)) return refused("it is read-only");
  const std::filesystem::path tmp = temporary_path(target);
  std::error_code ec;
  std::filesystem::remove(tmp, ec);  // never written through
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    return refused("the write failed");
  }
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    const std::string reason = ec.message();
    std::filesystem::remove(tmp, ec);
    return refused(reason);
  }
  return WriteResult{true, {}};
}

#endif  // HOBRANE_POSIX_FILES

std::filesystem::path damaged_name(const std::filesystem::path& file, int index) {
  std::filesystem::path bad = file;
  bad += DAMAGED_SUFFIX;
  if (index > 0) {
    bad += ".";
    bad += std::to_string(index);
  }
  return bad;
}

SetAside set_aside(const std::filesystem::path& file, bool stay) {
  namespace fs = std::filesystem;
  SetAside out;
  std::error_code ec;
  const bool regular = fs::is_regular_file(fs::symlink_status(file, ec));
  for (int i = 0; i < DAMAGED_NAMES; ++i) {
    const fs::path bad = damaged_name(file, i);
    // A second name for the same bytes: an existing name is never replaced.
    ec = std::make_error_code(std::errc::operation_not_supported);
    if (regular) fs::create_hard_link(file, bad, ec);
    if (!ec) {
      if (!stay) {
        fs::remove(file, ec);
        if (ec) {
          fs::remove(bad, ec);
          out.why = "could not be moved to " + bad.string() + ": " + ec.message();
          return out;
        }
      }
      out.kept_as = bad;
      out.linked = stay;
      return out;
    }
    if (ec == std::errc::file_exists) continue;
    const bool no_hard_link = ec == std::errc::operation_not_permitted || ec == std::errc::too_many_links ||
                              ec == std::errc::operation_not_supported;
    if (!no_hard_link) {
      // A folder that cannot be written, a full disk: the system's reason, not a guess.
      out.why = "could not be kept as " + bad.string() + ": " + ec.message();
      return out;
    }
    // No hard link here: move the file itself, to a name nothing holds yet.
    if (fs::exists(fs::symlink_status(bad, ec))) continue;
    fs::rename(file, bad, ec);
    if (ec) {
      out.why = "could not be moved to " + bad.string() + ": " + ec.message();
      return out;
    }
    out.kept_as = bad;
    return out;
  }
  out.why = "no free name was left to keep it under";
  return out;
}

}  // namespace SafeFile
