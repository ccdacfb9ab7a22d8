// DayNightCycle: the game's clock — a full day every DAY_LENGTH_SECONDS of scaled play time,
// starting at dawn — and everything that follows from the hour: the sun and moon lights, the
// sky and its stars, ambient light, fog and the ground mist, the glow of vehicle lights and
// lamp heads, the street lamps, and the blink of the amber lamps.
//
// One lives for the whole run ("DayNight", the shell's first child). It follows the global
// pause and time scale, so the day stands still while paused and runs faster at speed 2 or 3.
// Per level the shell replaces lamp_lights, sets the hour and gives the mist its ground.
// The renderer reads environment() and the Sun and Moon lights from the scene.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_config.h"
#include "scene/color.h"
#include "scene/lights.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/environment.h"
#include "world/ground_mist.h"

class DayNightCycle : public Node {
 public:
  static constexpr Color DAY_TOP{0.24F, 0.48F, 0.85F};
  static constexpr Color DAY_HORIZON{0.66F, 0.79F, 0.92F};
  static constexpr Color DUSK_HORIZON{1.0F, 0.55F, 0.3F};
  static constexpr Color NIGHT_TOP{0.01F, 0.015F, 0.05F};
  static constexpr Color NIGHT_HORIZON{0.04F, 0.05F, 0.11F};
  static constexpr Color DAY_MIST{0.84F, 0.86F, 0.9F};
  static constexpr Color DAWN_MIST{1.0F, 0.8F, 0.64F};
  static constexpr Color NIGHT_MIST{0.2F, 0.24F, 0.34F};

  static constexpr Color SUN_HIGH_COLOR{1.0F, 0.96F, 0.9F};
  static constexpr Color SUN_LOW_COLOR{1.0F, 0.6F, 0.35F};
  static constexpr Color MOON_COLOR{0.6F, 0.7F, 1.0F};
  static constexpr Color NIGHT_AMBIENT{0.13F, 0.15F, 0.26F};
  static constexpr Color DAY_AMBIENT{0.78F, 0.77F, 0.74F};
  // The light of the sky while the sun is just under the horizon: dusk and dawn stay lighter
  // than midnight (whose moon stands high) instead of falling into a dark gap between sunset
  // and moonrise.
  static constexpr Color TWILIGHT_AMBIENT{0.5F, 0.5F, 0.66F};
  static constexpr double TWILIGHT_AMBIENT_ENERGY = 1.15;
  // Sun elevations (the y of its direction) of the twilight: full from TWILIGHT_FULL up to the
  // horizon, none below TWILIGHT_END (about 20:00 and 04:00).
  static constexpr double TWILIGHT_FULL = -0.05;
  static constexpr double TWILIGHT_END = -0.4;

  // Fog curve: hours, except FOG_MIDNIGHT, an amount.
  static constexpr double FOG_RETURN_START = 19.0;  // the evening fog starts to build
  static constexpr double FOG_MIDNIGHT = 0.6;       // fog amount at midnight
  static constexpr double FOG_PEAK = 5.0;           // the fog reaches 1.0
  static constexpr double FOG_CLEAR_START = 7.0;    // the morning fog starts to clear
  static constexpr double FOG_CLEAR_END = 11.0;     // the morning fog is gone
  static constexpr double FOG_SHOW_THRESHOLD = 0.01;

  static constexpr double SUN_ENERGY = 1.25;
  static constexpr double MOON_ENERGY = 0.22;
  static constexpr double LAMP_ENERGY = 2.2;
  static constexpr double LAMP_SHOW_THRESHOLD = 0.01;
  static constexpr double SHADOW_DISTANCE = 120.0;  // until the shell sizes it
  static constexpr double SUN_SHADOW_BLUR = 1.5;
  static constexpr double SUN_HALO_DEGREES = 20.0;
  static constexpr double FOG_HEIGHT = 15.0;
  static constexpr double FOG_SKY_AFFECT = 0.4;

  // The shadow range follows the camera: shadow_per_camera_metre × camera distance, clamped.
  static constexpr double SHADOW_PER_CAMERA_METRE = 2.2;
  static constexpr double MIN_SHADOW_DISTANCE = 40.0;
  static constexpr double MAX_SHADOW_DISTANCE = 220.0;

  // Builds the sky, the environment, "Sun", "Moon" and "Mist", then applies the start hour.
  explicit DayNightCycle(std::string node_name = "DayNight");

  // Advances the clock by dt (scaled seconds), blinks the amber lamps, then applies the hour.
  void update(double dt) override;

  // The game hour in [0, 24). The shell may set it directly; any finite value is wrapped into
  // the day the next time it is used, and a value that is not a number reads as START_HOUR.
  double hour = GameConfig::START_HOUR;
  // The current level's street-lamp lights. Weak handles: lights that went with their level
  // are skipped, so a list left over from a destroyed level is harmless.
  std::vector<NodeRef<PointLight>> lamp_lights;

  // Sets the hour and applies it at once (also while paused).
  void set_hour(double h);
  void set_lamp_lights(std::span<PointLight* const> lights);
  // Maximum shadow distance of both the sun and the moon, in metres.
  void set_shadow_distance(double d);
  // What the shell feeds set_shadow_distance every frame: 40 at 10 m, 220 from 100 m on.
  static double shadow_distance_for(double camera_distance);

  // The fog amount at hour h: 0.6 at midnight, 1.0 from 05:00 to 07:00, clear from 11:00 to
  // 19:00. h is taken modulo 24.
  static double fog_at(double h);
  // How much twilight light the sky sheds at hour h, 0 … 1: none by full day or deep night,
  // most while the sun is just under the horizon (fading out as the day takes over).
  static double twilight_at(double h);
  // "HH:MM", both cut down: 06:00 at the start, 13:59 at 13.999.
  std::string clock_text() const;

  // The unit vector from the scene towards the sun at hour h (rises in +x at 06:00).
  static glm::dvec3 sun_direction_at(double h);
  // Opposite the sun across the sky, with the same tilt towards +z.
  static glm::dvec3 moon_direction_at(double h);

  double night() const { return _night; }  // 0 full day … 1 full night
  double twilight() const { return _twilight; }
  double fog() const { return _fog; }
  double elapsed() const { return _elapsed; }  // scaled seconds since creation, never reset
  // Energy given to every lamp light by the latest _apply.
  double lamp_energy() const { return _lamp_energy; }
  const Color& mist_color() const { return _mist_color; }

  DirectionalLight& sun() const { return *_sun; }
  DirectionalLight& moon() const { return *_moon; }
  GroundMist& mist() const { return *_mist; }
  const Environment& environment() const { return _environment; }

 private:
  // Derives everything from the hour (wrapping it into [0, 24) first).
  void _apply();

  static double _wrapped_hour(double h);

  Environment _environment;
  DirectionalLight* _sun = nullptr;
  DirectionalLight* _moon = nullptr;
  GroundMist* _mist = nullptr;
  double _night = 0.0;
  double _twilight = 0.0;
  double _fog = 0.0;
  double _elapsed = 0.0;
  double _lamp_energy = 0.0;
  Color _mist_color = GroundMist::DEFAULT_COLOR;
};
