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

// The level seed for text the player typed (UTF-8): digits read as a number modulo MAX_SEED,
// anything else hashed case-insensitively; blank text gives a random seed.
std::int64_t parse(std::string_view text);

// The seed stream (0 .. 2^31 - 1) of one generator or noise field of a level.
std::int64_t stream(std::int64_t seed, std::int64_t salt);

}  // namespace SeedUtil
