#include "traffic/car.h"

#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "core/det_math.h"
#include "scene/animation.h"
#include "scene/mesh_builders.h"
#include "scene/scene_tree.h"
#include "voxel/shared_materials.h"

namespace {

constexpr glm::vec3 UP{0.0F, 1.0F, 0.0F};

// Headlight pool: 7 m ahead of the nose, 3.4 m wide, just above the ground.
constexpr float POOL_LENGTH = 7.0F;
constexpr float POOL_WIDTH = 3.4F;
constexpr float POOL_LIFT = 0.03F;

constexpr Color HONK_TINT{1.0F, 0.85F, 0.2F};
constexpr Color TOW_NEEDED_TINT{0.98F, 0.78F, 0.1F};
constexpr Color TOW_QUEUED_TINT{0.9F, 0.9F, 0.9F};
constexpr double HONK_PIXEL_SIZE = 0.0009;
constexpr double TOW_PIXEL_SIZE = 0.0011;
// Text pixels above the anchor: high enough that "TOW?" stays clear of the car's own
// "HONK!" (a stuck car shows both) however the two bob, even up close.
constexpr float TOW_TEXT_OFFSET = 74.0F;
// How small the labels may get with distance: "TOW?" invites a tap and stays readable,
// "HONK!" may shrink further so a far queue does not become a wall of text.
constexpr double HONK_MIN_SCALE = 0.5;
constexpr double TOW_MIN_SCALE = 0.75;
constexpr double HONK_BOB = 0.3;
constexpr double TOW_BOB = 0.25;

constexpr double POP_IN_START = 0.01;
// A motion whose elapsed time is this close to its length has ended: a step's time summed
// over the steps of a motion falls short of its length by a rounding error.
constexpr double MOTION_END_SLACK = 1e-9;

constexpr Color SMOKE_START{0.25F, 0.25F, 0.25F};
constexpr Color SMOKE_END{0.75F, 0.75F, 0.75F};
constexpr Color DIRT_START{0.36F, 0.25F, 0.15F};
constexpr Color DIRT_END{0.5F, 0.38F, 0.25F};

// The flat part of v made unit length, or (1, 0, 0) when it is (nearly) vertical or zero.
glm::vec3 flat_unit(glm::vec3 v) {
  v.y = 0.0F;
  const double len2 = static_cast<double>(v.x) * v.x + static_cast<double>(v.z) * v.z;
  if (len2 <= 0.0001) return {1.0F, 0.0F, 0.0F};
  const double len = std::sqrt(len2);
  return {static_cast<float>(v.x / len), 0.0F, static_cast<float>(v.z / len)};
}

// How far through a motion of the given length elapsed seconds are: 1 once it has ended.
double progress(double elapsed, double seconds) {
  if (!(elapsed < seconds - MOTION_END_SLACK)) return 1.0;
  return elapsed / seconds;
}

// f turned about +y by angle, in the sense of a yaw.
glm::vec3 turned(const glm::vec3& f, double angle) {
  const double c = detmath::cos(angle);
  const double sn = detmath::sin(angle);
  return {static_cast<float>(f.x * c + f.z * sn), f.y, static_cast<float>(-f.x * sn + f.z * c)};
}

ParticleEmitter* add_emitter(Node& car, const char* name, float cube) {
  auto* e = car.make_child<ParticleEmitter>(name);
  e->mesh = MeshBuilders::box(glm::vec3(cube), SharedMaterials::smoke());
  return e;
}

}  // namespace

Car::Car(std::string node_name) : Node(std::move(node_name)) {}

Car::~Car() = default;

void Car::setup(const LanePath& lane, Dir direction, ModelLibrary::Vehicle kind, int colour_index, double speed,
                bool looks) {
  path = lane;
  dir = direction;
  vehicle = kind;
  desired_speed = speed;

  const glm::vec3 size = ModelLibrary::vehicle_size(kind);
  half_length = static_cast<double>(size.x) / 2.0;
  half_width = static_cast<double>(size.z) / 2.0;
  _height = size.y;
  s = half_length;
  v = ENTRY_SPEED_FACTOR * speed;

  if (looks) {
    _model = make_child<MeshNode>(ModelLibrary::vehicle_mesh(kind, colour_index), "Model");

    // The pool texture starts at its +z edge (its bottom row) and spreads ahead from there;
    // turn that edge to the nose.
    _pool = make_child<MeshNode>(MeshBuilders::flat_quad({POOL_WIDTH, POOL_LENGTH}, SharedMaterials::light_pool()),
                                 "HeadlightPool");
    _pool->set_basis(glm::mat3(glm::vec3(0.0F, 0.0F, 1.0F), UP, glm::vec3(-1.0F, 0.0F, 0.0F)));
    _pool->set_position({static_cast<float>(half_length) + POOL_LENGTH / 2.0F, POOL_LIFT, 0.0F});
    _pool->cast_shadow = false;
  }

  _honk = make_child<TextLabel>("Honk");
  _honk->text = "HONK!";
  _honk->tint = HONK_TINT;
  _honk->font_size = 40;
  _honk->outline_size = 10;
  _honk->billboard = true;
  _honk->fixed_size = true;
  _honk->pixel_size = HONK_PIXEL_SIZE;
  _honk->always_on_top = true;
  _honk->min_distance_scale = HONK_MIN_SCALE;
  _honk->top_level = true;
  _honk->visible = false;

  _tow_label = make_child<TextLabel>("TowLabel");
  _tow_label->font_size = 40;
  _tow_label->outline_size = 12;
  _tow_label->billboard = true;
  _tow_label->fixed_size = true;
  _tow_label->pixel_size = TOW_PIXEL_SIZE;
  _tow_label->always_on_top = true;
  _tow_label->top_level = true;
  _tow_label->text_offset = {0.0F, TOW_TEXT_OFFSET};
  _tow_label->min_distance_scale = TOW_MIN_SCALE;
  _tow_label->visible = false;

  sync_transform();

  set_scale(POP_IN_START);
  animate().scale_to(*this, glm::vec3(1.0F), POP_IN_SECONDS, Ease::BACK_OUT);
}

bool Car::is_honking() const { return _honk != nullptr && _honk->visible; }


void Car::sync_transform() {
  if (!offroad) {
    // On the road the rotation follows from s and the spin alone: it is worked out when
    // something looks at it (most steps nothing does; the position, read every step, is
    // placed now).
    set_position(path.position_at(s, _path_hint));
    _basis_s = s;
    _basis_spin = _spin;
    defer_basis();
    return;
  }
  glm::vec3 f = heading;
  if (_spin != 0.0) f = turned(f, _spin);
  set_position(offroad ? ground_pos : path.position_at(s));

  glm::mat3 basis(f, UP, glm::cross(f, UP));
  if (offroad && (pitch != 0.0 || roll != 0.0)) {
    const auto cp = static_cast<float>(detmath::cos(pitch));
    const auto sp = static_cast<float>(detmath::sin(pitch));
    const auto cr = static_cast<float>(detmath::cos(roll));
    const auto sr = static_cast<float>(detmath::sin(roll));
    // Columns: about local z by pitch (nose up), about local x by roll (left side up).
    const glm::mat3 pitch_z(glm::vec3(cp, sp, 0.0F), glm::vec3(-sp, cp, 0.0F), glm::vec3(0.0F, 0.0F, 1.0F));
    const glm::mat3 roll_x(glm::vec3(1.0F, 0.0F, 0.0F), glm::vec3(0.0F, cr, sr), glm::vec3(0.0F, -sr, cr));
    basis = basis * pitch_z * roll_x;
  }
  set_basis(basis);
}

void Car::place_basis() {
  glm::vec3 f = path.forward_at(_basis_s, _path_hint);
  if (_basis_spin != 0.0) f = turned(f, _basis_spin);
  set_basis(glm::mat3(f, UP, glm::cross(f, UP)));
}

glm::vec3 Car::forward_axis() const { return basis()[0]; }

void Car::go_offroad() {
  // The spin is folded into the heading, so a spin still under way would count twice.
  _turn.on = false;
  heading = flat_unit(forward_axis());
  ground_pos = position();
  _spin = 0.0;
  offroad = true;
}

void Car::go_onroad(const LanePath& lane, double lane_s) {
  path = lane;
  s = lane_s;
  offroad = false;
  bypass.reset();
  pitch = 0.0;
  roll = 0.0;
  // Back on its lane it faces along it: a pivot still turning it would leave its footprint
  // across the lane.
  _turn.on = false;
  _spin = 0.0;
  sync_transform();
}

void Car::pivot(double angle, double seconds) {
  _spin = angle;
  _turn = Turn{true, angle, 0.0, seconds, 0.0, Ease::SINE_IN_OUT};
}

void Car::calm() {
  wait_time = 0.0;
  if (_honk != nullptr) _honk->visible = false;
}

void Car::set_stuck() {
  if (stuck) return;
  stuck = true;
  v = 0.0;
  wait_time = PATIENCE_SECONDS;

  ParticleEmitter* dirt = add_emitter(*this, "DirtSpray", 0.2F);
  dirt->amount = 8;
  dirt->lifetime = 0.9;
  dirt->direction = {-1.0F, 1.4F, 0.0F};
  dirt->spread = 30.0;
  dirt->gravity = {0.0F, -9.0F, 0.0F};
  dirt->initial_velocity_min = 2.0;
  dirt->initial_velocity_max = 4.0;
  dirt->scale_min = 0.6;
  dirt->scale_max = 1.4;
  dirt->emission_shape = ParticleEmitter::Shape::POINT;
  dirt->color_start = DIRT_START;
  dirt->color_end = DIRT_END;
  dirt->set_position({static_cast<float>(-0.8 * half_length), 0.2F, 0.0F});
  dirt->set_emitting(true);
  _dirt = dirt;

  _refresh_tow_label();
}

void Car::set_tow(Tow state) {
  tow = state;
  _refresh_tow_label();
}

void Car::topple(const glm::vec3& dest, double roll_to, double pitch_to) {
  _fall = Fall{true, ground_pos, dest, roll, roll_to, pitch, pitch_to, 0.0};
  _dust_burst();
}

void Car::_advance_motions(double dt) {
  if (_turn.on) {
    _turn.elapsed += dt;
    const double t = progress(_turn.elapsed, _turn.seconds);
    if (t >= 1.0) {
      _spin = _turn.to;
      _turn.on = false;
    } else {
      _spin = _turn.from + (_turn.to - _turn.from) * ease(_turn.curve, t);
    }
  }
  if (_fall.on) {
    _fall.elapsed += dt;
    const double t = progress(_fall.elapsed, TOPPLE_SECONDS);
    if (t >= 1.0) {
      ground_pos = _fall.to_pos;
      roll = _fall.to_roll;
      pitch = _fall.to_pitch;
      _fall.on = false;
    } else {
      const double k = ease(Ease::QUAD_IN, t);
      ground_pos = _fall.from_pos + (_fall.to_pos - _fall.from_pos) * static_cast<float>(k);
      roll = _fall.from_roll + (_fall.to_roll - _fall.from_roll) * k;
      pitch = _fall.from_pitch + (_fall.to_pitch - _fall.from_pitch) * t;
    }
  }
  sync_transform();
}

void Car::update_patience(double delta) {
  LabelFrame frame;  // no parent: placed from the tree
  update_patience(delta, frame);
}

void Car::update_patience(double delta, LabelFrame& frame) {
  // The world position costs a walk up the tree, so only a shown label pays for it.
  const bool tow_shown = _tow_label != nullptr && _tow_label->visible;
  glm::vec3 anchor(0.0F);
  bool anchored = false;
  const auto get_anchor = [&]() -> const glm::vec3& {
    if (!anchored) {
      anchor = frame.parent != nullptr && frame.parent == parent() && !top_level
                   ? _label_anchor(glm::vec3(frame.parent_to_world * glm::vec4(position(), 1.0F)))
                   : _label_anchor(global_position());
      anchored = true;
    }
    return anchor;
  };
  // How high a label bobs now: from the clock at every look, or once a step for all the
  // traffic's cars (the same time, so the same height).
  const auto bob = [](double amplitude, double period, double t) {
    return static_cast<float>(amplitude * std::fabs(detmath::sin(t / period)));
  };
  const auto real_ms = [&]() -> double {
    if (!frame.have_time) {
      frame.real_ms = SceneTree::real_time_ms_of(*this);
      frame.have_time = true;
    }
    return static_cast<double>(frame.real_ms);
  };
  const auto lift = [&](double amplitude, double period, bool& have, float& kept) -> float {
    if (frame.parent == nullptr) return bob(amplitude, period, static_cast<double>(SceneTree::real_time_ms_of(*this)));
    if (!have) {
      kept = bob(amplitude, period, real_ms());
      have = true;
    }
    return kept;
  };

  if (tow_shown) {
    const float up = lift(TOW_BOB, 200.0, frame.have_tow_lift, frame.tow_lift);
    _tow_label->set_position(get_anchor() + glm::vec3(0.0F, up, 0.0F));
  }

  if (crashed || winched) {
    if (_honk != nullptr) _honk->visible = false;
    return;
  }

  if (v < WAITING_SPEED) {
    wait_time += delta;
  } else if (v > FLOWING_SPEED) {
    wait_time = 0.0;
  }

  const bool honking = wait_time > PATIENCE_SECONDS;
  if (_honk == nullptr) return;
  _honk->visible = honking;
  if (honking) {
    const float up = lift(HONK_BOB, 120.0, frame.have_honk_lift, frame.honk_lift);
    _honk->set_position(get_anchor() + glm::vec3(0.0F, up, 0.0F));
  }
}

void Car::crash(double away, double spin_size) {
  if (crashed) return;
  crashed = true;
  v = 0.0;
  _stop_dirt();
  _refresh_tow_label();
  // From straight along its way, whatever turn-out it was making.
  _turn = Turn{true, 0.0, away * spin_size, SPIN_SECONDS, 0.0, Ease::LINEAR};
  _smoke_plume();
}

void Car::start_winch() {
  // From here on the crew moves it, and nothing else does.
  _turn.on = false;
  _fall.on = false;
  winched = true;
  v = 0.0;
  if (_honk != nullptr) _honk->visible = false;
  _stop_dirt();
  _refresh_tow_label();
  if (!offroad) go_offroad();
}

void Car::puff() { _smoke_plume(); }

const char* Car::tow_name(Tow state) {
  switch (state) {
    case NONE: return "NONE";
    case NEEDED: return "NEEDED";
    case QUEUED: return "QUEUED";
  }
  return "NONE";
}

void Car::_refresh_tow_label() {
  if (_tow_label == nullptr) return;
  const bool was_shown = _tow_label->visible;
  switch (tow) {
    case NONE:
      _tow_label->visible = crashed || stuck;
      _tow_label->text = "TOW?";
      _tow_label->tint = TOW_NEEDED_TINT;
      _tow_label->invites_tap = true;
      break;
    case QUEUED:
      _tow_label->visible = true;
      _tow_label->text = "TOW...";
      _tow_label->tint = TOW_QUEUED_TINT;
      _tow_label->invites_tap = false;  // the crew is on its way: nothing more to tap
      break;
    case NEEDED:
      break;
  }
  if (winched) _tow_label->visible = false;
  // Shown from now on, it is placed over the car at once: until the next patience update it
  // would float where it was last put (the world's origin, for a car that never showed it).
  if (_tow_label->visible && !was_shown) _tow_label->set_position(_label_anchor(global_position()));
}

void Car::_stop_dirt() {
  if (ParticleEmitter* dirt = _dirt.get()) dirt->set_emitting(false);
}

ParticleEmitter* Car::_smoke_plume() {
  ParticleEmitter* smoke = add_emitter(*this, "SmokePlume", 0.3F);
  smoke->amount = 24;
  smoke->lifetime = 2.2;
  smoke->direction = UP;
  smoke->spread = 25.0;
  smoke->gravity = {0.0F, 0.6F, 0.0F};
  smoke->initial_velocity_min = 0.8;
  smoke->initial_velocity_max = 1.6;
  smoke->scale_min = 0.6;
  smoke->scale_max = 1.6;
  smoke->emission_shape = ParticleEmitter::Shape::SPHERE;
  smoke->emission_sphere_radius = 0.6;
  smoke->color_start = SMOKE_START;
  smoke->color_end = SMOKE_END;
  smoke->set_position({static_cast<float>(0.6 * half_length), 1.0F, 0.0F});
  smoke->set_emitting(true);
  return smoke;
}

ParticleEmitter* Car::_dust_burst() {
  ParticleEmitter* dust = add_emitter(*this, "DustBurst", 0.2F);
  dust->amount = 30;
  dust->lifetime = 1.4;
  dust->one_shot = true;
  dust->explosiveness = 0.9;
  dust->direction = UP;
  dust->spread = 70.0;
  dust->gravity = {0.0F, -9.0F, 0.0F};
  dust->initial_velocity_min = 2.0;
  dust->initial_velocity_max = 4.0;
  dust->scale_min = 0.6;
  dust->scale_max = 1.4;
  dust->emission_shape = ParticleEmitter::Shape::SPHERE;
  dust->emission_sphere_radius = 1.2;
  dust->color_start = DIRT_START;
  dust->color_end = DIRT_END;
  dust->set_emitting(true);
  dust->finished.connect(*dust, [dust] { dust->queue_free(); });
  return dust;
}

glm::vec3 Car::_label_anchor(const glm::vec3& world_position) const {
  return world_position + glm::vec3(0.0F, static_cast<float>(_height + LABEL_LIFT), 0.0F);
}
