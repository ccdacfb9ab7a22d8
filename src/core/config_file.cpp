/*
 * Keeps text settings as named sections of key and value pairs, in the order they were first
 * added, and converts them to and from an INI-style text. Edits are checked on entry against the
 * rules the reader parses by, so whatever to_text writes can be read back by parse. Both parse and
 * salvage run through _read, which fills a separate store and swaps it in at the end; strict
 * reading refuses the text at the first bad line, salvaging drops such lines and counts them. The
 * load functions differ in the same way and in what they leave behind after a failed read.
 */
#include "core/config_file.h"

#include <charconv>
#include <system_error>

#include "core/safe_file.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool has_line_breaking_byte(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool ConfigFile::valid_section_name(std::string_view name) {
  return !name.empty() && !has_line_breaking_byte(name) &&
         name.find_first_of("[]") == std::string_view::npos;
}

// Each refusal matches a step of the reader: it splits at the first '=', trims blanks around the
// key, and takes a leading '[', ';' or '#' as a header or a comment, so such a key would come back
// changed or not at all.
bool ConfigFile::valid_key(std::string_view key) {
  if (key.empty() || has_line_breaking_byte(key)) return false;
  if (key.find('=') != std::string_view::npos) return false;
  if (is_blank(key.front()) || is_blank(key.back())) return false;
  return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// Empty values, blanks and further '=' signs are allowed, because the reader takes everything
// after the first '=' as it stands.
bool ConfigFile::valid_value(std::string_view value) { return !has_line_breaking_byte(value); }

const ConfigFile::Section* ConfigFile::_find(std::string_view section) const {
  const auto it = _index.find(section);
  return it == _index.end() ? nullptr : &_sections[it->second];
}

ConfigFile::Section& ConfigFile::_section(std::string_view section) {
  const auto it = _index.find(section);
  if (it != _index.end()) return _sections[it->second];
  // The size before the append is the position the new section gets, so this must come before
  // emplace_back. Sections are only added at the end, which keeps earlier positions valid.
  _index.emplace(std::string(section), _sections.size());
  Section& added = _sections.emplace_back();
  added.name = std::string(section);
  return added;
}

void ConfigFile::_put(Section& section, std::string_view key, std::string_view value) {
  const auto it = section.index.find(key);
  if (it != section.index.end()) {
    // A repeated key keeps its first place in the order and takes the latest value.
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

// An empty optional means the section or key is absent; a key stored with nothing after '=' gives
// an empty string instead.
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
  // Values are stored with their blanks, so " 42 " needs trimming before from_chars, which skips
  // no spaces.
  const std::string_view digits = trim_blanks(*value);
  const char* const first = digits.data();
  const char* const last = first + digits.size();
  std::int64_t result = 0;
  const auto [end, ec] = std::from_chars(first, last, result, 10);
  // Demanding that the whole text was used turns "42px" into the fallback rather than 42; an empty
  // value, a leading '+' and a number beyond 64 bits fall back too.
  if (ec != std::errc() || end != last) return fallback;
  return result;
}

bool ConfigFile::set_value(std::string_view section, std::string_view key,
                           std::string_view value) {
  // All three checks come before _section, which creates what it doesn't find: a refused key or
  // value leaves no empty section behind.
  if (!valid_section_name(section) || !valid_key(key) || !valid_value(value)) return false;
  _put(_section(section), key, value);
  return true;
}

bool ConfigFile::set_int(std::string_view section, std::string_view key, std::int64_t value) {
  char buffer[24];  // "-9223372036854775808" is 20 characters
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return false;
  // to_chars writes no terminating NUL, so the length has to come from end.
  return set_value(section, key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::vector<std::string> ConfigFile::sections() const {
  std::vector<std::string> names;
  names.reserve(_sections.size());
  for (const Section& section : _sections) names.push_back(section.name);
  return names;
}

// An unknown section gives an empty list, the same as a section without keys.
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
  // When salvaging, a NUL costs only the line that holds it, through the check in the loop.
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

    // Accepts CRLF line ends. Only one '\r' is taken off; another one anywhere in the line marks
    // it bad.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool bad = line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos;

    const std::string_view trimmed = trim_blanks(line);
    // Comments and blank lines are not stored, so loading and saving a file loses them. A comment
    // holding a stray '\r' or NUL still counts as damage.
    if (!bad && (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')) continue;

    if (!bad && trimmed.front() == '[') {
      const bool good_header = trimmed.size() >= 2 && trimmed.back() == ']' &&
                               valid_section_name(trimmed.substr(1, trimmed.size() - 2));
      if (good_header) {
        // A header seen before returns to its section, so the keys of both parts merge.
        current = &parsed._section(trimmed.substr(1, trimmed.size() - 2));  // lives until the next header
        after_damage = false;
        continue;
      }
      // The key lines under a malformed header belong to no section that can be named.
      bad = true;
      current = nullptr;
    }

    if (!bad) {
      // Searches the untrimmed line so that the value keeps its blanks: "a = b=c" gives key "a"
      // and value " b=c".
      const std::size_t equals = line.find('=');
      const std::string_view key =
          equals == std::string_view::npos ? std::string_view() : trim_blanks(line.substr(0, equals));
      if (current != nullptr && !key.empty()) {
        // For example, after "[a]", "x=1", a header with a NUL in it, "x=2" and "y=3", section a
        // holds x=1 and y=3. The skipped x=2 is not added to dropped, which stays 1.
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

// Unless the result is Loaded, the store keeps what it held before.
ConfigFile::LoadResult ConfigFile::load(const std::filesystem::path& path, SafeFile::ReadResult* how) {
  std::string text;
  const SafeFile::ReadResult read = SafeFile::read(path, MAX_FILE_BYTES, text);
  if (how != nullptr) *how = read;
  switch (read.status) {
    case SafeFile::ReadStatus::Missing:
      return LoadResult::Missing;
    case SafeFile::ReadStatus::Failed:
      return LoadResult::Damaged;
    case SafeFile::ReadStatus::Read:
      break;
  }
  return parse(text) ? LoadResult::Loaded : LoadResult::Damaged;
}

// Only Missing leaves the store untouched. Damaged can still come with usable settings: those that
// were salvaged, or none when nothing could be read.
ConfigFile::LoadResult ConfigFile::load_salvaging(const std::filesystem::path& path, SafeFile::ReadResult* how) {
  std::string text;
  const SafeFile::ReadResult read = SafeFile::read(path, MAX_FILE_BYTES, text);
  if (how != nullptr) *how = read;
  switch (read.status) {
    case SafeFile::ReadStatus::Missing:
      return LoadResult::Missing;
    case SafeFile::ReadStatus::Failed:
      // Of a file too large to read whole, the complete lines of its first MAX_FILE_BYTES are
      // what can still be read (the line cut off at the end could read as a wrong value:
      // "plays=12" of "plays=1234").
      if (read.too_large) {
        const std::size_t last_newline = text.rfind('\n');
        // Without any newline not even one line is known to be complete, so an empty text is
        // salvaged, which clears the store.
        salvage(std::string_view(text).substr(0, last_newline == std::string::npos ? 0 : last_newline + 1));
      } else {
        *this = ConfigFile();
      }
      // Reported even if salvage dropped nothing, since the rest of the file was not read.
      return LoadResult::Damaged;
    case SafeFile::ReadStatus::Read:
      break;
  }
  return salvage(text) == 0 ? LoadResult::Loaded : LoadResult::Damaged;
}

// Passes on the same size limit that the load functions read with. why is written only on failure
// and may be null.
bool ConfigFile::save(const std::filesystem::path& path, std::string* why) const {
  SafeFile::WriteOptions options;
  options.max_bytes = MAX_FILE_BYTES;
  const SafeFile::WriteResult written = SafeFile::write(path, to_text(), options);
  if (!written.ok && why != nullptr) *why = written.reason;
  return written.ok;
}
