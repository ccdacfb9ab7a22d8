#include "game/game_shell.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "core/seed_util.h"
#include "game/game_feedback.h"
#include "game/level_framing.h"
#include "game/play_aids.h"
#include "game/replay.h"
#include "game/sound_director.h"
#include "game/text_format.h"
#include "game/unattended_checks.h"
#include "gui/router.h"
#include "level/level_data.h"
#include "scene/scene_tree.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/settings_panel.h"
#include "ui/shift_report.h"
#include "ui/site_briefing.h"
#include "ui/ui_kit.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/day_night_cycle.h"
#include "world/world_builder.h"

namespace {

void print_to(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

Main::Main(Options::OptionTable args)
    : Node("main"),
      _args(std::move(args)),
      _print_line([](std::string_view line) { print_to(stdout, line); }),
      _print_error([](std::string_view line) { print_to(stderr, line); }),
      _sound_output([this](const std::string& line) { report(line); }) {
  process_mode = ProcessMode::ALWAYS;
}

Main::~Main() = default;

// --- start-up ---

void Main::start() {
  if (_started || tree() == nullptr) return;
  _started = true;
  // The atlas and the shared materials live for the whole program; the model library's
  // cached meshes point at these materials, so they are made only once.
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
  if (Options::has(_args, "simtest")) {
    _run_headless();
    return;
  }
  _load_settings();
  _create_presentation();
  // No text field has the keyboard yet: no on-screen keyboard until the seed field asks.
  if (_platform != nullptr) _platform->set_text_input(false);
  _sound_output.load_muted(_args);
  // A window's platform plays through a mixer of its own, unless set_audio gave one already.
  if (_sound == nullptr) {
    if (audio::Mixer* mixer = _sound_output.open(_platform)) set_audio(mixer);
  }
  if (_sound != nullptr) _sound->set_muted(muted());
  _hud->set_muted(muted());
  _apply_settings();
  tree()->start(_start_first_level(), this);
}

void Main::_run_headless() {
  const HeadlessRun::Outcome outcome = HeadlessRun::run(_args, *this, _session, [this](const std::string& l) { report(l); });
  for (const std::string& line : outcome.lines) print(line);
  quit(outcome.exit_code);
}

void Main::_create_presentation() {
  _day_night = make_child<DayNightCycle>("DayNight");
  // The clock, the sky and the lamps stand still while the game is paused.
  _day_night->process_mode = ProcessMode::PAUSABLE;
  _rig = make_child<CameraRig>("CameraRig");  // keeps updating while paused (its own setting)
  _hud = make_child<Hud>();
  _menu = make_child<MainMenu>();
  _briefing = make_child<SiteBriefing>();
  _report = make_child<ShiftReport>();
  _gui = make_child<GuiRouter>();
  _connect_camera();
  _connect_overlays();
  _connect_report();
  _connect_settings();
  _feedback = std::make_unique<GameFeedback>(GameFeedback::Outputs{
      _hud, _rig, [this] { return _playing; }, [this] { return _sound; }, [this] { return _platform; },
      [this](const glm::vec3& world, glm::vec2* at) { return on_view(world, at); }});
}

void Main::_connect_camera() {
  _rig->tapped.connect(*this, [this](glm::vec2 at) { _on_tapped(at); });
  _rig->ui_blocker = [this](const glm::vec2& at) { return _ui_covers(at); };
  _rig->clock_ms = [this] { return SceneTree::real_time_ms_of(*this); };
  _rig->key_down = [this](Key key) { return _platform != nullptr && _platform->is_key_down(key); };
  // While the seed field has the keyboard, keys type instead of moving the view.
  _rig->text_focus = [this] { return _gui->has_text_focus(); };
  // The view keeps to the map; Home and a double tap on empty ground go back to the start
  // view, and a resized window or a turned phone frames the level again for the new screen.
  _rig->keep_map_in_view = true;
  _rig->tap_hits_target = [this](const glm::vec2& at) {
    return traffic() != nullptr && traffic()->pick_tap(at, _rig->camera()).kind != TapTarget::NONE;
  };
  _rig->on_recentre = [this] { _reframe_view(false); };
  _rig->on_view_resized = [this] { _reframe_view(true); };
}

void Main::_connect_overlays() {
  _hud->pause_pressed.connect(*this, [this] { pause(); });
  _hud->recentre_pressed.connect(*this, [this] { _rig->recentre(); });  // as Home does
  _hud->speed_pressed.connect(*this, [this] { cycle_speed(); });
  _hud->set_clipboard = [this](const std::string& text) {
    if (_platform != nullptr) _platform->set_clipboard_text(text);
  };
  _menu->play_requested.connect(*this, [this](std::int64_t seed) { request_level(_choice_for_menu_seed(seed)); });
  _menu->today_requested.connect(*this, [this] { request_level(_today()); });
  _menu->resume_requested.connect(*this, [this] { resume(); });
  _menu->restart_requested.connect(*this, [this] { request_level(_choice); });
  _briefing->finished.connect(*this, [this] { _on_briefing_finished(); });

  // The widgets' input: the menu in front, then the shift report, the briefing (whose widgets
  // all let the pointer through), then the HUD; the tooltip in the kit's look.
  _gui->add_layer(*_hud);
  _gui->add_layer(*_briefing);
  _gui->add_layer(*_report);
  _gui->add_layer(*_menu);
  _gui->set_tooltip_theme(UiKit::make_theme());
  _gui->clock_ms = [this] { return SceneTree::real_time_ms_of(*this); };
  _gui->clipboard_text = [this] { return _platform != nullptr ? _platform->clipboard_text() : std::string(); };
  _gui->text_input_wanted.connect(*this, [this](bool on) {
    if (_platform != nullptr) _platform->set_text_input(on);
  });
}

Task Main::_start_first_level() {
  LevelChoice first;
  bool play = true;
  // The checks play a level of their own: under the title menu no tap would reach the traffic.
  if (Options::has(_args, "brief-test") || (Options::has(_args, "taptest") && !Options::has(_args, "seed"))) {
    first.seed_text = Options::value_or(_args, "seed", DEFAULT_SIMTEST_SEED);
    first.seed = SeedUtil::parse(first.seed_text);
  } else if (std::optional<LevelChoice> asked = _first_choice()) {
    first = std::move(*asked);
  } else {
    first.seed = SeedUtil::random_seed();
    play = false;
  }
  Task level_start = start_level(std::move(first), play);
  co_await level_start;
  _first_level_started = true;
  if (!play) {
    _refresh_streak();
    _menu->open(MainMenu::Mode::TITLE, seed());
  }

  if (Options::has(_args, "screenshot")) {
    tree()->start(UnattendedChecks::screenshot_later(*this, Options::value_or(_args, "screenshot", ""),
                                                     Options::shot_delay(_args)),
                  this);
  }
  if (Options::has(_args, "taptest")) {
    tree()->start(UnattendedChecks::tap_check(*this), this);
  } else if (Options::has(_args, "brief-test")) {
    tree()->start(UnattendedChecks::brief_check(*this), this);
  }
}

// --- sound ---

void Main::set_audio(audio::Mixer* mixer) {
  if (_sound != nullptr) _sound->queue_free();
  _sound = nullptr;
  if (mixer == nullptr) return;
  SoundScene scene;
  scene.rig = [this] { return _rig; };
  scene.day_night = [this] { return _day_night; };
  scene.overlays = [this] { return std::vector<Node*>{_hud, _menu, _briefing}; };
  scene.playing = [this] { return _playing; };
  scene.traffic = [this] { return traffic(); };
  scene.seed = [this] { return seed(); };
  _sound = make_child<SoundDirector>(std::move(scene), *mixer);
  _sound->set_muted(muted());
}

void Main::toggle_mute() {
  _sound_output.toggle_muted();
  if (_sound != nullptr) _sound->set_muted(muted());
  if (_hud != nullptr) _hud->set_muted(muted());
}

// --- levels ---

void Main::request_level(std::int64_t new_seed) { request_level(LevelChoice::of_seed(new_seed)); }

void Main::request_level(LevelChoice choice) {
  if (_starting || tree() == nullptr) return;
  tree()->start(start_level(std::move(choice), true), this);
}

Task Main::start_level(std::int64_t new_seed, bool play) { return start_level(LevelChoice::of_seed(new_seed), play); }

Task Main::start_level(LevelChoice choice, bool play) {
  _starting = true;
  _save_score();
  _briefing->dismiss();
  _report->close();
  _hud->set_corner_buttons_visible(true);
  tree()->set_paused(false);
  _menu->show_loading();
  _hud->set_visible(false);
  _hud->clear_messages();  // the last level's hint or toast has nothing to say about the next

  // The previous level, if any, runs on under the loading view for two frames.
  co_await tree()->next_frame();
  co_await tree()->next_frame();

  _shift.reset();
  _shift_replay.reset();
  _choice = std::move(choice);
  const std::int64_t new_seed = _choice.seed;
  _session.replace(*this);
  _level_timings = _session.generate_and_build(new_seed);
  print(text_format("Level %" PRId64 ": generate %" PRIu64 " ms, mesh %" PRIu64 " ms", new_seed, _level_timings[0],
                    _level_timings[1]));
  _day_night->set_lamp_lights(_session.world()->lamp_lights);
  _day_night->mist().set_ground(level()->grid);
  _feedback->listen_to(_session.add_traffic(_traffic_flags(), true), *this);

  co_await _present_level(play);

  Simulation& simulation = _session.add_simulation();
  simulation.set_interpolated(true);  // drawn: the moving things glide between the steps
  _level_started_ms = SceneTree::real_time_ms_of(*this);
  _quit_after_steps.reset();
  if (const std::optional<double> quit_after = Options::quit_after_seconds(_args)) {
    _quit_after_steps = Simulation::steps_in(*quit_after);
    simulation.set_step_limit(*_quit_after_steps);
  }
  if (play) _begin_shift(simulation);
  set_speed(0);
  _starting = false;
}

Task Main::_present_level(bool play) {
  // The view is framed once the HUD shows (its panels must not cover the lights); until then
  // the works from the usual distance.
  _rig->view_yaw = LevelFraming::yaw_for_view(tree()->view_size());
  if (const std::optional<Options::CameraFocus> cam = Options::camera_focus(_args)) {
    _rig->focus(glm::vec3(static_cast<float>(cam->x), 0.0F, static_cast<float>(cam->z)), cam->distance);
  } else {
    _rig->focus(LevelFraming::works_middle(*level()), LEVEL_CAMERA_DISTANCE);
  }
  _day_night->set_hour(Options::start_hour(_args));

  _playing = play;
  _rig->attract = !play;
  if (!play) {
    // The menu keeps its loading view until the caller opens the title menu.
    _session.add_director();
    _frame_start_view();
    co_return;
  }
  // Watching someone's shift is not a play of the level.
  if (!watching()) SavedLevels::record_play(seed(), _choice.seed_text);
  // A replay's lights are its own: the director's when it ran them, else the recorded taps.
  if (watching() ? _choice.replay->director : Options::has(_args, "auto")) _session.add_director();
  _menu->close();
  _hud->set_visible(true);
  _refresh_hud();
  _frame_start_view();
  if (Options::should_brief(_args) && !watching()) {
    co_await _open_briefing();
  } else {
    _hud->show_start_hint();
  }
}

Task Main::_open_briefing() {
  _focus_on_worker();
  traffic()->running = false;
  _refresh_hud();
  _hud->set_corner_buttons_visible(false);
  co_await tree()->next_frame();
  tree()->set_paused(true);
  const std::optional<std::int64_t> line = Options::brief_line(_args);
  _briefing->open(line ? static_cast<int>(std::clamp<std::int64_t>(*line, -1, SiteBriefing::LINE_COUNT)) : 0);
}

void Main::_focus_on_worker() {
  if (level()) _rig->focus(LevelFraming::briefing_worker(*level()), WORKER_CAMERA_DISTANCE);
}

void Main::_frame_start_view(std::optional<double> kept_distance) {
  TrafficManager* lights = traffic();
  if (!level() || lights == nullptr || Options::camera_focus(_args)) return;
  // A shift's time left shows from its first frame, beside the seed: frame with it in place.
  if (_playing && _shift == nullptr) {
    const double shift_seconds = watching() ? _choice.replay->shift_seconds : Options::shift_seconds(_args);
    if (shift_seconds > 0.0) _hud->set_shift_left(shift_seconds);
  }
  const StartView view = LevelFraming::frame_for_hud(
      *level(), {lights->lights[EAST]->tap_point(), lights->lights[WEST]->tap_point()}, tree()->view_size(), *_hud,
      kept_distance, {lights->lights[EAST]->hint(), lights->lights[WEST]->hint()});
  _rig->view_yaw = view.yaw;
  _rig->focus(view.pivot, view.distance);
}

void Main::_reframe_view(bool keep_zoom) {
  // A level being built frames itself once it shows, for the screen as it is then.
  if (_starting || !level() || tree() == nullptr) return;
  if (_briefing != nullptr && _briefing->is_open()) {
    // The briefing's close-up of the foreman, turned for the new screen.
    _rig->view_yaw = LevelFraming::yaw_for_view(tree()->view_size());
    _focus_on_worker();
    return;
  }
  const std::optional<double> chosen =
      keep_zoom && _rig->zoomed_by_player() ? std::optional(_rig->distance) : std::nullopt;
  _frame_start_view(chosen);
  // Kept, the zoom stays the player's for the next turn of the phone too.
  if (chosen && _rig->distance == *chosen) _rig->set_zoomed_by_player(true);
}

void Main::_on_briefing_finished() {
  if (traffic() != nullptr) traffic()->running = true;
  // The briefing looked at the foreman; play starts with both lights in view, clear of the
  // corner buttons that come back with it.
  _hud->set_corner_buttons_visible(true);
  _frame_start_view();
  tree()->set_paused(false);
  _hud->show_start_hint();
}

// --- play ---

void Main::pause() {
  if (!_playing || _starting || _briefing == nullptr || _briefing->is_open() || _report->is_open()) return;
  tree()->set_paused(true);
  _menu->open(MainMenu::Mode::PAUSE, seed());
}

void Main::resume() {
  // The shift report holds the game paused until one of its buttons is pressed.
  if (_starting || _briefing == nullptr || _briefing->is_open() || _report->is_open()) return;
  tree()->set_paused(false);
  _menu->close();
}

void Main::_feed_aids() {
  const PlayAids::Frame aids = PlayAids::read(*traffic(), _rig->camera(), tree()->view_size());
  _hud->set_light_aids(aids.lights);
  _hud->set_lane_clear(aids.lane_clear);
  _hud->set_edge_markers(aids.markers);
  _hud->set_keep_clear(aids.keep_clear);
}

void Main::_refresh_hud() {
  const TrafficManager& t = *traffic();
  _hud->refresh(seed(), _day_night->clock_text(), t.score(), t.passed, t.crashes);
}

void Main::update(double dt) {
  // The builder of the level replaced last frame: its scene objects are gone now.
  _session.release_previous();
  // Records kept back while another HOBRANE was saving (never waits; every two seconds at most).
  SavedLevels::retry_pending();
  if (traffic() == nullptr || _rig == nullptr) return;
  // The level's fixed steps for this frame's scaled time: the director decides in each step,
  // before the traffic moves. Paused, or held by the briefing, nothing advances.
  Simulation* simulation = _session.simulation();
  if (simulation != nullptr && traffic()->running && !tree()->paused()) {
    simulation->advance(dt);
    if (_quit_after_steps && simulation->steps() >= *_quit_after_steps && !_quit_requested) {
      const std::uint64_t sim_ms = SceneTree::real_time_ms_of(*this) - _level_started_ms;
      for (const std::string& line :
           HeadlessRun::summary_lines(_session, simulation->seconds(), _level_timings[0], _level_timings[1], sim_ms)) {
        print(line);
      }
      quit(0);
    }
  }
  // The picture is drawn between the last two steps. Paused, the time left over stays as it
  // was, and so does the picture.
  if (simulation != nullptr) tree()->set_step_blend(simulation->steps(), simulation->alpha());
  _shift_frame();
  if (_playing) {
    _refresh_hud();
    _feed_aids();
  }
  _day_night->set_shadow_distance(DayNightCycle::shadow_distance_for(_rig->distance));
  _feedback->update(dt);
  _feedback->track_honking(*traffic());
}

void Main::handle_app_notification(AppNotification note) {
  switch (note) {
    case AppNotification::CLOSE:
      _save_score();
      _sound_output.closed_by_player();
      quit(0);
      break;
    case AppNotification::BACKGROUND:
      _save_score();
      _pause_unseen();
      _sound_output.pause(true);
      break;
    case AppNotification::FOREGROUND:
      // The sound comes back; play waits for the player's RESUME.
      _sound_output.pause(false);
      break;
    case AppNotification::FOCUS_LOST:
      if (_settings.pause_on_focus_loss) {
        _save_score();
        _pause_unseen();
      }
      break;
    case AppNotification::FOCUS_GAINED:
      break;
    case AppNotification::BACK:
      // Back from the settings goes to the menu that opened them.
      if (_settings_panel != nullptr && _settings_panel->is_open()) {
        _settings_panel->close();
        break;
      }
      // While a level is being built there is nothing to pause yet, and no menu to leave.
      if (_starting || _briefing == nullptr || _briefing->is_open() || tree() == nullptr) break;
      if (_playing && !tree()->paused()) {
        pause();
      } else if (tree()->paused()) {
        resume();
      }
      break;
  }
}

void Main::handle_input(const InputEvent& event) {
  if (_briefing != nullptr && _briefing->handle_input(event)) return;
  if (_gui != nullptr && _gui->handle_input(event)) return;
  if (event.type == InputEvent::Type::KEY && event.key == Key::M && event.pressed && !event.echo) {
    toggle_mute();
    return;
  }
  // Desktops have no back button: Escape, when no widget wanted it, is the back request.
  if (event.type == InputEvent::Type::KEY && event.key == Key::ESCAPE && event.pressed && !event.echo) {
    handle_app_notification(AppNotification::BACK);
    return;
  }
  if (_rig != nullptr) _rig->handle_input(event);
}

const Environment& Main::environment() const {
  static const Environment NONE{};
  return _day_night != nullptr ? _day_night->environment() : NONE;
}

void Main::set_speed(int index) {
  const int count = static_cast<int>(SPEEDS.size());
  _speed_index = ((index % count) + count) % count;
  const std::optional<std::int64_t> forced = Options::speed_override(_args);
  const std::int64_t shown = forced ? *forced : SPEEDS[static_cast<std::size_t>(_speed_index)];
  const double multiplier =
      forced ? static_cast<double>(*forced) : static_cast<double>(SPEEDS[static_cast<std::size_t>(_speed_index)]);
  if (tree() != nullptr) tree()->set_time_scale(multiplier);
  if (_hud != nullptr) _hud->set_speed(shown);
}

void Main::cycle_speed() { set_speed(_speed_index + 1); }

double Main::shake() const { return _feedback ? _feedback->shake() : 0.0; }

void Main::_save_score() {
  if (_playing && !watching() && traffic() != nullptr) SavedLevels::record_score(seed(), traffic()->score());
}

bool Main::_ui_covers(const glm::vec2& screen) const {
  return (_menu != nullptr && _menu->visible) || (_briefing != nullptr && _briefing->is_open()) ||
         (_report != nullptr && _report->is_open()) ||
         (_hud != nullptr && _hud->blocks(screen));
}

void Main::_on_tapped(const glm::vec2& screen) {
  // A replay's lights are the recorded player's: the watcher only watches.
  if (!_playing || watching() || traffic() == nullptr || tree() == nullptr || tree()->paused()) return;
  const TapTarget target = traffic()->pick_tap(screen, _rig->camera());
  // What the tap did lands before the next step: that is the step a replay applies it at.
  if (traffic()->apply_tap(target) && _shift != nullptr && simulation() != nullptr) {
    _shift->record_tap(simulation()->steps(), target);
  }
}

bool Main::on_view(const glm::vec3& world, glm::vec2* screen) const {
  if (_rig == nullptr || tree() == nullptr) return false;
  const Camera& camera = _rig->camera();
  const glm::vec2 view = tree()->view_size();
  const glm::vec2 at = camera.world_to_screen(world, view);
  if (screen != nullptr) *screen = at;
  return !camera.is_position_behind(world) && at.x >= 0.0F && at.y >= 0.0F && at.x < view.x && at.y < view.y;
}

// --- settings ---

void Main::_load_settings() {
  GameSettings::Loaded loaded = GameSettings::load();
  if (!loaded.line.empty()) report(loaded.line);
  _saved_settings = loaded.settings;
  _settings = _saved_settings.with_options(_args);
}

void Main::_connect_settings() {
  // A desktop's title menu has the seed field ready for typing; a touch screen's waits for a
  // tap, or its on-screen keyboard would cover the game.
  _menu->focus_seed_on_title = _platform != nullptr && _platform->keyboard_first();
  _menu->focus_requested.connect(*this, [this](Control* field) { _gui->set_focus(field); });
  // The settings panel in front of the menus that open it.
  _settings_panel = make_child<SettingsPanel>();
  _gui->add_layer(*_settings_panel);
  _menu->settings_requested.connect(*this, [this] {
    _gui->drop_focus();
    _settings_panel->show(_settings_view());
    _settings_panel->open();
  });
  _settings_panel->changed.connect(*this, [this](const SettingsPanel::Change& c) { change_settings(_changed(c)); });
}

SettingsPanel::View Main::_settings_view() const {
  SettingsPanel::View v;
  v.volumes = {_settings.volume_all, _settings.volume_effects, _settings.volume_ambience};
  v.quality = std::string(GameSettings::quality_word(_settings.quality));
  v.switches = {_settings.colour_blind, _settings.screen_shake, _settings.pause_on_focus_loss};
  return v;
}

GameSettings Main::_changed(const SettingsPanel::Change& c) const {
  GameSettings next = _settings;
  using What = SettingsPanel::Change::What;
  switch (c.what) {
    case What::VOLUME: {
      float* volumes[] = {&next.volume_all, &next.volume_effects, &next.volume_ambience};
      float& v = *volumes[static_cast<std::size_t>(c.volume)];
      v = GameSettings::stepped_volume(v, c.steps);
      break;
    }
    case What::QUALITY:
      next.quality = GameSettings::next_quality(next.quality);
      break;
    case What::SWITCH: {
      bool* switches[] = {&next.colour_blind, &next.screen_shake, &next.pause_on_focus_loss};
      bool& on = *switches[static_cast<std::size_t>(c.toggled)];
      on = !on;
      break;
    }
  }
  return next;
}

void Main::change_settings(const GameSettings& next) {
  // What the player changes is saved; what the options gave for the run and the player left
  // alone stays the file's.
  const auto take = [](auto& saved, const auto& was, const auto& now) {
    if (!(was == now)) saved = now;
  };
  take(_saved_settings.volume_all, _settings.volume_all, next.volume_all);
  take(_saved_settings.volume_effects, _settings.volume_effects, next.volume_effects);
  take(_saved_settings.volume_ambience, _settings.volume_ambience, next.volume_ambience);
  take(_saved_settings.quality, _settings.quality, next.quality);
  take(_saved_settings.colour_blind, _settings.colour_blind, next.colour_blind);
  take(_saved_settings.screen_shake, _settings.screen_shake, next.screen_shake);
  take(_saved_settings.pause_on_focus_loss, _settings.pause_on_focus_loss, next.pause_on_focus_loss);
  _settings = next;
  if (std::string why; !_saved_settings.save(GameSettings::file_path(), &why)) {
    report("hobrane: could not save the settings to " + GameSettings::file_path().string() + ": " + why +
           "; they last for this run only");
  }
  _apply_settings();
}

void Main::_apply_settings() {
  if (_sound != nullptr) _sound->set_volumes(_settings.volume_all, _settings.volume_effects, _settings.volume_ambience);
  if (_quality_output) _quality_output(_settings.quality);
  // Program-wide: the lights there are and those still to come.
  TrafficLight::set_palette(_settings.colour_blind ? LightPalette::COLOUR_BLIND : LightPalette::STANDARD);
  if (_feedback) _feedback->set_screen_shake(_settings.screen_shake);
  if (_settings_panel != nullptr) _settings_panel->show(_settings_view());
}

void Main::_pause_unseen() {
  // Behind the title menu the director plays on: there is nothing of the player's to hold.
  if (_playing && tree() != nullptr && !tree()->paused()) pause();
}

// --- ending ---

void Main::quit(int code) {
  // The first request decides the exit status: a failed screenshot stays a failure even if
  // the window is closed in the same frame.
  if (_quit_requested) return;
  _quit_requested = true;
  _exit_code = code;
  // Records kept back while another HOBRANE was saving get a last, slightly longer wait.
  if (!SavedLevels::save_pending(SavedLevels::EXIT_LOCK_WAIT)) {
    report("hobrane: the levels played in this run were not saved to " + SavedLevels::file_path().string() +
           ": another HOBRANE kept it locked");
  }
}

void Main::print(const std::string& line) const {
  if (_print_line) _print_line(line);
}

void Main::report(const std::string& line) const {
  if (_print_error) _print_error(line);
}
