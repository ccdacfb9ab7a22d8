#include "core/daily_shift.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/seed_util.h"

namespace {

using DailyShift::Date;
using DailyShift::Streak;

Date date(const char* text) {
  const std::optional<Date> parsed = DailyShift::parse_date(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Date{});
}

std::int64_t day(const char* text) { return DailyShift::day_number(date(text)); }

TEST(DailyDate, ParsesExactlyARealCalendarDate) {
  struct Case {
    std::string text;
    std::optional<Date> date;
  };
  const std::vector<Case> cases = {
      {"2027-01-04", Date{2027, 1, 4}},
      {"1970-01-01", Date{1970, 1, 1}},
      {"9999-12-31", Date{9999, 12, 31}},
      {"2024-02-29", Date{2024, 2, 29}},  // a leap year
      {"2000-02-29", Date{2000, 2, 29}},  // a century divisible by 400 is one
      {"2027-04-30", Date{2027, 4, 30}},
      {"2023-02-29", std::nullopt},  // not a leap year
      {"2100-02-29", std::nullopt},  // a century that is not
      {"2027-04-31", std::nullopt},
      {"2027-02-30", std::nullopt},
      {"2027-13-01", std::nullopt},
      {"2027-00-10", std::nullopt},
      {"2027-01-00", std::nullopt},
      {"1969-12-31", std::nullopt},  // before the first year
      {"0000-01-01", std::nullopt},
      {"10000-01-01", std::nullopt},
      {"2027-1-04", std::nullopt},
      {"2027-01-4", std::nullopt},
      {"27-01-04", std::nullopt},
      {" 2027-01-04", std::nullopt},
      {"2027-01-04 ", std::nullopt},
      {"2027-01-04\n", std::nullopt},
      {"2027/01/04", std::nullopt},
      {"20270104", std::nullopt},
      {"2027-01-04x", std::nullopt},
      {"+027-01-04", std::nullopt},
      {"2027-+1-04", std::nullopt},
      {"2027--1-04", std::nullopt},
      {"2O27-01-04", std::nullopt},  // a letter O
      {"", std::nullopt},
      {std::string("2027-01-0\0", 10), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailyShift::parse_date(c.text), c.date) << '"' << c.text << '"';
  }
}

TEST(DailyDate, TextIsZeroPaddedAndReadsBack) {
  EXPECT_EQ(DailyShift::date_text(Date{2027, 1, 4}), "2027-01-04");
  EXPECT_EQ(DailyShift::date_text(Date{1970, 12, 31}), "1970-12-31");
  for (const char* text : {"2027-01-04", "1999-10-09", "9999-12-31"}) {
    EXPECT_EQ(DailyShift::date_text(date(text)), text);
  }
}

// Reference day numbers from Python's datetime.date (days since 1970-01-01).
TEST(DailyDate, DayNumbersOfKnownDates) {
  struct Case {
    const char* date;
    std::int64_t day;
  };
  const std::vector<Case> cases = {
      {"1970-01-01", 0},      {"1970-01-02", 1},      {"1972-02-29", 789},      {"2000-03-01", 11017},
      {"2024-02-29", 19782},  {"2027-01-04", 20822},  {"2100-03-01", 47541},    {"9999-12-31", 2932896},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day(c.date), c.day) << c.date;
  }
}

// Every real date from 1970 to 2400 (the ones parse_date takes among all month and day
// numbers) is one day after the one before it: no day is skipped or counted twice at a
// month's, a year's or a leap day's edge.
TEST(DailyDate, ConsecutiveDatesAreConsecutiveDays) {
  std::int64_t expected = 0;
  int dates = 0;
  for (int year = 1970; year <= 2400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int d = 1; d <= 31; ++d) {
        char text[40];  // room for any int in each field, so the compiler sees no cut
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, d);
        const std::optional<Date> parsed = DailyShift::parse_date(text);
        if (!parsed) continue;
        ASSERT_EQ(DailyShift::day_number(*parsed), expected) << text;
        ++expected;
        ++dates;
      }
    }
  }
  // 431 years, of which 105 are leap years (every fourth from 1972 to 2400, less 2100, 2200
  // and 2300).
  EXPECT_EQ(dates, 431 * 365 + 105);
}

// Puts TZ back the way it was when the guard was made.
class TimeZoneGuard {
 public:
  TimeZoneGuard() {
    if (const char* value = std::getenv("TZ")) _saved = value;
  }
  ~TimeZoneGuard() {
    if (_saved) {
      ::setenv("TZ", _saved->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

 private:
  std::optional<std::string> _saved;
};

// The player's own date, not the UTC one: the same moment is a different day east and west.
TEST(DailyDate, LocalDateFollowsThePlayersTimeZone) {
  const TimeZoneGuard guard;
  const std::time_t noon_utc = 1799064000;  // 2027-01-04 12:00 UTC
  struct Case {
    const char* zone;  // POSIX TZ: hours west of UTC
    std::time_t time;
    const char* date;
  };
  const std::vector<Case> cases = {
      {"UTC0", noon_utc, "2027-01-04"},
      {"EAST-14", noon_utc, "2027-01-05"},            // 02:00 the next day
      {"WEST12", noon_utc, "2027-01-04"},             // midnight, already the 4th
      {"WEST12", noon_utc - 1, "2027-01-03"},         // a second before it
      {"EAST-14", noon_utc - 2 * 3600 - 1, "2027-01-04"},  // a second before its midnight
      {"UTC0", 0, "1970-01-01"},
  };
  for (const Case& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_EQ(DailyShift::local_date(c.time), date(c.date)) << c.zone << " " << c.time;
  }
}

// The level of the day is the level a player gets by typing the date, and each day has its own.
TEST(DailySeed, IsTheTypedDatesSeedAndDiffersAcrossDays) {
  for (const char* text : {"2027-01-04", "2027-01-05", "2028-02-29"}) {
    EXPECT_EQ(DailyShift::seed_for(date(text)), SeedUtil::parse(text)) << text;
    EXPECT_EQ(DailyShift::seed_for(date(text)), SeedUtil::parse("  " + std::string(text) + "\n")) << text;
  }
  // Three years of days, 2028's leap day among them.
  std::set<std::int64_t> seeds;
  std::size_t days = 0;
  for (int year = 2027; year <= 2029; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int d = 1; d <= 31; ++d) {
        char text[40];  // room for any int in each field, so the compiler sees no cut
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, d);
        if (const std::optional<Date> parsed = DailyShift::parse_date(text)) {
          seeds.insert(DailyShift::seed_for(*parsed));
          ++days;
        }
      }
    }
  }
  EXPECT_EQ(days, 3U * 365U + 1U);
  EXPECT_EQ(seeds.size(), days) << "two days share a level";
}

// The streak through a run of shifts of the day's level, step by step from no streak.
TEST(DailyStreak, FollowsTheDaysPlayedToAStar) {
  struct Step {
    const char* what;
    const char* date;
    int stars;
    int days;
    int best;
    const char* last_day;  // nullptr: none yet
  };
  const std::vector<Step> steps = {
      {"no star: no streak yet", "2026-12-29", 0, 0, 0, nullptr},
      {"the first good day", "2026-12-30", 1, 1, 1, "2026-12-30"},
      {"the next day", "2026-12-31", 2, 2, 2, "2026-12-31"},
      {"across the year's end", "2027-01-01", 3, 3, 3, "2027-01-01"},
      {"the same day again counts once", "2027-01-01", 3, 3, 3, "2027-01-01"},
      {"no star the next day changes nothing", "2027-01-02", 0, 3, 3, "2027-01-01"},
      {"a star later that day still counts", "2027-01-02", 1, 4, 4, "2027-01-02"},
      {"a missed day starts again at one, the best kept", "2027-01-04", 1, 1, 4, "2027-01-04"},
      {"the clock went back: nothing changes", "2027-01-03", 3, 1, 4, "2027-01-04"},
      {"far back too", "1999-05-05", 2, 1, 4, "2027-01-04"},
      {"then on as before", "2027-01-05", 1, 2, 4, "2027-01-05"},
      {"a negative count of stars is none", "2027-01-06", -1, 2, 4, "2027-01-05"},
      {"a long gap", "2028-02-29", 2, 1, 4, "2028-02-29"},
      {"across a leap day", "2028-03-01", 2, 2, 4, "2028-03-01"},
  };
  Streak streak;
  for (const Step& step : steps) {
    streak = DailyShift::after_shift(streak, date(step.date), step.stars);
    const Streak expected{step.days, step.best, step.last_day ? day(step.last_day) : -1};
    EXPECT_EQ(streak, expected) << step.what;
  }
}

// The best run is kept through a break and overtaken only by a longer one.
TEST(DailyStreak, BestIsTheLongestRunEver) {
  Streak streak;
  for (const char* d : {"2027-03-01", "2027-03-02", "2027-03-03"}) streak = DailyShift::after_shift(streak, date(d), 1);
  for (const char* d : {"2027-03-10", "2027-03-11"}) streak = DailyShift::after_shift(streak, date(d), 1);
  EXPECT_EQ(streak, (Streak{2, 3, day("2027-03-11")}));
  for (const char* d : {"2027-03-12", "2027-03-13"}) streak = DailyShift::after_shift(streak, date(d), 1);
  EXPECT_EQ(streak, (Streak{4, 4, day("2027-03-13")}));
  // A stored streak starting on the very first day (day number 0) goes on the day after.
  EXPECT_EQ(DailyShift::after_shift(Streak{1, 1, 0}, date("1970-01-02"), 1), (Streak{2, 2, 1}));
}

TEST(DailyStreak, StandsWhileItsLastDayIsTodayOrYesterday) {
  const Streak streak{5, 7, day("2027-01-04")};
  struct Case {
    Streak streak;
    const char* today;
    int shown;
  };
  const std::vector<Case> cases = {
      {streak, "2027-01-04", 5},
      {streak, "2027-01-05", 5},       // not played yet today: it still stands
      {streak, "2027-01-06", 0},       // a day missed
      {streak, "2028-01-05", 0},
      {streak, "2027-01-03", 0},       // the clock went back
      {Streak{}, "1970-01-01", 0},     // none yet
      {Streak{}, "1970-01-02", 0},
      {Streak{3, 3, 0}, "1970-01-02", 3},
      {Streak{2, 9, day("2026-12-31")}, "2027-01-01", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailyShift::standing_days(c.streak, date(c.today)), c.shown) << c.today;
  }
}

}  // namespace
