/*
 * Checks the two written forms of a replay record, the text of lines and the compact link, for
 * exact round trips, for their precise layout and for refusals that name their reason. Encoders
 * written by hand build link bytes without the game's own writer, so a mistake shared by its
 * reader and writer still shows. One sample record is the starting point that many tests copy and
 * change. The text keeps the two result lines, the link only their hash, and the comparisons allow
 * for that difference.
 */
#include "game/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Tap = Replay::Tap;
using Target = Replay::Tap::Target;

// --- a link's bytes, written by hand here so that hostile links can be made ---------------

std::string base64url(std::string_view bytes) {
  // Each character stands for six bits, the index into this table. The last two are - and _ where
  // plain base64 has + and /, so nothing needs escaping in a URL.
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Three bytes make four characters. The cast to uint8_t comes first because char may be signed:
  // 0xC3 widened directly would set all the bits above it and spoil the neighbouring bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += ALPHABET[(v >> s) & 63];
  }
  // What is left over gives one character more than it has bytes, with no = padding. The unused
  // low bits are zero: the single byte 1 becomes AQ, while AR, which sets a bit past it, is among
  // the links that must be refused.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
  } else if (rest == 2) {
    const std::uint32_t v =
        (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += ALPHABET[(v >> 6) & 63];
  }
  return out;
}

// Builds a link's bytes field by field.
struct Bytes {
  // Each call appends to this string and hands back the same object, so a chain reads in the order
  // of the link's fields.
  std::string b;
  // A varint: seven bits a byte, the lowest first, with the top bit set while more follow. 300
  // becomes 0xAC 0x02, and values below 128 take one byte.
  Bytes& u(std::uint64_t v) {
    while (v >= 0x80) {
      b += char((v & 0x7F) | 0x80);
      v >>= 7;
    }
    b += char(v);
    return *this;
  }
  // Zigzag, so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1, 2, 3. The shift
  // by 63 gives all ones for a negative number and zero otherwise; -3 ends as 5.
  Bytes& s(std::int64_t v) { return u((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
  Bytes& raw(std::string_view r) {
    b += r;
    return *this;
  }
  // The length counts bytes, not characters: Ölspur in UTF-8 is seven.
  Bytes& text(std::string_view t) { return u(t.size()).raw(t); }
  // Four bytes whatever the value, lowest first: 0x01020304 goes out as 04 03 02 01.
  Bytes& hash(std::uint32_t h) {
    for (int i = 0; i < 4; ++i) b += char((h >> (8 * i)) & 0xFF);
    return *this;
  }
};

// The bytes of a sound link up to its taps: version 1, seed 12345, no flags, 300 s, not
// today's shift, build "b", no seed text, 2 stars, par 40 1 350, hash 0x01020304.
Bytes head() {
  // The shift is in milliseconds and the stars are stored one higher, so that 0 can stand for -1.
  // Returning by value copies the bytes out of the temporary that the chain refers to.
  return Bytes().u(1).s(12345).u(0).u(300000).u(0).text("b").text("").u(3).u(40).u(1).s(350).hash(0x01020304);
}

// FNV-1a, 32 bits: the outcome hash's definition, held to the published test vectors below.
std::uint32_t fnv1a(std::string_view bytes) {
  // Each byte is XORed in before the multiplication, which is what sets FNV-1a apart from FNV-1.
  // The product wraps at 32 bits by the rules of unsigned arithmetic.
  std::uint32_t h = 2166136261U;
  for (const char c : bytes) {
    h ^= std::uint8_t(c);
    h *= 16777619U;
  }
  return h;
}

Replay sample() {
  Replay r;
  r.build = "0.1-3ce293f";
  r.seed = 12345;
  r.shift_seconds = 300.0;
  r.result_line = "SIMTEST result: seconds=300 passed=41 crashes=1 anger=12.5 score=298 max_cars=20";
  r.rogues_line = "SIMTEST rogues: jumpers=2 stuck=0 landslides=0 recovered=1 waiting_for_tow=0";
  r.stars = 2;
  r.par_passed = 40;
  r.par_crashes = 1;
  r.par_score = 350;
  // The steps rise, the middle tap is a car with its serial and the lights carry -1. Tests that
  // change one tap by its index count on this order.
  r.taps = {{120, Target::EAST_LIGHT, -1}, {121, Target::CAR, 7}, {4000, Target::WEST_LIGHT, -1}};
  return r;
}

// The records both forms must carry exactly.
struct Case {
  const char* name;
  Replay replay;
};

std::vector<Case> round_trip_cases() {
  std::vector<Case> cases;
  cases.push_back({"sample", sample()});
  {
    Replay r;  // the endless game with nothing recorded
    r.seed = 0;
    r.shift_seconds = 0.0;
    cases.push_back({"empty", r});
  }
  {
    Replay r = sample();
    // Step 0 and car serial 0 are real values, not marks for something missing.
    r.taps = {{0, Target::WEST_LIGHT, -1}, {0, Target::CAR, 0}, {1, Target::EAST_LIGHT, -1}};
    cases.push_back({"taps_at_step_0", r});
  }
  {
    Replay r = sample();
    r.taps.clear();
    // Forty taps on one step leave their order as part of the record, so neither form may sort or
    // merge them. Every third tap is a car, with serials falling from 998 at i = 2 to 962 at i =
    // 38.
    for (int i = 0; i < 40; ++i) {
      r.taps.push_back({777,
                        i % 3 == 0   ? Target::EAST_LIGHT
                        : i % 3 == 1 ? Target::WEST_LIGHT
                                     : Target::CAR,
                        i % 3 == 2 ? 1000 - i : -1});
    }
    cases.push_back({"many_taps_on_one_step", r});
  }
  {
    Replay r = sample();
    r.seed_text = "Straßenbau 🚧 Ölspur";
    r.seed = 424242;
    cases.push_back({"unicode_seed_text", r});
  }
  {
    Replay r = sample();
    r.daily_date = "2027-01-04";
    r.seed_text = "2027-01-04";
    cases.push_back({"daily", r});
  }
  {
    Replay r = sample();
    r.daily_date = "2024-02-29";
    cases.push_back({"daily_leap_day", r});
  }
  {
    Replay r = sample();
    r.daily_date = "1970-01-01";  // day number 0: must not read as "not today's shift"
    cases.push_back({"daily_first_day", r});
  }
  {
    Replay r = sample();
    r.daily_date = "9999-12-31";
    cases.push_back({"daily_last_day", r});
  }
  {
    Replay r = sample();
    // Near the lower end of 64 bits, where the zigzag doubling uses nearly the whole unsigned
    // range.
    r.seed = -9'000'000'000'000'000'000LL;
    r.rogues = false;
    r.impatient = true;
    r.shift_seconds = 299.999;
    r.par_score = -2'000'000'000;
    r.par_passed = 0;
    r.par_crashes = 2'000'000'000;
    r.stars = -1;
    // With both lines empty, the link carries the hash of the bare line break between them.
    r.result_line.clear();
    r.rogues_line.clear();
    cases.push_back({"extremes_unfinished", r});
  }
  {
    Replay r = sample();
    r.rogues = false;
    r.stars = 3;
    r.shift_seconds = 0.001;
    // 32 bytes of build and 64 of seed text are the longest allowed; the refusal tests use 33 and
    // 65.
    r.build = std::string(32, '~');
    r.seed_text = std::string(64, 'x');
    // A link holds the gap from the tap before, so the second is stored as 1 and the sum ends
    // exactly at the largest step. The car's serial is stored with 2 added, which goes past a
    // signed 32-bit integer: 2147483649.
    r.taps = {{INT64_MAX - 1, Target::CAR, INT32_MAX}, {INT64_MAX, Target::EAST_LIGHT, -1}};
    cases.push_back({"limits", r});
  }
  {
    Replay r = sample();
    r.impatient = true;
    r.stars = 0;
    r.shift_seconds = Replay::MAX_SHIFT_SECONDS;
    r.seed_text = " padded seed ";  // blanks are kept as typed
    r.build = "";
    cases.push_back({"impatient_whole_day", r});
  }
  return cases;
}

// What a link gives back of a record: all of it, the result lines as their hash only.
Replay as_from_link(const Replay& r) {
  Replay expected = r;
  expected.url_outcome_hash = r.outcome_hash();
  expected.result_line.clear();
  expected.rogues_line.clear();
  return expected;
}

TEST(Replay, BothFormsCarryEveryRecordExactly) {
  for (const Case& c : round_trip_cases()) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::string text = c.replay.to_text();
    const std::optional<Replay> from_text = Replay::parse(text, &why);
    ASSERT_TRUE(from_text) << why << "\n" << text;
    EXPECT_EQ(*from_text, c.replay) << text;
    EXPECT_EQ(from_text->to_text(), text);

    const std::string url = c.replay.to_url();
    const std::optional<Replay> from_url = Replay::from_url(url, &why);
    ASSERT_TRUE(from_url) << why << " " << url;
    EXPECT_EQ(*from_url, as_from_link(c.replay));
    EXPECT_EQ(from_url->outcome_hash(), c.replay.outcome_hash());
    // The link's replay has no lines left to hash, so writing it again must put back the hash it
    // was read with.
    EXPECT_EQ(from_url->to_url(), url);

    // A replay opened from a link and kept as a file keeps its outcome's hash.
    const std::optional<Replay> link_kept = Replay::parse(from_url->to_text(), &why);
    ASSERT_TRUE(link_kept) << why;
    EXPECT_EQ(*link_kept, *from_url);
  }
}

TEST(Replay, TheFieldsOfTheRecordAllReachBothForms) {
  // Each field changed alone changes both forms: none is left out of either.
  const Replay base = sample();
  std::vector<std::pair<const char*, Replay>> changed;
  const auto add = [&](const char* what, auto change) {
    Replay r = base;
    change(r);
    changed.emplace_back(what, r);
  };
  add("build", [](Replay& r) { r.build = "0.2-abcdef0"; });
  add("seed", [](Replay& r) { r.seed = 12346; });
  add("seed_text", [](Replay& r) { r.seed_text = "a"; });
  add("daily", [](Replay& r) { r.daily_date = "2027-01-05"; });
  add("rogues", [](Replay& r) { r.rogues = false; });
  add("impatient", [](Replay& r) { r.impatient = true; });
  add("director", [](Replay& r) { r.director = true; });
  add("shift", [](Replay& r) { r.shift_seconds = 300.001; });
  // The link has no room for the line itself, so there the change shows through the hash alone.
  add("result", [](Replay& r) { r.result_line += "1"; });
  add("rogues_line", [](Replay& r) { r.rogues_line += "1"; });
  add("stars", [](Replay& r) { r.stars = 3; });
  add("par_passed", [](Replay& r) { r.par_passed = 41; });
  add("par_crashes", [](Replay& r) { r.par_crashes = 0; });
  add("par_score", [](Replay& r) { r.par_score = -350; });
  add("tap_step", [](Replay& r) { r.taps[1].step = 122; });
  add("tap_target", [](Replay& r) { r.taps[0].target = Target::WEST_LIGHT; });
  add("tap_car", [](Replay& r) { r.taps[1].car = 8; });
  add("tap_count", [](Replay& r) { r.taps.push_back({4000, Target::CAR, 1}); });
  for (const auto& [what, r] : changed) {
    SCOPED_TRACE(what);
    EXPECT_NE(r.to_text(), base.to_text());
    EXPECT_NE(r.to_url(), base.to_url());
  }
}

TEST(Replay, TextFormIsTheDocumentedLines) {
  Replay r = sample();
  r.seed_text = "Road Works!";
  r.daily_date = "2027-01-04";
  r.rogues = false;
  r.impatient = true;
  r.shift_seconds = 90.5;
  const std::string text = r.to_text();
  // The loop below looks for a line break on both sides, which the first line does not have, so
  // that one is compared by itself.
  EXPECT_EQ(text.substr(0, text.find('\n')), "HOBRANE replay 1");
  const std::vector<std::string> lines = {"build=0.1-3ce293f",
                                          "seed=12345",
                                          "seed_text=Road Works!",
                                          "daily=2027-01-04",
                                          "flags=no-rogues,impatient",
                                          "shift=90.500",
                                          "result=" + r.result_line,
                                          "rogues=" + r.rogues_line,
                                          "stars=2",
                                          "par=40 1 350",
                                          "tap=120 east",
                                          "tap=121 car 7",
                                          "tap=4000 west"};
  for (const std::string& line : lines) {
    // Both breaks belong to the search: without them seed=12345 would also be found in a longer
    // number such as seed=123456.
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  }
  // The taps in their order, after everything else.
  EXPECT_LT(text.find("tap=120 east"), text.find("tap=121 car 7"));
  EXPECT_LT(text.find("tap=121 car 7"), text.find("tap=4000 west"));
  EXPECT_EQ(text.back(), '\n');
}

TEST(Replay, ParseReadsWhatAHandOrALaterVersionMayWrite) {
  struct Accepted {
    const char* name;
    std::string text;
    double shift;
    std::vector<Tap> taps;
  };
  // An unknown key is passed over whatever its value holds, another = or a control character
  // included. The shift is rounded to whole milliseconds: 299.9995 becomes 300.000 and 0.00049
  // becomes 0.
  const std::vector<Accepted> cases = {
      {"only_the_required_keys", "HOBRANE replay 1\nseed=7\nshift=300\n", 300.0, {}},
      {"crlf_and_blank_lines",
       "HOBRANE replay 1\r\n\r\nseed=7\r\nshift=12.5\r\n\r\ntap=3 west\r\n",
       12.5,
       {{3, Target::WEST_LIGHT, -1}}},
      {"unknown_keys_skipped",
       "HOBRANE replay 1\nseed=7\nweather=rain=heavy\nshift=1\nzoom=\x01\ntap=0 car 2\n",
       1.0,
       {{0, Target::CAR, 2}}},
      {"no_final_newline", "HOBRANE replay 1\nseed=7\nshift=60.25", 60.25, {}},
      {"shift_to_the_nearest_ms", "HOBRANE replay 1\nseed=7\nshift=299.9995\n", 300.0, {}},
      {"shift_below_half_a_ms", "HOBRANE replay 1\nseed=7\nshift=0.00049\n", 0.0, {}},
      {"shift_leading_zeros", "HOBRANE replay 1\nseed=7\nshift=0042.1\n", 42.1, {}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<Replay> r = Replay::parse(c.text, &why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->seed, 7);
    // Compared without a tolerance, so the parser must land on the very double that the literal
    // gives, 42.1 for the text 0042.1.
    EXPECT_EQ(r->shift_seconds, c.shift);
    EXPECT_EQ(r->taps, c.taps);
    // What was not given keeps its default.
    EXPECT_TRUE(r->rogues);
    EXPECT_FALSE(r->impatient);
    EXPECT_EQ(r->stars, -1);
    EXPECT_TRUE(r->result_line.empty());
    EXPECT_FALSE(r->url_outcome_hash);
  }
}

TEST(Replay, ParseRefusesEachFaultWithItsReason) {
  const std::string ok = "HOBRANE replay 1\nseed=7\nshift=300\n";
  struct Refused {
    const char* name;
    std::string text;
    const char* reason;  // a part of the reason
  };
  // An unknown key would be skipped, so only the size can be the reason here.
  std::string too_large = ok + "note=" + std::string(Replay::MAX_TEXT_BYTES, 'x') + "\n";
  // Several cases lie just past a value that is allowed: 65 bytes of seed text, 33 of build,
  // 86400.001 seconds, and a seed of 9223372036854775808, one above the largest signed 64-bit
  // integer. 2027 is no leap year, so its February 29 is refused, while that of 2024 passes among
  // the round trips.
  const std::vector<Refused> cases = {
      {"empty", "", "empty"},
      {"other_version", "HOBRANE replay 2\nseed=7\nshift=300\n", "line 1"},
      {"not_a_replay", "[seed_7]\nseed=7\n", "line 1"},
      {"no_seed", "HOBRANE replay 1\nshift=300\n", "no seed"},
      {"no_shift", "HOBRANE replay 1\nseed=7\n", "no shift"},
      {"line_without_equals", ok + "tap 5 east\n", "line 4"},
      {"empty_key", ok + "=5\n", "line 4"},
      {"seed_twice", ok + "seed=8\n", "twice"},
      {"seed_not_a_number", "HOBRANE replay 1\nseed=12x\nshift=300\n", "seed"},
      {"seed_beyond_64_bits", "HOBRANE replay 1\nseed=9223372036854775808\nshift=300\n", "seed"},
      {"seed_with_plus", "HOBRANE replay 1\nseed=+7\nshift=300\n", "seed"},
      {"negative_step", ok + "tap=-1 east\n", "negative"},
      {"steps_out_of_order", ok + "tap=5 east\ntap=4 west\n", "order"},
      {"negative_car", ok + "tap=5 car -1\n", "negative"},
      {"car_without_serial", ok + "tap=5 car\n", "tap"},
      {"light_with_serial", ok + "tap=5 east 3\n", "tap"},
      {"unknown_target", ok + "tap=5 north\n", "tap"},
      {"step_not_a_number", ok + "tap=five east\n", "tap"},
      {"double_space", ok + "tap=5  east\n", "tap"},
      {"over_a_megabyte", too_large, "1 MB"},
      {"seed_text_tab", ok + "seed_text=a\tb\n", "control"},
      {"seed_text_escape", ok + "seed_text=\x1b[2J\n", "control"},
      {"seed_text_carriage_return", ok + "seed_text=a\rb\n", "control"},
      {"seed_text_over_64_bytes", ok + "seed_text=" + std::string(65, 'x') + "\n", "64"},
      {"result_with_delete", ok + "result=SIMTEST result: \x7f\n", "control"},
      {"result_over_256_bytes", ok + "rogues=" + std::string(257, 'r') + "\n", "256"},
      {"build_not_ascii", ok + "build=0.1-\xc3\xa9\n", "build"},
      {"build_over_32", ok + "build=" + std::string(33, 'b') + "\n", "build"},
      {"daily_not_a_day", ok + "daily=2027-02-29\n", "date"},
      {"daily_short_year", ok + "daily=27-01-04\n", "date"},
      {"daily_before_1970", ok + "daily=1969-12-31\n", "date"},
      {"unknown_flag", ok + "flags=fast\n", "flag"},
      {"empty_flag", ok + "flags=impatient,\n", "flag"},
      {"negative_shift", "HOBRANE replay 1\nseed=7\nshift=-1\n", "shift"},
      {"shift_over_a_day", "HOBRANE replay 1\nseed=7\nshift=86400.001\n", "shift"},
      {"shift_exponent", "HOBRANE replay 1\nseed=7\nshift=1e3\n", "shift"},
      {"shift_bare_point", "HOBRANE replay 1\nseed=7\nshift=3.\n", "shift"},
      {"shift_empty", "HOBRANE replay 1\nseed=7\nshift=\n", "shift"},
      {"stars_over_3", ok + "stars=4\n", "stars"},
      {"stars_under_minus_1", ok + "stars=-2\n", "stars"},
      {"par_two_numbers", ok + "par=40 1\n", "par"},
      {"par_negative_cars", ok + "par=-1 0 0\n", "par"},
      {"outcome_not_hex", ok + "outcome=xyz12345\n", "outcome"},
      {"outcome_short", ok + "outcome=1234567\n", "outcome"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Replay::parse(c.text, &why));
    // Comparing a part of the reason leaves the wording free but still tells whether the intended
    // check refused the text.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // Without a place for the reason, a refusal is still a refusal.
  EXPECT_FALSE(Replay::parse("HOBRANE replay 1\nseed=7\n", nullptr));
}

TEST(Replay, OutcomeHashIsFnv1aOfTheTwoLines) {
  // The reference hash here keeps the published FNV-1a values.
  ASSERT_EQ(fnv1a(""), 0x811c9dc5U);
  ASSERT_EQ(fnv1a("a"), 0xe40c292cU);
  ASSERT_EQ(fnv1a("foobar"), 0xbf9cf968U);

  Replay r = sample();
  EXPECT_EQ(r.outcome_hash(), fnv1a(r.result_line + "\n" + r.rogues_line));
  // The line break between them counts: moving text from one line to the other is another outcome.
  Replay moved = r;
  // Moves the final 0 of max_cars=20 to the front of the other line. Joined without a break the
  // two texts would be the same, so equal hashes would mean that the break was left out.
  moved.result_line.pop_back();
  moved.rogues_line = r.result_line.back() + moved.rogues_line;
  EXPECT_NE(moved.outcome_hash(), r.outcome_hash());

  // A link's hash answers only where the lines are not there.
  r.url_outcome_hash = 0xdeadbeefU;
  EXPECT_EQ(r.outcome_hash(), fnv1a(r.result_line + "\n" + r.rogues_line));
  r.result_line.clear();
  r.rogues_line.clear();
  EXPECT_EQ(r.outcome_hash(), 0xdeadbeefU);
  r.url_outcome_hash.reset();
  // With neither lines nor a link's hash, what is hashed is the lone line break, not the empty
  // string.
  EXPECT_EQ(r.outcome_hash(), fnv1a("\n"));
}

TEST(Replay, AFiveMinuteShiftOfSixtyTapsIsAShortLink) {
  Replay r = sample();
  r.build = Replay::this_build();
  r.seed = 987654321;
  r.daily_date = "2027-01-04";
  r.taps.clear();
  // A tap every five seconds (150 steps of 1/30 s), lights and cars in turn.
  for (int i = 0; i < 60; ++i) {
    // The steps run from 17 to 8867, inside the 9000 of the shift. The car case is tested first
    // because i % 4 == 3 is odd as well and would otherwise give a west light. A link stores gaps:
    // 150 takes two bytes, the first gap of 17 one, and each target one, so the sixty taps need
    // 179 bytes, about 239 characters.
    r.taps.push_back({std::int64_t(i) * 150 + 17,
                      i % 4 == 3 ? Target::CAR
                      : i % 2    ? Target::WEST_LIGHT
                                 : Target::EAST_LIGHT,
                      i % 4 == 3 ? 30 + i : -1});
  }
  const std::string url = r.to_url();
  EXPECT_LE(url.size(), 400U) << url;
  EXPECT_TRUE(std::regex_match(url, std::regex("[A-Za-z0-9_-]+"))) << url;
  std::string why;
  const std::optional<Replay> back = Replay::from_url(url, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->taps, r.taps);
}

TEST(Replay, FromUrlReadsAHandMadeLink) {
  // The layout as documented, byte by byte: a reader and a writer that agreed on something
  // else would both pass the round trips.
  const std::string url = base64url(head().u(4).u(0).u(0).u(5).u(1).u(0).u(2 + 9).u(1000).u(1).b);
  std::string why;
  const std::optional<Replay> r = Replay::from_url(url, &why);
  ASSERT_TRUE(r) << why;
  EXPECT_EQ(r->seed, 12345);
  EXPECT_TRUE(r->rogues);
  EXPECT_FALSE(r->impatient);
  EXPECT_EQ(r->shift_seconds, 300.0);
  EXPECT_EQ(r->daily_date, "");
  EXPECT_EQ(r->build, "b");
  EXPECT_EQ(r->stars, 2);
  EXPECT_EQ(r->par_passed, 40);
  EXPECT_EQ(r->par_crashes, 1);
  EXPECT_EQ(r->par_score, 350);
  EXPECT_EQ(r->outcome_hash(), 0x01020304U);
  const std::vector<Tap> taps = {
      {0, Target::EAST_LIGHT, -1}, {5, Target::WEST_LIGHT, -1}, {5, Target::CAR, 9}, {1005, Target::WEST_LIGHT, -1}};
  EXPECT_EQ(r->taps, taps);
  EXPECT_EQ(r->to_url(), url);

  // Flags, today's shift and a seed text, in their places.
  const std::string daily = base64url(
      Bytes().u(1).s(-3).u(3).u(1500).u(20822 + 1).text("").text("Ölspur").u(0).u(0).u(0).s(-7).hash(0).u(0).b);
  // Flags of 3 set two bits, one for no rogues and one for impatient. The day is stored one
  // higher, which leaves 0 for no daily shift. 1500 is in milliseconds, and the first 0 after the
  // seed text is stars of -1.
  const std::optional<Replay> d = Replay::from_url(daily, &why);
  ASSERT_TRUE(d) << why;
  EXPECT_EQ(d->seed, -3);
  EXPECT_FALSE(d->rogues);
  EXPECT_TRUE(d->impatient);
  EXPECT_EQ(d->shift_seconds, 1.5);
  EXPECT_EQ(d->daily_date, "2027-01-04");  // day 20822 after 1970-01-01
  EXPECT_EQ(d->seed_text, "Ölspur");
  EXPECT_EQ(d->stars, -1);
  EXPECT_EQ(d->par_score, -7);
}

// In the long varint nine bytes already give 63 bits, so the tenth may add only one and its 2 is
// too much. Day 2932897 is the first after 9999-12-31. The car's target of 2 + 2^31 means a serial
// one above the largest 32-bit integer, and a gap of 1 after INT64_MAX takes the step past 64
// bits.
TEST(Replay, FromUrlRefusesEachFaultWithItsReason) {
  // One tap, east on step 10: a complete link, from which several cases are made by altering its
  // start or adding to its end.
  const std::string one_tap = head().u(1).u(10).u(0).b;
  struct Refused {
    const char* name;
    std::string url;
    const char* reason;
  };
  // Many cases stop right after the faulty field. A reader that needed the rest first would
  // complain of a link cut short, so the expected reason shows that the field is checked before
  // reading on.
  const std::vector<Refused> cases = {
      {"empty", "", "empty"},
      {"other_version", base64url(std::string(1, '\x02') + one_tap.substr(1)), "version"},
      {"version_0", base64url(std::string(1, '\x00') + one_tap.substr(1)), "version"},
      {"trailing_byte", base64url(one_tap + '\x00'), "after"},
      {"padding", base64url(one_tap) + "=", "base64url"},
      {"plus_slash_alphabet", "AQ+/", "base64url"},
      {"blank", base64url(one_tap) + " ", "base64url"},
      {"impossible_length", "AQAAA", "length"},  // five characters: no byte count gives that
      {"stray_bits", "AR", "stray"},             // one byte (1), with bits set past it
      {"padded_varint", base64url(Bytes().u(1).raw(std::string_view("\xb9\x80\x00", 3)).b), "needless"},
      {"varint_over_64_bits", base64url(Bytes().u(1).raw("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02").b), "64 bits"},
      {"unknown_flag", base64url(Bytes().u(1).s(7).u(8).b), "flags"},
      {"shift_over_a_day", base64url(Bytes().u(1).s(7).u(0).u(86'400'001).b), "shift"},
      {"day_after_9999", base64url(Bytes().u(1).s(7).u(0).u(0).u(2'932'897 + 1).b), "daily"},
      {"build_over_32", base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text(std::string(33, 'b')).b), "build"},
      {"build_not_ascii",
       base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text("\xc3\xa9").text("").u(0).u(0).u(0).s(0).hash(0).u(0).b),
       "build"},
      {"seed_text_control",
       base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text("").text("a\nb").u(0).u(0).u(0).s(0).hash(0).u(0).b), "control"},
      {"seed_text_over_64", base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text("").text(std::string(65, 's')).b),
       "seed text"},
      {"length_past_the_end", base64url(Bytes().u(1).s(7).u(0).u(0).u(0).u(5).raw("ab").b), "cut short"},
      {"stars_over_3", base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text("").text("").u(5).b), "stars"},
      {"par_score_beyond_int",
       base64url(Bytes().u(1).s(7).u(0).u(0).u(0).text("").text("").u(0).u(0).u(0).s(1LL << 40).b), "score"},
      {"too_many_taps", base64url(head().u(Replay::MAX_TAPS + 1).b), "tap count"},
      {"tap_count_past_the_end", base64url(head().u(50).u(1).u(0).b), "cut short"},
      {"car_serial_beyond_int", base64url(head().u(1).u(0).u(2 + (1ULL << 31)).b), "target"},
      {"steps_beyond_64_bits", base64url(head().u(2).u(INT64_MAX).u(0).u(1).u(0).b), "step"},
      {"over_64_kb", std::string(Replay::MAX_URL_CHARS + 1, 'A'), "64 KB"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Replay::from_url(c.url, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // The base of the cases above is a link the game reads.
  std::string why;
  EXPECT_TRUE(Replay::from_url(base64url(one_tap), &why)) << why;
}

TEST(Replay, FromUrlRefusesEveryCutLink) {
  // A link cut short at any character is refused.
  const std::string url = sample().to_url();
  std::string why;
  ASSERT_TRUE(Replay::from_url(url, &why)) << why;
  // The tap count comes before the taps, so a link missing its end promises more than it holds.
  // The lengths tried include those that leave one character over a group of four, which no number
  // of bytes gives.
  for (std::size_t n = 0; n < url.size(); ++n) {
    EXPECT_FALSE(Replay::from_url(url.substr(0, n), &why)) << n;
  }
}

TEST(Replay, ThisBuildIsTheVersionAndCommit) {
  const std::string build = Replay::this_build();
  // The parser refuses a longer build or one outside ASCII, so a build name beyond these bounds
  // would make the game's own records unreadable.
  EXPECT_LE(build.size(), Replay::MAX_BUILD_CHARS);
  EXPECT_TRUE(std::regex_match(build, std::regex("[0-9]+(\\.[0-9]+)*-([0-9a-f]{4,}|unknown)"))) << build;
  // A record of this build reads back, build and all.
  Replay r = sample();
  r.build = build;
  std::string why;
  const std::optional<Replay> back = Replay::parse(r.to_text(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->build, build);
}

}  // namespace
