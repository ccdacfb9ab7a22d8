#include "core/rng.h"

#include <chrono>
#include <random>

void Rng::set_seed(std::uint64_t seed) {
  // The reference PCG seeding: advance once from zero, add the seed, advance again, so
  // neighbouring seeds start far apart.
  _state = 0;
  _draws = 0;
  _next();
  _state += seed;
  _next();
}

std::uint32_t Rng::_next() {
  const std::uint64_t old = _state;
  _state = old * MULTIPLIER + INCREMENT;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
}

std::uint32_t Rng::randi() {
  ++_draws;
  return _next();
}

double Rng::randf() {
  ++_draws;
  return _next() / 4294967295.0;
}

double Rng::randf_range(double from, double to) {
  ++_draws;
  return from + (to - from) * (_next() / 4294967295.0);
}

std::int64_t Rng::randi_range(std::int64_t from, std::int64_t to) {
  ++_draws;
  if (from > to) {
    const std::int64_t t = from;
    from = to;
    to = t;
  }
  const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
  if (span >= 0xFFFFFFFFULL) {
    // Wider than one 32-bit draw can cover evenly: spread the draw over the low 32 bits.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + _next());
  }
  // Rejection sampling keeps every value equally likely (no modulo bias).
  const auto bound = static_cast<std::uint32_t>(span + 1);
  const std::uint32_t threshold = (0U - bound) % bound;
  for (;;) {
    const std::uint32_t r = _next();
    if (r >= threshold) {
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + r % bound);
    }
  }
}

Rng& program_rng() {
  static Rng rng([] {
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return (static_cast<std::uint64_t>(device()) << 32U) ^ device() ^ now;
  }());
  return rng;
}
