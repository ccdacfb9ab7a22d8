// Pins the wall-clock tick counter of the traffic's label bobbing for one test, and gives the
// built-in clock back afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "traffic/wall_clock.h"

namespace test_clock {

class FixedClock {
 public:
  explicit FixedClock(std::uint64_t start_ms = 0) : _now(std::make_shared<std::uint64_t>(start_ms)) {
    WallClock::set_source([now = _now] { return *now; });
  }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  ~FixedClock() { WallClock::set_source({}); }

  void set(std::uint64_t ms) { *_now = ms; }

 private:
  std::shared_ptr<std::uint64_t> _now;
};

}  // namespace test_clock
