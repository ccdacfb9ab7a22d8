// The unattended checks: runs that drive the game through its real input route and end the
// program with their result — the tap check (--taptest: both lights, an empty-map tap, a
// wreck), the briefing check (--brief-test: taps through the foreman's lines), the delayed
// screenshot (--screenshot, --shot-delay), and the injected taps they are made of. They read
// and drive the shell through its public calls only.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "scene/task.h"

class Main;

namespace UnattendedChecks {

// A touch of finger 0 pressed and, one frame later, released at the view position, through
// the shell's input route; completes one frame after the release.
Task fake_tap(Main& shell, glm::vec2 at);
// Taps each light, an empty bit of map and a wreck, printing a TAPTEST line for each.
Task tap_check(Main& shell);
// Taps through the open briefing, printing each line, then whether play runs.
Task brief_check(Main& shell);
// Saves the first frame drawn after delay real seconds to path, then ends the run (unless
// keep-open).
Task screenshot_later(Main& shell, std::string path, double delay);

}  // namespace UnattendedChecks
