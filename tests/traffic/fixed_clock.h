// Pins a scene tree's real-time clock (what the traffic's label bobbing follows) for one test,
// and gives the tree its built-in clock back afterwards. Declare it after the tree it pins.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/scene_tree.h"

namespace test_clock {

class FixedClock {
 public:
  explicit FixedClock(SceneTree& tree, std::uint64_t start_ms = 0)
      : _tree(tree), _now(std::make_shared<std::uint64_t>(start_ms)) {
    _tree.set_real_time_source([now = _now] { return *now; });
  }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  ~FixedClock() { _tree.set_real_time_source({}); }

  void set(std::uint64_t ms) { *_now = ms; }

 private:
  SceneTree& _tree;
  std::shared_ptr<std::uint64_t> _now;
};

}  // namespace test_clock
