// Today's shift: one level a day, the same for every player on that day, picked from the date
// as text ("2027-01-04", the player's local date), and the streak of days in a row it was
// played to at least one star. Pure rules: the saved levels keep the streak, the shell asks
// the platform for the local date.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace DailyShift {

struct Date {
  int year = 1970;
  int month = 1;  // 1 .. 12
  int day = 1;    // 1 .. the month's length
  friend bool operator==(const Date&, const Date&) = default;
};

// "YYYY-MM-DD" with a real calendar date (years 1970 .. 9999); anything else gives none.
std::optional<Date> parse_date(std::string_view text);
// "2027-01-04".
std::string date_text(const Date& date);
// The local calendar date at a Unix time (the player's time zone).
Date local_date(std::time_t unix_seconds);
// Days since 1970-01-01 (proleptic Gregorian calendar), so consecutive days differ by one.
std::int64_t day_number(const Date& date);

// The level of the day: the seed of its date text, as if the player had typed it.
std::int64_t seed_for(const Date& date);

// The streak as kept: days in a row with a shift of that day's level rated at least one star,
// the best such run ever, and the day number of the latest day that counted (none yet: -1).
struct Streak {
  int days = 0;
  int best = 0;
  std::int64_t last_day = -1;
  friend bool operator==(const Streak&, const Streak&) = default;
};

// The streak after a shift of the day's level on `date` rated `stars`. Fewer than one star
// changes nothing; a second good shift on the same day counts once; a day after last_day adds
// one; a later day starts again at one; a date before last_day (the clock went back) changes
// nothing.
Streak after_shift(const Streak& streak, const Date& date, int stars);
// The streak to show on `today`: its days while it still stands (last_day is today or
// yesterday), else 0.
int standing_days(const Streak& streak, const Date& today);

}  // namespace DailyShift
