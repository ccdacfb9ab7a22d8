#include "game/game_feedback.h"

#include <algorithm>
#include <string>

#include "camera/camera_rig.h"
#include "core/rng.h"
#include "game/sound_director.h"
#include "game/text_format.h"
#include "platform/platform.h"
#include "scene/node.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/ui_kit.h"

void GameFeedback::listen_to(TrafficManager& traffic, Node& owner) {
  traffic.crashed.connect(owner, [this](glm::vec3 place) { on_crash(place); });
  traffic.rogue_started.connect(owner, [this](Car* car) { on_rogue(car); });
  traffic.car_stuck.connect(owner, [this](Car* car, std::string_view reason) { on_stuck(car, reason); });
  traffic.landslide.connect(owner, [this](glm::vec3 place) { on_landslide(place); });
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

void GameFeedback::shake_camera(double amount, int vibration_ms) {
  _shake = amount;
  if (Platform* platform = _out.platform ? _out.platform() : nullptr) platform->vibrate(vibration_ms);
}

void GameFeedback::update(double dt) {
  if (_shake <= 0.0 || _out.rig == nullptr) return;
  _shake = std::max(0.0, _shake - dt * SHAKE_DECAY);
  Camera& camera = _out.rig->camera();
  camera.h_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
  camera.v_offset = program_rng().randf_range(-1.0, 1.0) * _shake * SHAKE_OFFSET;
}
