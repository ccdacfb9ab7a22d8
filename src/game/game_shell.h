// Main: the game shell, the root scene object of the program. Its start-up reads the options,
// builds the texture atlas and the shared materials (once per program), creates the
// presentation objects ("DayNight", "CameraRig", the HUD, the menu, the "Briefing" and the
// router that hands input to their widgets), and then dispatches: the headless simulation
// run (which quits), or the first level — on --seed in play mode, otherwise on a random seed
// in attract mode under the title menu — followed by the delayed screenshot and the
// unattended checks when they are asked for.
//
// The headless run (`--simtest=SECONDS`) generates one level, builds its world, and steps its
// traffic at a fixed 1/30 s flat out, with no frame in between: animations, the day and the
// traffic's own per-frame stepping stand still, so two runs with the same options repeat
// exactly. It prints four lines and asks the program to quit.
//
// Shell states: Starting (a level being built under the loading view; pause and back
// requests wait), Attract (title menu over a level the director plays), Briefing open (play
// held paused until the foreman's six lines are tapped through), Playing, Paused (the pause
// menu open).
//
// The shell keeps updating while the game is paused (the shadow range follows the camera
// during a briefing); the day and night cycle and the level root are pausable, and the
// director never advances while paused. As the ancestor of the level root it is updated
// before it, so the director decides before the traffic's own step of the same frame.
//
// The window side is reached only through the Platform interface (set_platform): reading the
// finished frame back for the screenshot, vibration, the clipboard and text input. Without
// one (the headless run, tests) a screenshot cannot be saved and the rest does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/options.h"
#include "platform/platform.h"
#include "scene/color.h"
#include "scene/node.h"
#include "scene/task.h"
#include "traffic/auto_director.h"
#include "traffic/simulation.h"
#include "scene/environment.h"

class Car;
class CameraRig;
class DayNightCycle;
class GuiRouter;
class Hud;
class LevelData;
class MainMenu;
class SiteBriefing;
class TrafficManager;
class WorldBuilder;
struct TrafficWorld;
class SoundDirector;
namespace audio {
class Mixer;
}

class Main : public Node {
 public:
  static constexpr std::string_view DEFAULT_SIMTEST_SEED = "12345";
  // Time-scale multipliers of the speed button.
  static constexpr std::array<int, 3> SPEEDS{1, 2, 3};
  // The camera looks at the middle of the works zone from at least this far at a level start
  // (farther where the view needs it to show both lights clear of the HUD).
  static constexpr double LEVEL_CAMERA_DISTANCE = 52.0;
  // The briefing looks at the site worker nearest the digger from this far.
  static constexpr double WORKER_CAMERA_DISTANCE = 22.0;
  // A shake dies out at this rate per scaled second and moves the view at most this many
  // metres each way.
  static constexpr double SHAKE_DECAY = 2.5;
  static constexpr double SHAKE_OFFSET = 0.4;
  static constexpr double CRASH_SHAKE = 1.0;
  static constexpr int CRASH_VIBRATION_MS = 250;
  static constexpr double LANDSLIDE_SHAKE = 0.7;
  static constexpr int LANDSLIDE_VIBRATION_MS = 150;
  static constexpr Color STUCK_TOAST_COLOR{1.0F, 0.6F, 0.2F};
  static constexpr Color LANDSLIDE_TOAST_COLOR{0.85F, 0.6F, 0.35F};
  // Exit status when the screenshot asked for could not be written.
  static constexpr int SCREENSHOT_FAILED = 1;
  // Exit status of an unattended check that could not do its job (a tap point off the view or
  // under the HUD, no car in CHECK_MAX_FRAMES frames) or whose result was not the expected one.
  static constexpr int CHECK_FAILED = 1;
  static constexpr int CHECK_MAX_FRAMES = 3600;
  // Injected press and release lie this far apart on the event clock, one frame at 60 Hz.
  static constexpr std::uint64_t INJECTED_TAP_MS = 17;
  // When the program ends itself, a crash or other event still sounding rings out this long
  // at most before the sound output closes (a crash lasts 2.2 s).
  static constexpr double CLOSE_RING_SECONDS = 2.5;

  explicit Main(Options::OptionTable args);
  ~Main() override;

  // The option table from the game's own arguments (without the program name).
  static Options::OptionTable _parse_args(int argc, const char* const* argv) {
    return Options::_parse_args(argc, argv);
  }

  // The window side; may be null. Must outlive the shell's use of it.
  void set_platform(Platform* platform) { _platform = platform; }

  // The start-up sequence; run once, after the shell has been placed in the scene tree. The
  // headless run completes inside it; otherwise the first level start begins here and goes
  // on over the next frames.
  void start();

  // Starts a level on the seed, in play mode or (play false) in attract mode. Spans several
  // frames: the previous level runs on for two frames, then the new one replaces it in one go.
  Task start_level(std::int64_t new_seed, bool play);
  // Whether the first level start has completed (never in the headless run).
  bool first_level_started() const { return _first_level_started; }
  // Whether a level start is under way (from its first step until the level runs).
  bool level_starting() const { return _starting; }

  // The headless simulation run: reads simtest, seed, chaos (and the traffic flags), prints
  // its four lines and asks to quit.
  void _run_simtest();
  // Applies no-rogues and impatient to the current traffic manager (before its setup).
  void _apply_traffic_flags();

  // The shell's per-frame duties: the simulation's steps for the frame's time, the HUD, the
  // shadow range, the camera shake.
  void update(double dt) override;

  // Close, background and back requests from the platform.
  void handle_app_notification(AppNotification note);
  // One input event from the device or injected by a check, in routing order: the briefing
  // (while open it takes every touch press), the overlays' widgets, then the camera rig. An
  // Escape key no widget wanted is the desktop's back request.
  void handle_input(const InputEvent& event);

  // What the renderer draws the frame with: the day and night cycle's environment.
  const Environment& environment() const;

  // Where printed lines go; standard output unless replaced (the tests catch them).
  std::function<void(std::string_view)> print_line;
  // Where problems are reported; standard error unless replaced.
  std::function<void(std::string_view)> print_error;

  bool quit_requested() const { return _quit_requested; }
  int exit_code() const { return _exit_code; }
  // Asks the program to end with this exit status at the end of the frame.
  void _quit(int code);

  const Options::OptionTable& args() const { return _args; }
  DayNightCycle* day_night = nullptr;
  CameraRig* rig = nullptr;
  Hud* hud = nullptr;
  MainMenu* menu = nullptr;
  SiteBriefing* briefing = nullptr;
  // Hands pointer and key input to the overlays' widgets.
  GuiRouter* gui = nullptr;
  std::shared_ptr<LevelData> level;
  TrafficManager* traffic = nullptr;
  std::unique_ptr<AutoDirector> director;
  // The level's traffic and director stepped together; none before the first level.
  std::unique_ptr<Simulation> simulation;
  bool playing = false;
  std::int64_t seed_value = 0;

  // The game's sound: the director feeding a mixer, or none (silent: the headless run, the
  // tests, a machine without a sound device). A window's platform gets its own mixer at
  // start; set_audio plays through another one (an offline recording), which must outlive
  // the shell's use of it.
  SoundDirector* sound = nullptr;
  void set_audio(audio::Mixer* mixer);
  // Whether the sound is off (--mute, or M pressed; remembered beside the saved levels).
  bool muted() const { return _muted; }
  void _toggle_mute();

  Node* level_root() const { return _level_root; }
  int speed_index() const { return _speed_index; }
  double shake() const { return _shake; }

  // --- handlers, public for tests ---
  // Starts a level from a menu's request, unless one is being built already.
  void _request_level(std::int64_t new_seed);
  void _focus_on_worker();
  // Frames both lights in the view, clear of the HUD (not with the cam option).
  void _frame_start_view();
  void _on_briefing_finished();
  void _pause();
  void _resume();
  void _set_speed(int index);
  void _cycle_speed();
  // Records the current level's score when it is played (not in attract mode).
  void _save_score();
  // Whether an overlay covers the screen position, so a touch there is not the view's.
  bool _ui_covers(const glm::vec2& screen) const;
  void _on_tapped(const glm::vec2& screen);
  void _on_crash(const glm::vec3& place);
  void _on_rogue(Car* car);
  void _on_stuck(Car* car, std::string_view reason);
  void _on_landslide(const glm::vec3& place);
  // Starts a shake of the given amount (replacing one in progress) and a vibration.
  void _shake_camera(double amount, int vibration_ms);

 private:
  void _create_presentation();
  // The dispatch after the presentation objects exist: the first level, then the screenshot.
  Task _start_first_level();
  Task _take_screenshot_later(std::string path, double delay);
  // The unattended checks: they drive the game through its real input route.
  Task _run_taptest();
  Task _run_brief_test();

 public:
  // A touch of finger 0 pressed and, one frame later, released at the view position, through
  // handle_input; completes one frame after the release.
  Task _fake_tap(glm::vec2 at);
  // What the traffic needs of the level's world (its digger, prop objects and remesh).
  TrafficWorld _traffic_world() const;
  // Whether a world point shows inside the view (in front of the camera).
  bool _on_view(const glm::vec3& world, glm::vec2* screen) const;

 private:
  // The four summary lines of a headless run, for the current level after `seconds` of
  // simulation (also printed by a game run with quit-after).
  void _print_summary(double seconds, std::uint64_t generate_ms, std::uint64_t mesh_ms, std::uint64_t sim_ms);
  // Opens the platform's sound output (a window's platform only) and starts the director.
  void _open_audio();
  void _print(const std::string& line);
  void _report(const std::string& line);

  Options::OptionTable _args;
  Platform* _platform = nullptr;
  Node* _level_root = nullptr;
  std::unique_ptr<WorldBuilder> _world;
  // The builder of the level just replaced, released once its scene objects are gone.
  std::unique_ptr<WorldBuilder> _previous_world;
  int _speed_index = 0;
  // When the current level started to run, and how long its generation and meshing took.
  std::uint64_t _level_started_ms = 0;
  std::array<std::uint64_t, 2> _level_timings{};
  double _shake = 0.0;
  bool _started = false;
  bool _first_level_started = false;
  bool _starting = false;
  bool _quit_requested = false;
  int _exit_code = 0;
  std::unique_ptr<audio::Mixer> _mixer;
  bool _audio_open = false;
  bool _muted = false;
  bool _closed_by_player = false;
};
