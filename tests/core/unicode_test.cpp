#include "core/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/rng.h"

namespace {

constexpr char32_t R = unicode::REPLACEMENT;

// Straightforward UTF-8 encoder for the round trip below.
std::string encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

TEST(UnicodeDecodeUtf8, ValidSequences) {
  struct Case {
    std::string_view bytes;
    std::u32string cps;
  };
  const Case cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {std::string_view("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"\x7F", U"\x7F"},
      {"\xC2\x80", U"\u0080"},              // smallest two-byte
      {"\xC3\xA4", U"ä"},
      {"\xDF\xBF", U"\u07FF"},              // largest two-byte
      {"\xE0\xA0\x80", U"\u0800"},          // smallest three-byte
      {"\xE2\x82\xAC", U"€"},
      {"\xED\x9F\xBF", U"\uD7FF"},          // just below the surrogates
      {"\xEE\x80\x80", U"\uE000"},          // just above them
      {"\xEF\xBF\xBD", U"\uFFFD"},          // a real U+FFFD
      {"\xEF\xBF\xBF", U"\uFFFF"},
      {"\xF0\x90\x80\x80", U"\U00010000"},  // smallest four-byte
      {"\xF0\x9F\x9A\xA6", U"\U0001F6A6"},  // vertical traffic light
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},  // largest code point
      {"Ampel \xF0\x9F\x9A\xA6!", U"Ampel \U0001F6A6!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode::decode_utf8(c.bytes), c.cps)
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(UnicodeDecodeUtf8, EachBadByteBecomesOneReplacement) {
  struct Case {
    std::string_view bytes;
    std::u32string cps;
  };
  const Case cases[] = {
      {"\xFF", {R}},
      {"\xFE\xFF", {R, R}},
      {"\x80", {R}},                          // stray continuation
      {"\x80\xBF\x80", {R, R, R}},
      {"\xC0\xAF", {R, R}},                   // overlong '/'
      {"\xC1\xBF", {R, R}},                   // overlong U+007F
      {"\xE0\x80\xAF", {R, R, R}},            // overlong '/', three bytes
      {"\xE0\x9F\xBF", {R, R, R}},            // overlong U+07FF
      {"\xF0\x80\x80\xAF", {R, R, R, R}},     // overlong '/', four bytes
      {"\xF0\x8F\xBF\xBF", {R, R, R, R}},     // overlong U+FFFF
      {"\xED\xA0\x80", {R, R, R}},            // surrogate U+D800
      {"\xED\xBF\xBF", {R, R, R}},            // surrogate U+DFFF
      {"\xED\xA0\xBD\xED\xB2\xA9", {R, R, R, R, R, R}},  // surrogate pair, CESU style
      {"\xF4\x90\x80\x80", {R, R, R, R}},     // U+110000
      {"\xF5\x80\x80\x80", {R, R, R, R}},     // lead byte past U+10FFFF
      {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},  // old five-byte form
      {"\xC3", {R}},                          // truncated at the end
      {"a\xE2\x82", {U'a', R, R}},
      {"\xF0\x9F\x9A", {R, R, R}},
      {"\xE2\x82x", {R, R, U'x'}},            // truncated before ASCII
      {"\xC3\x28", {R, U'('}},
      {"\xE2\x28\xA1", {R, U'(', R}},
      {"\xC3\xC3\xA4", {R, U'ä'}},            // a new lead byte restarts decoding
      {"\xE2\x82\xF0\x9F\x9A\xA6", {R, R, U'\U0001F6A6'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode::decode_utf8(c.bytes), c.cps)
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(UnicodeDecodeUtf8, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= unicode::MAX_CODE_POINT; ++cp) {
    const std::string bytes = encode(cp);
    const std::u32string decoded = unicode::decode_utf8(bytes);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      ASSERT_EQ(decoded, std::u32string(3, R)) << std::hex << static_cast<std::uint32_t>(cp);
    } else {
      ASSERT_EQ(decoded, std::u32string(1, cp)) << std::hex << static_cast<std::uint32_t>(cp);
    }
  }
}

TEST(UnicodeDecodeUtf8, EveryBytePairIsDecodedWhole) {
  // Whatever the bytes, the decoder consumes them all: a pair either forms one code point or
  // becomes code points one byte each, and a valid pair re-encodes to the same bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      const std::u32string decoded = unicode::decode_utf8(bytes);
      ASSERT_TRUE(decoded.size() == 1 || decoded.size() == 2) << a << " " << b;
      if (decoded.size() == 1) {
        ASSERT_EQ(encode(decoded[0]), bytes) << a << " " << b;
      }
    }
  }
}

TEST(UnicodeDecodeUtf8, RandomBytesMapBackOntoTheInput) {
  // Walks the input alongside the output: every decoded code point other than U+FFFD must be
  // the exact encoding found at that offset, and a U+FFFD stands for one bad byte unless the
  // input really holds EF BF BD there. Lead and continuation bytes are drawn often, so most
  // strings mix valid, truncated and broken sequences.
  const unsigned char alphabet[] = {'a',  '0',  ' ',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xBD,
                                    0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  Rng rng(20240611);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const auto length = rng.randi_range(0, 12);
    for (std::int64_t i = 0; i < length; ++i) {
      bytes += static_cast<char>(alphabet[rng.randi_range(0, std::size(alphabet) - 1)]);
    }
    const std::u32string decoded = unicode::decode_utf8(bytes);
    std::size_t offset = 0;
    for (const char32_t cp : decoded) {
      ASSERT_LT(offset, bytes.size()) << testing::PrintToString(bytes);
      if (cp != R) {
        const std::string encoded = encode(cp);
        ASSERT_EQ(bytes.compare(offset, encoded.size(), encoded), 0)
            << testing::PrintToString(bytes);
        offset += encoded.size();
      } else if (bytes.compare(offset, 3, "\xEF\xBF\xBD") == 0) {
        offset += 3;
      } else {
        offset += 1;
      }
    }
    ASSERT_EQ(offset, bytes.size()) << testing::PrintToString(bytes);
  }
}

TEST(UnicodeToLowerSimple, KnownMappings) {
  struct Case {
    char32_t from;
    char32_t to;
  };
  const Case cases[] = {
      {U'A', U'a'},         {U'Z', U'z'},         {U'@', U'@'},         {U'[', U'['},
      {U'a', U'a'},         {U'0', U'0'},         {0, 0},               {0x7F, 0x7F},
      {U'Ä', U'ä'},         {U'Þ', U'þ'},         {U'×', U'×'},         {U'ß', U'ß'},
      {U'Ÿ', U'ÿ'},         {U'Ā', U'ā'},         {U'ā', U'ā'},         {U'İ', U'i'},
      {U'ı', U'ı'},         {U'Ǆ', U'ǆ'},         {U'ǅ', U'ǆ'},         {U'Σ', U'σ'},
      {U'ς', U'ς'},         {U'Ω', U'ω'},         {U'П', U'п'},         {U'Ё', U'ё'},
      {U'Ѡ', U'ѡ'},         {U'Ա', U'ա'},         {0x10A0, 0x2D00},     {0x1E9E, U'ß'},
      {0x2126, U'ω'},       {0x212A, U'k'},       {0x212B, U'å'},       {0x2160, 0x2170},
      {0xFF21, 0xFF41},     {0x10400, 0x10428},   {0x1E900, 0x1E922},   {R, R},
      {0x4E00, 0x4E00},     {0x10FFFF, 0x10FFFF}, {0x110000, 0x110000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(unicode::to_lower_simple(c.from)),
              static_cast<std::uint32_t>(c.to))
        << std::hex << static_cast<std::uint32_t>(c.from);
  }
}

TEST(UnicodeToLowerSimple, TableRunsAreSortedAndDisjoint) {
  const auto runs = unicode::lower_runs();
  ASSERT_FALSE(runs.empty());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const unicode::LowerRun& run = runs[i];
    EXPECT_TRUE(run.stride == 1 || run.stride == 2) << i;
    EXPECT_LE(run.first, run.last) << i;
    EXPECT_EQ((run.last - run.first) % run.stride, 0U) << i;
    EXPECT_NE(run.delta, 0) << i;
    if (i > 0) {
      EXPECT_LT(runs[i - 1].last, run.first) << i;
    }
  }
}

// The mapping straight from the data file the table was generated from, read here without
// the generator, so a packing or lookup mistake cannot hide.
TEST(UnicodeToLowerSimple, MatchesUnicodeDataForEveryCodePoint) {
  const char* path = "/usr/share/unicode/UnicodeData.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path << " is missing: run tools/install-deps.sh (package unicode-data)";
  std::unordered_map<char32_t, char32_t> lower;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ';')) fields.push_back(field);
    if (fields.size() >= 14 && !fields[13].empty()) {
      lower[static_cast<char32_t>(std::stoul(fields[0], nullptr, 16))] =
          static_cast<char32_t>(std::stoul(fields[13], nullptr, 16));
    }
  }
  ASSERT_GT(lower.size(), 1000U);
  std::size_t changed = 0;
  for (char32_t cp = 0; cp <= unicode::MAX_CODE_POINT; ++cp) {
    const auto it = lower.find(cp);
    const char32_t expected = it == lower.end() ? cp : it->second;
    ASSERT_EQ(static_cast<std::uint32_t>(unicode::to_lower_simple(cp)),
              static_cast<std::uint32_t>(expected))
        << std::hex << static_cast<std::uint32_t>(cp);
    if (expected != cp) ++changed;
  }
  EXPECT_EQ(changed, lower.size());
}

}  // namespace

namespace {

TEST(UnicodeEncode, CodePointsGoBackToTheBytesTheyCameFrom) {
  for (const std::string& text : {std::string("A"), std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"),
                                  std::string("\xF0\x9F\x98\x80"), std::string("\xF4\x8F\xBF\xBF")}) {
    std::string out;
    for (const char32_t cp : unicode::decode_utf8(text)) unicode::append_utf8(out, cp);
    EXPECT_EQ(out, text);
  }
  // What UTF-8 cannot hold becomes U+FFFD.
  for (const char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    unicode::append_utf8(out, bad);
    EXPECT_EQ(out, "\xEF\xBF\xBD") << static_cast<unsigned>(bad);
  }
}

}  // namespace
