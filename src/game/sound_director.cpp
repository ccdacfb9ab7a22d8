/*
 * Turns the state of the level into mixer voices, frame by frame. update first works out real time
 * and passes pause and scene level to the mixer, then fixes the listener that every placed sound
 * of the frame is measured from. _follow_traffic comes before the readers of cars, lights and
 * digger, because it resets their records and connects the signals when the level changes. Short
 * sounds go through _oneshot and lasting ones through _loop, which starts, adjusts or stops a
 * voice from the gain it is given. Signal handlers use the listener of the latest update.
 */
#include "game/sound_director.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "camera/camera_rig.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"
#include "world/day_night_cycle.h"

using audio::SoundKind;

namespace {

// Below this a sound is not worth a voice.
constexpr float AUDIBLE = 0.002F;
// A loop that gave way to louder sounds is started again after this many real seconds.
constexpr double LOOP_RETRY = 0.25;
constexpr double LOOP_FADE = 0.3;

}  // namespace

SoundDirector::SoundDirector(SoundScene scene, audio::Mixer& mixer)
    : Node("SoundDirector"), _scene(std::move(scene)), _mixer(mixer), _rng(0x50D1) {
  // update has to run during a pause too, since it is what tells the mixer that the pause began or
  // ended.
  process_mode = ProcessMode::ALWAYS;
}

SoundDirector::~SoundDirector() = default;

float SoundDirector::horn_pitch(std::uint32_t car_number) {
  // A small integer hash spreads neighbouring numbers over the range.
  std::uint32_t h = car_number * 2654435761U;
  // The product wraps at 32 bits, and the shift folds its high bits into the low ones before the
  // remainder is taken. The remainder is 0 to 200, hence 330 to 530 Hz; car 1 leaves 3 and gets
  // 333 Hz.
  h ^= h >> 15;
  return 330.0F + static_cast<float>(h % 201U);
}

float SoundDirector::engine_pitch(double speed) {
  // A standing car gives 30 Hz, 10 m/s gives 75 Hz, and from 14 m/s up the pitch stays at 93 Hz.
  return static_cast<float>(30.0 + 4.5 * std::clamp(speed, 0.0, 14.0));
}

audio::spatial::Listener SoundDirector::listener() const {
  audio::spatial::Listener l;
  const CameraRig* shown = _scene.rig ? _scene.rig() : nullptr;
  if (shown == nullptr) return l;
  const CameraRig& rig = *shown;
  l.focus = rig.pivot;
  // At yaw 0 the camera stands on the +z side, so forward is -z and right is +x. The two must turn
  // together or left and right would swap as the camera orbits.
  l.right = glm::vec3(static_cast<float>(std::cos(rig.view_yaw)), 0.0F, static_cast<float>(-std::sin(rig.view_yaw)));
  // The camera stands at (sin yaw, cos yaw) from its focus and looks back at it.
  l.forward = glm::vec3(static_cast<float>(-std::sin(rig.view_yaw)), 0.0F, static_cast<float>(-std::cos(rig.view_yaw)));
  l.camera_distance = rig.distance;
  // Outside a tree there is no view to ask, so a 16:9 one stands in; a view of zero height gets
  // the same aspect below, which avoids dividing by zero.
  const glm::vec2 view = tree() != nullptr ? tree()->view_size() : glm::vec2(1280.0F, 720.0F);
  const double aspect = view.y > 0.0F ? static_cast<double>(view.x) / view.y : 16.0 / 9.0;
  const double half_fov = 0.5 * CameraRig::FOV_DEGREES * 3.14159265358979 / 180.0;
  // Half the width seen at the focus: distance times the tangent of half the field of view,
  // widened by the aspect. It is held to at least 1 however close the rig comes.
  l.half_width = std::max(1.0, rig.distance * std::tan(half_fov) * aspect);
  return l;
}

std::uint32_t SoundDirector::car_number(const Car* car) const {
  const auto it = _car_sounds.find(car);
  // The map is keyed by address, which a later car may reuse, so the entry counts only if its
  // reference still points to this car.
  return it != _car_sounds.end() && it->second.car.get() == car ? it->second.number : 0;
}

void SoundDirector::click() { _mixer.play(audio::Sound{SoundKind::CLICK, CLICK_LEVEL, 0.0F, 0.0F, 0.0F, _seed()}); }

void SoundDirector::chime() { _mixer.play(audio::Sound{SoundKind::CHIME, CHIME_LEVEL, 0.0F, 0.0F, 0.0F, _seed()}); }

void SoundDirector::set_muted(bool muted) {
  _muted = muted;
  _mixer.set_muted(muted);
}

void SoundDirector::set_volumes(float all, float effects, float ambience) {
  // A NaN or infinite volume counts as full, since clamp would let NaN through. The shares then
  // multiply: 0.5 for all and 0.8 for effects give those buses 0.4.
  const auto level = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0F, 1.0F) : 1.0F; };
  for (int b = 0; b < audio::BUS_COUNT; ++b) {
    const auto bus = static_cast<audio::Bus>(b);
    _mixer.set_bus_level(bus, level(all) * (bus == audio::Bus::AMBIENCE ? level(ambience) : level(effects)));
  }
}

void SoundDirector::update(double dt) {
  SceneTree* t = tree();
  if (t == nullptr) return;
  // Rhythms follow the wall, not the game speed: the frame's real time.
  const double scale = t->time_scale();
  // With a time scale of 2, a dt of 0.04 is 0.02 real seconds. At scale 0 the real time can't be
  // recovered from dt, so a sixtieth of a second is assumed and _now still moves on.
  const double real_dt = scale > 0.0 ? std::max(0.0, dt) / scale : 1.0 / 60.0;
  _now += real_dt;

  const bool paused = t->paused();
  // The mixer is told only of changes, except on the first frame, when pause, scene level and mute
  // are all sent so that both sides start out agreeing.
  if (paused != _paused || _first_frame) _mixer.set_paused(paused);
  _paused = paused;
  const float scene = _scene.playing && _scene.playing() ? 1.0F : ATTRACT_LEVEL;
  if (scene != _scene_level || _first_frame) _mixer.set_scene_level(scene);
  _scene_level = scene;
  if (_first_frame) _mixer.set_muted(_muted);
  _first_frame = false;

  _listener = listener();
  _connect_buttons();
  // Cleared just before _follow_traffic may set it, so it holds for exactly the frame in which
  // _cars first meets a new level.
  _joined_level = false;
  _follow_traffic();
  _cars();
  _lights();
  _digger();
  _ambience();
}

void SoundDirector::_connect_buttons() {
  _buttons.erase(std::remove_if(_buttons.begin(), _buttons.end(), [](const NodeRef<Button>& b) { return !b; }),
                 _buttons.end());
  // The overlays build some buttons as they open (the recent levels): look for new ones.
  std::vector<Node*> stack;
  for (Node* overlay : _scene.overlays ? _scene.overlays() : std::vector<Node*>{}) {
    if (overlay != nullptr) stack.push_back(overlay);
  }
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
    auto* button = dynamic_cast<Button*>(n);
    if (button == nullptr) continue;
    // This walk repeats every frame, so a button already connected must be skipped; a second
    // connection would make it click twice per press.
    const bool known = std::any_of(_buttons.begin(), _buttons.end(), [button](const NodeRef<Button>& b) { return b.get() == button; });
    if (known) continue;
    button->pressed.connect(*this, [this] { click(); });
    _buttons.emplace_back(button);
  }
}

void SoundDirector::_follow_traffic() {
  TrafficManager* traffic = _scene.traffic ? _scene.traffic() : nullptr;
  if (traffic == _traffic.get() && (traffic == nullptr || _traffic)) return;
  // A new level: its own cars, lights and crew, and voices of its own seed.
  _traffic = traffic;
  _joined_level = true;
  // Dropping the entries makes each car count as first seen. _next_car_number is not reset, so
  // numbers go on from the last level.
  _car_sounds.clear();
  _rng.set_seed(0x50D1U ^ static_cast<std::uint64_t>(_scene.seed ? _scene.seed() : 0));
  _next_owl = _now + _rng.randf_range(4.0, 12.0);
  if (traffic == nullptr) return;
  traffic->car_stuck.connect(*this, [this](Car* car, std::string_view reason) { _on_stuck(car, reason); });
  traffic->landslide.connect(*this, [this](glm::vec3 place) { _on_landslide(place); });
  for (TrafficLight* light : traffic->lights) {
    if (light == nullptr) continue;
    const int dir = light->dir == EAST ? 0 : 1;
    // The state and countdown found on joining become the baseline, so a light already in its
    // phase makes no relay sound and no late tick.
    _light_state[static_cast<std::size_t>(dir)] = light->state;
    _amber_left[static_cast<std::size_t>(dir)] = light->amber_left();
    light->state_changed.connect(*this, [this, light](TrafficLight::State s) { _on_light(*light, s); });
  }
}

void SoundDirector::_oneshot(SoundKind kind, float level, const glm::vec3& where, float pitch, float param) {
  const audio::spatial::Placement p = audio::spatial::place(_listener, where);
  const float gain = level * p.gain;
  // The test is on the level after distance: a tick at 0.35 with a placement gain of 0.005 comes
  // to 0.00175 and is dropped before a seed is drawn.
  if (gain < AUDIBLE) return;
  _mixer.play(audio::Sound{kind, gain, p.pan, pitch, param, _seed()});
}

void SoundDirector::_loop(Loop& loop, SoundKind kind, float gain, float pan, float pitch, float param) {
  // Written as a negated test so that a NaN gain also stops the loop instead of reaching the
  // mixer.
  if (!(gain >= AUDIBLE)) {
    if (loop.id != 0) _mixer.stop(loop.id, static_cast<float>(LOOP_FADE));
    loop.id = 0;
    return;
  }
  // An id of 0 means no voice is held. A loop whose voice has ended is started anew only when its
  // last start is more than LOOP_RETRY ago, so it doesn't fight louder sounds for a voice on every
  // frame.
  if (loop.id == 0 || (!_mixer.playing(loop.id) && _now - loop.started > LOOP_RETRY)) {
    loop.id = _mixer.play(audio::Sound{kind, gain, pan, pitch, param, _seed()});
    loop.started = _now;
    return;
  }
  _mixer.update(loop.id, gain, pan, pitch, param);
}

void SoundDirector::_on_light(TrafficLight& light, int state) {
  const std::size_t dir = light.dir == EAST ? 0 : 1;
  // A signal that repeats the known state stays silent. The countdown is stored either way, so
  // _lights measures the new phase from its own start.
  if (state != _light_state[dir]) {
    _oneshot(SoundKind::RELAY, RELAY_LEVEL, light.global_position() + glm::vec3(0.0F, 4.9F, 0.0F));
  }
  _light_state[dir] = state;
  _amber_left[dir] = light.amber_left();
}

void SoundDirector::_lights() {
  TrafficManager* traffic = _traffic.get();
  if (traffic == nullptr) return;
  for (TrafficLight* light : traffic->lights) {
    if (light == nullptr) continue;
    const std::size_t dir = light->dir == EAST ? 0 : 1;
    const double left = light->amber_left();
    if (light->state == TrafficLight::AMBER) {
      // A tick each time the countdown passes a multiple of the period below where it began
      // (not at its start or end: the relay sounds then).
      const double before = std::ceil(_amber_left[dir] / TICK_PERIOD);
      const double now = std::ceil(left / TICK_PERIOD);
      if (now < before && left > 1e-6) _oneshot(SoundKind::TICK, TICK_LEVEL, light->global_position() + glm::vec3(0.0F, 4.9F, 0.0F));
    }
    _amber_left[dir] = left;
  }
}

void SoundDirector::_on_stuck(Car* car, std::string_view reason) {
  if (car == nullptr) return;
  // The reasons are matched by their exact text, so a reworded or new one falls back to the bang.
  SoundKind kind = SoundKind::BANG;
  if (reason == "BEACHED!") kind = SoundKind::SCRAPE;
  if (reason == "SPLASH!") kind = SoundKind::SPLASH;
  if (reason == "BOGGED!") kind = SoundKind::WHEELSPIN;
  _oneshot(kind, STUCK_LEVEL, car->global_position());
}

void SoundDirector::_on_landslide(const glm::vec3& place) { _oneshot(SoundKind::RUMBLE, RUMBLE_LEVEL, place); }

void SoundDirector::_cars() {
  TrafficManager* traffic = _traffic.get();
  struct Pool {
    double power = 0.0, pan = 0.0, pitch = 0.0;
    int cars = 0;
  };
  std::array<Pool, ENGINE_POOLS> pools{};
  _new_wrecks.clear();
  // Mark and sweep: entries still unseen after the walk over the traffic are erased below. Dying
  // cars are skipped, so theirs go as well.
  for (auto& kv : _car_sounds) kv.second.seen = false;

  if (traffic != nullptr) {
    for (Car* car : traffic->all_cars()) {
      if (car == nullptr || car->is_dying()) continue;
      CarSound& entry = _car_sounds[car];
      if (entry.car.get() != car) {
        // First seen (or a new car where an old one was). A car can crash before the director
        // has seen it (in the frame it came), so only the wrecks of a level just joined are
        // old news.
        entry = CarSound{};
        entry.car = car;
        entry.number = _next_car_number++;
        entry.crashed = _joined_level && car->crashed;
      }
      entry.seen = true;
      const glm::vec3 where = car->global_position();
      // Only the change from whole to crashed counts, so a wreck that stays on the road is heard
      // once.
      if (car->crashed && !entry.crashed) _new_wrecks.push_back(where);
      entry.crashed = car->crashed;
      const audio::spatial::Placement p = audio::spatial::place(_listener, where);

      // The horn follows the "HONK!" label: only while it shows, at the car's own pitch.
      if (car->is_honking() && !car->winched) {
        // The short random delay keeps cars that start honking in the same frame from sounding as
        // one.
        if (!entry.honking) entry.next_blast = _now + _rng.randf_range(0.05, 0.3);
        entry.honking = true;
        // _now runs on during a pause, so a blast that falls due then waits and sounds once play
        // resumes.
        if (!_paused && _now >= entry.next_blast) {
          const double waited = std::max(0.0, car->wait_time - Car::PATIENCE_SECONDS);
          const bool double_tap = _rng.randf() < 0.3;
          const float length = static_cast<float>(double_tap ? _rng.randf_range(0.1, 0.18) : _rng.randf_range(0.15, 0.6));
          const float gain = HORN_LEVEL * p.gain;
          if (gain >= AUDIBLE) {
            _mixer.play(audio::Sound{SoundKind::HORN, gain, p.pan, horn_pitch(entry.number), length, _seed()});
            ++_horn_blasts;
          }
          // A car 20 seconds past its patience pauses about 1.6 seconds, and the floor is reached
          // at 43. A double tap skips this pause for a very short one. An inaudible blast is
          // scheduled the same way, so the rhythm holds when the camera returns.
          const double pause = std::max(HORN_PAUSE_MIN, HORN_PAUSE_START - HORN_PAUSE_SHORTEN * waited);
          entry.next_blast = _now + length + (double_tap ? _rng.randf_range(0.08, 0.15) : pause * _rng.randf_range(0.6, 1.4));
        }
      } else {
        entry.honking = false;
      }

      // Comes after the horn, so a car with a silent engine can still honk.
      if (car->crashed || car->stuck || car->winched) continue;
      const bool idle = car->v < 0.5;
      const double weight = p.gain * (idle ? IDLE_SHARE : 1.0);
      if (weight < 1e-4) continue;
      // Slots 0 and 1 are EAST moving and idling, 2 and 3 the other direction's.
      Pool& pool = pools[static_cast<std::size_t>((car->dir == EAST ? 0 : 2) + (idle ? 1 : 0))];
      // Separate engines add by power, so squares are summed and the root is taken later: four
      // cars of weight 0.5 sound like one of weight 1.
      const double w2 = weight * weight;
      pool.power += w2;
      pool.pan += w2 * p.pan;
      pool.pitch += w2 * engine_pitch(car->v);
      ++pool.cars;
    }
  }
  for (auto it = _car_sounds.begin(); it != _car_sounds.end();) {
    it = it->second.seen ? std::next(it) : _car_sounds.erase(it);
  }

  // New wrecks close together are one crash (both cars of a head-on pair).
  for (std::size_t i = 0; i < _new_wrecks.size(); ++i) {
    bool merged = false;
    for (std::size_t j = 0; j < i; ++j) {
      const glm::vec3 d = _new_wrecks[i] - _new_wrecks[j];
      // Height is ignored, and merged wrecks still count as neighbours: wrecks at 0, 6 and 12 m in
      // that order make one crash, heard at the first.
      merged = merged || (d.x * d.x + d.z * d.z) < CRASH_MERGE * CRASH_MERGE;
    }
    if (merged) continue;
    _oneshot(SoundKind::CRASH, CRASH_LEVEL, _new_wrecks[i]);
    ++_crashes_heard;
  }

  for (int i = 0; i < ENGINE_POOLS; ++i) {
    const Pool& pool = pools[static_cast<std::size_t>(i)];
    // Two moving cars of weight 0.8 and 0.4 at 10 and 4 m/s have power 0.8, a gain of about 0.286
    // and a pitch of 69.6 Hz, nearer the louder car's 75. An empty pool gives gain 0, which stops
    // its loop and avoids dividing by zero.
    const float gain = pool.power > 0.0 ? ENGINE_LEVEL * static_cast<float>(std::min(1.0, std::sqrt(pool.power))) : 0.0F;
    const float pan = pool.power > 0.0 ? static_cast<float>(pool.pan / pool.power) : 0.0F;
    const float pitch = pool.power > 0.0 ? static_cast<float>(pool.pitch / pool.power) : 0.0F;
    _loop(_engines[static_cast<std::size_t>(i)], SoundKind::ENGINE, gain, pan, pitch, static_cast<float>(pool.cars));
  }
}

void SoundDirector::_digger() {
  TrafficManager* traffic = _traffic.get();
  RecoveryCrew* crew = traffic != nullptr ? traffic->crew : nullptr;
  Node* digger = crew != nullptr ? crew->digger.get() : nullptr;
  // These stay zero without a digger or while the crew is at HOME, so the three _loop calls below
  // then fade their voices out.
  float diesel = 0.0F, rev = 0.0F, winch = 0.0F, hydraulic = 0.0F, strain = 0.0F;
  audio::spatial::Placement p;
  if (digger != nullptr) {
    p = audio::spatial::place(_listener, digger->global_position());
    switch (crew->state) {
      case RecoveryCrew::HOME:
        break;
      case RecoveryCrew::TRAVEL:
      case RecoveryCrew::RETURN:
        diesel = 1.0F, rev = 1.0F;
        break;
      case RecoveryCrew::TURN:
        diesel = 0.9F, rev = 0.6F;
        break;
      case RecoveryCrew::WINCH:
        diesel = 0.8F, rev = 0.3F, winch = 1.0F, hydraulic = 0.5F, strain = 0.3F;
        break;
      case RecoveryCrew::LIFT:
        diesel = 0.8F, rev = 0.4F, hydraulic = 1.0F, strain = 1.0F;
        break;
    }
  }
  _loop(_diesel, SoundKind::DIESEL, DIESEL_LEVEL * diesel * p.gain, p.pan, 0.0F, rev);
  _loop(_winch, SoundKind::WINCH, WINCH_LEVEL * winch * p.gain, p.pan, 0.0F, 0.0F);
  _loop(_hydraulic, SoundKind::HYDRAULIC, HYDRAULIC_LEVEL * hydraulic * p.gain, p.pan, 0.0F, strain);
}

void SoundDirector::_ambience() {
  const DayNightCycle* day_night = _scene.day_night ? _scene.day_night() : nullptr;
  const double night = day_night != nullptr ? std::clamp(day_night->night(), 0.0, 1.0) : 0.0;
  const float day = static_cast<float>(1.0 - night);
  const float dark = static_cast<float>(night);
  static constexpr float SIDE[2] = {-1.0F, 1.0F};
  // No ambience before there is a level to stand in.
  const float present = _traffic ? 1.0F : 0.0F;
  for (std::size_t i = 0; i < 2; ++i) {
    // Wind drops to 35 percent at full night, while birds and crickets cross over: at a night
    // factor of 0.25 they stand at 0.165 and 0.045. Each is a pair of voices at mirrored pans with
    // seeds of their own.
    _loop(_wind[i], SoundKind::WIND, present * WIND_LEVEL * (0.35F + 0.65F * day), 0.6F * SIDE[i], 0.0F, 0.0F);
    _loop(_birds[i], SoundKind::BIRDS, present * BIRDS_LEVEL * day, 0.45F * SIDE[i], 0.0F, 0.0F);
    _loop(_crickets[i], SoundKind::CRICKETS, present * CRICKETS_LEVEL * dark, 0.5F * SIDE[i], 0.0F, 0.0F);
  }
  // The time is set again only after a call, so one that falls due by day is held until night
  // passes 0.5.
  if (!_paused && present > 0.0F && night > 0.5 && _now >= _next_owl) {
    const float pan = static_cast<float>(_rng.randf_range(-0.8, 0.8));
    _mixer.play(audio::Sound{SoundKind::OWL, OWL_LEVEL * dark, pan, 0.0F, 0.0F, _seed()});
    _next_owl = _now + _rng.randf_range(14.0, 35.0);
  }
}
