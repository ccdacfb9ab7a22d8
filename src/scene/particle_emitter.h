// ParticleEmitter: a CPU particle effect (smoke plumes, dirt spray, dust bursts). It emits
// `amount` particles per `lifetime` (or all within the first (1 − explosiveness) of it), each
// flying from the emission shape along `direction` within `spread`, pulled by `gravity`,
// sized between the scale bounds and coloured from color_start to color_end over its life.
// It advances in its update, so by the scaled frame time and never while paused; its draws
// come from the program-wide generator, never from a seeded stream.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/color.h"
#include "scene/mesh.h"
#include "scene/node.h"
#include "scene/signal.h"

class ParticleEmitter : public Node {
 public:
  enum class Shape { POINT, SPHERE };

  struct Particle {
    glm::vec3 position{0.0F};  // world space (emitter space with local_coords)
    glm::vec3 velocity{0.0F};
    double age = 0.0;
    double lifetime = 1.0;
    float scale = 1.0F;
    Color color = Colors::WHITE;
    bool alive = false;
  };

  explicit ParticleEmitter(std::string node_name = {}) : Node(std::move(node_name)) {}

  // --- settings (directions and the emission shape in the emitter's own frame) ---
  int amount = 8;              // particles per cycle, the most alive at once
  double lifetime = 1.0;       // seconds each particle lives
  bool one_shot = false;       // a single cycle, then emitting stops
  double explosiveness = 0.0;  // 0: spread evenly over the cycle; 1: all at once
  glm::vec3 direction{0.0F, 1.0F, 0.0F};
  double spread = 45.0;        // degrees off direction
  glm::vec3 gravity{0.0F, -9.8F, 0.0F};  // m/s², world frame (emitter frame with local_coords)
  double initial_velocity_min = 0.0;     // m/s
  double initial_velocity_max = 0.0;
  double scale_min = 1.0;
  double scale_max = 1.0;
  Shape emission_shape = Shape::POINT;
  double emission_sphere_radius = 1.0;   // metres, uniform in the ball
  Color color_start = Colors::WHITE;
  Color color_end = Colors::WHITE;
  std::shared_ptr<Mesh> mesh;            // drawn once per particle, scaled by its scale
  bool local_coords = false;             // particles move with the emitter after emission

  // Starting restarts the cycle (a new burst for one-shot); stopping lets the living fade out.
  void set_emitting(bool on);
  bool is_emitting() const { return _emitting; }
  // Emitting, or particles still alive.
  bool is_active() const { return _emitting || alive_count() > 0; }
  const std::vector<Particle>& particles() const { return _particles; }
  std::size_t alive_count() const;
  std::size_t emitted_count() const { return _emitted; }  // particles emitted since the start

  // One-shot emitters: the burst is over and its last particle has died.
  Signal<> finished;

  void update(double dt) override { simulate(dt); }
  // Advances the effect by dt seconds (update does this every frame).
  void simulate(double dt);

 private:
  void _emit(std::size_t slot, double age);
  glm::vec3 _random_direction() const;

  std::vector<Particle> _particles;
  bool _emitting = true;
  double _cycle_time = 0.0;
  std::size_t _next_index = 0;
  std::size_t _emitted = 0;
  bool _finished_sent = false;
};
