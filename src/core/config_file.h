// A small section/key text store: the format of the game's own settings and saved-level
// files. Sections keep the order they were first seen or created in, and so do the keys of a
// section; every value is text, with integer helpers on top.
//
// Text format (UTF-8 or any ASCII-compatible bytes; lines end in "\n" or "\r\n"):
//
//   ; a comment            comment: first non-blank character is ';' or '#'
//   [seed_12345]           section header
//   seed=12345             key line: the key is the text before the first '=', with
//   note= a=b  c           blanks (space, tab) trimmed; the value is everything after
//                          that '=', byte for byte, blanks and further '=' included
//
// Blank lines (only spaces and tabs) are allowed anywhere. A UTF-8 byte-order mark at the very
// start is skipped. Around a section header, blanks are trimmed; inside the brackets the name is
// taken as written. Names and keys are case-sensitive.
//
// The text is malformed, and parse() rejects it whole, when it has:
//   - a NUL byte anywhere, or a carriage return that does not end a line;
//   - a key line before the first section header;
//   - a line that is neither blank, a comment, a section header nor a key line (no '=');
//   - a key line with an empty key ("=5");
//   - a section header without its closing ']', with an empty name ("[]"), with '[' or ']'
//     inside the name, or with anything but blanks after the closing ']'.
// A section header seen twice continues the earlier section; a key seen twice in one section
// keeps its first position and takes the later value. Comments are not kept: to_text() writes
// only sections and keys, so a rewrite drops them but keeps every section and key, known to the
// game or not.
//
// set_value() refuses what could not be read back as written (a newline in a value, '=' in a
// key, ...; see the valid_* checks), so no value can ever break the file. Whatever parse()
// accepts, to_text() writes back in a form that parses to the same sections, keys and values.
//
// Not thread-safe; callers keep a store on one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/safe_file.h"

class ConfigFile {
 public:
  enum class LoadResult {
    Missing,  // nothing at the path (or a directory on the way is missing or is a file);
              // the store is unchanged
    Loaded,   // read and parsed; the store now holds exactly the file's sections
    Damaged,  // the file exists but cannot be read, is not a regular file, is larger than
              // MAX_FILE_BYTES, or is malformed; the store is unchanged
  };

  // Files larger than this are not read whole (they are Damaged), and save() refuses to write
  // one: the stores are tiny, and a huge file must not stall the game.
  static constexpr std::size_t MAX_FILE_BYTES = 16U * 1024U * 1024U;

  bool has_section(std::string_view section) const;
  bool has_key(std::string_view section, std::string_view key) const;

  // The value's text, or nothing when the section or key is absent.
  std::optional<std::string> get_value(std::string_view section, std::string_view key) const;

  // The value as a decimal integer: optional '-', then digits, optionally surrounded by blanks
  // (for hand-edited "plays = 3"). Anything else, an absent key, or a number outside the range
  // of std::int64_t gives `fallback`. Never depends on the locale.
  std::int64_t get_int(std::string_view section, std::string_view key,
                       std::int64_t fallback = 0) const;

  // Sets a value, creating the section (at the end) and the key (at the end of its section)
  // when needed. Returns false and changes nothing when the name, key or value is not valid.
  bool set_value(std::string_view section, std::string_view key, std::string_view value);
  bool set_int(std::string_view section, std::string_view key, std::int64_t value);

  std::vector<std::string> sections() const;                     // in order
  std::vector<std::string> keys(std::string_view section) const;  // in order; empty if absent

  // Replaces the whole store with the sections of `text`. Returns false when the text is
  // malformed (see above); the store is then unchanged.
  bool parse(std::string_view text);
  // What can still be read from malformed text (a damaged file): replaces the store with
  // every well-formed section header and key line, dropping each line that is not one (a line
  // holding a NUL or a stray carriage return, a line without '=', an empty key), a key line
  // before the first header, and a malformed header together with the key lines under it,
  // which belong to no section that can be named. The key lines after any other dropped line
  // may belong to a header it hid: they add keys to the section above, never overwrite its
  // values (so one level's "seed" cannot become another's). Returns how many lines were dropped: 0 for
  // text that parse() takes, which it then reads exactly as parse() does.
  std::size_t salvage(std::string_view text);
  // The store as text: every section header, then its key lines, a blank line between
  // sections. An empty store gives empty text.
  std::string to_text() const;

  // Reads and parses the file at `path` through SafeFile (a regular file only, never waiting
  // on a FIFO, at most MAX_FILE_BYTES; a stale "<path>.tmp" beside it is never looked at).
  // `how`, when given, receives what the read found (why it failed, whether the file is too
  // large).
  LoadResult load(const std::filesystem::path& path, SafeFile::ReadResult* how = nullptr);
  // As load, but a file that is read and found malformed leaves in the store what salvage()
  // keeps of it (the answer is still Damaged), and so does one larger than MAX_FILE_BYTES of
  // the complete lines of its first MAX_FILE_BYTES; a file that cannot be read at all leaves
  // the store empty.
  LoadResult load_salvaging(const std::filesystem::path& path, SafeFile::ReadResult* how = nullptr);

  // Writes the store to `path` through SafeFile::write: a crash or a full disk at any moment
  // leaves either the old file or the new one, never a mix (the text goes to "<path>.tmp",
  // created afresh, is synced and renamed over `path`). The new file keeps the permissions of
  // the one it replaces, with the owner's read and write added; a read-only file, text larger
  // than MAX_FILE_BYTES and a link to anything but a regular file are refused (a link to a
  // regular file has that file replaced). Returns false when any step fails, with the reason
  // in `why` when given; `path` is then untouched and the temporary file removed. Does not
  // create the directory.
  bool save(const std::filesystem::path& path, std::string* why = nullptr) const;

  // What the store can hold so that it reads back exactly.
  // Section names: non-empty, no '[', ']', CR, LF or NUL.
  static bool valid_section_name(std::string_view name);
  // Keys: non-empty, no '=', CR, LF or NUL, no blank at either end, and not starting with
  // '[', ';' or '#' (those would read as a header or a comment).
  static bool valid_key(std::string_view key);
  // Values: anything without CR, LF or NUL (empty is fine).
  static bool valid_value(std::string_view value);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, value; in order
    std::map<std::string, std::size_t, std::less<>> index;     // key -> position in entries
  };

  const Section* _find(std::string_view section) const;
  Section& _section(std::string_view section);  // finds or appends
  static void _put(Section& section, std::string_view key, std::string_view value);
  // The reading behind parse (strict: the first bad line rejects the text) and salvage.
  // Returns the number of lines dropped, or npos when strict reading met a bad one.
  std::size_t _read(std::string_view text, bool strict);

  std::vector<Section> _sections;
  std::map<std::string, std::size_t, std::less<>> _index;  // name -> position in _sections
};
