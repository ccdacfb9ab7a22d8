// Main: the game shell, the root scene object of the program. Its start-up reads the options,
// builds the texture atlas and the shared materials (once per program), creates the
// presentation objects, and then dispatches: the headless simulation run (which quits), or
// the first level (arriving with the window and the level lifecycle).
//
// The headless run (`--simtest=SECONDS`) generates one level, builds its world, and steps its
// traffic at a fixed 1/30 s flat out, with no frame in between: animations, the day and the
// traffic's own per-frame stepping stand still, so two runs with the same options repeat
// exactly. It prints four lines and asks the program to quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/options.h"
#include "scene/node.h"
#include "traffic/auto_director.h"

class LevelData;
class TrafficManager;
class WorldBuilder;

class Main : public Node {
 public:
  static constexpr double SIMTEST_DT = 1.0 / 30.0;
  static constexpr std::string_view DEFAULT_SIMTEST_SEED = "12345";

  explicit Main(Options::OptionTable args);
  ~Main() override;

  // The option table from the game's own arguments (without the program name).
  static Options::OptionTable _parse_args(int argc, const char* const* argv) {
    return Options::_parse_args(argc, argv);
  }

  // The start-up sequence; run once, after the shell has been placed in the scene tree.
  void start();

  // The headless simulation run: reads simtest, seed, chaos (and the traffic flags), prints
  // its four lines and asks to quit.
  void _run_simtest();
  // Applies no-rogues and impatient to the current traffic manager (before its setup).
  void _apply_traffic_flags();

  // Whole steps of dt in the given seconds. A quotient within a few ulps of a whole number
  // counts as that number (60 s are 1800 steps of 1/30 s); negative time gives none.
  static std::int64_t simtest_steps(double seconds, double dt = SIMTEST_DT);

  // Where printed lines go; standard output unless replaced (the tests catch them).
  std::function<void(std::string_view)> print_line;

  bool quit_requested() const { return _quit_requested; }
  int exit_code() const { return _exit_code; }

  const Options::OptionTable& args() const { return _args; }
  std::shared_ptr<LevelData> level;
  TrafficManager* traffic = nullptr;
  std::unique_ptr<AutoDirector> director;
  bool playing = false;
  std::int64_t seed_value = 0;

 private:
  void _create_presentation();
  void _quit(int code);
  void _print(const std::string& line);

  Options::OptionTable _args;
  Node* _level_root = nullptr;
  std::unique_ptr<WorldBuilder> _world;
  bool _started = false;
  bool _quit_requested = false;
  int _exit_code = 0;
};
