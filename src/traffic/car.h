// Car: one vehicle in traffic and the record every part of the traffic reads and writes.
// The car decides nothing about driving: the traffic manager sets `s` and `v` along `path`,
// the queue jumpers move it off the road, the recovery crew winches it away. The car itself
// places itself from its fields (sync_transform), keeps its patience and honking state, and
// shows its crash, stuck, topple and tow states.
//
// Two placement modes: on the road it stands on `path` at `s`, facing along the path; off the
// road it stands at `ground_pos`, facing `heading`, tilted by `pitch` and `roll`.
//
// Local frame: +x forward (headlights), +y up, +z the car's right; origin on the ground at
// the centre of the footprint. Front along the path at s + half_length, rear at s − half_length.
//
// What moves the car (the crash spin, the turn-out onto a queue jumper's route, the topple of
// a landslide) advances only in step_motion, which the traffic calls once per simulation step,
// so play and the headless run move it alike. What is only seen (the pop-in, the smoke, dirt
// and dust) runs on the animation clock and never touches the fields the traffic reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "level/lane_path.h"
#include "level/level_data.h"
#include "scene/easing.h"
#include "scene/mesh_node.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/particle_emitter.h"
#include "scene/text_label.h"
#include "voxel/model_library.h"

class Bypass;  // a queue jumper's route over the verge, owned by its car

class Car : public Node {
 public:
  // Tow request state. NEEDED is never set by the game: needs_tow() computes the need.
  enum Tow : int { NONE = 0, NEEDED = 1, QUEUED = 2 };
  // What a car decided at an amber light: to go on through it or to stop at the line. Kept
  // from the amber until the car is seen past its line (or the light is green again).
  enum Amber : int { UNDECIDED = 0, GO = 1, STOP = 2 };

  static constexpr double PATIENCE_SECONDS = 25.0;  // a car that waited longer honks
  // Patience: slower than this counts as waiting, faster than FLOWING_SPEED resets it.
  static constexpr double WAITING_SPEED = 0.3;
  static constexpr double FLOWING_SPEED = 3.0;
  static constexpr double POP_IN_SECONDS = 0.3;
  static constexpr double SPIN_SECONDS = 0.5;
  static constexpr double TOPPLE_SECONDS = 0.8;
  // The traffic draws a crash's spin size (radians) in this range, and a topple's final pitch
  // within ±TOPPLE_PITCH. A crash made by hand (a check, a test) spins HAND_CRASH_SPIN.
  static constexpr double CRASH_SPIN_MIN = 0.3;
  static constexpr double CRASH_SPIN_MAX = 0.7;
  static constexpr double HAND_CRASH_SPIN = 0.5;
  static constexpr double TOPPLE_PITCH = 0.2;
  static constexpr double LABEL_LIFT = 0.8;  // label anchor above the roof, m
  static constexpr double ENTRY_SPEED_FACTOR = 0.8;  // a new car enters at this part of its speed

  explicit Car(std::string node_name = "Car");
  ~Car() override;

  // --- the car record ---
  int serial = -1;  // the car's number in its traffic's spawn order, from 0; never changes
  Dir dir = EAST;
  LanePath path;  // the car's lane, or its bypass route while jumping the queue
  ModelLibrary::Vehicle vehicle = ModelLibrary::SEDAN;
  double s = 0.0;               // arc length of the centre along path, m
  double v = 0.0;               // speed along the path, m/s, never negative
  double desired_speed = 10.0;  // free-road speed, m/s
  double half_length = 2.0;
  double half_width = 0.9;
  bool crashed = false;  // never cleared
  bool stuck = false;    // never cleared
  Tow tow = NONE;
  bool winched = false;  // taken by the crew; never cleared
  bool cleared_works = false;  // its rear has left the works zone on its way out; never cleared
  // The serial of the car it crashed into (or that crashed into it as it was wrecked), −1 for
  // none: a tap on one wreck of a pair sends the crew for both.
  int crash_partner = -1;
  double wait_time = 0.0;
  Amber amber_choice = UNDECIDED;
  bool offroad = false;
  std::shared_ptr<Bypass> bypass;  // none unless jumping the queue
  glm::vec3 ground_pos{0.0F};             // off-road: origin on the ground
  glm::vec3 heading{1.0F, 0.0F, 0.0F};    // off-road: horizontal unit forward
  double pitch = 0.0;  // off-road nose-up angle, radians
  double roll = 0.0;   // off-road roll, radians; positive raises the left side

  // Builds the car at the start of its lane: rear at s = 0, v = ENTRY_SPEED_FACTOR × speed, model,
  // headlight pool, hidden labels, then pops in from scale 0.01.
  // looks: with the voxel model and the headlight pool (without them, model() and
  // headlight_pool() are null; nothing of the traffic reads them).
  void setup(const LanePath& lane, Dir direction, ModelLibrary::Vehicle kind, int colour_index, double speed,
             bool looks = true);

  double front_s() const { return s + half_length; }
  double rear_s() const { return s - half_length; }
  bool is_honking() const;
  // (crashed or stuck), no tow requested yet and not winched.
  bool needs_tow() const { return (crashed || stuck) && tow == NONE && !winched; }

  // Places the scene object from the fields (path and s, or ground_pos, heading, pitch, roll;
  // plus any spin). Keeps the scale.
  void sync_transform();
  // Switches to off-road placement keeping the present pose (spin folded into heading, any
  // spin under way ended).
  void go_offroad();
  // Back onto a lane at lane_s: bypass cleared, pitch, roll and any spin 0 (a spin under way
  // ended), speed kept; re-placed.
  void go_onroad(const LanePath& lane, double lane_s);
  // Turns the body from angle (a yaw offset) back to its heading over seconds of steps, sine
  // in-out; the spin is angle at once (not re-placed until the next placement).
  void pivot(double angle, double seconds);
  // Waiting time 0 and the honk hidden.
  void calm();
  // Stops the car for good: honks from its next patience update, sprays dirt, shows "TOW?".
  void set_stuck();
  void set_tow(Tow state);
  // Falls from where it is onto dest over TOPPLE_SECONDS of steps, rolling to roll_to (both
  // eased in quadratically) and pitching to pitch_to (evenly), with a dust burst.
  void topple(const glm::vec3& dest, double roll_to, double pitch_to);
  // Advances the motions under way (a spin, a topple) by dt and re-places the car when one
  // changed it; a car with none pays only the check. The traffic calls it once per step for
  // every car it steps; the crew moves the cars it winches itself.
  void step_motion(double dt) {
    if (_turn.on || _fall.on) _advance_motions(dt);
  }
  bool in_motion() const { return _turn.on || _fall.on; }
  // Once per simulation step (not for winched cars): waiting time, honking, label placement.
  void update_patience(double delta);
  // What the labels of every car of one traffic step are placed from: the world transform of
  // their parent, and the real time (the labels bob on it), read when first needed.
  struct LabelFrame {
    const Node* parent = nullptr;
    glm::mat4 parent_to_world{1.0F};
    bool have_time = false;
    std::uint64_t real_ms = 0;
    bool have_tow_lift = false;  // how high the labels bob this step, worked out once
    float tow_lift = 0.0F;
    bool have_honk_lift = false;
    float honk_lift = 0.0F;
  };
  // The same, with the labels placed from frame when frame.parent is this car's parent (as
  // they would be from the tree: the same world position, the same clock).
  void update_patience(double delta, LabelFrame& frame);
  // Marks the car crashed, with a smoke plume, and spins it from 0 to away × spin_size (away
  // +1 or −1) evenly over SPIN_SECONDS of steps. A car already crashed is left as it is.
  void crash(double away, double spin_size = HAND_CRASH_SPIN);
  // Taken by the crew: stopped, silenced, labels hidden, placed off-road; any motion under way
  // ends where it is (the crew moves it from here).
  void start_winch();
  // A smoke plume over the bonnet.
  void puff();

  // Name of a tow state as the checks print it: "NONE", "NEEDED", "QUEUED".
  static const char* tow_name(Tow state);

  // --- read-only views for the manager, the renderer checks and the tests ---
  double spin() const { return _spin; }
  TextLabel* honk_label() const { return _honk; }
  TextLabel* tow_label() const { return _tow_label; }
  MeshNode* model() const { return _model; }
  MeshNode* headlight_pool() const { return _pool; }
  ParticleEmitter* dirt() const { return _dirt.get(); }
  // The car's forward axis as drawn (spin and tilt included).
  glm::vec3 forward_axis() const;

 protected:
  // The rotation on the road, from the path at the s and spin of the latest placement.
  void place_basis() override;

 private:
  void _refresh_tow_label();
  void _advance_motions(double dt);
  void _stop_dirt();
  ParticleEmitter* _smoke_plume();
  ParticleEmitter* _dust_burst();
  glm::vec3 _label_anchor(const glm::vec3& world_position) const;

  TextLabel* _honk = nullptr;
  TextLabel* _tow_label = nullptr;
  double _spin = 0.0;
  // What the latest placement on the road was made from, for its rotation (place_basis).
  double _basis_s = 0.0;
  double _basis_spin = 0.0;
  int _path_hint = -1;  // the segment of path the latest placement found (a search hint only)
  MeshNode* _model = nullptr;
  MeshNode* _pool = nullptr;
  NodeRef<ParticleEmitter> _dirt;
  double _height = 1.6;     // vehicle height, for the label anchor

  // A spin under way: _spin from `from` to `to` along curve over seconds.
  struct Turn {
    bool on = false;
    double from = 0.0;
    double to = 0.0;
    double seconds = 0.0;
    double elapsed = 0.0;
    Ease curve = Ease::LINEAR;
  };
  // A topple under way, from the pose it began in.
  struct Fall {
    bool on = false;
    glm::vec3 from_pos{0.0F};
    glm::vec3 to_pos{0.0F};
    double from_roll = 0.0;
    double to_roll = 0.0;
    double from_pitch = 0.0;
    double to_pitch = 0.0;
    double elapsed = 0.0;
  };
  Turn _turn;
  Fall _fall;
};
