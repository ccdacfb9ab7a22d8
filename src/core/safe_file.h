// SafeFile: the one way the game reads and writes its files (the saved levels, the sound
// setting, screenshots), so that nothing found at a file's name can hang the game, grow it
// without bound or make it write somewhere it did not mean to, and every failure says why.
//
// Reading takes a regular file only: a FIFO, a device or a directory at the name is Failed
// (it is opened without blocking, so a FIFO with no writer never holds the game up), and so
// is a file larger than the caller's cap, of which only the first bytes are read.
//
// Writing replaces the file whole, so that a crash, a kill or a full disk at any moment
// leaves the old file or the new one, never a mix: the bytes go to "<name>.tmp" beside it,
// created afresh (exclusively: whatever was left or planted at that name is removed, never
// written through), written in full and synced, then renamed over the file, and the folder is
// synced after. The new file keeps the old one's permissions, with its owner's read and write
// added (a file made unreadable must not come back unreadable). Refused, and left as they
// are: text larger than the cap the file is read back with (the game must never write a file
// it would then call damaged), a file the player made read-only (its owner may read it but
// not write it), and anything at the name that is not a regular file (a directory, a device,
// a FIFO: a rename would put a file in its place). A symbolic link at the name keeps pointing at its file: the write replaces
// the link's target, a regular file, atomically in its own folder; a link to anything else (a
// device, a directory) or to nothing is refused.
//
// Every failure comes with its reason in words: the system's for the step that failed
// (strerror: "Read-only file system", "Permission denied", "No space left on device",
// "File too large", ...) or the rule that refused it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace SafeFile {

enum class ReadStatus {
  Missing,  // nothing at the name (or a folder on the way is missing or is a file)
  Read,     // a regular file, read whole
  Failed,   // something is there but could not be read whole; see reason
};

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  // Failed: why, in words; empty otherwise.
  std::string reason;
  // Failed because the file is larger than the cap: the bytes hold its first max_bytes.
  bool too_large = false;
};

// Reads the file at `path` into `bytes` (which hold nothing else afterwards): all of it when
// it is a regular file of at most `max_bytes`, its first `max_bytes` when it is larger (then
// Failed with too_large), nothing otherwise.
ReadResult read(const std::filesystem::path& path, std::size_t max_bytes, std::string& bytes);

struct WriteOptions {
  // Longer text is refused before anything is touched.
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  // A character device or a FIFO at the name (/dev/stdout, /dev/full) is written straight to
  // instead of refused: a screenshot may be sent to one on purpose. Settings never are.
  bool to_device = false;
};

struct WriteResult {
  bool ok = false;
  std::string reason;  // empty when ok
};

// Replaces the file at `path` with `bytes` as described above. Does not create folders.
WriteResult write(const std::filesystem::path& path, std::string_view bytes, const WriteOptions& options = {});

// The file a write to `path` replaces: `path` itself, or the regular file a symbolic link
// there points to. False, with the reason, for a link to anything else or to nothing.
bool write_target(const std::filesystem::path& path, std::filesystem::path& target, std::string& why);

// "<path>.tmp": where a write of `path` puts its bytes before the rename.
std::filesystem::path temporary_path(const std::filesystem::path& path);

// Whether the name holds a regular file (a link followed) whose owner may read it but not
// write it: the player's way of saying "keep this as it is".
bool is_read_only(const std::filesystem::path& path);

// The refusal of text over the cap, in words.
std::string too_large_reason(std::size_t size, std::size_t max_bytes);

// --- keeping a damaged file ---
// A damaged file's bytes are kept under the first free name of "<name>.bad", "<name>.bad.1",
// ... "<name>.bad.99"; a name already taken is never replaced, so a second damage never
// destroys the evidence of the first.
inline constexpr const char* DAMAGED_SUFFIX = ".bad";
inline constexpr int DAMAGED_NAMES = 100;
// "<file>.bad" for index 0, else "<file>.bad.<index>".
std::filesystem::path damaged_name(const std::filesystem::path& file, int index);

struct SetAside {
  std::filesystem::path kept_as;  // empty when the bytes could not be kept (see why)
  bool linked = false;            // kept as a second name: the file is still at its own name too
  std::string why;                // "could not be kept as X: <reason>", "could not be moved to X: ...",
                                  // "no free name was left to keep it under"
};
// Keeps the file under the first free damaged name. A regular file gets a second name (a hard
// link); `stay` leaves it at its own name as well (a writer about to replace it), else that name
// is removed. Where no hard link can be made (anything but a regular file, a file system
// without them, another user's file) the file itself is moved to a name nothing holds yet.
SetAside set_aside(const std::filesystem::path& file, bool stay);

}  // namespace SafeFile
