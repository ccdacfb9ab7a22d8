#include "core/shift_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ShiftRules::Par;
using ShiftRules::Tally;

Tally tally(int passed, int crashes, int score) {
  Tally t;
  t.passed = passed;
  t.crashes = crashes;
  t.score = score;
  return t;
}

// Each star needs the ones before it; the edges of every threshold, against one par.
TEST(ShiftStars, ThresholdsAreNestedAndTheirEdgesCount) {
  const Par par{40, 1, 300};
  struct Case {
    const char* what;
    Tally tally;
    bool finished;
    int stars;
  };
  const std::vector<Case> cases = {
      {"left before the end, however good", tally(80, 0, 800), false, 0},
      {"par's crashes plus two", tally(80, 3, 800), true, 0},
      {"par's crashes plus one: one star, too many crashes for two", tally(80, 2, 800), true, 1},
      {"exactly 90 % of par's cars, score one short of par", tally(36, 1, 299), true, 2},
      {"one car short of 90 %, a score far above par", tally(35, 0, 1000), true, 1},
      {"exactly 90 % and a score equal to par", tally(36, 0, 300), true, 3},
      {"above par everywhere", tally(50, 0, 500), true, 3},
      {"half of par's cars: the job done, one star", tally(20, 0, 0), true, 1},
      {"one car short of half of par's: not the job done", tally(19, 0, 0), true, 0},
      {"nothing through at all", tally(0, 0, 0), true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftRules::stars(c.tally, par, c.finished), c.stars) << c.what;
  }
}

// Three stars need two: a score that beats par with too many crashes for two stars is one.
// Where the director itself crashed more than once (queue jumpers crash on their own), as many
// crashes as it had still allow two.
TEST(ShiftStars, AScoreAboveParDoesNotSkipTheSecondStar) {
  const Par par{10, 1, -200};
  EXPECT_EQ(ShiftRules::stars(tally(20, 2, 0), par, true), 1);  // more than TWO_STAR_MAX_CRASHES
  EXPECT_EQ(ShiftRules::stars(tally(20, 1, 0), par, true), 3);
  EXPECT_EQ(ShiftRules::stars(tally(20, 5, 0), par, true), 0);
  const Par crashing_director{10, 3, -200};
  EXPECT_EQ(ShiftRules::stars(tally(20, 3, 0), crashing_director, true), 3);
  EXPECT_EQ(ShiftRules::stars(tally(20, 4, 0), crashing_director, true), 1);
}

// The cars' threshold for every par up to 500: the least whole count at or above nine tenths
// of par (worked out in whole numbers here) earns two stars, one car fewer does not. Catches
// a threshold that rounds the wrong way or loses exactly 90 % to the fraction's rounding.
TEST(ShiftStars, NineTenthsOfParsCarsForEveryPar) {
  for (int par_passed = 0; par_passed <= 500; ++par_passed) {
    const Par par{par_passed, 0, 1'000'000};  // a par score out of reach: two stars at most
    const int least = (9 * par_passed + 9) / 10;  // ceil(9 p / 10)
    EXPECT_EQ(ShiftRules::stars(tally(least, 0, 0), par, true), 2) << "par " << par_passed;
    if (least > 0) {
      const int half = (par_passed + 1) / 2;  // ceil(p / 2): one star's cars
      EXPECT_EQ(ShiftRules::stars(tally(least - 1, 0, 0), par, true), least - 1 >= half ? 1 : 0) << "par " << par_passed;
    }
  }
}

TEST(ShiftStars, StarsTextFillsTheEarnedOnes) {
  EXPECT_EQ(ShiftRules::stars_text(0), "☆☆☆");
  EXPECT_EQ(ShiftRules::stars_text(1), "★☆☆");
  EXPECT_EQ(ShiftRules::stars_text(2), "★★☆");
  EXPECT_EQ(ShiftRules::stars_text(3), "★★★");
}

// What the report shows, line by line, and that its points add up to the score it shows.
TEST(ShiftScoreLines, EachPartWithItsPointsThenTheScore) {
  struct Case {
    Tally tally;
    std::vector<std::vector<std::string>> lines;  // what, amount, points
  };
  Tally busy = tally(41, 1, 410 - 100 - 12);
  busy.anger = 12.97;  // the score loses the whole part only
  busy.honks = 5;
  Tally one_honk = tally(3, 0, 30);
  one_honk.anger = 0.4;
  one_honk.honks = 1;
  Tally bad = tally(2, 3, 20 - 300 - 7);
  bad.anger = 7.0;
  bad.honks = 2;
  const std::vector<Case> cases = {
      {busy,
       {{"Cars through", "41 × 10", "+410"}, {"Crashes", "1 × -100", "-100"}, {"Honking", "5 honks", "-12"},
        {"Score", "", "298"}}},
      {tally(0, 0, 0),
       {{"Cars through", "0 × 10", "0"}, {"Crashes", "0 × -100", "0"}, {"Honking", "0 honks", "0"},
        {"Score", "", "0"}}},
      {one_honk,
       {{"Cars through", "3 × 10", "+30"}, {"Crashes", "0 × -100", "0"}, {"Honking", "1 honk", "0"},
        {"Score", "", "30"}}},
      {bad,
       {{"Cars through", "2 × 10", "+20"}, {"Crashes", "3 × -100", "-300"}, {"Honking", "2 honks", "-7"},
        {"Score", "", "-287"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> lines;
    int sum = 0;
    for (const ShiftRules::ScoreLine& line : ShiftRules::score_lines(c.tally)) {
      lines.push_back({line.what, line.amount, line.points});
      if (line.what != "Score") sum += std::stoi(line.points);
    }
    EXPECT_EQ(lines, c.lines) << c.tally.score;
    EXPECT_EQ(sum, c.tally.score) << "the parts do not add up to the score";
  }
}

TEST(ShiftShareLine, DailyOrSeedThenStarsCountsAndPar) {
  struct Case {
    ShiftRules::Share share;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{std::string("2027-01-04"), 5551234, 2, 41, 1, 40, ""}, "HOBRANE 2027-01-04 ★★☆ 41 cars · 1 crash · par 40"},
      {{std::nullopt, 12345, 3, 38, 0, 37, ""}, "HOBRANE seed 12345 ★★★ 38 cars · 0 crashes · par 37"},
      {{std::nullopt, 7, 0, 1, 2, 1, ""}, "HOBRANE seed 7 ☆☆☆ 1 car · 2 crashes · par 1"},
      {{std::string("2027-12-31"), 1, 1, 0, 5, 0, "https://example.org/hobrane/?daily=2027-12-31"},
       "HOBRANE 2027-12-31 ★☆☆ 0 cars · 5 crashes · par 0 https://example.org/hobrane/?daily=2027-12-31"},
      {{std::nullopt, 0, 3, 12, 0, 9, "https://example.org/?seed=0"},
       "HOBRANE seed 0 ★★★ 12 cars · 0 crashes · par 9 https://example.org/?seed=0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftRules::share_line(c.share), c.line);
  }
}

}  // namespace
