// WallClock: the millisecond tick counter the cosmetic bobbing of the "TAP" hint and the car
// labels follows. It is wall-clock time, never simulation time. The game shell points it at
// the platform's clock; until then (and in tests) it counts from its first use.
#pragma once

#include <cstdint>
#include <functional>

namespace WallClock {

// Milliseconds from the current source.
std::uint64_t ticks_ms();
// Replaces the source; an empty function restores the built-in steady clock.
void set_source(std::function<std::uint64_t()> source);

}  // namespace WallClock
