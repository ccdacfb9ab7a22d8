// The page address's options: decoding and splitting into the arguments the desktop's command
// line would give for the same typed text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url_query.h"

namespace {

TEST(UrlQuery, DecodesEscapesAndPlus) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {
      {"12345", "12345"},
      {"my+road", "my road"},
      {"my%20road", "my road"},
      {"a%2Bb", "a+b"},         // an escaped plus stays a plus
      {"%c3%a9t%C3%A9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 bytes, either case of hex
      {"100%", "100%"},         // an escape cut short stays as written
      {"%4", "%4"},
      {"%zz1", "%zz1"},
      {"%%41", "%A"},
      {"a%3Db", "a=b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlQuery::decode(c.text), c.decoded) << c.text;
}

TEST(UrlQuery, SplitsIntoTheCommandLinesArguments) {
  struct Case {
    const char* query;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"?seed=12345&auto", {"seed=12345", "auto"}},
      {"seed=12345&taptest", {"seed=12345", "taptest"}},
      {"?simtest=600&seed=12345", {"simtest=600", "seed=12345"}},
      {"?seed=my+road&&auto&", {"seed=my road", "auto"}},  // empty parts skipped
      {"?seed=a%3Db%26c", {"seed=a=b&c"}},                 // escaped separators are text
      {"?seed=7#seed=9", {"seed=7"}},                       // the fragment is not the query
      {"?seed=", {"seed="}},
      {"?", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlQuery::to_args(c.query), c.args) << c.query;
}

// As the desktop's command line writes them, so the unknown-option warnings read the same
// ("unknown option \"--sed\" ignored"); an argument already written with a dash is not given
// a second pair.
TEST(UrlQuery, WritesTheArgumentsAsTheCommandLineDoes) {
  struct Case {
    const char* query;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"?seed=12345&auto", {"--seed=12345", "--auto"}},
      {"?sed=5", {"--sed=5"}},
      {"?-seed=5&--auto", {"-seed=5", "--auto"}},
      {"?%2Dseed=5", {"-seed=5"}},  // decoded before the dash is looked for
      {"?seed=-3", {"--seed=-3"}},
      {"?=5", {"--=5"}},
      {"?", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlQuery::to_command_line(c.query), c.args) << c.query;
}

}  // namespace
