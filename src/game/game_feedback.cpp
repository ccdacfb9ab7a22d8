/*
 * Turns traffic events into toasts, chimes, floating points and camera shake; the event handlers
 * stay silent unless the playing callback answers true. listen_to ties the traffic's signals to
 * those handlers, while track_honking and update work by being called again and again, because the
 * honking cost and the shake change over time. Those two keep state between calls: the anger at
 * which the present honking began, and the shake still left.
 */
#include "game/game_feedback.h"

#include <algorithm>
#include <string>

#include "camera/camera_rig.h"
#include "core/rng.h"
#include "game/sound_director.h"
#include "game/text_format.h"
#include "platform/platform.h"
#include "scene/node.h"
#include "traffic/car.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/ui_kit.h"

void GameFeedback::listen_to(TrafficManager& traffic, Node& owner) {
  traffic.crashed.connect(owner, [this](glm::vec3 place) { on_crash(place); });
  traffic.rogue_started.connect(owner, [this](Car* car) { on_rogue(car); });
  traffic.car_stuck.connect(owner, [this](Car* car, std::string_view reason) { on_stuck(car, reason); });
  traffic.landslide.connect(owner, [this](glm::vec3 place) { on_landslide(place); });
  traffic.cleared_works.connect(owner, [this](Car* car) { on_cleared_works(car); });
  // A starting value taken from another level's anger would give a false cost here.
  _honk_spell_from.reset();
}

void GameFeedback::_chime() const {
  if (SoundDirector* sound = _out.sound ? _out.sound() : nullptr) sound->chime();
}

void GameFeedback::on_crash(const glm::vec3& place) {
  (void)place;
  if (!_playing()) return;
  _out.hud->toast(text_format("CRASH!  -%d", TrafficManager::POINTS_PER_CRASH));
  _chime();
  shake_camera(CRASH_SHAKE, CRASH_VIBRATION_MS);
}

void GameFeedback::on_rogue(Car* car) {
  (void)car;
  if (!_playing()) return;
  _out.hud->toast("QUEUE JUMPER!", UiKit::ACCENT);
  _chime();
}

void GameFeedback::on_stuck(Car* car, std::string_view reason) {
  (void)car;
  if (!_playing()) return;
  _out.hud->toast(std::string(reason) + "  Tap it to tow", STUCK_TOAST_COLOR);
  _chime();
}

void GameFeedback::on_landslide(const glm::vec3& place) {
  (void)place;
  if (!_playing()) return;
  _out.hud->toast("LANDSLIDE!", LANDSLIDE_TOAST_COLOR);
  _chime();
  shake_camera(LANDSLIDE_SHAKE, LANDSLIDE_VIBRATION_MS);
}

void GameFeedback::on_cleared_works(Car* car) {
  if (!_playing() || car == nullptr || !_out.on_view) return;
  glm::vec2 at{0.0F};
  if (!_out.on_view(car->global_position() + glm::vec3(0.0F, POINTS_LIFT, 0.0F), &at)) return;
  _out.hud->float_points(at, text_format("+%d", TrafficManager::POINTS_PER_CAR), POINTS_COLOR);
}

void GameFeedback::track_honking(const TrafficManager& traffic) {
  bool honking = false;
  for (const Dir dir : {EAST, WEST}) {
    for (const Car* car : traffic.cars(dir)) honking = honking || car->is_honking();
  }
  // One honking car keeps the spell going, so drivers taking turns without a gap count as a single
  // spell, measured from the first one's start.
  if (!honking) {
    _honk_spell_from.reset();
  } else if (!_honk_spell_from) {
    _honk_spell_from = traffic.anger;
  }
  // The score loses the whole part of the anger: the cost shown is what the score lost.
  const int cost = _honk_spell_from ? static_cast<int>(traffic.anger) - static_cast<int>(*_honk_spell_from) : 0;
  // Passing 0 when nobody honks or nobody plays replaces the last cost shown. Example: a spell
  // from anger 3.7 to 5.2 costs 5 - 3 = 2, although the difference is just 1.5.
  if (_out.hud != nullptr) _out.hud->set_honk_cost(_playing() ? cost : 0);
}

void GameFeedback::shake_camera(double amount, int vibration_ms) {
  if (_screen_shake) _shake = amount;
  if (Platform* platform = _out.platform ? _out.platform() : nullptr) platform->vibrate(vibration_ms);
}

void GameFeedback::update(double dt) {
  if (_shake <= 0.0 || _out.rig == nullptr) return;
  // A crash shake of 1.0 is gone after 1.0 / 2.5 = 0.4 scaled seconds. The step that reaches 0
  // still runs on and sets both offsets to 0, which centres the view again before later calls
  // return early.
  _shake = std::max(0.0, _shake - dt * SHAKE_DECAY);
  Camera& camera = _out.rig->camera();
  camera.h_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
  camera.v_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
}
