#include "core/daily_shift.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/seed_util.h"

namespace DailyShift {

namespace {

constexpr int FIRST_YEAR = 1970;
constexpr int LAST_YEAR = 9999;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

// The number held by text[first, first + count), all ASCII digits; -1 otherwise.
int digits(std::string_view text, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
  // Exactly "YYYY-MM-DD": no sign, no blanks, no shorter fields.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const Date date{digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2)};
  if (date.year < FIRST_YEAR || date.year > LAST_YEAR) return std::nullopt;
  if (date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return std::nullopt;
  return date;
}

std::string date_text(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

Date local_date(std::time_t unix_seconds) {
  std::tm local{};
  if (localtime_r(&unix_seconds, &local) == nullptr) return Date{};
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int64_t day_number(const Date& date) {
  // Days from the civil date: the year counted from March, so the leap day ends it, in
  // 400-year eras of 146097 days (the era's days, then the year's, then the month's).
  const std::int64_t year = std::int64_t{date.year} - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;                             // 0 .. 399
  const std::int64_t month_from_march = (date.month + 9) % 12;                   // March 0 .. February 11
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;  // 0 .. 365
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  constexpr std::int64_t DAYS_FROM_0000_03_01_TO_1970_01_01 = 719468;
  return era * 146097 + day_of_era - DAYS_FROM_0000_03_01_TO_1970_01_01;
}

std::int64_t seed_for(const Date& date) { return SeedUtil::parse(date_text(date)); }

Streak after_shift(const Streak& streak, const Date& date, int stars) {
  if (stars < 1) return streak;
  const std::int64_t day = day_number(date);
  const bool counted_before = streak.last_day >= 0;
  // The same day again counts once; a day before the last one (the clock went back) is not
  // allowed to break or grow the streak.
  if (counted_before && day <= streak.last_day) return streak;
  Streak after = streak;
  after.days = counted_before && day == streak.last_day + 1 ? streak.days + 1 : 1;
  after.best = std::max(streak.best, after.days);
  after.last_day = day;
  return after;
}

int standing_days(const Streak& streak, const Date& today) {
  if (streak.last_day < 0) return 0;
  const std::int64_t day = day_number(today);
  return day == streak.last_day || day == streak.last_day + 1 ? streak.days : 0;
}

}  // namespace DailyShift
