/*
 * Repeats a frame callback until it returns false, resting after passes that showed no frame so an
 * idle loop doesn't spin.
 */
#include "platform/blocking_loop.h"

#include <chrono>
#include <thread>

namespace BlockingLoop {

void rest_idle() { std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MILLISECONDS)); }

void run(const std::function<bool()>& frame, const std::function<std::uint64_t()>& frames_shown,
         const std::function<void()>& rest) {
  for (;;) {
    // Read before the frame runs, since the callback may advance it.
    const std::uint64_t before = frames_shown();
    if (!frame()) return;
    if (frames_shown() == before) rest();
  }
}

}  // namespace BlockingLoop
