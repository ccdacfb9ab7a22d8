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
      // A shift's options, as a shared link or the TODAY page writes them.
      {"?daily", {"--daily"}},
      {"?daily=2027-01-04", {"--daily=2027-01-04"}},
      {"?seed=42&shift=20", {"--seed=42", "--shift=20"}},
      {"?shift=300&daily", {"--shift=300", "--daily"}},
      {"?shift=0", {"--shift=0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> refused;
    EXPECT_EQ(UrlQuery::to_command_line(c.query, &refused), c.args) << c.query;
    EXPECT_TRUE(refused.empty()) << c.query;
  }
}

// The replay a shared link carries is handed on as --replay-url, and only as the base64url
// text the game writes; the options that name a file are never taken from an address. Each
// argument left out gets its own warning, and the rest of the address is read as before.
TEST(UrlQuery, TakesAReplayOnlyAsTextAndNoFileFromTheAddress) {
  const std::string longest(UrlQuery::REPLAY_TEXT_MAX, 'A');
  const std::string too_long = longest + "A";
  struct Case {
    std::string query;
    std::vector<std::string> args;
    std::vector<std::string> refused;  // a word each line must hold
  };
  const Case cases[] = {
      {"?replay=AQID-_9z", {"--replay-url=AQID-_9z"}, {}},
      {"?replay-url=AQID", {"--replay-url=AQID"}, {}},
      {"?--replay-url=AQID", {"--replay-url=AQID"}, {}},
      {"?replay=" + longest, {"--replay-url=" + longest}, {}},
      {"?seed=42&replay=" + too_long + "&shift=20", {"--seed=42", "--shift=20"}, {"longer than 65536"}},
      {"?replay=AQ%3D%3D", {}, {"only letters"}},  // padding: not what the game writes
      {"?replay=AQ+ID", {}, {"only letters"}},     // '+' reads as a space
      {"?replay=AQ/ID", {}, {"only letters"}},     // the other base64's letters
      {"?replay=..%2F..%2Fhobrane%2Flevels.cfg", {}, {"only letters"}},
      {"?replay=%C3%A9", {}, {"only letters"}},
      {"?replay", {}, {"no text"}},
      {"?replay=", {}, {"no text"}},
      {"?replay-url=%0A", {}, {"only letters"}},
      // The desktop's file options, however they are written.
      {"?record=/hobrane/levels.cfg&seed=5", {"--seed=5"}, {"\"--record\""}},
      {"?--record=x.replay", {}, {"\"--record\""}},
      {"?--replay=/hobrane/levels.cfg", {}, {"\"--replay\""}},
      {"?replay=AQID&record=x&replay=%21", {"--replay-url=AQID"}, {"\"--record\"", "only letters"}},
      // A single dash is no option of the game's: it stays, to be warned about as unknown.
      {"?-record=x", {"-record=x"}, {}},
  };
  for (const Case& c : cases) {
    const std::string shown = c.query.substr(0, 80);
    std::vector<std::string> refused;
    EXPECT_EQ(UrlQuery::to_command_line(c.query, &refused), c.args) << shown;
    ASSERT_EQ(refused.size(), c.refused.size()) << shown;
    for (std::size_t i = 0; i < refused.size(); ++i) {
      EXPECT_TRUE(refused[i].starts_with("hobrane: ignored ")) << refused[i];
      EXPECT_NE(refused[i].find(c.refused[i]), std::string::npos) << shown << ": " << refused[i];
      EXPECT_LT(refused[i].size(), 200U) << shown;  // the text itself is never repeated
    }
    // Without a list for the warnings the same arguments are left out.
    EXPECT_EQ(UrlQuery::to_command_line(c.query), c.args) << shown;
  }
}

TEST(UrlQuery, KnowsAReplaysText) {
  struct Case {
    std::string text;
    bool replay;
  };
  const Case cases[] = {
      {"AZaz09-_", true},
      {std::string(UrlQuery::REPLAY_TEXT_MAX, 'z'), true},
      {std::string(UrlQuery::REPLAY_TEXT_MAX + 1, 'z'), false},
      {"", false},
      {"AQ==", false},
      {"A B", false},
      {"A+B", false},
      {"A/B", false},
      {"A.B", false},
      {std::string("A\0B", 3), false},
      {"\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlQuery::is_replay_text(c.text), c.replay) << c.text.substr(0, 20);
}

}  // namespace
