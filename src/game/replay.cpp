/*
 * Turns a recorded game into two portable forms and back: lines of "key=value" text and a compact
 * base64url link. Text goes through parse, which hands each line's key and value to read_line; a
 * link goes through from_base64url into a ByteReader, from which read_url_fields takes the fields
 * in order. Both readers finish with broken_rule, so a record from either form keeps the same
 * limits, and a refusal gives a reason instead of a half-filled record. The link carries a hash in
 * place of the result lines. The writers do not check the record, so they need one that already
 * keeps the rules.
 */
#include "game/replay.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

// The build id comes from the build (CMakeLists.txt reads the version and the git commit when
// it configures); a build made some other way still has one.
#ifndef HOBRANE_BUILD_ID
#define HOBRANE_BUILD_ID "unknown"
#endif

namespace {

// The text form's version is part of this line and the link's is its first byte, so the two
// formats can change separately.
constexpr std::string_view FIRST_LINE = "HOBRANE replay 1";
constexpr std::uint8_t URL_VERSION = 1;
constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t MAX_SHIFT_MS = static_cast<std::int64_t>(Replay::MAX_SHIFT_SECONDS) * MS_PER_SECOND;
constexpr int MAX_STARS = 3;
// These bits are stored in links, so a changed value would alter what existing links mean. A new
// flag also has to join the mask in read_url_fields, which refuses unknown bits.
constexpr std::uint64_t FLAG_NO_ROGUES = 1;
constexpr std::uint64_t FLAG_IMPATIENT = 2;
constexpr std::uint64_t FLAG_DIRECTOR = 4;
// A tap's target is one number in the link: the lights take 0 and 1, and a car's serial is shifted
// up by 2, so car 0 is 2 and car 7 is 9.
constexpr std::uint64_t TARGET_EAST = 0;
constexpr std::uint64_t TARGET_WEST = 1;
constexpr std::uint64_t TARGET_FIRST_CAR = 2;

// --- numbers and texts -------------------------------------------------------------------

std::uint32_t fnv1a(std::string_view bytes, std::uint32_t hash = 2166136261U) {
  // The start value is a parameter so that outcome_hash can carry one hash on through several
  // pieces. The cast to an unsigned byte gives the same hash whether or not plain char is signed,
  // and the product wraps at 32 bits.
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619U;
  }
  return hash;
}

bool is_control(char c) {
  // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and would
  // pass for a control character. Line breaks count as controls, which keeps a text field on its
  // one line.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool has_control(std::string_view text) {
  for (const char c : text) {
    if (is_control(c)) return true;
  }
  return false;
}

bool is_printable_ascii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7E;
}

bool is_printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (!is_printable_ascii(c)) return false;
  }
  return true;
}

// The whole text as a decimal integer ("-12", "7"; no '+', no blanks).
template <typename Int>
bool read_int(std::string_view text, Int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // A number too large for Int comes back as an error, and the end test refuses trailing text such
  // as "12x".
  return ec == std::errc() && ptr == end;
}

// Rounding to the nearest millisecond absorbs the small error of a double, so a count turned into
// seconds by ms_seconds comes back as the same count.
std::int64_t shift_ms(double seconds) { return std::llround(seconds * static_cast<double>(MS_PER_SECOND)); }
double ms_seconds(std::int64_t ms) { return static_cast<double>(ms) / static_cast<double>(MS_PER_SECOND); }

// "300.000": whole seconds, a point and three digits of milliseconds, in integers so that no
// locale and no rounding of a double can change the text.
std::string seconds_text(double seconds) {
  const std::int64_t ms = shift_ms(seconds);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % MS_PER_SECOND));
  return std::to_string(ms / MS_PER_SECOND) + fraction;
}

// Seconds as digits with an optional fraction ("300", "300.5", "299.9995"), to the nearest
// millisecond (a half rounds up); false for anything else or more than MAX_SHIFT_SECONDS.
bool read_shift_ms(std::string_view text, std::int64_t& ms) {
  const std::size_t point = text.find('.');
  // With no point, substr gets npos and takes the whole text; "300." has a point but no digits
  // after it and is refused below.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return false;
  std::int64_t seconds = 0;
  // Leading zeros are harmless, but more digits than any allowed value has cannot be in range.
  if (whole.size() > 18 || !read_int(whole, seconds) || whole.front() == '-') return false;
  // The first three digits are kept, the fourth rounds and later ones are merely checked to be
  // digits. "299.9995" gives 999, then 1000, and so 299000 + 1000 = 300000 ms.
  std::int64_t thousandths = 0;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (c < '0' || c > '9') return false;
    if (i < 3) thousandths = thousandths * 10 + (c - '0');
    if (i == 3 && c >= '5') ++thousandths;
  }
  // Scales a short fraction up to thousandths: "300.5" holds 5 here, then 50, then 500.
  for (std::size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
  // Tested before the multiplication, which then cannot overflow. The total needs its own test
  // below, because 86400 whole seconds pass here and "86400.001" must still be refused.
  if (seconds > MAX_SHIFT_MS / MS_PER_SECOND) return false;
  ms = seconds * MS_PER_SECOND + thousandths;
  return ms <= MAX_SHIFT_MS;
}

// --- dates (the days of today's shift) -----------------------------------------------------

// The proleptic Gregorian calendar's day numbers (days since 1970-01-01) and back, after
// Howard Hinnant's days_from_civil and civil_from_days. A link carries the date as its number.
constexpr std::int64_t FIRST_YEAR = 1970;
constexpr std::int64_t LAST_YEAR = 9999;

// Years are counted from March, which puts the leap day last and lets one formula give the days
// before a month. 1970-01-01 becomes year 1969, month index 10: era 4, yoe 369, doy 306, doe
// 135080, and 584388 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = y / 400;  // the years here are never negative
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, for day numbers from 0 up. Day 0 gives era 4, doe 135080, yoe
// 369, doy 306 and mp 10, which is 1 January; January and February then add the year back, for
// 1970.
void civil_from_days(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
  z += 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// The link reader's upper bound for a date; it keeps day_text to four-digit years.
const std::int64_t LAST_DAY = days_from_civil(LAST_YEAR, 12, 31);

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int64_t month_days(std::int64_t y, std::int64_t m) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table.
  return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

// The day number of "YYYY-MM-DD" (a real date of the years 1970 .. 9999), or none.
std::optional<std::int64_t> day_of(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Checking the digits first rules out signs, as in "-123", and is why the results of read_int
  // below need no test.
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  std::int64_t y = 0, m = 0, d = 0;
  read_int(text.substr(0, 4), y);
  read_int(text.substr(5, 2), m);
  read_int(text.substr(8, 2), d);
  // The month's range is tested before month_days is called, because that call reads a table by
  // month.
  if (y < FIRST_YEAR || y > LAST_YEAR || m < 1 || m > 12 || d < 1 || d > month_days(y, m)) return std::nullopt;
  return days_from_civil(y, m, d);
}

std::string day_text(std::int64_t day) {
  std::int64_t y = 0, m = 0, d = 0;
  civil_from_days(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return text;
}

// --- the rules every record keeps, in either form -------------------------------------------

// Why the record cannot be a replay the game wrote, or empty when it can.
std::string broken_rule(const Replay& r) {
  // The text reader has checked most of this line by line, but the link reader relies on these
  // tests for the characters inside its texts.
  if (r.build.size() > Replay::MAX_BUILD_CHARS) return "the build id is longer than 32 characters";
  if (!is_printable_ascii(r.build)) return "the build id holds a character other than printable ASCII";
  if (r.seed_text.size() > Replay::MAX_SEED_TEXT_BYTES) return "the seed text is longer than 64 bytes";
  if (has_control(r.seed_text)) return "the seed text holds a control character";
  if (!r.daily_date.empty() && !day_of(r.daily_date)) return "the daily date is not a date (YYYY-MM-DD)";
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(r.shift_seconds >= 0.0 && r.shift_seconds <= Replay::MAX_SHIFT_SECONDS))
    return "the shift is not between 0 and 86400 seconds";
  if (r.result_line.size() > Replay::MAX_LINE_BYTES || r.rogues_line.size() > Replay::MAX_LINE_BYTES)
    return "a result line is longer than 256 bytes";
  if (has_control(r.result_line) || has_control(r.rogues_line)) return "a result line holds a control character";
  if (r.stars < -1 || r.stars > MAX_STARS) return "the stars are not between -1 and 3";
  if (r.par_passed < 0 || r.par_crashes < 0) return "par's cars or crashes are negative";
  if (r.taps.size() > Replay::MAX_TAPS) return "there are more than 100000 taps";
  // Equal steps are allowed: taps at 5, 5, 9 pass, while 5, 4 is refused. to_url depends on this
  // order because it writes the differences as unsigned numbers.
  std::int64_t last_step = 0;
  for (const Replay::Tap& tap : r.taps) {
    if (tap.step < 0) return "a tap's step is negative";
    if (tap.step < last_step) return "the taps are not in step order";
    // A light's tap must hold -1, since neither form writes a serial for it and any other value
    // would be lost on the way.
    if (tap.target == Replay::Tap::Target::CAR ? tap.car < 0 : tap.car != -1) return "a tap's car is out of range";
    last_step = tap.step;
  }
  return {};
}

// --- the text form --------------------------------------------------------------------------

std::string flags_text(const Replay& r) {
  std::string text;
  if (!r.rogues) text = "no-rogues";
  if (r.impatient) text += text.empty() ? "impatient" : ",impatient";
  if (r.director) text += text.empty() ? "director" : ",director";
  return text;
}

bool read_flags(std::string_view text, Replay& r, std::string& why) {
  // The line states the whole set of flags, so all three go back to their defaults first and an
  // empty value means rogues on and the other two off.
  r.rogues = true;
  r.impatient = false;
  r.director = false;
  if (text.empty()) return true;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view flag = text.substr(0, comma);
    if (flag == "no-rogues") {
      r.rogues = false;
    } else if (flag == "impatient") {
      r.impatient = true;
    } else if (flag == "director") {
      r.director = true;
    } else {
      // Two commas in a row or a comma at the end leave an empty flag, which is refused.
      why = flag.empty() ? "an empty flag" : "a flag the game does not know";
      return false;
    }
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The words of a value split at single spaces.
std::vector<std::string_view> words(std::string_view text) {
  // Empty words are kept: two spaces in a row yield one between them, so the callers' word counts
  // refuse loose spacing. An empty text gives a single empty word.
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t space = text.find(' ');
    out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) return out;
    text.remove_prefix(space + 1);
  }
}

bool read_tap(std::string_view text, Replay::Tap& tap, std::string& why) {
  // `why` must be empty on entry, as the result is read from it at the end. "120 car 7" gives step
  // 120, target CAR and serial 7.
  const std::vector<std::string_view> w = words(text);
  if (w.size() < 2 || !read_int(w[0], tap.step)) {
    why = "a tap is not \"<step> east|west|car <serial>\"";
    return false;
  }
  tap.car = -1;
  // The word count is part of the match, so "120 east 7" and "120 car" both fall through to the
  // refusal.
  if (w[1] == "east" && w.size() == 2) {
    tap.target = Replay::Tap::Target::EAST_LIGHT;
  } else if (w[1] == "west" && w.size() == 2) {
    tap.target = Replay::Tap::Target::WEST_LIGHT;
  } else if (w[1] == "car" && w.size() == 3 && read_int(w[2], tap.car)) {
    tap.target = Replay::Tap::Target::CAR;
  } else {
    why = "a tap is not \"<step> east|west|car <serial>\"";
    return false;
  }
  if (tap.step < 0) {
    why = "a tap's step is negative";
  } else if (tap.target == Replay::Tap::Target::CAR && tap.car < 0) {
    why = "a tap's car serial is negative";
  }
  return why.empty();
}

bool read_par(std::string_view text, Replay& r) {
  const std::vector<std::string_view> w = words(text);
  return w.size() == 3 && read_int(w[0], r.par_passed) && read_int(w[1], r.par_crashes) && read_int(w[2], r.par_score);
}

bool read_outcome(std::string_view text, Replay& r) {
  std::uint32_t hash = 0;
  // The length is fixed at eight because to_text pads with zeros: 42 is written as "0000002a".
  // Upper-case digits are read as well.
  if (text.size() != 8 || text.front() == '-' || text.front() == '+') return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  r.url_outcome_hash = hash;
  return true;
}

// The keys of the text form; each known key may be given once (tap lines as often as there
// are taps).
enum class Key { BUILD, SEED, SEED_TEXT, DAILY, FLAGS, SHIFT, RESULT, ROGUES, OUTCOME, STARS, PAR, TAP, UNKNOWN };
constexpr std::pair<std::string_view, Key> KEYS[] = {
    {"build", Key::BUILD},   {"seed", Key::SEED},     {"seed_text", Key::SEED_TEXT},
    {"daily", Key::DAILY},   {"flags", Key::FLAGS},   {"shift", Key::SHIFT},
    {"result", Key::RESULT}, {"rogues", Key::ROGUES}, {"outcome", Key::OUTCOME},
    {"stars", Key::STARS},   {"par", Key::PAR},       {"tap", Key::TAP},
};

Key key_of(std::string_view name) {
  for (const auto& [text, key] : KEYS) {
    if (text == name) return key;
  }
  // Not an error: read_line accepts a line with an unknown key and ignores its value, though the
  // line still needs its "=".
  return Key::UNKNOWN;
}

// A text field read as given: refused with a control character or over its length.
bool read_text(std::string_view value, std::size_t max_bytes, std::string& into) {
  if (value.size() > max_bytes || has_control(value)) return false;
  into = std::string(value);
  return true;
}

// One "key=value" line into the record; false with the reason. The rules that span lines
// (tap order, required keys) are checked by the caller.
bool read_line(Key key, std::string_view value, Replay& r, std::string& why) {
  bool ok = true;
  switch (key) {
    case Key::BUILD:
      // A failed check can leave r partly changed here and in other cases; that does no harm
      // because parse drops the record on any refusal.
      ok = read_text(value, Replay::MAX_BUILD_CHARS, r.build) && is_printable_ascii(value);
      if (!ok) why = "the build id is not at most 32 printable ASCII characters";
      break;
    case Key::SEED:
      ok = read_int(value, r.seed);
      if (!ok) why = "the seed is not a whole number";
      break;
    case Key::SEED_TEXT:
      ok = read_text(value, Replay::MAX_SEED_TEXT_BYTES, r.seed_text);
      if (!ok) why = "the seed text is longer than 64 bytes or holds a control character";
      break;
    case Key::DAILY:
      // An empty value is valid and means that the game was not a daily one.
      ok = value.empty() || day_of(value).has_value();
      if (!ok) why = "the daily date is not a date (YYYY-MM-DD)";
      r.daily_date = std::string(value);
      break;
    case Key::FLAGS:
      ok = read_flags(value, r, why);
      break;
    case Key::SHIFT: {
      std::int64_t ms = 0;
      ok = read_shift_ms(value, ms);
      // Stored from the rounded milliseconds and not from the digits as typed, so either form
      // writes back the same length.
      if (ok) r.shift_seconds = ms_seconds(ms);
      if (!ok) why = "the shift is not a number of seconds from 0 to 86400";
      break;
    }
    case Key::RESULT:
    case Key::ROGUES:
      ok = read_text(value, Replay::MAX_LINE_BYTES, key == Key::RESULT ? r.result_line : r.rogues_line);
      if (!ok) why = "a result line is longer than 256 bytes or holds a control character";
      break;
    case Key::OUTCOME:
      ok = read_outcome(value, r);
      if (!ok) why = "the outcome is not 8 hexadecimal digits";
      break;
    case Key::STARS:
      ok = read_int(value, r.stars) && r.stars >= -1 && r.stars <= MAX_STARS;
      if (!ok) why = "the stars are not a number from -1 to 3";
      break;
    case Key::PAR:
      ok = read_par(value, r) && r.par_passed >= 0 && r.par_crashes >= 0;
      if (!ok) why = "par is not three numbers (cars, crashes, score) with no negative count";
      break;
    case Key::TAP: {
      // Tested before the tap is read, so the list cannot grow past its limit however many lines
      // follow.
      if (r.taps.size() >= Replay::MAX_TAPS) {
        why = "there are more than 100000 taps";
        return false;
      }
      Replay::Tap tap;
      ok = read_tap(value, tap, why);
      // Compares with the last tap kept, so the refusal can name the line that breaks the order;
      // equal steps pass.
      if (ok && !r.taps.empty() && tap.step < r.taps.back().step) {
        why = "the taps are not in step order";
        ok = false;
      }
      if (ok) r.taps.push_back(tap);
      break;
    }
    case Key::UNKNOWN:
      break;
  }
  return ok;
}

// No record, with the reason for the caller (who may not want one).
std::nullopt_t refuse(std::string* why, std::string reason) {
  // A caller may pass null for `why` and learn just that the reading failed.
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

// --- the URL form ---------------------------------------------------------------------------

constexpr std::string_view BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(std::string_view bytes) {
  std::string out;
  // The exact length without padding: 1, 2 and 3 bytes make 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : bytes) {
    // Bits already written drift up and fall off the top of the unsigned word; the low `held` bits
    // are the ones still to be written.
    bits = (bits << 8) | static_cast<std::uint8_t>(c);
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += BASE64URL[(bits >> held) & 63U];
    }
  }
  // One or two bytes past a multiple of three leave 2 or 4 bits, filled up with zeros on the
  // right. The single byte 0x01 becomes 0 and then 16, which is "AQ".
  if (held > 0) out += BASE64URL[(bits << (6 - held)) & 63U];
  return out;
}

int base64url_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The bytes of base64url text without padding; false for any other character, a length no
// encoding has, or bits set past the last byte (which a second writing would not keep).
bool from_base64url(std::string_view text, std::string& bytes, std::string& why) {
  // One character past a multiple of four brings 6 bits, too few for another byte.
  if (text.size() % 4 == 1) {
    why = "the link's length is not one base64url has";
    return false;
  }
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const int value = base64url_value(c);
    if (value < 0) {
      why = "the link holds a character other than base64url";
      return false;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFFU);
    }
  }
  // After whole bytes are taken out, 0, 2 or 4 bits remain, and base64url leaves them zero. "AQ"
  // passes, while "AR" would decode to the same byte and is refused.
  if ((bits & ((1U << held) - 1U)) != 0) {
    why = "the link's last character has stray bits";
    return false;
  }
  return true;
}

// Interleaves the signs so that small negative numbers stay short as well: 0, -1, 1, -2 become 0,
// 1, 2, 3. A plain cast of -1 would fill all 64 bits.
std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v < 0 ? -1 : 0);
}
// The low bit holds the sign: for 3, 1 is combined with -1 by exclusive or and gives -2.
std::int64_t unzigzag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1U);
}

// Collects the link's bytes before base64url turns them into characters. Each kind of write here
// has its match in ByteReader, and the two must change together.
class ByteWriter {
 public:
  // Seven bits go into a byte, lowest first, and the top bit says that more follow: 300 becomes
  // 0xAC 0x02, while numbers below 128 take one byte.
  void uvar(std::uint64_t v) {
    while (v >= 0x80U) {
      _bytes += static_cast<char>((v & 0x7FU) | 0x80U);
      v >>= 7;
    }
    _bytes += static_cast<char>(v);
  }
  void svar(std::int64_t v) { uvar(zigzag(v)); }
  void byte(std::uint8_t b) { _bytes += static_cast<char>(b); }
  void text(std::string_view t) {
    // The length goes first, in bytes and not characters, so a text needs no end mark.
    uvar(t.size());
    _bytes += t;
  }
  // A fixed four bytes, lowest first; a hash is as likely large as small, and a large one would
  // take five bytes through uvar.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  const std::string& bytes() const { return _bytes; }

 private:
  std::string _bytes;
};

// Reads the URL form's bytes in order; the first fault stops it and keeps its reason.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : _bytes(bytes) {}

  bool ok() const { return _why.empty(); }
  const std::string& why() const { return _why; }
  bool at_end() const { return _pos == _bytes.size(); }
  std::size_t left() const { return _bytes.size() - _pos; }

  // An unsigned LEB128 number of at most 64 bits, written with as few bytes as it needs.
  std::uint64_t uvar() {
    std::uint64_t value = 0;
    // Once a fault is noted the loop does not start and the answer is 0, so a caller may read
    // several fields and test ok() once at the end.
    for (int shift = 0; ok(); shift += 7) {
      if (at_end()) return stop("the link is cut short");
      const auto b = static_cast<std::uint8_t>(_bytes[_pos++]);
      // Nine bytes have filled 63 bits by now, so the tenth can add just one; a value above 1
      // means more bits or yet another byte.
      if (shift == 63 && b > 1) return stop("a number in the link is longer than 64 bits");
      value |= static_cast<std::uint64_t>(b & 0x7FU) << shift;
      if ((b & 0x80U) == 0) {
        // A last byte of 0 adds nothing: 0x80 0x00 would be a second way to write 0.
        if (b == 0 && shift > 0) return stop("a number in the link has needless bytes");
        return value;
      }
    }
    return 0;
  }
  // A number at most `max`; `what` names it in the reason.
  std::uint64_t uvar_upto(std::uint64_t max, const char* what) {
    const std::uint64_t v = uvar();
    // An out-of-range value is replaced by 0, so what comes back is at most `max` even after a
    // fault.
    if (ok() && v > max) return stop(std::string(what) + " is out of range");
    return v;
  }
  std::int64_t svar() { return unzigzag(uvar()); }
  std::uint8_t byte() {
    if (at_end()) return static_cast<std::uint8_t>(stop("the link is cut short"));
    return static_cast<std::uint8_t>(_bytes[_pos++]);
  }
  std::string text(std::size_t max, const char* what) {
    const std::uint64_t size = uvar_upto(max, what);
    if (!ok()) return {};
    // Tested before the position moves, which keeps it from passing the end. The comma runs stop
    // for its effect and then returns an empty text.
    if (size > left()) return stop("the link is cut short"), std::string();
    const std::string out(_bytes.substr(_pos, size));
    _pos += size;
    return out;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
  }
  // Stops the reading with the reason (the first one stays).
  std::uint64_t stop(std::string reason) {
    if (_why.empty()) _why = std::move(reason);
    return 0;
  }

 private:
  std::string_view _bytes;
  std::size_t _pos = 0;
  std::string _why;
};

// The fields of the URL form, in their order; the reader's first fault is the reason.
Replay read_url_fields(ByteReader& in) {
  // The order of the reads is the format and has to follow to_url exactly, since nothing in the
  // bytes names a field.
  Replay r;
  r.seed = in.svar();
  const std::uint64_t flags = in.uvar_upto(FLAG_NO_ROGUES | FLAG_IMPATIENT | FLAG_DIRECTOR, "the flags");
  r.rogues = (flags & FLAG_NO_ROGUES) == 0;
  r.impatient = (flags & FLAG_IMPATIENT) != 0;
  r.director = (flags & FLAG_DIRECTOR) != 0;
  r.shift_seconds = ms_seconds(static_cast<std::int64_t>(in.uvar_upto(MAX_SHIFT_MS, "the shift")));
  // 0 means no date and a day is stored one higher, so 1970-01-01, day 0, is sent as 1.
  const std::uint64_t day = in.uvar_upto(static_cast<std::uint64_t>(LAST_DAY) + 1, "the daily date");
  if (day > 0) r.daily_date = day_text(static_cast<std::int64_t>(day - 1));
  r.build = in.text(Replay::MAX_BUILD_CHARS, "the build id's length");
  r.seed_text = in.text(Replay::MAX_SEED_TEXT_BYTES, "the seed text's length");
  // Stored one higher to avoid a negative number: -1 travels as 0 and three stars as 4.
  r.stars = static_cast<int>(in.uvar_upto(MAX_STARS + 1, "the stars")) - 1;
  r.par_passed = static_cast<int>(in.uvar_upto(INT_MAX, "par's cars"));
  r.par_crashes = static_cast<int>(in.uvar_upto(INT_MAX, "par's crashes"));
  const std::int64_t score = in.svar();
  // Tested while still 64 bits wide, since the narrowing below would hide an excess.
  if (score < INT_MIN || score > INT_MAX) in.stop("par's score is out of range");
  r.par_score = static_cast<int>(score);
  r.url_outcome_hash = in.u32();
  const std::uint64_t count = in.uvar_upto(Replay::MAX_TAPS, "the tap count");
  // Each tap takes two bytes at least: a count beyond that is a cut link, found before any
  // memory is set aside for it.
  if (count > in.left() / 2) in.stop("the link is cut short");
  if (!in.ok()) return r;
  r.taps.reserve(count);
  std::int64_t step = 0;
  for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
    // Limiting the difference to what is left below INT64_MAX keeps the sum from overflowing,
    // however many taps add to it.
    const std::uint64_t delta = in.uvar_upto(static_cast<std::uint64_t>(INT64_MAX - step), "a tap's step");
    const std::uint64_t code = in.uvar_upto(TARGET_FIRST_CAR + INT_MAX, "a tap's target");
    step += static_cast<std::int64_t>(delta);
    // Starts as a car's tap without a serial; the lights change the target and keep the -1 that
    // broken_rule asks of them, and a car fills in its serial.
    Replay::Tap tap{step, Replay::Tap::Target::CAR, -1};
    if (code == TARGET_EAST) {
      tap.target = Replay::Tap::Target::EAST_LIGHT;
    } else if (code == TARGET_WEST) {
      tap.target = Replay::Tap::Target::WEST_LIGHT;
    } else {
      tap.car = static_cast<int>(code - TARGET_FIRST_CAR);
    }
    r.taps.push_back(tap);
  }
  return r;
}

}  // namespace

std::string Replay::this_build() {
  // Kept to what a replay may hold, whatever the build handed in.
  std::string id;
  // Characters a record may not hold are left out and the rest is cut at the limit, so the id
  // passes broken_rule.
  for (const char c : std::string_view(HOBRANE_BUILD_ID)) {
    if (id.size() < MAX_BUILD_CHARS && is_printable_ascii(c)) id += c;
  }
  return id.empty() ? std::string("unknown") : id;
}

std::uint32_t Replay::outcome_hash() const {
  // A record read from a link has no result lines, so the hash it came with stands in for them;
  // once either line is present, the hash is computed afresh.
  if (result_line.empty() && rogues_line.empty() && url_outcome_hash) return *url_outcome_hash;
  // The nested calls hash the result line, a line break and the rogues line as one text. The break
  // keeps "ab" with "c" apart from "a" with "bc".
  return fnv1a(rogues_line, fnv1a("\n", fnv1a(result_line)));
}

std::string Replay::to_text() const {
  std::string text(FIRST_LINE);
  text += '\n';
  // Values are written without escaping, which works because a valid record holds no line breaks
  // and parse splits at the first "=".
  const auto line = [&text](std::string_view key, std::string_view value) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  };
  line("build", build);
  line("seed", std::to_string(seed));
  line("seed_text", seed_text);
  line("daily", daily_date);
  line("flags", flags_text(*this));
  line("shift", seconds_text(shift_seconds));
  line("result", result_line);
  line("rogues", rogues_line);
  // Present just for a record that holds a link's hash, so its outcome survives being saved as
  // text.
  if (url_outcome_hash) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(*url_outcome_hash));
    line("outcome", hex);
  }
  line("stars", std::to_string(stars));
  line("par", std::to_string(par_passed) + " " + std::to_string(par_crashes) + " " + std::to_string(par_score));
  for (const Tap& tap : taps) {
    std::string value = std::to_string(tap.step);
    if (tap.target == Tap::Target::EAST_LIGHT) {
      value += " east";
    } else if (tap.target == Tap::Target::WEST_LIGHT) {
      value += " west";
    } else {
      value += " car " + std::to_string(tap.car);
    }
    line("tap", value);
  }
  return text;
}

std::optional<Replay> Replay::parse(std::string_view text, std::string* why) {
  // Comes first, so an oversized text costs no further work.
  if (text.size() > MAX_TEXT_BYTES) return refuse(why, "the replay is larger than 1 MB");
  Replay r;
  // One slot for each known key; UNKNOWN has to stay the last name in Key, because its value is
  // the size here.
  bool seen[static_cast<int>(Key::UNKNOWN)] = {};
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line break; the rest is then emptied and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines are counted too, so the number in a reason matches what a text editor shows.
    ++number;
    // Lets a file with Windows line ends read the same; without this the first line would not
    // match.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The reason names the line it is on.
    const auto at = [number](std::string_view reason) {
      return "line " + std::to_string(number) + ": " + std::string(reason);
    };
    if (number == 1) {
      if (line != FIRST_LINE) return refuse(why, at("not a HOBRANE replay (version 1)"));
      continue;
    }
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    // Splitting at the first "=" leaves later ones in the value: "seed_text=a=b" holds "a=b".
    if (equals == std::string_view::npos || equals == 0) return refuse(why, at("not a \"key=value\" line"));
    const Key key = key_of(line.substr(0, equals));
    if (key != Key::UNKNOWN && key != Key::TAP) {
      if (seen[static_cast<int>(key)]) return refuse(why, at("a key given twice"));
      seen[static_cast<int>(key)] = true;
    }
    std::string reason;
    if (!read_line(key, line.substr(equals + 1), r, reason)) return refuse(why, at(reason));
  }
  if (number == 0) return refuse(why, "the replay is empty");
  // The seed and the shift are the two required keys; others that are missing leave their fields
  // as Replay sets them by default.
  if (!seen[static_cast<int>(Key::SEED)]) return refuse(why, "the replay has no seed");
  if (!seen[static_cast<int>(Key::SHIFT)]) return refuse(why, "the replay has no shift length");
  // Every line kept its own rules; the record as a whole keeps the rules of both forms.
  const std::string reason = broken_rule(r);
  if (!reason.empty()) return refuse(why, reason);
  return r;
}

std::string Replay::to_url() const {
  ByteWriter out;
  // A change to the fields below or their order needs a new version number, or from_url would
  // misread links already made.
  out.byte(URL_VERSION);
  out.svar(seed);
  // Rogues are stored as their absence, so a game with the usual settings writes 0.
  out.uvar((rogues ? 0 : FLAG_NO_ROGUES) | (impatient ? FLAG_IMPATIENT : 0) | (director ? FLAG_DIRECTOR : 0));
  out.uvar(static_cast<std::uint64_t>(shift_ms(shift_seconds)));
  const std::optional<std::int64_t> day = daily_date.empty() ? std::nullopt : day_of(daily_date);
  // A missing date, and also a text that day_of cannot read, is written as 0.
  out.uvar(day ? static_cast<std::uint64_t>(*day) + 1 : 0);
  out.text(build);
  out.text(seed_text);
  out.uvar(static_cast<std::uint64_t>(stars + 1));
  out.uvar(static_cast<std::uint64_t>(par_passed));
  out.uvar(static_cast<std::uint64_t>(par_crashes));
  out.svar(par_score);
  // Goes through outcome_hash so that a replay that came from a link passes on the hash it was
  // given.
  out.u32(outcome_hash());
  out.uvar(taps.size());
  std::int64_t step = 0;
  for (const Tap& tap : taps) {
    // Differences are shorter than full step numbers: steps 100, 100 and 130 are written as 100, 0
    // and 30, one byte each.
    out.uvar(static_cast<std::uint64_t>(tap.step - step));
    step = tap.step;
    if (tap.target == Tap::Target::EAST_LIGHT) {
      out.uvar(TARGET_EAST);
    } else if (tap.target == Tap::Target::WEST_LIGHT) {
      out.uvar(TARGET_WEST);
    } else {
      out.uvar(TARGET_FIRST_CAR + static_cast<std::uint64_t>(tap.car));
    }
  }
  return base64url(out.bytes());
}

std::optional<Replay> Replay::from_url(std::string_view text, std::string* why) {
  if (text.size() > MAX_URL_CHARS) return refuse(why, "the link is longer than 64 KB");
  if (text.empty()) return refuse(why, "the link is empty");
  std::string bytes;
  std::string reason;
  if (!from_base64url(text, bytes, reason)) return refuse(why, reason);
  ByteReader in(bytes);
  // At least one byte is there: an empty link was refused above and a single character fails the
  // length test of from_base64url.
  const std::uint8_t version = in.byte();
  if (version != URL_VERSION) return refuse(why, "the link is of a version this game does not read");
  Replay r = read_url_fields(in);
  if (!in.ok()) return refuse(why, in.why());
  // The link must end exactly at its last tap, so bytes added to a valid link are refused and not
  // silently dropped.
  if (!in.at_end()) return refuse(why, "the link has bytes after its last tap");
  // The lengths and ranges were checked on the way in; this catches what the fields alone do not,
  // such as a control character in the seed text.
  reason = broken_rule(r);
  if (!reason.empty()) return refuse(why, reason);
  return r;
}
