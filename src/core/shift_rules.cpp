/*
 * Turns the result of a shift into a star rating and into the text shown for it. The rating
 * compares a tally with a par through successive gates, while the text functions format numbers
 * they are handed and never rate or rescore anything. No state is kept between calls, so the
 * caller passes the stars on to the share line itself.
 */
#include "core/shift_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace ShiftRules {

namespace {

constexpr int POINTS_PER_CAR = 10;
constexpr int POINTS_PER_CRASH = 100;
constexpr const char* FILLED_STAR = "\u2605";
constexpr const char* HOLLOW_STAR = "\u2606";
constexpr const char* TIMES = " \u00d7 ";      // "41 × 10"
constexpr const char* SEPARATOR = " \u00b7 ";  // "41 cars · 1 crash"

// Points as the toasts show them: "+410", "-100", and a bare "0".
std::string signed_points(std::int64_t points) {
  std::string text = points > 0 ? "+" : "";
  text += std::to_string(points);
  return text;
}

// The honking's cost: the whole part of the anger, as the score loses it.
std::int64_t whole_anger(double anger) { return static_cast<std::int64_t>(std::trunc(anger)); }

// "1 crash", "0 crashes", "2 crashes".
std::string counted(int count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// At least `fraction` of par's cars. The counts are whole, so a tiny allowance keeps exactly
// 90 % of par (36 of 40) from failing on the fraction's binary rounding.
bool enough_cars(int passed, int par_passed, double fraction) {
  constexpr double ROUNDING_ALLOWANCE = 1e-9;
  // The allowance is far smaller than one car, so it absorbs rounding without letting 35 pass
  // where 36 are needed. A par of 0 cars is met by 0 passed.
  return static_cast<double>(passed) + ROUNDING_ALLOWANCE >= fraction * static_cast<double>(par_passed);
}

}  // namespace

int stars(const Tally& tally, const Par& par, bool finished) {
  if (!finished) return 0;
  if (tally.crashes > par.crashes + ONE_STAR_EXTRA_CRASHES || !enough_cars(tally.passed, par.passed, ONE_STAR_CARS_FRACTION)) {
    return 0;
  }
  // A par that itself has more crashes than the fixed limit raises that limit, so matching par's
  // crashes never costs the second star.
  if (!enough_cars(tally.passed, par.passed, TWO_STAR_CARS_FRACTION) ||
      tally.crashes > std::max(TWO_STAR_MAX_CRASHES, par.crashes)) {
    return 1;
  }
  // Reached only once both lower gates are passed; equalling par's score is enough for the third
  // star.
  if (tally.score < par.score) return 2;
  return 3;
}

std::string stars_text(int stars) {
  // Out-of-range counts are clamped so the row keeps its fixed width.
  const int earned = std::clamp(stars, 0, MAX_STARS);
  std::string text;
  for (int i = 0; i < MAX_STARS; ++i) text += i < earned ? FILLED_STAR : HOLLOW_STAR;
  return text;
}

std::vector<ScoreLine> score_lines(const Tally& tally) {
  // Widened before multiplying, so a large count cannot overflow int.
  const std::int64_t car_points = std::int64_t{tally.passed} * POINTS_PER_CAR;
  const std::int64_t crash_points = -std::int64_t{tally.crashes} * POINTS_PER_CRASH;
  // Truncated before negating: anger 12.7 shows as "-12", and 0.6 as "0".
  const std::int64_t honk_points = -whole_anger(tally.anger);
  return {
      {"Cars through", std::to_string(tally.passed) + TIMES + std::to_string(POINTS_PER_CAR), signed_points(car_points)},
      {"Crashes", std::to_string(tally.crashes) + TIMES + std::to_string(-POINTS_PER_CRASH), signed_points(crash_points)},
      {"Honking", counted(tally.honks, "honk", "honks"), signed_points(honk_points)},
      {"Score", "", std::to_string(tally.score)},
  };
}

// Seed 12345, two stars, 41 cars, 1 crash and par 40 give "HOBRANE seed 12345 ★★☆ 41 cars · 1
// crash · par 40".
std::string share_line(const Share& share) {
  std::string line = "HOBRANE ";
  if (share.daily_date) {
    line += *share.daily_date;
  } else {
    line += "seed ";
    line += std::to_string(share.seed);
  }
  line += ' ';
  line += stars_text(share.stars);
  line += ' ';
  line += counted(share.passed, "car", "cars");
  line += SEPARATOR;
  line += counted(share.crashes, "crash", "crashes");
  line += SEPARATOR;
  line += "par ";
  line += std::to_string(share.par_passed);
  if (!share.address.empty()) {
    line += ' ';
    line += share.address;
  }
  return line;
}

}  // namespace ShiftRules
