/*
 * Ages and moves living particles, then fills slots with new ones as the cycle clock passes each
 * slot's emission time. simulate runs the whole effect: it integrates, calls _emit for the slots
 * now due and raises finished when a one-shot emitter runs dry. Size, speed and heading come from
 * one shared generator, so reordering draws changes the results.
 */
#include "scene/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/rng.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Two unit vectors square to n and to each other.
void side_axes(const glm::vec3& n, glm::vec3& a, glm::vec3& b) {
  // Y is almost parallel to a steep n and their cross product nearly zero, so X takes over there.
  const glm::vec3 helper = std::fabs(n.y) < 0.9F ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  a = glm::normalize(glm::cross(helper, n));
  b = glm::cross(n, a);
}

}  // namespace

void ParticleEmitter::set_emitting(bool on) {
  if (on) {
    _cycle_time = 0.0;
    _next_index = 0;
    _finished_sent = false;
  }
  _emitting = on;
}

std::size_t ParticleEmitter::alive_count() const {
  return static_cast<std::size_t>(
      std::count_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.alive; }));
}

glm::vec3 ParticleEmitter::_random_direction() const {
  const float len = glm::length(direction);
  const glm::vec3 axis = len > 1e-9F ? direction / len : glm::vec3(0, 1, 0);
  glm::vec3 a;
  glm::vec3 b;
  side_axes(axis, a, b);
  // Uniform over the spherical cap within spread of the axis.
  Rng& rng = program_rng();
  const double max_angle = std::clamp(spread, 0.0, 180.0) * PI / 180.0;
  // Even steps in the cosine cover equal areas of the cap: with spread 90, a draw of 0.5 gives
  // cosine 0.5, which is 60 degrees off the axis.
  const double cos_theta = 1.0 - rng.randf() * (1.0 - std::cos(max_angle));
  const double sin_theta = std::sqrt(std::max(0.0, 1.0 - cos_theta * cos_theta));
  const double phi = rng.randf() * 2.0 * PI;
  return glm::normalize(axis * static_cast<float>(cos_theta) +
                        a * static_cast<float>(sin_theta * std::cos(phi)) +
                        b * static_cast<float>(sin_theta * std::sin(phi)));
}

void ParticleEmitter::_emit(std::size_t slot, double age) {
  Rng& rng = program_rng();
  glm::vec3 offset(0.0F);
  if (emission_shape == Shape::SPHERE) {
    const double z = rng.randf_range(-1.0, 1.0);
    const double phi = rng.randf() * 2.0 * PI;
    const double ring = std::sqrt(std::max(0.0, 1.0 - z * z));
    // The cube root keeps the density even: a draw of 0.125 lands at half the radius, which
    // encloses an eighth of the volume.
    const double r = emission_sphere_radius * std::cbrt(rng.randf());
    offset = glm::vec3(static_cast<float>(r * ring * std::cos(phi)), static_cast<float>(r * ring * std::sin(phi)),
                       static_cast<float>(r * z));
  }
  const double speed = rng.randf_range(initial_velocity_min, initial_velocity_max);
  glm::vec3 dir = _random_direction();
  Particle p;
  p.scale = static_cast<float>(rng.randf_range(scale_min, scale_max));
  if (local_coords) {
    p.position = offset;
  } else {
    p.position = to_global(offset);
    dir = global_basis() * dir;
  }
  p.velocity = dir * static_cast<float>(speed);
  p.lifetime = lifetime;
  p.alive = true;
  // Emitted part-way through the frame: catch up with the time already lived.
  const auto a = static_cast<float>(age);
  // Position goes first because the formula needs the launch velocity: 10 m/s up, gravity -9.8 and
  // age 0.5 give 3.775 m, then 5.1 m/s.
  p.position += p.velocity * a + 0.5F * gravity * a * a;
  p.velocity += gravity * a;
  p.age = age;
  p.color = lerp(color_start, color_end, age / lifetime);
  _particles[slot] = p;
  ++_emitted;
}

void ParticleEmitter::simulate(double dt) {
  if (!(dt > 0.0)) return;
  const auto slots = static_cast<std::size_t>(std::max(amount, 0));
  if (_particles.size() != slots) _particles.resize(slots);

  const auto step = static_cast<float>(dt);
  for (Particle& p : _particles) {
    if (!p.alive) continue;
    p.age += dt;
    if (p.age >= p.lifetime) {
      p.alive = false;
      continue;
    }
    p.velocity += gravity * step;
    p.position += p.velocity * step;
    p.color = lerp(color_start, color_end, p.age / p.lifetime);
  }

  if (_emitting && slots > 0 && lifetime > 0.0) {
    _cycle_time += dt;
    // Lifetime 2 and explosiveness 0.5 give a window of 1, so four slots emit at 0, 0.25, 0.5 and
    // 0.75.
    const double window = lifetime * (1.0 - std::clamp(explosiveness, 0.0, 1.0));
    for (;;) {
      const double emit_time = window * static_cast<double>(_next_index) / static_cast<double>(slots);
      if (emit_time > _cycle_time) break;
      const double age = _cycle_time - emit_time;
      if (age < lifetime) _emit(_next_index, age);
      ++_next_index;
      if (_next_index < slots) continue;
      if (one_shot) {
        _emitting = false;
        break;
      }
      _next_index = 0;
      // Subtracting carries the remainder over: with lifetime 1 and 8 slots, a clock of 0.88
      // becomes -0.12 after the last slot, so slot 0 waits for the full second.
      _cycle_time -= lifetime;
    }
  }

  if (one_shot && !_emitting && !_finished_sent && alive_count() == 0) {
    // Set before emitting, so a handler that restarts the burst keeps its cleared flag.
    _finished_sent = true;
    finished.emit();
  }
}
