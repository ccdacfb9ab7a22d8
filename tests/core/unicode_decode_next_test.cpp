#include "core/unicode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::u32string walk(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    out.push_back(unicode::decode_next(text, pos));
    EXPECT_GT(pos, before);
    EXPECT_LE(pos, text.size());
  }
  return out;
}

TEST(UnicodeDecodeNext, EachCodePointIsReadOnce) {
  struct Case {
    std::string_view text;
    std::u32string expected;
  };
  const Case cases[] = {
      {"A", U"A"},
      {"\xC3\xA9!", U"\u00E9!"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x9A\x97", U"\U0001F697"},
      {"\xC3", U"\uFFFD"},              // cut short
      {"\x80" "A", U"\uFFFD" U"A"},     // a stray continuation byte
      {"\xE2\x82" "A", U"\uFFFD\uFFFD" U"A"},  // each byte of a broken sequence reads alone
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.text), c.expected) << c.text;
}

TEST(UnicodeDecodeNext, ReadsMalformedTextAsTheSeedDecoderDoes) {
  // Text the player typed is folded into a seed by unicode::decode_utf8 and laid out for
  // drawing through unicode::decode_next: both must see the same characters, or the seed shown
  // is not the seed used.
  const std::string_view texts[] = {
      "plain ASCII",
      "\xC5\x81\xC3\xB3""d\xC5\xBA",  // Łódź
      "\xC0\xAF",                      // overlong '/'
      "\xE0\x80\x80",                  // overlong NUL
      "\xED\xA0\x80",                  // an encoded surrogate
      "\xF4\x90\x80\x80",              // above U+10FFFF
      "\xF5\x80",
      "\xFF",
      "\xF0\x9F\x9A",                  // cut short
      "a\xE2\x82\xACz\xC3",
  };
  for (const std::string_view t : texts) EXPECT_EQ(walk(t), unicode::decode_utf8(t)) << t;
}

}  // namespace
