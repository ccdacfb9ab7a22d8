#include "game/game_shell.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <glm/geometric.hpp>

#include "audio/mixer.h"
#include "camera/camera_rig.h"
#include "core/rng.h"
#include "core/saved_levels.h"
#include "core/seed_util.h"
#include "game/level_framing.h"
#include "game/sound_director.h"
#include "game/sound_settings.h"
#include "gui/router.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "scene/label_placement.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"
#include "ui/ui_kit.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/day_night_cycle.h"
#include "world/world_builder.h"

namespace {

std::string format(const char* fmt, auto... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

void print_to(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// What the tap check expects of a tap on a light: red turns green, green turns amber, and
// amber refuses taps (TrafficLight::tap).
TrafficLight::State after_tap(TrafficLight::State before) {
  switch (before) {
    case TrafficLight::RED: return TrafficLight::GREEN;
    case TrafficLight::GREEN: return TrafficLight::AMBER;
    case TrafficLight::AMBER: return TrafficLight::AMBER;
  }
  return before;
}

// The end of a check's result line: nothing when the result is the expected one, else what
// was expected.
std::string unless_expected(bool as_expected, std::string_view expected) {
  return as_expected ? std::string() : " (expected " + std::string(expected) + ")";
}

// Why a tap of the tap check at this view position would not reach the 3D view, or nothing
// when it would: an overlay the game keeps over it takes the tap first.
std::optional<std::string> covered(const Main& shell, const glm::vec2& at, const glm::vec2& view) {
  if (shell.briefing != nullptr && shell.briefing->is_open()) return std::string("the site briefing is open over it");
  if (shell.menu != nullptr && shell.menu->visible) return std::string("the menu is open over it");
  if (shell.hud != nullptr && shell.hud->blocks(at)) {
    return format("it lies under the HUD: the %.0f x %.0f view is too small for the check", view.x, view.y);
  }
  return std::nullopt;
}

// Whether a tap at this view position would land on neither light, as TrafficManager::
// handle_tap picks: farther than its tap reach from each light's lamp and foot, and beyond
// the margin of its "TAP" hint while that shows.
bool clear_of_lights(const Main& shell, const glm::vec2& at, const glm::vec2& view) {
  const Camera& camera = shell.rig->camera();
  const float reach = static_cast<float>(
      std::max(TrafficManager::TAP_REACH_MIN, TrafficManager::TAP_REACH_VIEW_FRACTION * view.y));
  for (const TrafficLight* light : shell.traffic->lights) {
    for (const glm::vec3& point : {light->tap_point(), light->global_position()}) {
      if (!camera.is_position_behind(point) && glm::distance(at, camera.world_to_screen(point, view)) <= reach) {
        return false;
      }
    }
    const TextLabel* hint = light->hint();
    if (hint != nullptr && !hint->text.empty() && hint->is_visible_in_tree()) {
      const LabelPlacement p = place_label(camera, view, *hint, hint->global_position());
      if (p.visible && label_rect_distance(p, at) <= TrafficManager::LABEL_TAP_MARGIN) return false;
    }
  }
  return true;
}

// Where the tap check taps empty ground: a little above the middle of the view, or else the
// first point of an 8 x 8 grid over the view clear of the overlays and of both lights; none
// in a view too small to hold such a point.
std::optional<glm::vec2> empty_ground(const Main& shell, const glm::vec2& view) {
  const auto clear = [&](const glm::vec2& at) { return !covered(shell, at, view) && clear_of_lights(shell, at, view); };
  if (const glm::vec2 usual(view.x * 0.5F, view.y * 0.3F); clear(usual)) return usual;
  constexpr int CELLS = 8;
  for (int row = 1; row < CELLS; ++row) {
    for (int column = 1; column < CELLS; ++column) {
      const glm::vec2 at(view.x * static_cast<float>(column) / CELLS, view.y * static_cast<float>(row) / CELLS);
      if (clear(at)) return at;
    }
  }
  return std::nullopt;
}

}  // namespace

Main::Main(Options::OptionTable args)
    : Node("main"),
      print_line([](std::string_view line) { print_to(stdout, line); }),
      print_error([](std::string_view line) { print_to(stderr, line); }),
      _args(std::move(args)) {
  process_mode = ProcessMode::ALWAYS;
}

Main::~Main() {
  if (!_audio_open || _platform == nullptr) return;
  // When the program ends itself (the unattended checks end just after their crash), an
  // event still sounding rings out first, for at most CLOSE_RING_SECONDS; a player closing
  // the window is not kept waiting. Then a short fade instead of a click.
  using namespace std::chrono_literals;
  const int ring = _closed_by_player ? 0 : static_cast<int>(CLOSE_RING_SECONDS * 100);
  for (int waited = 0; waited < ring && _mixer->sounding(audio::Bus::EVENTS) > 0; ++waited) {
    std::this_thread::sleep_for(10ms);
  }
  _mixer->set_muted(true);
  std::this_thread::sleep_for(80ms);
  // The audio thread stops pulling from the mixer before the mixer goes.
  _platform->close_audio();
}

void Main::start() {
  if (_started || tree() == nullptr) return;
  _started = true;
  // The atlas and the shared materials live for the whole program; the model library's
  // cached meshes point at these materials, so they are made only once.
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
  _create_presentation();
  // No text field has the keyboard yet: no on-screen keyboard until the seed field asks.
  if (_platform != nullptr) _platform->set_text_input(false);
  if (Options::has(_args, "simtest")) {
    _run_simtest();
    return;
  }
  _muted = Options::has(_args, "mute") || SoundSettings::load_muted();
  _open_audio();
  if (sound != nullptr) sound->set_muted(_muted);
  tree()->start(_start_first_level(), this);
}

void Main::_create_presentation() {
  day_night = make_child<DayNightCycle>("DayNight");
  // The clock, the sky and the lamps stand still while the game is paused.
  day_night->process_mode = ProcessMode::PAUSABLE;

  rig = make_child<CameraRig>("CameraRig");  // keeps updating while paused (its own setting)
  rig->tapped.connect(*this, [this](glm::vec2 at) { _on_tapped(at); });
  rig->ui_blocker = [this](const glm::vec2& at) { return _ui_covers(at); };
  rig->clock_ms = [this] { return SceneTree::real_time_ms_of(*this); };
  rig->key_down = [this](Key key) { return _platform != nullptr && _platform->is_key_down(key); };

  hud = make_child<Hud>();
  hud->pause_pressed.connect(*this, [this] { _pause(); });
  hud->speed_pressed.connect(*this, [this] { _cycle_speed(); });
  hud->set_clipboard = [this](const std::string& text) {
    if (_platform != nullptr) _platform->set_clipboard_text(text);
  };

  menu = make_child<MainMenu>();
  menu->play_requested.connect(*this, [this](std::int64_t seed) { _request_level(seed); });
  menu->resume_requested.connect(*this, [this] { _resume(); });
  menu->restart_requested.connect(*this, [this] { _request_level(seed_value); });

  briefing = make_child<SiteBriefing>();
  briefing->finished.connect(*this, [this] { _on_briefing_finished(); });

  // The widgets' input: the menu in front, then the briefing (whose widgets all let the
  // pointer through), then the HUD; the tooltip in the kit's look.
  gui = make_child<GuiRouter>();
  gui->add_layer(*hud);
  gui->add_layer(*briefing);
  gui->add_layer(*menu);
  gui->set_tooltip_theme(UiKit::make_theme());
  gui->clock_ms = [this] { return SceneTree::real_time_ms_of(*this); };
  gui->clipboard_text = [this] { return _platform != nullptr ? _platform->clipboard_text() : std::string(); };
  gui->text_input_wanted.connect(*this, [this](bool on) {
    if (_platform != nullptr) _platform->set_text_input(on);
  });
  // While the seed field has the keyboard, keys type instead of moving the view.
  rig->text_focus = [this] { return gui->has_text_focus(); };
}

void Main::_open_audio() {
  if (_platform == nullptr || !_platform->has_window() || sound != nullptr) return;
  auto mixer = std::make_unique<audio::Mixer>(audio::Mixer::DEFAULT_SAMPLE_RATE);
  audio::Mixer* pulled = mixer.get();
  AudioFormat wanted;
  wanted.sample_rate = pulled->sample_rate();
  // Without a device the platform says so itself, and the game plays silently.
  if (!_platform->open_audio(wanted, [pulled](float* out, int frames) { pulled->render(frames, out); }, nullptr)) return;
  _mixer = std::move(mixer);
  _audio_open = true;
  set_audio(_mixer.get());
}

void Main::set_audio(audio::Mixer* mixer) {
  if (sound != nullptr) sound->queue_free();
  sound = nullptr;
  if (mixer == nullptr) return;
  sound = make_child<SoundDirector>(*this, *mixer);
  sound->set_muted(_muted);
}

void Main::_toggle_mute() {
  _muted = !_muted;
  if (std::string why; !SoundSettings::save_muted(_muted, SoundSettings::file_path(), &why)) {
    _report("hobrane: could not save the sound setting to " + SoundSettings::file_path().string() + ": " + why +
            "; it lasts for this run only");
  }
  if (sound != nullptr) sound->set_muted(_muted);
}

void Main::_request_level(std::int64_t new_seed) {
  if (_starting || tree() == nullptr) return;
  tree()->start(start_level(new_seed, true), this);
}

Task Main::_start_first_level() {
  std::int64_t first_seed = 0;
  bool play = true;
  // The checks play a level of their own: under the title menu no tap would reach the traffic.
  if (Options::has(_args, "brief-test") || (Options::has(_args, "taptest") && !Options::has(_args, "seed"))) {
    first_seed = SeedUtil::parse(Options::value_or(_args, "seed", DEFAULT_SIMTEST_SEED));
  } else if (Options::has(_args, "seed")) {
    first_seed = SeedUtil::parse(Options::value_or(_args, "seed", ""));
  } else {
    first_seed = SeedUtil::random_seed();
    play = false;
  }
  Task level_start = start_level(first_seed, play);
  co_await level_start;
  _first_level_started = true;
  if (!play) menu->open(MainMenu::Mode::TITLE, seed_value);

  if (Options::has(_args, "screenshot")) {
    tree()->start(_take_screenshot_later(Options::value_or(_args, "screenshot", ""), Options::shot_delay(_args)),
                  this);
  }
  if (Options::has(_args, "taptest")) {
    tree()->start(_run_taptest(), this);
  } else if (Options::has(_args, "brief-test")) {
    tree()->start(_run_brief_test(), this);
  }
}

TrafficWorld Main::_traffic_world() const {
  WorldBuilder* world = _world.get();
  return {world->digger, world->prop_nodes, [world](const BlockRect& area) { world->remesh(area); }};
}

Task Main::_fake_tap(glm::vec2 at) {
  const std::uint64_t pressed_ms = std::max<std::uint64_t>(1, SceneTree::real_time_ms_of(*this));
  handle_input(InputEvent::touch(0, true, at, pressed_ms));
  co_await tree()->next_frame();
  handle_input(InputEvent::touch(0, false, at, pressed_ms + INJECTED_TAP_MS));
  co_await tree()->next_frame();
}

bool Main::_on_view(const glm::vec3& world, glm::vec2* screen) const {
  const Camera& camera = rig->camera();
  const glm::vec2 view = tree()->view_size();
  const glm::vec2 at = camera.world_to_screen(world, view);
  if (screen != nullptr) *screen = at;
  return !camera.is_position_behind(world) && at.x >= 0.0F && at.y >= 0.0F && at.x < view.x && at.y < view.y;
}

Task Main::_run_taptest() {
  co_await tree()->next_frame();
  // A result other than the expected one is printed with what was expected and fails the
  // run; a check that cannot be made at all says why and ends the run at once.
  bool as_expected = true;
  for (TrafficLight* light : traffic->lights) {
    const int dir = static_cast<int>(light->dir);
    const TrafficLight::State before = light->state;
    glm::vec2 at(0.0F);
    if (!_on_view(light->tap_point(), &at)) {
      _print(format("TAPTEST light %d: its tap point (%.0f, %.0f) lies outside the view", dir, at.x, at.y));
      _quit(CHECK_FAILED);
      co_return;
    }
    if (const std::optional<std::string> why = covered(*this, at, tree()->view_size())) {
      _print(format("TAPTEST light %d: cannot tap its tap point (%.0f, %.0f): %s", dir, at.x, at.y, why->c_str()));
      _quit(CHECK_FAILED);
      co_return;
    }
    co_await _fake_tap(at);
    const TrafficLight::State expected = after_tap(before);
    as_expected = as_expected && light->state == expected;
    _print(format("TAPTEST light %d: %s -> %s%s", dir, TrafficLight::state_name(before),
                  TrafficLight::state_name(light->state),
                  unless_expected(light->state == expected, TrafficLight::state_name(expected)).c_str()));
  }

  const glm::vec2 view = tree()->view_size();
  const std::optional<glm::vec2> ground = empty_ground(*this, view);
  if (!ground) {
    _print(format("TAPTEST empty-map tap: no point of the %.0f x %.0f view is clear of the HUD and both lights: "
                  "the view is too small for the check",
                  view.x, view.y));
    _quit(CHECK_FAILED);
    co_return;
  }
  const TrafficLight::State noted[2] = {traffic->lights[EAST]->state, traffic->lights[WEST]->state};
  co_await _fake_tap(*ground);
  const bool changed = traffic->lights[EAST]->state != noted[0] || traffic->lights[WEST]->state != noted[1];
  as_expected = as_expected && !changed;
  _print(format("TAPTEST empty-map tap changed lights: %s%s", changed ? "true" : "false",
                unless_expected(!changed, "false").c_str()));

  // Cars come by themselves, unless the game stands still (a briefing forced open).
  for (int frames = 0; traffic->all_car_count() == 0; ++frames) {
    if (frames >= CHECK_MAX_FRAMES) {
      _print(format("TAPTEST no car came in %d frames", CHECK_MAX_FRAMES));
      _quit(CHECK_FAILED);
      co_return;
    }
    co_await tree()->next_frame();
  }
  Car* car = traffic->all_cars().front();
  const NodeRef<Car> wreck = car;
  car->crash(1.0);
  rig->focus(car->global_position(), 30.0);
  co_await tree()->next_frame();
  if (!wreck) {
    _print("TAPTEST wreck tap: the wreck was gone before the tap");
    _quit(CHECK_FAILED);
    co_return;
  }
  glm::vec2 at(0.0F);
  if (!_on_view(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F), &at)) {
    _print(format("TAPTEST wreck tap: the wreck (%.0f, %.0f) lies outside the view", at.x, at.y));
    _quit(CHECK_FAILED);
    co_return;
  }
  if (const std::optional<std::string> why = covered(*this, at, tree()->view_size())) {
    _print(format("TAPTEST wreck tap: cannot tap the wreck (%.0f, %.0f): %s", at.x, at.y, why->c_str()));
    _quit(CHECK_FAILED);
    co_return;
  }
  co_await _fake_tap(at);
  const Car::Tow tow = wreck ? wreck->tow : Car::NONE;
  as_expected = as_expected && tow == Car::QUEUED;
  _print(format("TAPTEST wreck tap: tow=%s%s", Car::tow_name(tow),
                unless_expected(tow == Car::QUEUED, Car::tow_name(Car::QUEUED)).c_str()));
  _quit(as_expected ? 0 : CHECK_FAILED);
}

Task Main::_run_brief_test() {
  const int count = briefing->line_count();
  if (!briefing->is_open()) {
    _print("BRIEFING was not open");
    _quit(CHECK_FAILED);
    co_return;
  }
  for (int i = 0; i < count; ++i) {
    // Each line says whether the briefing is still open, so one that closes early shows.
    _print(format("BRIEFING %d/%d %s: %s", briefing->shown_number(), count, briefing->is_open() ? "open" : "closed",
                  std::string(briefing->current_text()).c_str()));
    co_await _fake_tap(tree()->view_size() * 0.5F);
    co_await tree()->next_frame();
  }
  // Tapped through, the briefing is closed and the level runs, unpaused.
  const bool open = briefing->is_open();
  const bool running = traffic != nullptr && traffic->running;
  const bool paused = tree()->paused();
  const bool as_expected = !open && running && !paused;
  _print(format("BRIEFING done open=%s running=%s paused=%s%s", open ? "true" : "false", running ? "true" : "false",
                paused ? "true" : "false", unless_expected(as_expected, "open=false running=true paused=false").c_str()));
  _quit(as_expected ? 0 : CHECK_FAILED);
}

Task Main::start_level(std::int64_t new_seed, bool play) {
  _starting = true;
  _save_score();
  briefing->dismiss();
  hud->set_corner_buttons_visible(true);
  tree()->set_paused(false);
  menu->show_loading();
  hud->set_visible(false);
  hud->clear_messages();  // the last level's hint or toast has nothing to say about the next

  // The previous level, if any, runs on under the loading view for two frames.
  co_await tree()->next_frame();
  co_await tree()->next_frame();

  if (_level_root != nullptr) _level_root->queue_free();
  simulation.reset();
  director.reset();
  traffic = nullptr;
  // The old builder points into the old level's objects, which go at the end of this frame.
  _previous_world = std::move(_world);
  _level_root = make_child<Node>("Level");
  // The world, the traffic, the cars and the lights follow the global pause.
  _level_root->process_mode = ProcessMode::PAUSABLE;

  const std::uint64_t t0 = SceneTree::real_time_ms_of(*this);
  seed_value = new_seed;
  level = LevelGenerator::generate(new_seed);
  const std::uint64_t t1 = SceneTree::real_time_ms_of(*this);
  _world = std::make_unique<WorldBuilder>();
  _world->build(level, *_level_root);
  const std::uint64_t t2 = SceneTree::real_time_ms_of(*this);
  _print(format("Level %" PRId64 ": generate %" PRIu64 " ms, mesh %" PRIu64 " ms", new_seed, t1 - t0, t2 - t1));

  day_night->set_lamp_lights(_world->lamp_lights);
  day_night->mist().set_ground(level->grid);

  traffic = _level_root->make_child<TrafficManager>("Traffic");
  _apply_traffic_flags();
  traffic->setup(level, _traffic_world());
  traffic->crashed.connect(*this, [this](glm::vec3 place) { _on_crash(place); });
  traffic->rogue_started.connect(*this, [this](Car* car) { _on_rogue(car); });
  traffic->car_stuck.connect(*this, [this](Car* car, std::string_view reason) { _on_stuck(car, reason); });
  traffic->landslide.connect(*this, [this](glm::vec3 place) { _on_landslide(place); });

  // The view is framed once the HUD shows (its panels must not cover the lights); until then
  // the works from the usual distance.
  rig->view_yaw = LevelFraming::yaw_for_view(tree()->view_size());
  if (const std::optional<Options::CameraFocus> cam = Options::camera_focus(_args)) {
    rig->focus(glm::vec3(static_cast<float>(cam->x), 0.0F, static_cast<float>(cam->z)), cam->distance);
  } else {
    rig->focus(LevelFraming::works_middle(*level), LEVEL_CAMERA_DISTANCE);
  }
  day_night->set_hour(Options::start_hour(_args));

  playing = play;
  rig->attract = !play;
  if (play) {
    SavedLevels::record_play(new_seed);
    if (Options::has(_args, "auto")) director = std::make_unique<AutoDirector>(*traffic);
    menu->close();
    hud->set_visible(true);
    hud->refresh(seed_value, day_night->clock_text(), traffic->score(), traffic->passed, traffic->crashes);
    _frame_start_view();
    if (Options::_should_brief(_args)) {
      _focus_on_worker();
      traffic->running = false;
      hud->refresh(seed_value, day_night->clock_text(), traffic->score(), traffic->passed, traffic->crashes);
      hud->set_corner_buttons_visible(false);
      co_await tree()->next_frame();
      tree()->set_paused(true);
      const std::optional<std::int64_t> line = Options::brief_line(_args);
      briefing->open(line ? static_cast<int>(std::clamp<std::int64_t>(*line, -1, SiteBriefing::LINE_COUNT)) : 0);
    } else {
      hud->show_start_hint();
    }
  } else {
    // The menu keeps its loading view until the caller opens the title menu.
    director = std::make_unique<AutoDirector>(*traffic);
    _frame_start_view();
  }
  simulation = std::make_unique<Simulation>(*traffic, director.get());
  simulation->set_interpolated(true);  // drawn: the moving things glide between the steps
  _level_started_ms = SceneTree::real_time_ms_of(*this);
  _level_timings = {t1 - t0, t2 - t1};
  if (const std::optional<double> quit_after = Options::quit_after_seconds(_args)) {
    simulation->set_step_limit(Simulation::steps_in(*quit_after));
  }
  _set_speed(0);
  _starting = false;
}

void Main::_focus_on_worker() {
  if (!level) return;
  const double mid = 0.5 * (level->zone_start_x + level->zone_end_x);
  glm::vec3 anchor(static_cast<float>(mid), 0.0F, static_cast<float>(level->road.center_z(mid)));
  for (const Prop& p : level->props) {
    if (p.kind == PropKind::DIGGER) {
      anchor = p.position;
      break;
    }
  }
  glm::vec3 target = anchor;
  float best = 0.0F;
  bool found = false;
  for (const Prop& p : level->props) {
    if (p.kind != PropKind::WORKER) continue;
    const glm::vec3 d = p.position - anchor;
    const float d2 = glm::dot(d, d);
    if (!found || d2 < best) {
      best = d2;
      target = p.position;
      found = true;
    }
  }
  rig->focus(target, WORKER_CAMERA_DISTANCE);
}

void Main::_frame_start_view() {
  if (!level || traffic == nullptr || Options::camera_focus(_args)) return;
  // The HUD's areas stand still while the framing tries its distances: take them once.
  const std::vector<UiRect> areas = hud->blocking_rects();
  const StartView view = LevelFraming::choose_start_view(
      *level, {traffic->lights[EAST]->tap_point(), traffic->lights[WEST]->tap_point()}, tree()->view_size(),
      [&areas](glm::vec2 p) { return std::any_of(areas.begin(), areas.end(), [p](const UiRect& r) { return r.contains(p); }); },
      {traffic->lights[EAST]->hint(), traffic->lights[WEST]->hint()});
  rig->view_yaw = view.yaw;
  rig->focus(view.pivot, view.distance);
}

void Main::_on_briefing_finished() {
  if (traffic != nullptr) traffic->running = true;
  // The briefing looked at the foreman; play starts with both lights in view.
  _frame_start_view();
  tree()->set_paused(false);
  hud->set_corner_buttons_visible(true);
  hud->show_start_hint();
}

void Main::_pause() {
  if (!playing || _starting || briefing->is_open()) return;
  tree()->set_paused(true);
  menu->open(MainMenu::Mode::PAUSE, seed_value);
}

void Main::_resume() {
  if (_starting || briefing->is_open()) return;
  tree()->set_paused(false);
  menu->close();
}

Task Main::_take_screenshot_later(std::string path, double delay) {
  co_await tree()->real_timer(delay);
  co_await tree()->frame_drawn();
  std::string why = "there is no window to take a picture of";
  const bool saved = !path.empty() && _platform != nullptr && _platform->save_frame_png(path, &why);
  // Only a file that was written is announced; a failed save says so and why on standard
  // error and ends the program with a failure status, so an unattended run cannot mistake it
  // for a picture.
  if (saved) {
    _print("Saved screenshot to " + Options::printable(_platform->saved_frame_place(path)));
  } else if (path.empty()) {
    _report("hobrane: could not save the screenshot: no file name given (--screenshot=FILE.png)");
  } else {
    _report("hobrane: could not save the screenshot to " + Options::printable(path) + ": " + why);
  }
  if (!Options::has(_args, "keep-open")) _quit(saved ? 0 : SCREENSHOT_FAILED);
}

void Main::update(double dt) {
  // The builder of the level replaced last frame: its scene objects are gone now.
  _previous_world.reset();
  // Records kept back while another HOBRANE was saving (never waits; every two seconds at most).
  SavedLevels::retry_pending();
  if (traffic == nullptr) return;
  // The level's fixed steps for this frame's scaled time: the director decides in each step,
  // before the traffic moves. Paused, or held by the briefing, nothing advances.
  if (simulation && traffic->running && !tree()->paused()) {
    simulation->advance(dt);
    if (simulation->at_step_limit() && !_quit_requested) {
      _print_summary(simulation->seconds(), _level_timings[0], _level_timings[1],
                     SceneTree::real_time_ms_of(*this) - _level_started_ms);
      _quit(0);
    }
  }
  // The picture is drawn between the last two steps. Paused, the time left over stays as it
  // was, and so does the picture.
  if (simulation) tree()->set_step_blend(simulation->steps(), simulation->alpha());
  if (playing) hud->refresh(seed_value, day_night->clock_text(), traffic->score(), traffic->passed, traffic->crashes);
  day_night->set_shadow_distance(DayNightCycle::shadow_distance_for(rig->distance));
  if (_shake > 0.0) {
    _shake = std::max(0.0, _shake - dt * SHAKE_DECAY);
    Camera& camera = rig->camera();
    camera.h_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
    camera.v_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
  }
}

void Main::handle_app_notification(AppNotification note) {
  switch (note) {
    case AppNotification::CLOSE:
      _save_score();
      _closed_by_player = true;
      _quit(0);
      break;
    case AppNotification::BACKGROUND:
      _save_score();
      if (_audio_open) _platform->pause_audio(true);
      break;
    case AppNotification::FOREGROUND:
      if (_audio_open) _platform->pause_audio(false);
      break;
    case AppNotification::BACK:
      // While a level is being built there is nothing to pause yet, and no menu to leave.
      if (_starting || briefing == nullptr || briefing->is_open() || tree() == nullptr) break;
      if (playing && !tree()->paused()) {
        _pause();
      } else if (tree()->paused()) {
        _resume();
      }
      break;
  }
}

void Main::handle_input(const InputEvent& event) {
  if (briefing != nullptr && briefing->handle_input(event)) return;
  if (gui != nullptr && gui->handle_input(event)) return;
  if (event.type == InputEvent::Type::KEY && event.key == Key::M && event.pressed && !event.echo) {
    _toggle_mute();
    return;
  }
  // Desktops have no back button: Escape, when no widget wanted it, is the back request.
  if (event.type == InputEvent::Type::KEY && event.key == Key::ESCAPE && event.pressed && !event.echo) {
    handle_app_notification(AppNotification::BACK);
    return;
  }
  if (rig != nullptr) rig->handle_input(event);
}

const Environment& Main::environment() const {
  static const Environment NONE{};
  return day_night != nullptr ? day_night->environment() : NONE;
}

void Main::_set_speed(int index) {
  _speed_index = ((index % static_cast<int>(SPEEDS.size())) + static_cast<int>(SPEEDS.size())) %
                 static_cast<int>(SPEEDS.size());
  const std::optional<std::int64_t> forced = Options::speed_override(_args);
  const double multiplier =
      forced ? static_cast<double>(*forced) : static_cast<double>(SPEEDS[static_cast<std::size_t>(_speed_index)]);
  if (tree() != nullptr) tree()->set_time_scale(multiplier);
  if (hud != nullptr) hud->set_speed(forced ? *forced : SPEEDS[static_cast<std::size_t>(_speed_index)]);
}

void Main::_cycle_speed() { _set_speed(_speed_index + 1); }

void Main::_save_score() {
  if (playing && traffic != nullptr) SavedLevels::record_score(seed_value, traffic->score());
}

bool Main::_ui_covers(const glm::vec2& screen) const {
  return (menu != nullptr && menu->visible) || (briefing != nullptr && briefing->is_open()) ||
         (hud != nullptr && hud->blocks(screen));
}

void Main::_on_tapped(const glm::vec2& screen) {
  if (!playing || traffic == nullptr || tree() == nullptr || tree()->paused()) return;
  traffic->handle_tap(screen, rig->camera());
}

void Main::_on_crash(const glm::vec3& place) {
  (void)place;
  if (!playing) return;
  hud->toast(format("CRASH!  -%d", TrafficManager::POINTS_PER_CRASH));
  if (sound != nullptr) sound->chime();
  _shake_camera(CRASH_SHAKE, CRASH_VIBRATION_MS);
}

void Main::_on_rogue(Car* car) {
  (void)car;
  if (!playing) return;
  hud->toast("QUEUE JUMPER!", UiKit::ACCENT);
  if (sound != nullptr) sound->chime();
}

void Main::_on_stuck(Car* car, std::string_view reason) {
  (void)car;
  if (!playing) return;
  hud->toast(std::string(reason) + "  Tap it to tow", STUCK_TOAST_COLOR);
  if (sound != nullptr) sound->chime();
}

void Main::_on_landslide(const glm::vec3& place) {
  (void)place;
  if (!playing) return;
  hud->toast("LANDSLIDE!", LANDSLIDE_TOAST_COLOR);
  if (sound != nullptr) sound->chime();
  _shake_camera(LANDSLIDE_SHAKE, LANDSLIDE_VIBRATION_MS);
}

void Main::_shake_camera(double amount, int vibration_ms) {
  _shake = amount;
  if (_platform != nullptr) _platform->vibrate(vibration_ms);
}

void Main::_apply_traffic_flags() {
  if (traffic == nullptr) return;
  const Options::TrafficFlags flags = Options::traffic_flags(_args);
  traffic->rogues_enabled = flags.rogues_enabled;
  if (flags.impatient) {
    traffic->rogue_patience = 6.0;
    traffic->rogue_chance = TrafficManager::ROGUE_CHANCE_PER_SECOND * 10.0;
  }
}

void Main::_run_simtest() {
  if (const std::optional<std::string> cut = Options::simtest_cut_line(_args)) _report(*cut);
  const double seconds = Options::simtest_seconds(_args);
  const std::int64_t seed = SeedUtil::parse(Options::value_or(_args, "seed", DEFAULT_SIMTEST_SEED));
  seed_value = seed;

  const std::uint64_t t0 = SceneTree::real_time_ms_of(*this);
  level = LevelGenerator::generate(seed);
  const std::uint64_t t1 = SceneTree::real_time_ms_of(*this);

  _level_root = make_child<Node>("Level");
  _level_root->process_mode = ProcessMode::PAUSABLE;
  _world = std::make_unique<WorldBuilder>();
  _world->build(level, *_level_root);
  const std::uint64_t t2 = SceneTree::real_time_ms_of(*this);

  traffic = _level_root->make_child<TrafficManager>("Traffic");
  _apply_traffic_flags();
  TrafficWorld world = _traffic_world();
  world.car_looks = false;  // nothing is drawn: the cars need no models or headlight pools
  traffic->setup(level, std::move(world));
  traffic->running = false;  // only this loop steps it

  if (Options::has(_args, "chaos")) {
    traffic->lights[EAST]->force_state(TrafficLight::GREEN);
    traffic->lights[WEST]->force_state(TrafficLight::GREEN);
  } else {
    director = std::make_unique<AutoDirector>(*traffic);
  }
  simulation = std::make_unique<Simulation>(*traffic, director.get());

  const std::int64_t steps = Simulation::steps_in(seconds);
  for (std::int64_t i = 0; i < steps; ++i) {
    simulation->step();
    // No frame ends here: the cars that got through, and those the crew lifted away, are
    // freed after each step, or a long run would grow by every car.
    tree()->free_queued();
  }
  const std::uint64_t t3 = SceneTree::real_time_ms_of(*this);
  _print_summary(seconds, t1 - t0, t2 - t1, t3 - t2);
  _quit(0);
}

void Main::_print_summary(double seconds, std::uint64_t generate_ms, std::uint64_t mesh_ms, std::uint64_t sim_ms) {
  int waiting_for_tow = 0;
  for (const Car* car : traffic->all_cars()) waiting_for_tow += car->crashed || car->stuck ? 1 : 0;
  _print(format("SIMTEST seed=%" PRId64 " works=%.0f..%.0f closed=%s", seed_value, level->works_start_x,
                level->works_end_x, level->closed_dir == EAST ? "EAST" : "WEST"));
  _print(format("SIMTEST timings: generate=%" PRIu64 "ms mesh=%" PRIu64 "ms sim=%" PRIu64 "ms", generate_ms, mesh_ms,
                sim_ms));
  _print(format("SIMTEST result: seconds=%.0f passed=%d crashes=%d anger=%.1f score=%d max_cars=%zu", seconds,
                traffic->passed, traffic->crashes, traffic->anger, traffic->score(), simulation->max_cars()));
  _print(format("SIMTEST rogues: jumpers=%d stuck=%d landslides=%d recovered=%d waiting_for_tow=%d", traffic->rogues,
                traffic->stuck_count, traffic->landslides, traffic->recovered, waiting_for_tow));
}

void Main::_quit(int code) {
  // The first request decides the exit status: a failed screenshot stays a failure even if
  // the window is closed in the same frame.
  if (_quit_requested) return;
  _quit_requested = true;
  _exit_code = code;
  // Records kept back while another HOBRANE was saving get a last, slightly longer wait.
  if (!SavedLevels::save_pending(SavedLevels::EXIT_LOCK_WAIT)) {
    _report("hobrane: the levels played in this run were not saved to " + SavedLevels::file_path().string() +
            ": another HOBRANE kept it locked");
  }
}

void Main::_print(const std::string& line) {
  if (print_line) print_line(line);
}

void Main::_report(const std::string& line) {
  if (print_error) print_error(line);
}
