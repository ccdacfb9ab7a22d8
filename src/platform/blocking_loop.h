// BlockingLoop: the frame loop of a platform that owns its thread (the desktop). After a frame
// that showed nothing (a minimised window, a level still being built) it rests a little, so a
// window nobody can see neither spins a core nor races the game's real-time clock.
#pragma once

#include <cstdint>
#include <functional>

namespace BlockingLoop {

// The rest after a frame that showed nothing.
constexpr int IDLE_MILLISECONDS = 10;

// Sleeps IDLE_MILLISECONDS.
void rest_idle();

// Calls frame until it answers false. frames_shown counts the frames the platform has shown
// so far; a frame that did not move it is followed by rest (not the last one: the game has
// ended by then).
void run(const std::function<bool()>& frame, const std::function<std::uint64_t()>& frames_shown,
         const std::function<void()>& rest = rest_idle);

}  // namespace BlockingLoop
