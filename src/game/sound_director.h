// SoundDirector: turns what the game shows into what the player hears. Every frame it reads
// the game's own state — the cars of the traffic manager, the lights, the recovery crew, the
// day and night cycle, the camera rig — and its events, and asks the mixer for voices placed
// from the camera (audio/spatial.h):
//   - engines: the cars of each direction in a few pooled voices (moving and idling apart),
//     their pitch the cars' speed weighted by how loud each is;
//   - horns: each honking car ("HONK!" shown) blasts at its own pitch from its number, more
//     often the longer it has waited;
//   - lights: a relay clunk at each change, a soft tick through the amber phase;
//   - a crunch with glass at every new wreck, a sound per stuck reason, a landslide's rumble;
//   - the digger: its diesel revving while it drives and idling while it works, the winch
//     and the hydraulics while it lifts;
//   - ambience: wind and birds by day, crickets and an owl at night, by the night factor;
//   - the interface: a click at every button press, a chime with every toast.
// It only reads: nothing here draws from the simulation's random streams or the program-wide
// generator, so the simulation runs the same with sound or without. Its rhythms (horn blasts,
// the owl) run in real time and sound is never pitched by the game speed; pause and the
// title menu are the mixer's (a fade and half loudness).
//
// A child of the shell that keeps running while the game is paused. It sees the game only
// through a SoundScene: what it reads, and nothing else of the shell.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "audio/mixer.h"
#include "audio/spatial.h"
#include "core/rng.h"
#include "scene/node.h"
#include "scene/node_ref.h"

class Button;
class CameraRig;
class Car;
class DayNightCycle;
class TrafficLight;
class TrafficManager;

// What the sound director reads of the game, asked each frame (the shell's parts may be made
// after the director, and the level changes). Any of them may be missing or answer none.
struct SoundScene {
  // The listener's camera; none: a listener at the origin.
  std::function<const CameraRig*()> rig;
  // The day and night cycle, for the night's ambience; none: always day.
  std::function<const DayNightCycle*()> day_night;
  // The overlays whose buttons click when pressed.
  std::function<std::vector<Node*>()> overlays;
  // Whether the level is in play (not under the title menu, which plays at half loudness).
  std::function<bool()> playing;
  // The current level's traffic (none before the first level) and its seed.
  std::function<TrafficManager*()> traffic;
  std::function<std::int64_t()> seed;
};

class SoundDirector : public Node {
 public:
  // Loudness of each sound at the focus (before distance), as a share of full scale.
  static constexpr float ENGINE_LEVEL = 0.32F;
  static constexpr float IDLE_SHARE = 0.45F;  // an idling car against a moving one
  static constexpr float HORN_LEVEL = 0.5F;
  static constexpr float RELAY_LEVEL = 0.7F;
  static constexpr float TICK_LEVEL = 0.35F;
  static constexpr float CRASH_LEVEL = 1.0F;
  static constexpr float STUCK_LEVEL = 0.8F;
  static constexpr float RUMBLE_LEVEL = 1.0F;
  static constexpr float DIESEL_LEVEL = 0.6F;
  static constexpr float HYDRAULIC_LEVEL = 0.4F;
  static constexpr float WINCH_LEVEL = 0.5F;
  static constexpr float WIND_LEVEL = 0.16F;
  static constexpr float BIRDS_LEVEL = 0.22F;
  static constexpr float CRICKETS_LEVEL = 0.18F;
  static constexpr float OWL_LEVEL = 0.3F;
  static constexpr float CLICK_LEVEL = 0.45F;
  static constexpr float CHIME_LEVEL = 0.35F;
  // Level of the whole scene behind the title menu.
  static constexpr float ATTRACT_LEVEL = 0.5F;
  // Wrecks that appear within this distance of each other in one frame make one crash, m.
  static constexpr double CRASH_MERGE = 8.0;
  // The amber phase ticks at every this many simulated seconds it has left.
  static constexpr double TICK_PERIOD = 0.5;
  // Horn blasts: the pause between them starts near HORN_PAUSE_START seconds and shortens by
  // HORN_PAUSE_SHORTEN for every second waited past the patience, down to HORN_PAUSE_MIN.
  static constexpr double HORN_PAUSE_START = 2.6;
  static constexpr double HORN_PAUSE_SHORTEN = 0.05;
  static constexpr double HORN_PAUSE_MIN = 0.45;
  // Engine pools: moving and idling cars of each direction.
  static constexpr int ENGINE_POOLS = 4;

  SoundDirector(SoundScene scene, audio::Mixer& mixer);
  ~SoundDirector() override;

  // Reads the frame's state and updates the voices; dt is the scaled frame time.
  void update(double dt) override;

  void click();
  void chime();
  void set_muted(bool muted);
  bool muted() const { return _muted; }
  // The player's volumes, each 0 to 1: all of it, the effects (every bus but the ambience's)
  // and the ambience.
  void set_volumes(float all, float effects, float ambience);

  // A car's horn, from its number: a pitch between 330 and 530 Hz.
  static float horn_pitch(std::uint32_t car_number);
  // The engine's firing frequency at a speed, m/s.
  static float engine_pitch(double speed);
  // The listener the camera rig gives now.
  audio::spatial::Listener listener() const;

  // --- read-only views for the tests ---
  // The number the director gave a car (0 when it has not seen it).
  std::uint32_t car_number(const Car* car) const;
  int crashes_heard() const { return _crashes_heard; }
  int horn_blasts() const { return _horn_blasts; }

 private:
  struct CarSound {
    NodeRef<Car> car;
    std::uint32_t number = 0;
    bool crashed = false;
    bool honking = false;
    double next_blast = 0.0;  // real seconds
    bool seen = false;        // still in the traffic this frame
  };
  // A loop voice kept going while wanted, started again if it gave way to louder sounds.
  struct Loop {
    audio::VoiceId id = 0;
    double started = 0.0;
  };

  void _follow_traffic();
  void _on_light(TrafficLight& light, int state);
  void _on_stuck(Car* car, std::string_view reason);
  void _on_landslide(const glm::vec3& place);
  void _cars();
  void _lights();
  void _digger();
  void _ambience();
  void _connect_buttons();
  void _oneshot(audio::SoundKind kind, float level, const glm::vec3& where, float pitch = 0.0F, float param = 0.0F);
  // Keeps a loop at gain (starting it when needed), or stops it when gain is nothing.
  void _loop(Loop& loop, audio::SoundKind kind, float gain, float pan, float pitch, float param);
  std::uint32_t _seed() { return _rng.randi() | 1U; }

  SoundScene _scene;
  audio::Mixer& _mixer;
  Rng _rng;
  double _now = 0.0;  // real seconds since the director began
  bool _muted = false;
  bool _paused = false;
  float _scene_level = 1.0F;
  bool _first_frame = true;
  bool _joined_level = false;  // this frame follows a new level's traffic
  audio::spatial::Listener _listener;

  NodeRef<TrafficManager> _traffic;
  std::unordered_map<const Car*, CarSound> _car_sounds;
  std::uint32_t _next_car_number = 1;
  std::array<int, 2> _light_state{};
  std::array<double, 2> _amber_left{};
  std::array<Loop, ENGINE_POOLS> _engines{};
  Loop _diesel, _hydraulic, _winch;
  std::array<Loop, 2> _wind{}, _birds{}, _crickets{};
  double _next_owl = 0.0;
  std::vector<NodeRef<Button>> _buttons;
  std::vector<glm::vec3> _new_wrecks;
  int _crashes_heard = 0;
  int _horn_blasts = 0;
};
