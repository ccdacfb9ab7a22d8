// A replay: everything needed to play a shift again exactly as it was played (the level's
// seed, the traffic flags, the shift's length and the player's taps, each on the simulation
// step it landed on), with what the shift ended with, so that a playback can tell whether it
// came out the same. Plain data with two written forms: a text file (the replay store, a file
// the player names) and a compact URL-safe text (a shared link). Nothing here knows the
// traffic or the scene: the shell turns taps into traffic taps and back.
//
// Text form, one "key=value" a line after the first line (values byte for byte after the first
// '='; lines end in "\n" or "\r\n"; blank lines are skipped):
//
//   HOBRANE replay 1
//   build=0.1-3ce293f
//   seed=12345
//   seed_text=Road Works!
//   daily=2027-01-04
//   flags=no-rogues,impatient,director
//   shift=300.000
//   result=SIMTEST result: seconds=300 passed=41 ...
//   rogues=SIMTEST rogues: jumpers=2 ...
//   stars=2
//   par=40 1 350
//   tap=120 east
//   tap=121 car 7
//
// seed and shift must be there; a key the game does not know is skipped (a later version may
// add some), a known key given twice is refused. "outcome=<8 hex digits>" keeps the outcome's
// hash of a replay that came from a link, which carries no result lines.
//
// URL form: base64url without padding of a version byte (1) and LEB128 varints (signed values
// zigzag-coded): seed, flags (1 no queue jumpers, 2 impatient, 4 the director), shift in ms, the daily date's
// day number + 1 (0: not today's shift), the build id and the seed text as length-prefixed
// bytes, stars + 1, par's cars, crashes and score, the outcome hash as 4 bytes (little end
// first), the tap count, then per tap the steps since the one before and the target (0 east
// light, 1 west light, 2 + the car's serial). Every value has one encoding only (no padded
// varint, no stray bits in the last character), so a link read and written again is the same
// link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Replay {
  // Limits both forms hold a record to; anything beyond them is refused when read.
  static constexpr std::size_t MAX_TEXT_BYTES = 1024U * 1024U;  // the text form
  static constexpr std::size_t MAX_URL_CHARS = 64U * 1024U;     // the URL form
  static constexpr std::size_t MAX_TAPS = 100'000;
  static constexpr std::size_t MAX_BUILD_CHARS = 32;      // printable ASCII
  static constexpr std::size_t MAX_SEED_TEXT_BYTES = 64;  // UTF-8 as typed
  static constexpr std::size_t MAX_LINE_BYTES = 256;      // each result line
  // A shift of at most a day, as the headless run's longest; 0 is the endless game.
  static constexpr double MAX_SHIFT_SECONDS = 86400.0;

  struct Tap {
    enum class Target : std::uint8_t { EAST_LIGHT, WEST_LIGHT, CAR };
    std::int64_t step = 0;  // the simulation steps run before the tap took effect
    Target target = Target::EAST_LIGHT;
    int car = -1;  // CAR: the car's serial (>= 0); a light's tap has none (-1)
    friend bool operator==(const Tap&, const Tap&) = default;
  };

  std::string build;       // this_build() of the game that recorded it
  std::int64_t seed = 0;   // the level
  std::string seed_text;   // the text the seed was typed as; empty for a number
  std::string daily_date;  // "YYYY-MM-DD" for today's shift, else empty
  bool rogues = true;      // queue jumpers on (--no-rogues turns them off)
  bool impatient = false;  // --impatient
  bool director = false;   // the automatic director switched the lights (--auto); taps are the player's besides
  double shift_seconds = 0.0;  // whole milliseconds; 0: the endless game
  std::vector<Tap> taps;       // in step order; taps on one step keep their order

  // The headless summary's "SIMTEST result: ..." and "SIMTEST rogues: ..." lines the shift
  // ended with; both empty when it was left before its end.
  std::string result_line;
  std::string rogues_line;
  // The outcome's hash as a link carries it (a link has no result lines).
  std::optional<std::uint32_t> url_outcome_hash;
  // What the shift report showed: the stars (-1: no report) and par.
  int stars = -1;
  int par_passed = 0;
  int par_crashes = 0;
  int par_score = 0;

  friend bool operator==(const Replay&, const Replay&) = default;

  // The build id of this game: "<version>-<short git commit>" as configured ("unknown" in
  // place of the commit where git was not there), at most MAX_BUILD_CHARS printable ASCII.
  static std::string this_build();

  // 32-bit FNV-1a of result_line + '\n' + rogues_line; with both lines empty and a link's
  // hash known, that hash.
  std::uint32_t outcome_hash() const;

  // The text form (above), of a record within the limits (what parse or from_url give, what
  // the shell records); ReplayStore::save refuses a record whose text would not read back. A
  // light's tap is written without a car.
  std::string to_text() const;
  // Reads the text form; none with the reason (and the line it is on) in `why` when the text
  // is malformed, misses seed or shift, or holds a value out of range (see the limits above; a
  // negative or out-of-order step, a negative car serial, a control character in a text).
  static std::optional<Replay> parse(std::string_view text, std::string* why);

  // The URL form (above) of a record within the limits; the result lines travel as their hash
  // only. A record of very many taps gives a link longer than MAX_URL_CHARS, which from_url
  // refuses: check the length before offering one to share.
  std::string to_url() const;
  // Reads the URL form: the result lines empty and url_outcome_hash set. None with the reason
  // in `why` for text that is not base64url, a version the game does not read, a value out of
  // range, truncated data, bytes left over, or over MAX_URL_CHARS characters.
  static std::optional<Replay> from_url(std::string_view text, std::string* why);
};
