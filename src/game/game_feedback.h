// GameFeedback: what the player is told of the level's events while playing — a toast on the
// HUD and a chime for a crash, a queue jumper, a stuck car and a landslide, and for a crash or
// a landslide a shake of the camera and a vibration of the device; the score as it is made: a
// "+10" rising from each car that clears the works, and a red "-N" by the score while honking
// costs points (N: what this spell of honking has cost so far). In attract mode (the title
// menu over a level the director plays) the events pass without a word.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/color.h"

class CameraRig;
class Car;
class Hud;
class Node;
class Platform;
class SoundDirector;
class TrafficManager;

class GameFeedback {
 public:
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
  static constexpr Color POINTS_COLOR{0.45F, 0.95F, 0.45F};
  // The "+10" rises from this far above the car, m.
  static constexpr float POINTS_LIFT = 2.0F;

  // Where the feedback goes. The functions are asked at each event, since the sound and the
  // platform may come and go; any of them may answer none.
  struct Outputs {
    Hud* hud = nullptr;
    CameraRig* rig = nullptr;
    std::function<bool()> playing;
    std::function<SoundDirector*()> sound;
    std::function<Platform*()> platform;
    // Where a world point shows in the view, when it does.
    std::function<bool(const glm::vec3&, glm::vec2*)> on_view;
  };

  explicit GameFeedback(Outputs outputs) : _out(std::move(outputs)) {}

  // Hears the events of a level's traffic for as long as owner lives.
  void listen_to(TrafficManager& traffic, Node& owner);

  void on_crash(const glm::vec3& place);
  void on_rogue(Car* car);
  void on_stuck(Car* car, std::string_view reason);
  void on_landslide(const glm::vec3& place);
  void on_cleared_works(Car* car);
  // Once a frame while playing: the honking's cost by the score.
  void track_honking(const TrafficManager& traffic);
  // Starts a shake of the given amount (replacing one in progress) and a vibration; with the
  // screen shake switched off in the settings, only the vibration.
  void shake_camera(double amount, int vibration_ms);
  void set_screen_shake(bool on) { _screen_shake = on; }
  bool screen_shake() const { return _screen_shake; }
  // Lets the shake die out over dt scaled seconds, moving the camera by what is left.
  void update(double dt);

  double shake() const { return _shake; }

 private:
  bool _playing() const { return _out.playing && _out.playing(); }
  void _chime() const;

  Outputs _out;
  double _shake = 0.0;
  bool _screen_shake = true;
  // The traffic's anger when the present spell of honking began; none while nobody honks.
  std::optional<double> _honk_spell_from;
};
