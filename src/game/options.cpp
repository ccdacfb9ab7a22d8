/*
 * Turns command-line arguments into a table of text values and reads typed settings out of it on
 * demand. parse_args stores each key with its raw text and judges neither; the readers further
 * down parse and bound that text whenever they are called, so a malformed value ends as zero, a
 * clamped number or nullopt rather than as an error. OPTIONS lists the known keys for the help
 * text, the check for unknown options and the search for a near miss. That check only produces
 * messages: an unknown key still enters the table.
 */
#include "game/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/compat.h"
#include "core/game_config.h"
#include "core/shift_rules.h"
#include "core/unicode.h"

namespace Options {

namespace {

// The value text does two jobs: the help prints it after the key, and unknown_option_lines takes a
// non-empty one to mean that the option accepts a value. A key that is read somewhere but has no
// row here is reported as unknown unless the caller lists it in also_read.
constexpr OptionInfo OPTIONS[] = {
    {"seed", "=TEXT", "play this level seed (a number, or any text hashed into one); bare: random"},
    {"simtest", "=SECONDS", "run the traffic headless for this many simulated seconds (at most a day), print a summary, quit"},
    {"quit-after", "=SECONDS", "play on, and after this many simulated seconds of the level print the headless run's summary and quit"},
    {"chaos", "", "headless run only: both lights stay green and no director switches them"},
    {"auto", "", "let the automatic director switch the lights in play"},
    {"brief", "[=LINE]", "always show the site briefing, starting at this line (from 0)"},
    {"brief-test", "", "play seed 12345 (or seed) with the briefing, then check the briefing unattended"},
    {"skip-briefing", "", "do not show the site briefing"},
    {"taptest", "", "after the level starts, check the lights' taps unattended"},
    {"screenshot", "=FILE.png", "save the rendered frame to this PNG after shot-delay seconds, then quit"},
    {"shot-delay", "=SECONDS", "real seconds to wait before the screenshot (default 3)"},
    {"keep-open", "", "keep running after the screenshot"},
    {"cam", "=X,Z,DIST", "focus the camera on the point (X, Z) from DIST metres at every level start"},
    {"hour", "=HOUR", "set the clock to this hour of the day at every level start (default 6)"},
    {"speed", "=N", "use this time scale for every game speed setting"},
    {"no-rogues", "", "switch queue jumping off"},
    {"impatient", "", "queued drivers are at their most impatient from the start (in a shift they grow so by its last minute)"},
    {"shift", "=SECONDS", "play each level as a shift of this many simulated seconds (default 300; 0: endless); headless: the rising impatience of such a shift"},
    {"daily", "[=YYYY-MM-DD]", "play today's shift (the level of the day, the same for everyone), or that day's"},
    {"record", "=FILE", "also write the shift's replay to this file"},
    {"replay", "=FILE", "watch a recorded shift (with simtest: run it headless and print its summary)"},
    {"replay-url", "=TEXT", "watch a shift shared as a web address's replay text"},
    {"quit-after-shift", "", "when the shift ends, print its summary and quit"},
    {"window", "=WxH", "open the window at this logical size, e.g. 390x844 for a phone upright"},
    {"mute", "", "start with the sound off (M switches it off and on; the choice is remembered)"},
    {"quality", "=auto|low|medium|high", "how much the 3D view spends a frame (default auto: the renderer follows its frame time)"},
    {"volume", "=0..1", "the sound's volume for this run (default: the settings' own, at first 1)"},
    {"volume-effects", "=0..1", "the traffic's, the site's and the buttons' volume for this run"},
    {"volume-ambience", "=0..1", "the birds', the wind's and the town's volume for this run"},
    {"colour-blind", "", "show the lights in the colour-blind palette for this run"},
    {"no-shake", "", "no screen shake for this run"},
    {"no-focus-pause", "", "keep playing when the window loses the keys (minimised or hidden it still pauses)"},
};

// The blanks are spelled out so that the result does not depend on the C locale. Text of blanks
// alone gives an empty view.
constexpr std::string_view trim_left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\f' || s[i] == '\v')) {
    ++i;
  }
  return s.substr(i);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One side of a window size: plain digits only, zero refused, clamped to the allowed range.
std::optional<int> window_side(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    // A sign, a blank or a decimal point refuses the whole side, so "-5", " 800" and "80.5" give
    // no size at all instead of a partial number.
    if (!is_digit(c)) return std::nullopt;
    // Past the maximum the exact value no longer matters: stop growing before int overflows.
    value = std::min(value * 10 + (c - '0'), WINDOW_SIDE_MAX + 1);
  }
  // Tested before the clamp, which would otherwise lift a zero to the minimum and accept it.
  if (value == 0) return std::nullopt;
  return std::clamp(value, WINDOW_SIDE_MIN, WINDOW_SIDE_MAX);
}

}  // namespace

std::span<const OptionInfo> known_options() { return OPTIONS; }

std::string help_text() {
  std::string out = "Usage: hobrane [--option[=value] ...]\n\nOptions:\n";
  for (const OptionInfo& o : OPTIONS) {
    std::string left = "  --" + std::string(o.key) + std::string(o.value);
    // Lines the descriptions up at column 26. A longer left side gets a single space instead: "
    // --quality=auto|low|medium|high" is 32 characters, so its description starts further right.
    if (left.size() < 26) left.resize(26, ' ');
    else left += ' ';
    out += left + std::string(o.description) + "\n";
  }
  // Written by hand because help has no row in OPTIONS; for the same reason main passes it to
  // unknown_option_lines in also_read.
  out += "  --help                  print this help and exit\n";
  return out;
}

namespace {

// The key of an argument as the parser reads it, and the text it was written as (up to '=').
std::string_view key_of(std::string_view arg) {
  // Strips one "--" at most, just as parse_args does, so the key checked is the key stored. "-h"
  // keeps its dash, and "---seed" becomes "-seed".
  if (arg.starts_with("--")) arg.remove_prefix(2);
  return arg.substr(0, arg.find('='));
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A known key the unknown one is probably meant as: the same letters in another case, with
// one dash or none too many, or one letter off (missing, extra or changed).
std::optional<std::string_view> near_key(std::string_view key) {
  while (!key.empty() && key.front() == '-') key.remove_prefix(1);
  // The first row that fits is the answer, so table order settles ties: "sped" is one letter away
  // from both seed and speed, and gets seed.
  for (const OptionInfo& o : OPTIONS) {
    const std::string_view k = o.key;
    const auto same = [](char a, char b) { return lower(a) == lower(b); };
    if (k.size() == key.size() && std::equal(k.begin(), k.end(), key.begin(), same)) return k;
    // One edit apart (letters compared without case).
    const std::string_view longer = k.size() >= key.size() ? k : key;
    const std::string_view shorter = k.size() >= key.size() ? key : k;
    // More than one letter of difference in length cannot be a single edit. One-letter words are
    // left out because they would come within one edit of far too much.
    if (longer.size() - shorter.size() > 1 || shorter.size() < 2) continue;
    // Finds the first letter that differs, drops it from the longer word (from both when the
    // lengths are equal) and requires the rests to agree. For "sed" against "seed" i stops at 2,
    // and both rests are "d". For "seeds" the whole of "seed" matches, and both rests are empty.
    std::size_t i = 0;
    while (i < shorter.size() && same(longer[i], shorter[i])) ++i;
    const std::size_t skip = longer.size() == shorter.size() ? 1 : 0;  // changed, else missing
    const std::string_view rest_long = longer.substr(std::min(longer.size(), i + 1));
    const std::string_view rest_short = shorter.substr(std::min(shorter.size(), i + skip));
    if (rest_long.size() == rest_short.size() &&
        std::equal(rest_long.begin(), rest_long.end(), rest_short.begin(), same)) {
      return k;
    }
  }
  return std::nullopt;
}

// Matches the key exactly, case included. The pointer leads into the constant table, so it stays
// valid for the whole run; null means the key has no row.
const OptionInfo* option_info(std::string_view key) {
  for (const OptionInfo& o : OPTIONS) {
    if (o.key == key) return &o;
  }
  return nullptr;
}

}  // namespace

// Makes text from an argument fit to stand between quotes on one line of a message: quotes,
// backslashes, control characters and malformed bytes are escaped, while other valid text passes
// unchanged. The loop has no step of its own and relies on decode_next to move i forward.
std::string printable(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape_bytes = [&out](std::string_view bytes) {
    for (const char c : bytes) {
      // Where char is signed, a byte from 0x80 up is negative, and shifting it would index outside
      // HEX.
      const auto b = static_cast<unsigned char>(c);
      out += "\\x";
      out += HEX[b >> 4U];
      out += HEX[b & 0xFU];
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = unicode::decode_next(text, i);
    const std::string_view bytes = text.substr(start, i - start);
    // A lone bad byte decodes as U+FFFD one byte long; a real U+FFFD takes three.
    const bool malformed = cp == unicode::REPLACEMENT && bytes.size() == 1;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (malformed || cp < 0x20U || (cp >= 0x7FU && cp <= 0x9FU)) {
      // Writes the bytes as given, not the code point: an escape character becomes \x1b, and
      // U+0085, two bytes in UTF-8, becomes \xc2\x85.
      escape_bytes(bytes);
    } else {
      out += bytes;
    }
  }
  return out;
}

// Answers one message for each argument whose key is neither in OPTIONS nor in also_read, in the
// order given. Values are not judged: a known key with an unreadable value passes without a
// message.
std::vector<std::string> unknown_option_lines(std::span<const std::string> args,
                                              std::span<const std::string_view> also_read) {
  std::vector<std::string> lines;
  const auto read = [&also_read](std::string_view key) {
    return option_info(key) != nullptr || std::find(also_read.begin(), also_read.end(), key) != also_read.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::string_view key = key_of(arg);
    if (read(key)) continue;
    const std::string written = printable(arg.substr(0, arg.find('=')));
    // A value after a space: the option before it was given bare, and this is its value.
    if (i > 0 && arg.find('=') == std::string_view::npos && !arg.starts_with("-")) {
      const std::string_view before = args[i - 1];
      const OptionInfo* info = option_info(key_of(before));
      // For "--seed 12345" the second argument gets the hint --seed=12345. After "--mute", which
      // takes no value, or after an option already written with '=', the same word is reported as
      // an unknown option. A word with a leading dash never gets here, so the -1 of "--hour -1"
      // counts as an unknown option too.
      if (info != nullptr && before.find('=') == std::string_view::npos && !info->value.empty()) {
        const std::string value = printable(arg);
        lines.push_back("hobrane: ignored \"" + value + "\": a value goes after '=', as in --" +
                        std::string(info->key) + "=" + value);
        continue;
      }
    }
    std::string line = "hobrane: unknown option \"" + written + "\" ignored";
    if (const std::optional<std::string_view> near = near_key(key)) {
      line += "; did you mean --" + std::string(*near) + "?";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

OptionTable parse_args(std::span<const std::string> args) {
  OptionTable table;
  for (std::string_view arg : args) {
    // The dashes may be left out: "auto" is stored as "--auto" is. A single dash stays part of the
    // key, which is why main looks for "-h".
    if (arg.starts_with("--")) arg.remove_prefix(2);
    // Only the first '=' separates, so a value may contain more of them. A bare option is stored
    // with an empty value, which has still finds.
    const std::size_t eq = arg.find('=');
    std::string key(arg.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : std::string(arg.substr(eq + 1));
    // When a key is repeated, the last one given wins.
    table.insert_or_assign(std::move(key), std::move(value));
  }
  return table;
}

OptionTable parse_args(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starts past the program's name. A null entry becomes an empty string, since a std::string must
  // not be built from a null pointer.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return parse_args(args);
}

bool has(const OptionTable& table, std::string_view key) { return table.find(key) != table.end(); }

// absent applies only when the key is missing; an option given bare answers its empty text.
std::string value_or(const OptionTable& table, std::string_view key, std::string_view absent) {
  const auto it = table.find(key);
  return it == table.end() ? std::string(absent) : it->second;
}

// Reads the number at the start of the text and ignores what follows it, so "12abc" is 12. Text
// that does not start with a number is 0, so a caller that must tell "0" from nonsense cannot do
// it by the result.
double read_decimal(std::string_view text) {
  std::string_view s = trim_left(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Only plain digits start a number: no second sign, no "inf" or "nan", no hexadecimal.
  const bool starts_number = !s.empty() && (is_digit(s[0]) || (s[0] == '.' && s.size() > 1 && is_digit(s[1])));
  if (!starts_number) return 0.0;
  double value = 0.0;
  const auto [end, ec] = compat::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  // A number beyond the range of double, such as 1e999, reads as 0, not as infinity.
  if (ec != std::errc() || !std::isfinite(value)) return 0.0;
  // "-0" comes back as negative zero, which at_least_zero and start_hour turn into plain 0.
  return negative ? -value : value;
}

// Reads the leading digits only: "12.9" is 12, and text without digits is 0. Numbers too large for
// 64 bits stop at the nearest limit.
std::int64_t read_whole(std::string_view text) {
  std::string_view s = trim_left(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Accumulate as a negative number so the most negative value fits, saturating.
  constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (const char c : s) {
    if (!is_digit(c)) break;
    const int d = c - '0';
    // Asks whether value * 10 - d would pass MIN without computing it, since overflow is
    // undefined. MIN ends in 808: with value at -922337203685477580 a further 8 gives exactly MIN
    // and fits, while for a 9 the bound is -922337203685477579, so the number saturates.
    if (value < (MIN + d) / 10) {
      saturated = true;
      value = MIN;
    } else if (!saturated) {
      value = value * 10 - d;
    }
  }
  if (negative) return value;
  // MIN has no positive counterpart, so negating it would overflow; 9223372036854775808 and
  // anything above it answer the maximum.
  return value == MIN ? std::numeric_limits<std::int64_t>::max() : -value;
}

// nullopt means that the option was not given, which differs from 0: a bare or unreadable volume
// is silence.
std::optional<double> volume(const OptionTable& table, std::string_view key) {
  if (!has(table, key)) return std::nullopt;
  return std::clamp(read_decimal(value_or(table, key, "")), 0.0, 1.0);
}

bool should_brief(const OptionTable& table) {
  // Asking for the briefing wins over the options that suppress it, so --brief with --auto still
  // shows it.
  if (has(table, "brief") || has(table, "brief-test")) return true;
  if (has(table, "skip-briefing") || has(table, "auto") || has(table, "taptest")) return false;
  return true;
}

namespace {

// A time in seconds: a negative one (and -0, which would print as "-0") is no time.
double at_least_zero(double seconds) { return seconds > 0.0 ? seconds : 0.0; }

}  // namespace

double simtest_seconds(const OptionTable& table) {
  return std::min(at_least_zero(read_decimal(value_or(table, "simtest", ""))), SIMTEST_SECONDS_MAX);
}

std::optional<std::string> simtest_cut_line(const OptionTable& table) {
  const std::string text = value_or(table, "simtest", "");
  // Reads the text and compares it with the limit as simtest_seconds does, so the message appears
  // exactly when that function cuts the time. Exactly a day gives no message.
  if (read_decimal(text) <= SIMTEST_SECONDS_MAX) return std::nullopt;
  return "hobrane: --simtest=" + printable(text) + " is longer than a day; running " +
         std::to_string(static_cast<long>(SIMTEST_SECONDS_MAX)) + " s";
}

// A bare or unreadable quit-after answers 0, not nullopt, so callers have to keep the two apart.
std::optional<double> quit_after_seconds(const OptionTable& table) {
  if (!has(table, "quit-after")) return std::nullopt;
  return at_least_zero(read_decimal(value_or(table, "quit-after", "")));
}

double shift_seconds(const OptionTable& table) {
  if (!has(table, "shift")) return ShiftRules::DEFAULT_SHIFT_SECONDS;
  // Only a missing option means the default length. A bare, negative or unreadable one becomes 0,
  // the endless game.
  const double seconds = std::min(at_least_zero(read_decimal(value_or(table, "shift", ""))), SIMTEST_SECONDS_MAX);
  // Whole milliseconds, as a replay keeps it: the shift played and the one replayed are the same.
  return std::round(seconds * 1000.0) / 1000.0;
}

// The default of 3 counts only when the option is missing; a bare --shot-delay has empty text and
// reads as 0.
double shot_delay(const OptionTable& table) { return at_least_zero(read_decimal(value_or(table, "shot-delay", "3"))); }

double start_hour(const OptionTable& table) {
  if (!has(table, "hour")) return GameConfig::START_HOUR;
  // The clock goes round: 25 is one in the morning, -1 eleven at night.
  double hour = std::fmod(read_decimal(value_or(table, "hour", "")), 24.0);
  // fmod keeps the sign of the hour, so -25 arrives here as -1 and becomes 23. -24 arrives as
  // negative zero, which the + 0.0 below makes plain 0.
  if (hour < 0.0) hour += 24.0;
  // A tiny negative hour wraps to 24 exactly in floating point: that is midnight too.
  return hour < 24.0 ? hour + 0.0 : 0.0;
}

std::optional<std::int64_t> speed_override(const OptionTable& table) {
  if (!has(table, "speed")) return std::nullopt;
  // Takes the whole part only, so 2.5 counts as 2 and a bare speed as 0. A number too long for 64
  // bits has already saturated in read_whole and meets the maximum here.
  return std::clamp<std::int64_t>(read_whole(value_or(table, "speed", "")), 0, SPEED_OVERRIDE_MAX);
}

std::optional<std::int64_t> brief_line(const OptionTable& table) {
  if (!has(table, "brief")) return std::nullopt;
  // Passed on without bounds, negative numbers included, because the briefing's length is not
  // known here.
  return read_whole(value_or(table, "brief", ""));
}

std::optional<CameraFocus> camera_focus(const OptionTable& table) {
  const auto it = table.find("cam");
  if (it == table.end()) return std::nullopt;
  std::string_view rest = it->second;
  double parts[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    // Both commas are required, but the parts may be empty: "1,2" is refused, while "1,2," gives a
    // distance of 0. Anything after a third comma is ignored.
    if (comma == std::string_view::npos && i < 2) return std::nullopt;
    parts[i] = read_decimal(rest.substr(0, comma));
    // Only X and Z are bounded; the distance goes out as read, so zero and negative ones reach the
    // caller.
    if (i < 2) parts[i] = std::clamp(parts[i], -CAMERA_COORDINATE_LIMIT, CAMERA_COORDINATE_LIMIT);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return CameraFocus{parts[0], parts[1], parts[2]};
}

std::optional<glm::ivec2> window_size(const OptionTable& table) {
  const auto it = table.find("window");
  if (it == table.end()) return std::nullopt;
  const std::string_view text = it->second;
  // Splits at the first x of either case. A second one, as in "390x844x2", stays in the height and
  // makes window_side refuse it.
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = window_side(text.substr(0, cross));
  const std::optional<int> height = window_side(text.substr(cross + 1));
  // One bad side refuses the whole size. Good sides were clamped separately, so an extreme size
  // may change its proportions.
  if (!width || !height) return std::nullopt;
  return glm::ivec2(*width, *height);
}

TrafficFlags traffic_flags(const OptionTable& table) {
  // Presence alone counts and the value is not read: "--impatient=0" still switches impatience on.
  return {.rogues_enabled = !has(table, "no-rogues"), .impatient = has(table, "impatient")};
}

}  // namespace Options
