// The headless run (`--simtest=SECONDS`): generates one level, builds its world, and steps its
// traffic at a fixed 1/30 s flat out, with no frame in between. Nothing that shows the game is
// made: no day and night cycle (and so no mist texture), camera, HUD, menu or briefing, and
// the cars get no models. Animations, the day and the traffic's own per-frame stepping stand
// still, so two runs with the same options repeat exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shift_rules.h"
#include "game/options.h"

class LevelSession;
class Node;

namespace HeadlessRun {

inline constexpr std::string_view DEFAULT_SEED = "12345";

// What a headless run printed, and the exit status it ends with: 1 when a replay could not be
// read or did not play as recorded (its lines are still printed when it ran).
struct Outcome {
  std::vector<std::string> lines;
  int exit_code = 0;
};

// Runs the level the option table asks for (simtest, seed, chaos, the traffic flags, and a
// shift's rising impatience with shift) under parent, which must be in a scene tree; says on
// report when the length was cut to a day. Answers the four summary lines, and with a shift a
// fifth, the SHIFT line (its stars against par, the director's run of the same shift). With
// replay (a file) or replay-url, runs the recorded shift instead: its level, flags, length and
// taps; the lines are the ones the game printed when the shift was played.
Outcome run(const Options::OptionTable& args, Node& parent, LevelSession& session,
            const std::function<void(const std::string&)>& report);

// "SHIFT seconds=300 stars=2 par: passed=41 crashes=0 score=388".
std::string shift_line(double seconds, int stars, const ShiftRules::Par& par);

// The four summary lines for the session's level after `seconds` of simulation, with the
// times its generation, meshing and simulation took (also printed by a game run with
// quit-after).
std::vector<std::string> summary_lines(const LevelSession& session, double seconds, std::uint64_t generate_ms,
                                       std::uint64_t mesh_ms, std::uint64_t sim_ms);

}  // namespace HeadlessRun
