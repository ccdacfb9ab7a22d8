/*
 * Reads, writes and adjusts the player's settings, kept as one key=value line each. load reads the
 * file and hands the text to parse, which starts from the defaults and lets each good line replace
 * one value; bad lines mark the file as damaged, and load then tries to move it aside and composes
 * a message. save writes what to_text produces, using the same keys and words that parse accepts.
 * with_options lays the command line over a copy of the settings.
 */
#include "game/game_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/safe_file.h"
#include "core/saved_levels.h"

namespace fs = std::filesystem;

namespace {

// read_line and to_text share these keys. Renaming one makes its line in existing files unknown,
// and so the file damaged.
constexpr const char* VOLUME_ALL = "volume_all";
constexpr const char* VOLUME_EFFECTS = "volume_effects";
constexpr const char* VOLUME_AMBIENCE = "volume_ambience";
constexpr const char* QUALITY = "quality";
constexpr const char* COLOUR_BLIND = "colour_blind";
constexpr const char* SCREEN_SHAKE = "screen_shake";
constexpr const char* PAUSE_ON_FOCUS_LOSS = "pause_on_focus_loss";

// This is both the order next_quality steps through and the list of words read_quality accepts; a
// choice missing here could be written but not read back.
constexpr Quality::Choice QUALITY_CYCLE[] = {Quality::Choice::AUTO, Quality::Choice::LOW, Quality::Choice::MEDIUM,
                                             Quality::Choice::HIGH};

// A volume as the file writes it: a plain decimal from 0 to 1 ("0.7"), nothing else.
std::optional<float> read_volume(std::string_view text) {
  // The characters are checked before the number is read, so signs, exponents, spaces and words
  // such as "nan" are refused. ".5", "5." and "0.5.1" fail the check after the loop.
  int points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (text.empty() || points > 1 || text.front() == '.' || text.back() == '.') return std::nullopt;
  const double value = Options::read_decimal(text);
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<bool> read_switch(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<Quality::Choice> read_quality(std::string_view text) {
  for (const Quality::Choice c : QUALITY_CYCLE) {
    if (text == GameSettings::quality_word(c)) return c;
  }
  return std::nullopt;
}

// Reads one "key=value" line into the settings; false when it is no line of the file's.
bool read_line(std::string_view line, GameSettings& s) {
  // Nothing is trimmed around the sign: "quality = low" gives the key "quality " with a trailing
  // space, which matches no key and makes the line bad.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = line.substr(eq + 1);
  // The target is assigned only for a valid value, so a bad line leaves the default or an earlier
  // line's value in place. When a key occurs twice, the last valid line wins.
  const auto volume = [&](float& into) {
    const std::optional<float> v = read_volume(value);
    if (v) into = *v;
    return v.has_value();
  };
  const auto flag = [&](bool& into) {
    const std::optional<bool> v = read_switch(value);
    if (v) into = *v;
    return v.has_value();
  };
  if (key == VOLUME_ALL) return volume(s.volume_all);
  if (key == VOLUME_EFFECTS) return volume(s.volume_effects);
  if (key == VOLUME_AMBIENCE) return volume(s.volume_ambience);
  if (key == COLOUR_BLIND) return flag(s.colour_blind);
  if (key == SCREEN_SHAKE) return flag(s.screen_shake);
  if (key == PAUSE_ON_FOCUS_LOSS) return flag(s.pause_on_focus_loss);
  if (key == QUALITY) {
    const std::optional<Quality::Choice> q = read_quality(value);
    if (q) s.quality = *q;
    return q.has_value();
  }
  return false;
}

std::string volume_text(float v) {
  // The clamp keeps the text between "0.00" and "1.00", well within the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(std::clamp(v, 0.0F, 1.0F)));
  return text;
}

// Moves the damaged file to the first free name ("settings.cfg.bad", then ".bad.1" and on, as
// the saved levels name theirs); that name, or empty (with why) when none is free or the move
// failed.
fs::path set_aside(const fs::path& file, std::string& why) {
  // why is changed only on failure, so the caller's preset text survives a successful move.
  const SafeFile::SetAside kept = SafeFile::set_aside(file, false);
  if (kept.kept_as.empty()) why = kept.why;
  return kept.kept_as;
}

}  // namespace

fs::path GameSettings::file_path() { return SavedLevels::file_path().parent_path() / FILE_NAME; }

std::string_view GameSettings::quality_word(Quality::Choice choice) {
  switch (choice) {
    case Quality::Choice::LOW: return "low";
    case Quality::Choice::MEDIUM: return "medium";
    case Quality::Choice::HIGH: return "high";
    // AUTO leaves the switch for the return below, which also answers for a value outside the
    // enumeration.
    case Quality::Choice::AUTO: break;
  }
  return "auto";
}

Quality::Choice GameSettings::next_quality(Quality::Choice choice) {
  const auto* at = std::find(std::begin(QUALITY_CYCLE), std::end(QUALITY_CYCLE), choice);
  // HIGH, the last entry, wraps round to AUTO; a value not in the list also goes to AUTO.
  if (at == std::end(QUALITY_CYCLE) || at + 1 == std::end(QUALITY_CYCLE)) return QUALITY_CYCLE[0];
  return *(at + 1);
}

float GameSettings::stepped_volume(float volume, int steps) {
  // NaN would pass through both the rounding and the clamp, so a volume that is not finite counts
  // as full before any stepping.
  const float v = std::isfinite(volume) ? volume : 1.0F;
  // On the grid first, so that nine steps down from 0.95 do not leave 0.05 behind.
  const float grid = std::round(v / VOLUME_STEP) + static_cast<float>(steps);
  return std::clamp(grid * VOLUME_STEP, 0.0F, 1.0F);
}

GameSettings GameSettings::parse(std::string_view text, bool* damaged) {
  GameSettings s;
  bool bad = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    // With no newline left, find gives npos and substr takes the rest, so the last line needs no
    // line ending.
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Files saved with CRLF line endings would otherwise have every value end in '\r' and be
    // refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // Reading goes on after a bad line, so one damaged entry does not cost the player the others.
    if (!read_line(line, s)) bad = true;
  }
  if (damaged != nullptr) *damaged = bad;
  return s;
}

std::string GameSettings::to_text() const {
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  std::string out;
  const auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append(1, '=').append(value).append(1, '\n');
  };
  // Volumes are rounded to two decimals here: 0.333 is saved as 0.33 and loads as that.
  line(VOLUME_ALL, volume_text(volume_all));
  line(VOLUME_EFFECTS, volume_text(volume_effects));
  line(VOLUME_AMBIENCE, volume_text(volume_ambience));
  line(QUALITY, quality_word(quality));
  line(COLOUR_BLIND, flag(colour_blind));
  line(SCREEN_SHAKE, flag(screen_shake));
  line(PAUSE_ON_FOCUS_LOSS, flag(pause_on_focus_loss));
  return out;
}

GameSettings::Loaded GameSettings::load(const fs::path& path) {
  Loaded loaded;
  std::string text;
  const SafeFile::ReadResult read = SafeFile::read(path, MAX_FILE_BYTES, text);
  // A missing file is the normal first start: defaults, no damage and no message.
  if (read.status == SafeFile::ReadStatus::Missing) return loaded;
  // A failed read counts as damage even if every line that was read parses.
  bool damaged = read.status == SafeFile::ReadStatus::Failed;
  // A file too large is read as far as the cap allows; anything else unread keeps the defaults.
  if (read.status == SafeFile::ReadStatus::Read || read.too_large) {
    bool bad_line = false;
    loaded.settings = parse(text, &bad_line);
    damaged = damaged || bad_line;
  }
  if (!damaged) return loaded;
  loaded.damaged = true;
  // Only a regular file is moved: a FIFO or a device at the name is left where it is.
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link at this name is not a regular file
  // and stays put. If the query itself fails, the type is not regular either, and nothing is
  // moved.
  const fs::file_status status = fs::symlink_status(path, ec);
  // This preset serves the case where no move is tried; a failed move replaces it with its own
  // reason.
  std::string why = "is not a regular file";
  if (fs::is_regular_file(status)) loaded.set_aside_as = set_aside(path, why);
  loaded.line = "hobrane: the settings in " + path.string() + " were damaged; ";
  if (!loaded.set_aside_as.empty()) {
    loaded.line += "they were kept as " + loaded.set_aside_as.string() + " and what could be read is used";
  } else {
    loaded.line += "the file " + why + ", and what could be read is used";
  }
  return loaded;
}

bool GameSettings::save(const fs::path& path, std::string* why) const {
  std::error_code ec;
  // A bare file name has no parent, and there is then no directory to create. Directories that
  // already exist are no error.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      if (why != nullptr) *why = ec.message();
      return false;
    }
  }
  SafeFile::WriteOptions options;
  // The same cap as in load, so the two agree on how large a settings file may be.
  options.max_bytes = MAX_FILE_BYTES;
  const SafeFile::WriteResult written = SafeFile::write(path, to_text(), options);
  if (!written.ok && why != nullptr) *why = written.reason;
  return written.ok;
}

GameSettings GameSettings::with_options(const Options::OptionTable& table) const {
  // Changes go to a copy, so the object called keeps its own values. An option that is absent
  // leaves the setting as it was.
  GameSettings s = *this;
  if (const std::optional<double> v = Options::volume(table, "volume")) s.volume_all = static_cast<float>(*v);
  if (const std::optional<double> v = Options::volume(table, "volume-effects")) s.volume_effects = static_cast<float>(*v);
  if (const std::optional<double> v = Options::volume(table, "volume-ambience")) {
    s.volume_ambience = static_cast<float>(*v);
  }
  // The presence test matters: without it the "auto" fallback would overwrite the saved quality
  // whenever the option is not given.
  if (Options::has(table, "quality")) s.quality = Quality::parse_choice(Options::value_or(table, "quality", "auto"));
  // These switches work one way: they can turn colour_blind on and the other two off, but not the
  // reverse.
  if (Options::has(table, "colour-blind")) s.colour_blind = true;
  if (Options::has(table, "no-shake")) s.screen_shake = false;
  if (Options::has(table, "no-focus-pause")) s.pause_on_focus_loss = false;
  return s;
}
