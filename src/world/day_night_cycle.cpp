#include "world/day_night_cycle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/lamp_pool.h"

namespace {

constexpr double PI = 3.14159265358979323846;

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

glm::vec3 to_float(const glm::dvec3& v) { return glm::vec3(v); }

}  // namespace

DayNightCycle::DayNightCycle(std::string node_name) : Node(std::move(node_name)) {
  // The sky, with the star field over it.
  Environment& env = _environment;
  env.star_texture = TextureAtlas::build_stars();
  env.star_tint = Colors::WHITE.with_alpha(0.0F);
  env.sun_halo_degrees = SUN_HALO_DEGREES;
  // Ambient from the sky at 30 %, reflections of the sky, filmic tone mapping, glow of what
  // is brighter than 1.0, distance fog and height fog under 15 m.
  env.ambient_sky_contribution = 0.3;
  env.sky_reflections = true;
  env.tonemapper = Environment::ToneMapper::FILMIC;
  env.glow_enabled = true;
  env.glow_intensity = 0.7;
  env.glow_threshold = 1.0;
  env.fog_height = FOG_HEIGHT;
  env.fog_sky_affect = FOG_SKY_AFFECT;

  _sun = make_child<DirectionalLight>("Sun");
  _sun->shadow_enabled = true;
  _sun->shadow_splits = 2;
  _sun->shadow_max_distance = SHADOW_DISTANCE;
  _sun->shadow_blur = SUN_SHADOW_BLUR;

  _moon = make_child<DirectionalLight>("Moon");
  _moon->color = MOON_COLOR;
  _moon->shadow_splits = 2;
  _moon->shadow_max_distance = SHADOW_DISTANCE;
  _moon->shadow_enabled = false;

  _mist = make_child<GroundMist>("Mist");

  _apply();
}

void DayNightCycle::update(double dt) {
  // A broken frame time must not stop or poison the clock for the rest of the run.
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  hour = _wrapped_hour(_wrapped_hour(hour) + dt * 24.0 / GameConfig::DAY_LENGTH_SECONDS);
  _elapsed += dt;
  SharedMaterials::tick(_elapsed);
  _apply();
}

void DayNightCycle::set_hour(double h) {
  hour = h;
  _apply();
}

void DayNightCycle::set_lamp_lights(std::span<PointLight* const> lights) {
  lamp_lights.assign(lights.begin(), lights.end());
}

void DayNightCycle::set_shadow_distance(double d) {
  _sun->shadow_max_distance = d;
  _moon->shadow_max_distance = d;
}

double DayNightCycle::shadow_distance_for(double camera_distance) {
  return std::clamp(camera_distance * SHADOW_PER_CAMERA_METRE, MIN_SHADOW_DISTANCE, MAX_SHADOW_DISTANCE);
}

double DayNightCycle::_wrapped_hour(double h) {
  if (!std::isfinite(h)) return GameConfig::START_HOUR;
  double w = std::fmod(h, 24.0);
  if (w < 0.0) w += 24.0;
  // A tiny negative remainder plus 24 rounds to 24 itself.
  return w >= 24.0 ? 0.0 : w;
}

double DayNightCycle::fog_at(double h) {
  h = _wrapped_hour(h);
  if (h >= 12.0) return FOG_MIDNIGHT * smoothstep(FOG_RETURN_START, 24.0, h);
  const double building = lerp(FOG_MIDNIGHT, 1.0, smoothstep(0.0, FOG_PEAK, h));
  return building * (1.0 - smoothstep(FOG_CLEAR_START, FOG_CLEAR_END, h));
}

double DayNightCycle::twilight_at(double h) {
  const double elevation = sun_direction_at(h).y;
  const double day = smoothstep(-0.12, 0.22, elevation);
  return smoothstep(TWILIGHT_END, TWILIGHT_FULL, elevation) * (1.0 - day);
}

std::string DayNightCycle::clock_text() const {
  // Cut down on the whole minutes of the day rather than on the fraction of the hour, so an
  // hour such as 6.1 (stored a hair under 6:06) still reads 06:06.
  const double minutes_of_day = std::floor(_wrapped_hour(hour) * 60.0);
  const int total = std::clamp(static_cast<int>(minutes_of_day), 0, 24 * 60 - 1);
  const int h = total / 60;
  const int m = total % 60;
  return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
          static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
}

glm::dvec3 DayNightCycle::sun_direction_at(double h) {
  const double angle = (_wrapped_hour(h) - 6.0) / 12.0 * PI;
  return glm::normalize(glm::dvec3(std::cos(angle), 0.85 * std::sin(angle), 0.45));
}

glm::dvec3 DayNightCycle::moon_direction_at(double h) {
  const glm::dvec3 s = sun_direction_at(h);
  return glm::normalize(glm::dvec3(-s.x, -s.y, 0.45));
}

void DayNightCycle::_apply() {
  hour = _wrapped_hour(hour);

  // Sun: rises in +x at 06:00, highest at noon, sets in −x at 18:00.
  const glm::dvec3 s = sun_direction_at(hour);
  const double elevation = s.y;
  const double day = smoothstep(-0.12, 0.22, elevation);
  _night = 1.0 - day;
  _sun->look_along(to_float(-s));
  const double warm = 1.0 - smoothstep(0.0, 0.45, elevation);
  _sun->color = lerp(SUN_HIGH_COLOR, SUN_LOW_COLOR, warm);
  _sun->energy = day * SUN_ENERGY;
  _sun->visible = elevation > -0.05;
  _sun->shadow_enabled = elevation > 0.03;

  // Moon: across the sky from the sun.
  const glm::dvec3 m = moon_direction_at(hour);
  _moon->look_along(to_float(-m));
  _moon->energy = _night * MOON_ENERGY;
  _moon->visible = m.y > 0.0 && _night > 0.05;
  _moon->shadow_enabled = m.y > 0.1 && _night > 0.6;

  // Sky: the horizon glows orange while the sun is within 0.3 of it.
  const double dusk = std::clamp(1.0 - std::abs(elevation) / 0.3, 0.0, 1.0);
  const Color top = lerp(NIGHT_TOP, DAY_TOP, day);
  const Color horizon = lerp(lerp(NIGHT_HORIZON, DAY_HORIZON, day), DUSK_HORIZON, dusk * 0.6);
  Environment& env = _environment;
  env.sky_top_color = top;
  env.sky_horizon_color = horizon;
  env.ground_horizon_color = horizon;
  env.ground_bottom_color = top.scaled_rgb(0.7F);

  // No stars until the night passes 0.5, all of them at full night.
  env.star_tint = Colors::WHITE.with_alpha(static_cast<float>(std::clamp((_night - 0.5) * 2.0, 0.0, 1.0)));

  // Ambient: night to day with the sun, lifted towards the twilight's light around sunset and
  // sunrise.
  _twilight = twilight_at(hour);
  env.ambient_color = lerp(lerp(NIGHT_AMBIENT, DAY_AMBIENT, day), TWILIGHT_AMBIENT, _twilight);
  env.ambient_energy = lerp(lerp(0.5, 1.0, day), TWILIGHT_AMBIENT_ENERGY, _twilight);

  _fog = fog_at(hour);
  // Bluish grey at night, pale grey by day, peach while the sun is low.
  _mist_color = lerp(lerp(NIGHT_MIST, DAY_MIST, day), DAWN_MIST, warm * smoothstep(0.0, 0.4, day) * 0.5);

  env.fog_enabled = _fog > FOG_SHOW_THRESHOLD;
  env.fog_light_color = _mist_color;
  env.fog_density = _fog * 0.003;
  env.fog_height_density = _fog * 0.15;
  env.fog_sun_scatter = _fog * 0.15;

  _mist->set_density(_fog, _mist_color);

  SharedMaterials::set_night(_night);

  // Street lamps come on as the night passes 0.35 and are at full strength from 0.75.
  _lamp_energy = std::clamp((_night - 0.35) * 2.5, 0.0, 1.0) * LAMP_ENERGY;
  const bool lamps_on = _lamp_energy > LAMP_SHOW_THRESHOLD;
  LampPool::set_strength(_lamp_energy / LAMP_ENERGY);
  for (const NodeRef<PointLight>& ref : lamp_lights) {
    PointLight* light = ref.get();
    if (light == nullptr) continue;
    light->energy = _lamp_energy;
    light->visible = lamps_on;
  }
}
