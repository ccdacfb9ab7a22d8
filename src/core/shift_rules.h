// Shifts: a level played for a fixed stretch of simulated time and rated against par, what
// the game's own director does on the very same level in the same time. This file holds what
// a shift's rating is made of (the tally of the shift, the par, the stars and where their
// thresholds are) and the texts built from them (the report's score lines, the share line).
// Pure rules and texts: the game shell runs the shift and the par run, the shift report shows
// the result, the saved levels keep the bests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ShiftRules {

// A shift lasts this long unless --shift says otherwise (0: the endless game).
inline constexpr double DEFAULT_SHIFT_SECONDS = 300.0;
// Drivers reach their shortest patience this long before a shift ends.
inline constexpr double FULLY_IMPATIENT_BEFORE_END = 60.0;

// What a player (or the director) did in one shift.
struct Tally {
  int passed = 0;    // cars through
  int crashes = 0;
  double anger = 0.0;  // honking, in points lost (the score loses its whole part)
  int score = 0;       // passed × 10 − crashes × 100 − whole part of anger
  double longest_wait = 0.0;  // the longest any driver waited, s
  int honks = 0;              // how many times a driver started honking
};

// The director's shift on the same level, seed, flags and length.
struct Par {
  int passed = 0;
  int crashes = 0;
  int score = 0;
};

// The star thresholds, all in one place. Each star needs the ones before it.
//   1 star:  the shift finished with at most par.crashes + ONE_STAR_EXTRA_CRASHES crashes, and
//            the job done: at least ONE_STAR_CARS_FRACTION of par's cars through (a shift in
//            which one crash stopped the road for good is not a finished shift);
//   2 stars: and at least TWO_STAR_CARS_FRACTION of par's cars through, with at most
//            TWO_STAR_MAX_CRASHES crashes (or par's, when the director could not do better:
//            queue jumpers crash on their own);
//   3 stars: and a score matching or beating par's.
inline constexpr int ONE_STAR_EXTRA_CRASHES = 1;
inline constexpr double ONE_STAR_CARS_FRACTION = 0.5;
inline constexpr double TWO_STAR_CARS_FRACTION = 0.9;
inline constexpr int TWO_STAR_MAX_CRASHES = 1;
inline constexpr int MAX_STARS = 3;

// 0 .. MAX_STARS; a shift left before its end (finished false) earns none.
int stars(const Tally& tally, const Par& par, bool finished);

// "★★☆": MAX_STARS characters, the earned ones filled (U+2605), the rest hollow (U+2606).
std::string stars_text(int stars);

// One line of the report's account of the score: what it is ("Cars through"), the count or
// amount shown beside it ("41 × 10"), and the points it brought ("+410", "-100", "0"; ASCII signs, as the toasts).
struct ScoreLine {
  std::string what;
  std::string amount;
  std::string points;
};
// Cars through, crashes and honking, each with the points it brought, then the score.
std::vector<ScoreLine> score_lines(const Tally& tally);

// The line a player shares:
//   "HOBRANE 2027-01-04 ★★☆ 41 cars · 1 crash · par 40"   (today's shift: its date)
//   "HOBRANE seed 12345 ★★★ 38 cars · 0 crashes · par 37"  (any other level)
// par is the director's cars through. With a non-empty address the line ends with a space and
// the address (the web page's own, carrying ?daily=… or ?seed=…).
struct Share {
  std::optional<std::string> daily_date;  // "YYYY-MM-DD" for today's shift
  std::int64_t seed = 0;
  int stars = 0;
  int passed = 0;
  int crashes = 0;
  int par_passed = 0;
  std::string address;
};
std::string share_line(const Share& share);

}  // namespace ShiftRules
