// The command-line option table and the readers that turn option text into numbers.
//
// Arguments read "--key=value", "--key" or "key=value"; values stay text and are converted
// where they are used. Nothing is validated and nothing is printed: text that holds no number
// reads as 0, so a numeric option given as a bare flag takes 0.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace Options {

// Key text to value text; keys compare exactly (case matters).
using OptionTable = std::map<std::string, std::string, std::less<>>;

struct OptionInfo {
  std::string_view key;
  std::string_view value;        // what the value is, for --help
  std::string_view description;  // one line
};

// Every option the game reads, in the order --help lists them.
std::span<const OptionInfo> known_options();

// The help text: usage and one line per option.
std::string help_text();

// What the options as given would silently lose, one line each for standard error: an
// argument whose key the game does not read ("--sed=5", "--Seed=5", "-seed=5"; a near miss of a
// known key is named), and a value given after a space ("--simtest 3600", which reads as the
// bare option and an unknown key "3600": the line shows "--simtest=3600"). `also_read` are keys
// the caller reads beyond known_options() ("help", "-h"). The options are still read as given.
// The argument text in those lines is shown escaped (see printable), so no argument can
// move the cursor, recolour the terminal or fake a line of its own.
std::vector<std::string> unknown_option_lines(std::span<const std::string> args,
                                              std::span<const std::string_view> also_read);

// Text from outside (an argument) as it may be shown in a line of the game's own: printable
// ASCII and well-formed UTF-8 characters stay as they are; a quote, a backslash, a control
// character (C0, DEL and the C1 range) and every byte of malformed UTF-8 become an escape:
// \" \\ \n \r \t, else \xhh for each byte ("\x1b", "\xc2\x9b").
std::string printable(std::string_view text);

// Fills the option table from the game's own arguments (without the program name).
OptionTable parse_args(std::span<const std::string> args);
OptionTable parse_args(int argc, const char* const* argv);  // skips argv[0]

bool has(const OptionTable& table, std::string_view key);
// The value, or `absent` when the key was not given.
std::string value_or(const OptionTable& table, std::string_view key, std::string_view absent);

// Reads the leading number of the text, C-locale style, after leading spaces: "12abc" reads
// 12, "2.5km" reads 2.5, "abc", "", "inf", "nan" and numbers beyond the double range read 0.
double read_decimal(std::string_view text);
// Reads the leading whole number ("12abc" reads 12, "7.9" reads 7), saturating at the 64-bit
// limits; text that holds no number reads 0.
std::int64_t read_whole(std::string_view text);

// A volume option (volume, volume-effects, volume-ambience): absent none, bare 0; in [0, 1].
std::optional<double> volume(const OptionTable& table, std::string_view key);

// Whether a level started in play mode opens the site briefing; first matching rule wins.
bool should_brief(const OptionTable& table);

// Option values with their absent and bare defaults, as the game goes on with them: always
// finite and inside the range the game can honour, whatever the text (a negative time or a
// number past the limit is taken as the nearest end of the range).
// The largest time scale the speed option sets: past it a frame would hand the animations
// and particles minutes of scaled time at once (a smoking wreck's emitter then never caught
// up), and the simulation runs at most Simulation::MAX_STEPS_PER_ADVANCE steps a frame anyway.
inline constexpr std::int64_t SPEED_OVERRIDE_MAX = 1000;
// The camera focus is clamped to the level's ground by the camera rig; this bound only keeps
// the coordinates representable as the rig's single-precision floats.
inline constexpr double CAMERA_COORDINATE_LIMIT = 1.0e6;
// The longest headless run: a simulated day, which takes a few seconds (two with patient
// drivers, five with impatient ones, on the development machine). A longer one used to run
// for hours without a word; it is cut to a day, and simtest_cut_line is the line that says so.
inline constexpr double SIMTEST_SECONDS_MAX = 86400.0;
double simtest_seconds(const OptionTable& table);  // bare: 0; in [0, SIMTEST_SECONDS_MAX]
// The line for standard error when simtest asks for more than SIMTEST_SECONDS_MAX, else none.
std::optional<std::string> simtest_cut_line(const OptionTable& table);
// absent: none (play goes on); bare: 0; at least 0
std::optional<double> quit_after_seconds(const OptionTable& table);
// The length of a level's shift in simulated seconds, in whole milliseconds: absent
// ShiftRules::DEFAULT_SHIFT_SECONDS, bare 0 (0: the endless game); in [0, SIMTEST_SECONDS_MAX].
double shift_seconds(const OptionTable& table);
double shot_delay(const OptionTable& table);       // absent: 3, bare: 0; at least 0
double start_hour(const OptionTable& table);       // absent: START_HOUR, bare: 0; in [0, 24)
// absent: none, bare: 0; in [0, SPEED_OVERRIDE_MAX]
std::optional<std::int64_t> speed_override(const OptionTable& table);
std::optional<std::int64_t> brief_line(const OptionTable& table);  // absent: not forced, bare: 0

// The camera focus given with cam=x,z,distance. Fewer than three comma-separated parts give
// no focus (the default camera); parts beyond the third are ignored. x and z lie within
// ±CAMERA_COORDINATE_LIMIT (the rig then keeps the point on the ground), the distance is as
// read (the rig clamps it).
struct CameraFocus {
  double x = 0.0;
  double z = 0.0;
  double distance = 0.0;
};
std::optional<CameraFocus> camera_focus(const OptionTable& table);

// The window's logical size given with window=WIDTHxHEIGHT (or WIDTHXHEIGHT), each side
// clamped to [WINDOW_SIDE_MIN, WINDOW_SIDE_MAX]. Anything else (a missing side, a sign, a
// space, a zero side) gives none, and the window keeps its default size.
inline constexpr int WINDOW_SIDE_MIN = 200;
inline constexpr int WINDOW_SIDE_MAX = 8192;
std::optional<glm::ivec2> window_size(const OptionTable& table);

// The traffic options, applied to every traffic manager before its setup.
struct TrafficFlags {
  bool rogues_enabled = true;  // false with no-rogues
  bool impatient = false;      // queue jumpers sooner and more often
};
TrafficFlags traffic_flags(const OptionTable& table);

}  // namespace Options
