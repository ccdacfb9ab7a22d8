#include "core/seed_util.h"

#include <string>

#include "core/rng.h"
#include "core/unicode.h"

namespace SeedUtil {

namespace {

constexpr std::uint64_t FNV_OFFSET_BASIS = 2166136261ULL;
constexpr std::uint64_t FNV_PRIME = 16777619ULL;

// x >> n on the signed 64-bit value held in x, copying the sign bit in from the left
// (0 < n < 64). Done on the unsigned bits so it means the same on every compiler.
std::uint64_t arithmetic_shift_right(std::uint64_t x, unsigned n) {
  const std::uint64_t shifted = x >> n;
  if ((x >> 63U) == 0U) {
    return shifted;
  }
  return shifted | ~(~std::uint64_t{0} >> n);
}

bool is_digit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

// An optional single '+' or '-' and then one or more ASCII digits, nothing else.
bool is_numeric(std::u32string_view text) {
  if (!text.empty() && (text.front() == U'+' || text.front() == U'-')) {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  for (const char32_t cp : text) {
    if (!is_digit(cp)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::int64_t random_seed() {
  const std::uint32_t r = program_rng().randi();
  return static_cast<std::int64_t>(r % static_cast<std::uint64_t>(MAX_SEED)) + 1;
}

std::int64_t parse(std::string_view text) {
  const std::u32string decoded = unicode::decode_utf8(text);
  std::u32string_view cps(decoded);
  // Spaces, tabs, line breaks and every other control character around the text are ignored.
  while (!cps.empty() && cps.front() <= 32U) {
    cps.remove_prefix(1);
  }
  while (!cps.empty() && cps.back() <= 32U) {
    cps.remove_suffix(1);
  }
  if (cps.empty()) {
    return random_seed();
  }

  if (is_numeric(cps)) {
    // The absolute value modulo MAX_SEED, reduced digit by digit so any length of number
    // works; the sign cannot change the result, so it is skipped.
    if (!is_digit(cps.front())) {
      cps.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (const char32_t cp : cps) {
      value = (value * 10 + static_cast<std::int64_t>(cp - U'0')) % MAX_SEED;
    }
    return value;
  }

  // 32-bit FNV-1a over the lower-cased code points (not over bytes, so every letter counts
  // once whatever its encoded length). For ASCII text this is FNV-1a of the lower-cased bytes.
  std::uint64_t h = FNV_OFFSET_BASIS;
  for (const char32_t cp : cps) {
    h ^= unicode::to_lower_simple(cp);
    h = (h * FNV_PRIME) & 0xFFFFFFFFULL;
  }
  return static_cast<std::int64_t>(h % static_cast<std::uint64_t>(MAX_SEED));
}

std::int64_t stream(std::int64_t seed, std::int64_t salt) {
  // 64-bit two's complement arithmetic that wraps on overflow, done on unsigned bits.
  std::uint64_t x = static_cast<std::uint64_t>(seed) * 2685821657736338717ULL +
                    static_cast<std::uint64_t>(salt) * 712544676207699905ULL;
  x ^= arithmetic_shift_right(x, 31);
  x *= 4357703544722667091ULL;
  x ^= arithmetic_shift_right(x, 29);
  return static_cast<std::int64_t>(x & 0x7FFFFFFFULL);
}

}  // namespace SeedUtil
