#include "core/seed_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/rng.h"

namespace {

using SeedUtil::MAX_SEED;

// 32-bit FNV-1a over code points, written out here from the algorithm's definition so the
// tests do not lean on the code under test. The inputs are code points chosen by hand
// (already lower-cased where that matters).
std::int64_t fnv_seed(const std::vector<char32_t>& cps) {
  std::uint32_t h = 2166136261U;
  for (const char32_t cp : cps) {
    h ^= static_cast<std::uint32_t>(cp);
    h *= 16777619U;  // uint32_t wraps modulo 2^32
  }
  return static_cast<std::int64_t>(h % 999999999U);
}

std::vector<char32_t> ascii_lower_cps(std::string_view text) {
  std::vector<char32_t> cps;
  for (const char c : text) {
    cps.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return cps;
}

// A decimal string modulo 999999999 by casting out nines in groups: 10^9 = 1 (mod 999999999),
// so the number is congruent to the sum of its 9-digit groups counted from the right. A
// different route from reading digit by digit.
std::int64_t mod_by_groups(std::string_view digits) {
  std::uint64_t sum = 0;
  while (!digits.empty()) {
    const std::size_t take = digits.size() < 9 ? digits.size() : 9;
    const std::string_view group = digits.substr(digits.size() - take);
    digits.remove_suffix(take);
    std::uint64_t value = 0;
    for (const char c : group) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    sum += value;
  }
  return static_cast<std::int64_t>(sum % 999999999U);
}

TEST(SeedUtilParse, KnownTextSeeds) {
  struct Case {
    const char* text;
    std::int64_t seed;
  };
  const Case cases[] = {
      {"abc", 440920331},
      {"ABC", 440920331},
      {"aBc", 440920331},
      {" Hello ", 335831724},  // FNV-1a("hello") = 1335831723
      {"\t\r\nhello\n", 335831724},
      {"HELLO", 335831724},
      {"Straße", 227776838},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeedUtil::parse(c.text), c.seed) << '"' << c.text << '"';
  }
  // The reference hash itself, against the published FNV-1a value of "hello".
  EXPECT_EQ(fnv_seed({U'h', U'e', U'l', U'l', U'o'}), 1335831723 % MAX_SEED);
}

TEST(SeedUtilParse, AsciiTextIsFnvOfLowerCasedBytes) {
  // None of these is a number: a lone or doubled sign, inner spaces or signs, decimals,
  // exponents, hex, and DEL (0x7F, above the trimmed range).
  const char* texts[] = {"-",    "+",     "--5", "+-5", "- 5",      "5.0",  "1e5",  "0x10",
                         "12 34", "5-",   "a b", "Traffic!", "\x7f", "00a", "1,000"};
  for (const char* text : texts) {
    EXPECT_EQ(SeedUtil::parse(text), fnv_seed(ascii_lower_cps(text))) << '"' << text << '"';
  }
  // Digits of other scripts are text too.
  EXPECT_EQ(SeedUtil::parse("٣"), fnv_seed({0x0663}));
  // Pinned, so the reference helper cannot drift together with the code.
  EXPECT_EQ(SeedUtil::parse("-"), 671913016);
  EXPECT_EQ(SeedUtil::parse("5.0"), 219336545);
  EXPECT_EQ(SeedUtil::parse("- 5"), 491894600);
  EXPECT_EQ(SeedUtil::parse("12 34"), 452491450);
}

TEST(SeedUtilParse, NumbersReadAsDecimalModuloMaxSeed) {
  struct Case {
    const char* text;
    std::int64_t seed;
  };
  const Case cases[] = {
      {"12345", 12345},
      {"-12345", 12345},
      {"+12345", 12345},
      {"  -12345\n", 12345},
      {"0012", 12},
      {"0", 0},
      {"-0", 0},
      {"+0000", 0},
      {"7", 7},
      {"999999998", 999999998},
      {"999999999", 0},
      {"1000000000", 1},
      {"-1000000000", 1},
      {"1999999998", 0},  // twice MAX_SEED
      {"1999999997", 999999998},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeedUtil::parse(c.text), c.seed) << '"' << c.text << '"';
  }
}

TEST(SeedUtilParse, NumbersBeyond64BitsDoNotOverflow) {
  const std::string forty = "1234567890123456789012345678901234567890";
  const std::string fifty = "98765432109876543210987654321098765432109876543210";
  const std::string nines(40, '9');
  const std::string u64_max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  const std::string i64_min = std::to_string(std::numeric_limits<std::int64_t>::min());
  ASSERT_EQ(forty.size(), 40U);

  const std::string numbers[] = {forty, fifty, nines, u64_max, i64_min.substr(1),
                                 "0000000000000000000000000000000000000042"};
  for (const std::string& n : numbers) {
    const std::int64_t expected = mod_by_groups(n);
    EXPECT_EQ(SeedUtil::parse(n), expected) << n;
    EXPECT_EQ(SeedUtil::parse("-" + n), expected) << "-" << n;
    EXPECT_EQ(SeedUtil::parse("+" + n), expected) << "+" << n;
  }
  // Pinned values, worked out separately with arbitrary-precision integers.
  EXPECT_EQ(SeedUtil::parse(forty), 604927161);
  EXPECT_EQ(SeedUtil::parse(fifty), 271716048);
  EXPECT_EQ(SeedUtil::parse(nines), 9999);  // 10^40 - 1 = 10^4 - 1 (mod 10^9 - 1)
  EXPECT_EQ(SeedUtil::parse(u64_max), 156295707);
  EXPECT_EQ(SeedUtil::parse(i64_min), 78147854);  // |INT64_MIN| itself does not fit
  EXPECT_EQ(SeedUtil::parse("0000000000000000000000000000000000000042"), 42);
}

TEST(SeedUtilParse, BlankTextDrawsOneRandomSeed) {
  const std::string_view blanks[] = {"", " ", "   ", "\t\n\r \v\f", "\x01\x1f ",
                                     std::string_view("\0", 1)};
  for (const std::string_view view : blanks) {
    const std::string text(view);
    // Predict the draw on a copy of the program generator.
    Rng expected_rng = program_rng();
    const std::uint32_t r = expected_rng.randi();
    const std::uint64_t draws_before = program_rng().draw_count();
    const std::int64_t seed = SeedUtil::parse(view);
    EXPECT_EQ(program_rng().draw_count(), draws_before + 1) << '"' << text << '"';
    EXPECT_EQ(seed, static_cast<std::int64_t>(r % 999999999U) + 1) << '"' << text << '"';
  }
}

TEST(SeedUtilParse, TextDoesNotDrawRandomNumbers) {
  const char* texts[] = {"abc", "42", "-", " x "};
  for (const char* text : texts) {
    const std::uint64_t before = program_rng().draw_count();
    SeedUtil::parse(text);
    EXPECT_EQ(program_rng().draw_count(), before) << text;
  }
}

TEST(SeedUtilParse, OnlyCodePointsUpToSpaceAreTrimmed) {
  struct Case {
    std::string_view text;
    std::vector<char32_t> hashed;
  };
  const Case cases[] = {
      {"\x01" "a b\x1f", {U'a', U' ', U'b'}},  // inner space kept
      {"\xC2\xA0x\xC2\xA0", {0xA0, U'x', 0xA0}},  // no-break space is not trimmed
      {std::string_view("\0Q\0", 3), {U'q'}},
      {"\x7f" "1", {0x7F, U'1'}},  // DEL stops the number
      {" \xEF\xBC\x91 ", {0xFF11}},  // fullwidth digit one is text, not a number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeedUtil::parse(c.text), fnv_seed(c.hashed)) << c.text;
  }
}

TEST(SeedUtilParse, InvalidUtf8HashesAsOneReplacementPerBadByte) {
  constexpr char32_t R = 0xFFFD;
  struct Case {
    std::string_view bytes;
    std::vector<char32_t> cps;
    std::int64_t pinned;  // -1: no pinned value
  };
  const Case cases[] = {
      {"\xFF" "a", {R, U'a'}, 967678189},
      {"\xFF" "A", {R, U'a'}, 967678189},          // still lower-cased
      {"\xC0\xAF", {R, R}, 15284304},              // overlong '/'
      {"\xE0\x80\xAF", {R, R, R}, -1},             // overlong '/' in three bytes
      {"\xED\xA0\x80", {R, R, R}, 149960506},      // encoded surrogate U+D800
      {"\xF4\x90\x80\x80", {R, R, R, R}, 809377681},  // U+110000
      {"x\xE2\x82", {U'x', R, R}, 916120713},      // truncated euro sign
      {"\xE2\x82x", {R, R, U'x'}, -1},
      {"\x80\xBF", {R, R}, -1},                    // stray continuation bytes
      {"\xF0\x9F\x98", {R, R, R}, -1},             // truncated emoji
      {"\xC3\xA4\xFF\xC3\x84", {0xE4, R, 0xE4}, -1},  // valid around an invalid byte
      {"\xFF" "12", {R, U'1', U'2'}, 311299660},   // not a number any more
      {" \xFE ", {R}, -1},                         // U+FFFD is not trimmed
  };
  for (const Case& c : cases) {
    const std::int64_t seed = SeedUtil::parse(c.bytes);
    EXPECT_EQ(seed, fnv_seed(c.cps)) << testing::PrintToString(std::string(c.bytes));
    if (c.pinned >= 0) {
      EXPECT_EQ(seed, c.pinned) << testing::PrintToString(std::string(c.bytes));
    }
  }
}

TEST(SeedUtilParse, UpperAndLowerCaseHashAlikeBeyondAscii) {
  struct Pair {
    const char* upper;
    const char* lower;
    std::int64_t seed;  // -1: not pinned
  };
  const Pair same[] = {
      {"ÄÖÜ", "äöü", 969328668},
      {"ΣΑΣ", "σασ", 207989328},
      {"ПРИВЕТ", "привет", 417351421},
      {"İ", "i", 960223175},     // U+0130 lower-cases to plain i
      {"ẞ", "ß", 510690799},     // capital sharp s
      {"ǄA", "ǆa", 612422153},   // DŽ digraph, two cases apart
      {"ǅ", "ǆ", -1},            // title-case digraph
      {"\u212A", "k", 993778413},  // Kelvin sign
      {"\u2126", "ω", -1},       // ohm sign
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", -1},  // Deseret, outside the BMP
      {"ＡＢＣ", "ａｂｃ", -1},    // fullwidth
  };
  for (const Pair& p : same) {
    const std::int64_t a = SeedUtil::parse(p.upper);
    EXPECT_EQ(a, SeedUtil::parse(p.lower)) << p.upper << " vs " << p.lower;
    if (p.seed >= 0) {
      EXPECT_EQ(a, p.seed) << p.upper;
    }
  }
  // The simple mapping is one code point to one: no folding of ß to ss, no final-sigma
  // merging, and dotless ı stays apart from i.
  const Pair different[] = {{"ß", "ss", -1}, {"ς", "σ", -1}, {"ı", "i", -1}, {"I", "ı", -1}};
  for (const Pair& p : different) {
    EXPECT_NE(SeedUtil::parse(p.upper), SeedUtil::parse(p.lower)) << p.upper << " vs " << p.lower;
  }
  // One hash step per code point, not per byte.
  EXPECT_EQ(SeedUtil::parse("Ä"), fnv_seed({0xE4}));
  EXPECT_EQ(SeedUtil::parse("ä"), 628134132);
}

TEST(SeedUtilRandomSeed, IsPcgDrawModuloMaxSeedPlusOne) {
  for (int i = 0; i < 1000; ++i) {
    Rng expected_rng = program_rng();
    const std::uint32_t r = expected_rng.randi();
    const std::int64_t seed = SeedUtil::random_seed();
    ASSERT_EQ(seed, static_cast<std::int64_t>(r % 999999999U) + 1);
    ASSERT_GE(seed, 1);
    ASSERT_LE(seed, MAX_SEED);
  }
}

// The same mix with a logical shift in place of the arithmetic one, to show that the known
// cases below do reach the sign-propagating path.
std::int64_t stream_with_logical_shift(std::int64_t seed, std::int64_t salt) {
  std::uint64_t x = static_cast<std::uint64_t>(seed) * 2685821657736338717ULL +
                    static_cast<std::uint64_t>(salt) * 712544676207699905ULL;
  x ^= x >> 31;
  x *= 4357703544722667091ULL;
  x ^= x >> 29;
  return static_cast<std::int64_t>(x & 0x7FFFFFFFULL);
}

TEST(SeedUtilStream, KnownStreams) {
  constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t seed;
    std::int64_t salt;
    std::int64_t stream;
  };
  const Case cases[] = {
      {12345, 1, 734423102},   {12345, 2, 588171947},   {12345, 3, 1485856406},
      {12345, 4, 1219681293},  {12345, 5, 813156334},   {12345, 10, 35764516},
      {12345, 11, 674027268},  {0, 1, 238448422},       {0, 0, 0},
      {1, 0, 1822018642},      {-1, 0, 2085689324},     {999999999, 7, 1379357284},
      {-12345, -3, 847814953}, {I64_MAX, 1, 1810638827}, {123456789, -987654321, 526323698},
      {I64_MIN, I64_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeedUtil::stream(c.seed, c.salt), c.stream) << c.seed << ", " << c.salt;
  }
}

TEST(SeedUtilStream, ShiftPropagatesTheSignBit) {
  struct Case {
    std::int64_t seed;
    std::int64_t salt;
    std::int64_t logical;  // what a logical shift would give
  };
  const Case cases[] = {{12345, 3, 1685649222}, {-1, 0, 236652508}, {999999999, 7, 1133064244},
                        {123456789, -987654321, 1557376290}};
  for (const Case& c : cases) {
    ASSERT_EQ(stream_with_logical_shift(c.seed, c.salt), c.logical);
    EXPECT_NE(SeedUtil::stream(c.seed, c.salt), c.logical) << c.seed << ", " << c.salt;
  }
}

TEST(SeedUtilStream, StaysIn31BitsAndSaltsSeparateStreams) {
  for (std::int64_t seed : {std::int64_t{1}, std::int64_t{12345}, MAX_SEED, std::int64_t{-7}}) {
    std::vector<std::int64_t> seen;
    for (std::int64_t salt = 0; salt < 64; ++salt) {
      const std::int64_t s = SeedUtil::stream(seed, salt);
      ASSERT_GE(s, 0);
      ASSERT_LE(s, 0x7FFFFFFF);
      for (const std::int64_t other : seen) {
        ASSERT_NE(s, other) << "seed " << seed << " salt " << salt;
      }
      seen.push_back(s);
    }
  }
}

}  // namespace
