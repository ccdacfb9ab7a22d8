// Main: the game shell, the root scene object of the program. It puts the game's parts
// together and runs through its states; the parts live in files of their own:
//   - headless_run: the `--simtest` run, which builds no presentation objects at all;
//   - level_session: one level as it runs (the level, its world, traffic, director, root);
//   - game_feedback: the level's events told to the player (toast, chime, shake, vibration);
//   - sound_output: the sound device (open, pause, mute, ring out);
//   - unattended_checks: the tap check, the briefing check, injected taps, the screenshot;
//   - shift_session, shift_run: the level's shift, its par, its taps; shift_flow.cpp holds the
//     shell's side of it (the end of a shift, the report and its buttons, sharing, replays,
//     today's shift).
//
// Its start-up reads the options and builds the texture atlas and the shared materials (once
// per program). The headless run then completes at once and asks to quit. Otherwise the shell
// creates the presentation objects ("DayNight", "CameraRig", the HUD, the menu, the
// "Briefing" and the router that hands input to their widgets) and starts the first level —
// on --seed in play mode, otherwise on a random seed in attract mode under the title menu —
// followed by the delayed screenshot and the unattended checks when they are asked for.
//
// Shell states: Starting (a level being built under the loading view; pause and back
// requests wait), Attract (title menu over a level the director plays), Briefing open (play
// held paused until the foreman's six lines are tapped through), Playing, Paused (the pause
// menu open), Shift over (held paused behind the shift report until one of its buttons: the
// next shift, the same again, or KEEP GOING into the endless game on the same level).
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
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/frame_client.h"
#include "game/game_settings.h"
#include "game/headless_run.h"
#include "game/level_session.h"
#include "core/daily_shift.h"
#include "game/options.h"
#include "game/shift_session.h"
#include "game/sound_output.h"
#include "platform/platform.h"
#include "scene/environment.h"
#include "scene/node.h"
#include "scene/task.h"
#include "ui/settings_panel.h"

class CameraRig;
class DayNightCycle;
class GameFeedback;
class GuiRouter;
class Hud;
class MainMenu;
class SiteBriefing;
class ShiftReport;
class SoundDirector;
struct Replay;
namespace audio {
class Mixer;
}

class Main : public Node, public FrameClient {
 public:
  static constexpr std::string_view DEFAULT_SIMTEST_SEED = HeadlessRun::DEFAULT_SEED;
  // Time-scale multipliers of the speed button.
  static constexpr std::array<int, 3> SPEEDS{1, 2, 3};
  // The camera looks at the middle of the works zone from at least this far at a level start
  // (farther where the view needs it to show both lights clear of the HUD).
  static constexpr double LEVEL_CAMERA_DISTANCE = 52.0;
  // The briefing looks at the site worker nearest the digger from this far.
  static constexpr double WORKER_CAMERA_DISTANCE = 22.0;
  // Exit status when the screenshot asked for could not be written.
  static constexpr int SCREENSHOT_FAILED = 1;
  // Exit status of an unattended check that could not do its job (a tap point off the view or
  // under the HUD, no car in CHECK_MAX_FRAMES frames) or whose result was not the expected one.
  static constexpr int CHECK_FAILED = 1;
  static constexpr int CHECK_MAX_FRAMES = 3600;

  explicit Main(Options::OptionTable args);
  ~Main() override;

  // The option table from the game's own arguments (without the program name).
  static Options::OptionTable parse_args(int argc, const char* const* argv) {
    return Options::parse_args(argc, argv);
  }
  const Options::OptionTable& args() const { return _args; }

  // The window side; may be null. Must outlive the shell's use of it.
  void set_platform(Platform* platform) { _platform = platform; }
  Platform* platform() const { return _platform; }

  // The start-up sequence; run once, after the shell has been placed in the scene tree. The
  // headless run completes inside it; otherwise the first level start begins here and goes
  // on over the next frames.
  void start();

  // Which level to start, and as what: a seed (with the text it was typed as), today's shift
  // (its date), or a recorded shift to watch.
  struct LevelChoice {
    std::int64_t seed = 0;
    std::string seed_text;
    std::optional<DailyShift::Date> daily;
    std::shared_ptr<const Replay> replay;

    static LevelChoice of_seed(std::int64_t seed) {
      LevelChoice choice;
      choice.seed = seed;
      return choice;
    }
  };

  // Starts a level on the seed, in play mode or (play false) in attract mode. Spans several
  // frames: the previous level runs on for two frames, then the new one replaces it in one go.
  Task start_level(std::int64_t new_seed, bool play);
  Task start_level(LevelChoice choice, bool play);
  // Starts a level from a menu's request, unless one is being built already.
  void request_level(std::int64_t new_seed);
  void request_level(LevelChoice choice);
  // Whether the first level start has completed (never in the headless run).
  bool first_level_started() const { return _first_level_started; }
  // Whether a level start is under way (from its first step until the level runs).
  bool level_starting() const { return _starting; }

  // The shell's per-frame duties: the simulation's steps for the frame's time, the HUD, the
  // shadow range, the camera shake.
  void update(double dt) override;

  // Close, background and back requests from the platform.
  void handle_app_notification(AppNotification note) override;
  // One input event from the device or injected by a check, in routing order: the briefing
  // (while open it takes every touch press), the overlays' widgets, then the camera rig. An
  // Escape key no widget wanted is the desktop's back request.
  void handle_input(const InputEvent& event) override;
  // What the renderer draws the frame with: the day and night cycle's environment.
  const Environment& environment() const override;

  // Where printed lines go; standard output unless replaced (the tests catch them).
  void set_print_line(std::function<void(std::string_view)> to) { _print_line = std::move(to); }
  // Where problems are reported; standard error unless replaced.
  void set_print_error(std::function<void(std::string_view)> to) { _print_error = std::move(to); }
  void print(const std::string& line) const;
  void report(const std::string& line) const;

  bool quit_requested() const override { return _quit_requested; }
  int exit_code() const override { return _exit_code; }
  // Asks the program to end with this exit status at the end of the frame.
  void quit(int code);

  // Pause and resume (the pause button, Back, Escape): refused while a level is being built
  // or the briefing holds play.
  void pause();
  void resume();
  void set_speed(int index);
  void cycle_speed();
  int speed_index() const { return _speed_index; }

  // The presentation objects; none in the headless run.
  DayNightCycle* day_night() const { return _day_night; }
  CameraRig* rig() const { return _rig; }
  Hud* hud() const { return _hud; }
  MainMenu* menu() const { return _menu; }
  SiteBriefing* briefing() const { return _briefing; }
  GuiRouter* gui() const { return _gui; }
  SettingsPanel* settings_panel() const { return _settings_panel; }

  // The current level; none before the first.
  const LevelSession& session() const { return _session; }
  const std::shared_ptr<LevelData>& level() const { return _session.level(); }
  TrafficManager* traffic() const { return _session.traffic(); }
  AutoDirector* director() const { return _session.director(); }
  Simulation* simulation() const { return _session.simulation(); }
  Node* level_root() const { return _session.root(); }
  std::int64_t seed() const { return _session.seed(); }
  // Whether the level is played (not in attract mode under the title menu).
  bool playing() const { return _playing; }
  // The level's shift (none in attract mode and in the endless game); a replay being watched.
  ShiftSession* shift() const { return _shift.get(); }
  bool watching() const { return _choice.replay != nullptr; }
  const LevelChoice& choice() const { return _choice; }
  ShiftReport* report() const { return _report; }

  // The level's events told to the player; none in the headless run.
  GameFeedback* feedback() const { return _feedback.get(); }
  double shake() const;

  // Whether a world point shows inside the view (in front of the camera); where it shows.
  bool on_view(const glm::vec3& world, glm::vec2* screen) const;

  // The game's sound: the director feeding a mixer, or none (silent: the headless run, the
  // tests, a machine without a sound device). A window's platform gets its own mixer at
  // start; set_audio plays through another one (an offline recording), which must outlive
  // the shell's use of it.
  SoundDirector* sound() const { return _sound; }
  void set_audio(audio::Mixer* mixer);
  // Whether the sound is off (--mute, or M pressed; remembered beside the saved levels).
  bool muted() const { return _sound_output.muted(); }
  void toggle_mute();

  // The settings in force for this run (the settings file's, with the options' in their place).
  const GameSettings& settings() const { return _settings; }
  // The player changed the settings (the settings panel): they apply at once and are saved,
  // the options given for the run excepted.
  void change_settings(const GameSettings& next);
  // Where the quality setting goes: the renderer's (set by the program that owns it).
  void set_quality_output(std::function<void(Quality::Choice)> to) { _quality_output = std::move(to); }

 private:
  // The tests reach the shell's insides only through ShellSeam (game/shell_seam.h).
  friend struct ShellSeam;

  void _run_headless();
  void _create_presentation();
  void _connect_camera();
  void _connect_overlays();
  // The dispatch after the presentation objects exist: the first level, then the screenshot
  // and the checks.
  Task _start_first_level();
  // The level's parts that show it and play it, once its world and traffic are built.
  Task _present_level(bool play);
  // Holds a level just started on the briefing until it is tapped through.
  Task _open_briefing();
  void _focus_on_worker();
  // Frames both lights in the view, clear of the HUD (not with the cam option); at
  // kept_distance where both lights are clear there.
  void _frame_start_view(std::optional<double> kept_distance = std::nullopt);
  // The start view again for the screen as it is now (Home, a double tap, a new window size):
  // the briefing's close-up while it is open; keep_zoom keeps the player's zoom where it fits.
  void _reframe_view(bool keep_zoom);
  void _on_briefing_finished();
  void _refresh_hud();
  // The HUD's aids for the core skill, from the level as it stands (play mode).
  void _feed_aids();
  // Records the current level's score when it is played (not in attract mode).
  void _save_score();
  // Whether an overlay covers the screen position, so a touch there is not the view's.
  bool _ui_covers(const glm::vec2& screen) const;
  void _on_tapped(const glm::vec2& screen);

  // --- the shift (shift_flow.cpp) ---
  // The traffic flags of the level: a replay's own, else the options'.
  Options::TrafficFlags _traffic_flags() const;
  // What the command line asks to play first, if anything: a replay, today's shift, a seed.
  std::optional<LevelChoice> _first_choice();
  // The choice for a seed the menu asks for, with the text it was typed as when it was typed.
  LevelChoice _choice_for_menu_seed(std::int64_t seed) const;
  LevelChoice _today() const;
  // A level in play gets its shift (not the endless game), once its traffic runs.
  void _begin_shift(Simulation& simulation);
  // Each frame: par's slice, the time left, the end of the shift when it is due.
  void _shift_frame();
  void _end_shift();
  void _keep_going();
  void _share();
  void _save_replay(const ShiftSession::Result& result);
  // The title menu's streak line, as it stands today.
  void _refresh_streak();
  // Whether the recorded shift plays the same here; the reason when it does not.
  std::optional<std::string> _replay_problem(const Replay& replay) const;
  void _connect_report();
  // --- settings ---
  void _load_settings();
  void _connect_settings();
  // Hands the settings in force to the sound, the renderer, the lights and the menus.
  void _apply_settings();
  // Losing sight of the game or the keys: a level in play pauses (the pause menu opens) and
  // its score is saved; it resumes only when the player resumes it.
  void _pause_unseen();
  // The settings panel's rows for the settings in force, and the settings a press makes.
  SettingsPanel::View _settings_view() const;
  GameSettings _changed(const SettingsPanel::Change& change) const;

  Options::OptionTable _args;
  std::function<void(std::string_view)> _print_line;
  std::function<void(std::string_view)> _print_error;
  Platform* _platform = nullptr;

  DayNightCycle* _day_night = nullptr;
  CameraRig* _rig = nullptr;
  Hud* _hud = nullptr;
  MainMenu* _menu = nullptr;
  SiteBriefing* _briefing = nullptr;
  GuiRouter* _gui = nullptr;  // hands pointer and key input to the overlays' widgets
  ShiftReport* _report = nullptr;
  SettingsPanel* _settings_panel = nullptr;

  LevelSession _session;
  std::unique_ptr<GameFeedback> _feedback;
  SoundOutput _sound_output;
  SoundDirector* _sound = nullptr;
  GameSettings _saved_settings;  // as the settings file keeps them
  GameSettings _settings;        // in force: the options' in place of the file's
  std::function<void(Quality::Choice)> _quality_output;

  bool _playing = false;
  LevelChoice _choice;  // the level running now
  std::unique_ptr<ShiftSession> _shift;
  // The replay of the shift that ended last (the one being watched, when watching): what a
  // shared web address carries.
  std::shared_ptr<const Replay> _shift_replay;
  // The step the quit-after option ends the level at, if given.
  std::optional<std::int64_t> _quit_after_steps;
  int _speed_index = 0;
  // When the current level started to run, and how long its generation and meshing took.
  std::uint64_t _level_started_ms = 0;
  std::array<std::uint64_t, 2> _level_timings{};
  bool _started = false;
  bool _first_level_started = false;
  bool _starting = false;
  bool _quit_requested = false;
  int _exit_code = 0;
};
