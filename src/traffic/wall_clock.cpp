/*
 * Reads ticks through one replaceable function shared program-wide, falling back to a steady clock
 * while that is empty.
 */
#include "traffic/wall_clock.h"

#include <chrono>
#include <utility>

namespace {

std::function<std::uint64_t()>& source() {
  static std::function<std::uint64_t()> current;
  return current;
}

std::uint64_t steady_ms() {
  using Clock = std::chrono::steady_clock;
  // Set once, by the first fallback read, which so returns about 0; switching sources later never
  // restarts the count.
  static const Clock::time_point start = Clock::now();
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return static_cast<std::uint64_t>(since.count());
}

}  // namespace

namespace WallClock {

std::uint64_t ticks_ms() {
  const auto& current = source();
  return current ? current() : steady_ms();
}

void set_source(std::function<std::uint64_t()> new_source) { source() = std::move(new_source); }

}  // namespace WallClock
