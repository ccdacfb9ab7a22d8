// Level seeds: turning typed text into a seed, drawing a random one, and deriving the
// independent 31-bit seed streams that seed every generator and noise field of a level.
#pragma once

#include <cstdint>
#include <string_view>

namespace SeedUtil {

inline constexpr std::int64_t MAX_SEED = 999999999;  // modulus of level seeds

// A uniformly drawn level seed in 1 .. MAX_SEED, from the program-wide generator.
// Main thread only.
std::int64_t random_seed();

// The level seed for text the player typed (UTF-8), in 0 .. MAX_SEED - 1 unless random.
// Code points up to U+0020 (spaces, tabs, line breaks, controls) are trimmed from both ends;
// blank text gives random_seed(). An optional '+' or '-' and ASCII digits read as a number:
// its absolute value modulo MAX_SEED, however many digits ("-12345" and "0012345" give 12345).
// Anything else is hashed case-insensitively: 32-bit FNV-1a over the code points after the
// Unicode simple lower-case mapping, modulo MAX_SEED. Invalid UTF-8 is never an error: each
// bad byte counts as U+FFFD.
std::int64_t parse(std::string_view text);

// The seed stream (0 .. 2^31 - 1) of one generator or noise field of a level: a 64-bit
// mix of seed and salt (wrapping multiply, xor with an arithmetic right shift), fixed on
// every platform. Each generator or field of a level uses its own salt.
std::int64_t stream(std::int64_t seed, std::int64_t salt);

}  // namespace SeedUtil
