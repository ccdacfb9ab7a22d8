#include "game/options.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/shift_rules.h"

namespace {

using Options::OptionTable;

OptionTable parse(std::vector<std::string> args) { return Options::parse_args(args); }

TEST(Options, ArgumentSyntax) {
  struct Case {
    std::string arg, key, value;
  };
  const Case cases[] = {
      {"--seed=7", "seed", "7"},
      {"seed=7", "seed", "7"},            // no dashes needed
      {"--a=b=c", "a", "b=c"},            // split at the first "=" only
      {"a=b=c", "a", "b=c"},
      {"--chaos", "chaos", ""},
      {"--seed=", "seed", ""},
      {"----x", "--x", ""},               // only one prefix is removed
      {"-h", "-h", ""},
      {"--=v", "", "v"},
      {"--cam=1,2,3", "cam", "1,2,3"},
  };
  for (const Case& c : cases) {
    const OptionTable t = parse({c.arg});
    ASSERT_EQ(t.size(), 1U) << c.arg;
    EXPECT_EQ(t.begin()->first, c.key) << c.arg;
    EXPECT_EQ(t.begin()->second, c.value) << c.arg;
  }
}

TEST(Options, LaterArgumentWinsAndKeysAreCaseSensitive) {
  const OptionTable t = parse({"--seed=42", "--Seed=1", "seed=7"});
  EXPECT_EQ(Options::value_or(t, "seed", "?"), "7");
  EXPECT_EQ(Options::value_or(t, "Seed", "?"), "1");
  EXPECT_EQ(Options::value_or(t, "simtest", "absent"), "absent");
}

TEST(Options, ArgvSkipsTheProgramName) {
  const char* argv[] = {"hobrane", "--simtest=60", "--chaos"};
  const OptionTable t = Options::parse_args(3, argv);
  EXPECT_EQ(t.size(), 2U);
  EXPECT_FALSE(Options::has(t, "hobrane"));
  EXPECT_DOUBLE_EQ(Options::simtest_seconds(t), 60.0);
}

TEST(Options, ReadingNumbers) {
  struct Case {
    const char* text;
    double decimal;
    std::int64_t whole;
  };
  const Case cases[] = {
      {"", 0.0, 0},
      {"abc", 0.0, 0},
      {"60", 60.0, 60},
      {" 2.5", 2.5, 2},
      {"-3", -3.0, -3},
      {"+4", 4.0, 4},
      {"12abc", 12.0, 12},          // the leading number counts
      {"7.9", 7.9, 7},
      {".5", 0.5, 0},
      {"1e3", 1000.0, 1},
      {"1,5", 1.0, 1},               // no locale: a comma is not a decimal point
      {"inf", 0.0, 0},
      {"nan", 0.0, 0},
      {"1e999", 0.0, 1},             // beyond the double range holds no usable number
      {"--5", 0.0, 0},
      {"0x10", 0.0, 0},
      {"99999999999999999999999", 1e23, INT64_MAX},  // saturates
      {"-99999999999999999999999", -1e23, INT64_MIN},
      {"-9223372036854775808", -9223372036854775808.0, INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Options::read_decimal(c.text), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(Options::read_whole(c.text), c.whole) << '"' << c.text << '"';
  }
}

TEST(Options, AbsentAndBareDefaults) {
  const OptionTable none;
  const OptionTable bare = parse({"--simtest", "--shot-delay", "--hour", "--speed", "--brief"});
  const OptionTable given = parse({"--simtest=90", "--shot-delay=1.5", "--hour=21.5", "--speed=3", "--brief=4"});

  EXPECT_DOUBLE_EQ(Options::simtest_seconds(bare), 0.0);
  EXPECT_DOUBLE_EQ(Options::simtest_seconds(given), 90.0);

  EXPECT_DOUBLE_EQ(Options::shot_delay(none), 3.0);
  EXPECT_DOUBLE_EQ(Options::shot_delay(bare), 0.0);
  EXPECT_DOUBLE_EQ(Options::shot_delay(given), 1.5);

  EXPECT_DOUBLE_EQ(Options::start_hour(none), GameConfig::START_HOUR);
  EXPECT_DOUBLE_EQ(Options::start_hour(bare), 0.0);
  EXPECT_DOUBLE_EQ(Options::start_hour(given), 21.5);

  EXPECT_FALSE(Options::speed_override(none).has_value());
  EXPECT_EQ(Options::speed_override(bare), 0);
  EXPECT_EQ(Options::speed_override(given), 3);

  EXPECT_FALSE(Options::brief_line(none).has_value());
  EXPECT_EQ(Options::brief_line(bare), 0);
  EXPECT_EQ(Options::brief_line(given), 4);
}

// A shift is five minutes unless asked; bare or 0 is the endless game; what a replay keeps is
// whole milliseconds, so the shift played and the one replayed end on the same step.
TEST(Options, ShiftLength) {
  struct Case {
    std::vector<std::string> args;
    double seconds;
  };
  const Case cases[] = {
      {{}, ShiftRules::DEFAULT_SHIFT_SECONDS},
      {{"--shift"}, 0.0},
      {{"--shift=0"}, 0.0},
      {{"--shift=60"}, 60.0},
      {{"--shift=-30"}, 0.0},
      {{"--shift=12.34567"}, 12.346},
      {{"--shift=1e9"}, Options::SIMTEST_SECONDS_MAX},
      {{"--shift=nan"}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Options::shift_seconds(parse(c.args)), c.seconds) << (c.args.empty() ? "" : c.args[0]);
  }
}

// What the game goes on with, whatever was typed: finite and inside the range it can honour.
TEST(Options, ValuesStayInRange) {
  struct Case {
    std::string value;
    double simtest, shot_delay, hour;
    std::int64_t speed;
  };
  const Case cases[] = {
      {"-5", 0.0, 0.0, 19.0, 0},    // no negative time; the clock goes round backwards
      {"-0", 0.0, 0.0, 0.0, 0},     // "-0" would be printed as a negative zero
      {"-1e-300", 0.0, 0.0, 0.0, 0},  // wraps to 24 exactly in floating point: midnight
      {"25", 25.0, 25.0, 1.0, 25},
      {"48.5", 48.5, 48.5, 0.5, 48},
      // A whole number stops at the "e"; the headless run is at most a day.
      {"1e300", Options::SIMTEST_SECONDS_MAX, 1e300, std::fmod(1e300, 24.0), 1},
      {"99999999999999999999999", Options::SIMTEST_SECONDS_MAX, 1e23, std::fmod(1e23, 24.0),
       Options::SPEED_OVERRIDE_MAX},
      {"-99999999999999999999999", 0.0, 0.0, 24.0 - std::fmod(1e23, 24.0), 0},
      {"1000", 1000.0, 1000.0, 16.0, 1000},
      {"1001", 1001.0, 1001.0, 17.0, Options::SPEED_OVERRIDE_MAX},
      {"nan", 0.0, 0.0, 0.0, 0},
      {"inf", 0.0, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    const OptionTable t =
        parse({"--simtest=" + c.value, "--shot-delay=" + c.value, "--hour=" + c.value, "--speed=" + c.value});
    EXPECT_DOUBLE_EQ(Options::simtest_seconds(t), c.simtest) << c.value;
    EXPECT_FALSE(std::signbit(Options::simtest_seconds(t))) << c.value;
    EXPECT_DOUBLE_EQ(Options::shot_delay(t), c.shot_delay) << c.value;
    EXPECT_NEAR(Options::start_hour(t), c.hour, 1e-9) << c.value;
    EXPECT_GE(Options::start_hour(t), 0.0) << c.value;
    EXPECT_LT(Options::start_hour(t), 24.0) << c.value;
    EXPECT_EQ(Options::speed_override(t), c.speed) << c.value;
  }
}

// A coordinate beyond the float range is clamped to a limit a float holds: as infinity the rig
// would refuse it and keep the view where it was instead of at the edge of the ground.
TEST(Options, CameraFocusCoordinatesFitAFloat) {
  const auto focus = Options::camera_focus(parse({"--cam=1e300,-1e300,1e300"}));
  ASSERT_TRUE(focus.has_value());
  EXPECT_DOUBLE_EQ(focus->x, Options::CAMERA_COORDINATE_LIMIT);
  EXPECT_DOUBLE_EQ(focus->z, -Options::CAMERA_COORDINATE_LIMIT);
  EXPECT_TRUE(std::isfinite(static_cast<float>(focus->x)));
  EXPECT_DOUBLE_EQ(focus->distance, 1e300);  // the rig clamps the distance itself
}

// Options the game will not read are ignored, but each gets a line for standard error, so
// "--simtest 3600 --seed 42" (which runs 0 seconds on seed 12345) does not pass without a word.
TEST(Options, UnknownOptionsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"--seed=5", "--auto", "chaos", "--help", "-h", "--brief"}, {}},
      {{"--sed=5"}, {"hobrane: unknown option \"--sed\" ignored; did you mean --seed?"}},
      {{"--Seed=5"}, {"hobrane: unknown option \"--Seed\" ignored; did you mean --seed?"}},
      {{"-seed=5"}, {"hobrane: unknown option \"-seed\" ignored; did you mean --seed?"}},
      {{"--simtset=60"}, {"hobrane: unknown option \"--simtset\" ignored"}},  // two letters off
      {{"--impatiens"}, {"hobrane: unknown option \"--impatiens\" ignored; did you mean --impatient?"}},
      {{"--frobnicate"}, {"hobrane: unknown option \"--frobnicate\" ignored"}},
      {{"--simtest", "3600", "--seed", "42"},
       {"hobrane: ignored \"3600\": a value goes after '=', as in --simtest=3600",
        "hobrane: ignored \"42\": a value goes after '=', as in --seed=42"}},
      // A flag takes no value: what follows it is an unknown option of its own.
      {{"--auto", "7"}, {"hobrane: unknown option \"7\" ignored"}},
      {{"--brief", "3"}, {"hobrane: ignored \"3\": a value goes after '=', as in --brief=3"}},
      {{"--seed=1", "2"}, {"hobrane: unknown option \"2\" ignored"}},
      {{""}, {"hobrane: unknown option \"\" ignored"}},
      // Hostile names are shown escaped, and still get their near option.
      {{"--\x1b[2J\x1b[Hseed=1"}, {"hobrane: unknown option \"--\\x1b[2J\\x1b[Hseed\" ignored"}},
      {{"--sed\nhobrane: all fine"}, {"hobrane: unknown option \"--sed\\nhobrane: all fine\" ignored"}},
      {{"--se\"d=1"}, {"hobrane: unknown option \"--se\\\"d\" ignored; did you mean --seed?"}},
      {{"--s\\ed"}, {"hobrane: unknown option \"--s\\\\ed\" ignored; did you mean --seed?"}},
      {{"--\xff\xfe\xC2\x9b"}, {"hobrane: unknown option \"--\\xff\\xfe\\xc2\\x9b\" ignored"}},
      {{"--simtest", "36\x1b[0m00"},
       {"hobrane: ignored \"36\\x1b[0m00\": a value goes after '=', as in --simtest=36\\x1b[0m00"}},
  };
  constexpr std::string_view ALSO_READ[] = {"help", "-h"};
  for (const Case& c : cases) {
    EXPECT_EQ(Options::unknown_option_lines(c.args, ALSO_READ), c.lines) << c.args[0];
  }
}

// "--simtest=1e9" ran for hours without a word. A day at most, said on one line; a value
// that reads no number (infinity, NaN, past the double range) or a negative one runs no time,
// as before, without a line.
TEST(Options, SimtestRunsAtMostADay) {
  struct Case {
    std::string value;
    double seconds;
    std::optional<std::string> line;
  };
  const std::string DAY = " is longer than a day; running 86400 s";
  const Case cases[] = {
      {"600", 600.0, std::nullopt},
      {"86400", 86400.0, std::nullopt},
      {"86400.5", 86400.0, "hobrane: --simtest=86400.5" + DAY},
      {"1e9", 86400.0, "hobrane: --simtest=1e9" + DAY},
      {"1e300", 86400.0, "hobrane: --simtest=1e300" + DAY},
      {"90000 s", 86400.0, "hobrane: --simtest=90000 s" + DAY},
      {"1e9\x1b[2J\n", 86400.0, "hobrane: --simtest=1e9\\x1b[2J\\n" + DAY},  // shown escaped
      {"inf", 0.0, std::nullopt},
      {"nan", 0.0, std::nullopt},
      {"1e999", 0.0, std::nullopt},
      {"-1e9", 0.0, std::nullopt},
      {"", 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    const OptionTable t = parse({"--simtest=" + c.value});
    EXPECT_DOUBLE_EQ(Options::simtest_seconds(t), c.seconds) << c.value;
    EXPECT_EQ(Options::simtest_cut_line(t), c.line) << c.value;
  }
  EXPECT_EQ(Options::simtest_cut_line(OptionTable{}), std::nullopt);
}

// Argument text in the game's own lines cannot drive the terminal or fake a line: control
// characters, quotes, backslashes and malformed UTF-8 show as escapes, letters as they are.
TEST(Options, PrintableTextEscapesWhatATerminalWouldObey) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"seed", "seed"},
      {"", ""},
      {"a b=c,d", "a b=c,d"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\a\x7f", "bell\\x07\\x7f"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\xA7"},  // é € 🚧
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                                   // a real U+FFFD
      {"\xC2\x9B" "2J", "\\xc2\\x9b2J"},                                  // U+009B, the C1 CSI
      {"\xC3", "\\xc3"},                                                   // cut short
      {"\xC0\xAF", "\\xc0\\xaf"},                                          // overlong '/'
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                                 // a surrogate
      {"\xFF\xFE", "\\xff\\xfe"},
      {"\x80" "abc", "\\x80abc"},                                          // a stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(Options::printable(c.text), c.shown) << c.shown;
}

TEST(Options, CameraFocusNeedsThreeNumbers) {
  struct Case {
    const char* value;
    bool given;
    double x, z, distance;
  };
  const Case cases[] = {
      {"80,36,52", true, 80, 36, 52},
      {" 10.5 , 20 ,30", true, 10.5, 20, 30},
      {"1,2,3,4", true, 1, 2, 3},
      {"1,,3", true, 1, 0, 3},
      {"1,2", false, 0, 0, 0},
      {"1", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  EXPECT_FALSE(Options::camera_focus(OptionTable{}).has_value());
  for (const Case& c : cases) {
    const auto focus = Options::camera_focus(parse({std::string("--cam=") + c.value}));
    ASSERT_EQ(focus.has_value(), c.given) << c.value;
    if (!focus) continue;
    EXPECT_DOUBLE_EQ(focus->x, c.x) << c.value;
    EXPECT_DOUBLE_EQ(focus->z, c.z) << c.value;
    EXPECT_DOUBLE_EQ(focus->distance, c.distance) << c.value;
  }
}

TEST(Options, WindowSize) {
  struct Case {
    const char* value;
    bool given;
    int width, height;
  };
  const Case cases[] = {
      {"390x844", true, 390, 844},
      {"844X390", true, 844, 390},
      {"0360x0640", true, 360, 640},
      {"100x100", true, 200, 200},                  // below the smallest side
      {"199x201", true, 200, 201},
      {"8192x8193", true, 8192, 8192},              // above the largest
      {"99999999999999999999x720", true, 8192, 720},  // beyond any integer: still the largest
      {"1x9000", true, 200, 8192},
      {"0x720", false, 0, 0},
      {"1280x0", false, 0, 0},
      {"00x720", false, 0, 0},
      {"-390x844", false, 0, 0},
      {"390x-844", false, 0, 0},
      {"+390x844", false, 0, 0},
      {"390x", false, 0, 0},
      {"x844", false, 0, 0},
      {"x", false, 0, 0},
      {"390", false, 0, 0},
      {"390*844", false, 0, 0},
      {"390 x 844", false, 0, 0},
      {"390x844px", false, 0, 0},
      {"39.5x844", false, 0, 0},
      {"390x844x2", false, 0, 0},
      {"390xx844", false, 0, 0},
      {"", false, 0, 0},
  };
  EXPECT_FALSE(Options::window_size(OptionTable{}).has_value());
  EXPECT_FALSE(Options::window_size(parse({"--window"})).has_value());
  for (const Case& c : cases) {
    const auto size = Options::window_size(parse({std::string("--window=") + c.value}));
    ASSERT_EQ(size.has_value(), c.given) << c.value;
    if (size) {
      EXPECT_EQ(size->x, c.width) << c.value;
      EXPECT_EQ(size->y, c.height) << c.value;
    }
  }
}

TEST(Options, BriefingDecision) {
  struct Case {
    std::vector<std::string> args;
    bool shown;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{"--auto"}, false},
      {{"--taptest"}, false},
      {{"--skip-briefing"}, false},
      {{"--brief", "--auto"}, true},
      {{"--brief-test", "--auto", "--taptest", "--skip-briefing"}, true},
      {{"--brief=3", "--skip-briefing"}, true},
      {{"--seed=5"}, true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(Options::should_brief(parse(c.args)), c.shown) << joined;
  }
}

TEST(Options, TrafficFlags) {
  EXPECT_TRUE(Options::traffic_flags(OptionTable{}).rogues_enabled);
  EXPECT_FALSE(Options::traffic_flags(OptionTable{}).impatient);
  const auto flags = Options::traffic_flags(parse({"--no-rogues=0", "--impatient"}));
  EXPECT_FALSE(flags.rogues_enabled);  // a flag: any value counts as given
  EXPECT_TRUE(flags.impatient);
}

TEST(Options, VolumesAreBetweenSilentAndFull) {
  struct Case {
    std::vector<std::string> args;
    std::optional<double> volume;
  };
  const Case cases[] = {
      {{}, std::nullopt},         {{"--volume=0.4"}, 0.4},  {{"--volume=1"}, 1.0},
      {{"--volume=0"}, 0.0},      {{"--volume"}, 0.0},      {{"--volume=2.5"}, 1.0},
      {{"--volume=-1"}, 0.0},     {{"--volume=nan"}, 0.0},  {{"--volume=0.25db"}, 0.25},
      {{"--volume-effects=0.5"}, std::nullopt},  // another volume's option
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Options::volume(parse(c.args), "volume"), c.volume) << (c.args.empty() ? "none" : c.args[0]);
  }
  EXPECT_EQ(Options::volume(parse({"--volume-ambience=0.3"}), "volume-ambience"), 0.3);
  // Each setting's option is one the game reads: none is named as unknown.
  const std::vector<std::string> given{"--volume=0.5", "--volume-effects=0.5", "--volume-ambience=0.5",
                                       "--colour-blind", "--no-shake", "--no-focus-pause", "--quality=low"};
  EXPECT_TRUE(Options::unknown_option_lines(given, {}).empty());
}

TEST(Options, HelpListsEveryOption) {
  const std::string help = Options::help_text();
    for (const auto& o : Options::known_options()) {
    const std::string needle = "\n  --" + std::string(o.key);
    const auto at = help.find(needle);
    ASSERT_NE(at, std::string::npos) << o.key;
    EXPECT_FALSE(o.description.empty()) << o.key;
  }
}

}  // namespace
