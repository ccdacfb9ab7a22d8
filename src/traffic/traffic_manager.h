// TrafficManager: the traffic of one level — both lights, the cars of both directions, the
// cars that have left their lane, the recovery crew, the counters and the score — and the
// simulation step that moves them all, in a fixed order:
//   1. elapsed time, 2. the lights' amber countdown, 3. the lane obstacles, 4. spawning (east,
//   then west), 5. the lane update (east, then west), 6. new queue jumpers, 7. the loose cars,
//   8. crash detection, 9. the recovery crew. Each car's motions (a crash spin, a turn-out, a
// topple) advance where the car is stepped: lane cars in 5, loose cars in 7, so the crash pass
// sees them moved.
// It never steps by itself: the level's Simulation (simulation.h) runs its fixed steps, in play
// while `running` and not paused, and flat out in the headless run.
//
// Lanes are vectors of cars, front car first; nothing is allocated in a step once the working
// buffers have grown to the traffic's size (spawning a car builds its scene objects, of course).
// Collisions, lane intrusion and the roadside objects live in collisions.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/rng.h"
#include "level/level_data.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/signal.h"
#include "scene/world_frame.h"
#include "traffic/bypass.h"
#include "traffic/car.h"
#include "traffic/collisions.h"
#include "traffic/idm.h"
#include "traffic/lane_rules.h"
#include "traffic/spawn_rule.h"
#include "traffic/stop_rule.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_world.h"
#include "voxel/model_library.h"

class Camera;
class MeshNode;
class RecoveryCrew;

// What a tap on the 3D view would hit: a light (by its direction) or a car that needs a tow
// (by its serial), or nothing. Picked from the screen through a camera (pick_tap) and acted on
// without one (apply_tap), so a recorded tap can be played again at its step.
struct TapTarget {
  enum Kind : std::uint8_t { NONE, LIGHT, CAR } kind = NONE;
  Dir light = EAST;
  int car = -1;
};

class TrafficManager : public Node {
 public:
  using Footprint = Collisions::Footprint;
  using Flat = Collisions::Flat;
  using LaneInterval = Collisions::LaneInterval;

  // An object beside the road that a queue jumper can hit: solid ones stop it, the others
  // fall over.
  struct Roadside {
    NodeRef<Node> node;  // the object that is tipped over (none when the world has no object for it)
    Flat centre{0.0};
    double radius = 0.0;
    bool solid = false;
    bool knocked = false;  // already knocked over; never hit again
  };

  static constexpr std::int64_t SALT_TRAFFIC = 10;
  static constexpr std::int64_t SALT_ROGUES = 11;
  // The stream of what moves a car as it comes to grief: a crash's sides and spins, a topple's
  // pitch.
  static constexpr std::int64_t SALT_MOTION = 12;
  static constexpr double MAX_BRAKE = Idm::MAX_BRAKE;
  static constexpr double AMBER_GO_DECEL = StopRule::AMBER_GO_DECEL;
  static constexpr double WORKS_SPEED_FACTOR = 0.65;
  static constexpr int POINTS_PER_CAR = 10;
  static constexpr int POINTS_PER_CRASH = 100;
  static constexpr double ANGER_POINTS_PER_SECOND = 0.5;  // per honking car
  static constexpr double ROGUE_PATIENCE_SECONDS = Car::PATIENCE_SECONDS + 10.0;
  static constexpr double ROGUE_CHANCE_PER_SECOND = 0.04;
  // The queue jumpers of impatient drivers (the --impatient game, and the end of a shift).
  static constexpr double IMPATIENT_ROGUE_PATIENCE = 6.0;
  static constexpr double IMPATIENT_ROGUE_CHANCE = 0.4;
  static constexpr double LANE_CORRIDOR = Collisions::LANE_CORRIDOR;
  // A car stopped from more than this speed was hit hard and smokes, m/s.
  static constexpr double HARD_HIT_SPEED = Bypass::HARD_HIT_SPEED;

  // Spawning (spawn_rule.h).
  static constexpr double SPAWN_RETRY = SpawnRule::RETRY;
  static constexpr double SPAWN_SPEED_MAX = SpawnRule::SPEED_MAX;
  // Stop line (stop_rule.h) and queues.
  static constexpr double STOP_SHORT = StopRule::STOP_SHORT;
  static constexpr double LINE_CROSSED = StopRule::LINE_CROSSED;
  static constexpr double QUEUE_REACH = 45.0;  // queueing cars are within this of their line, m
  // Tap picking.
  static constexpr double TAP_REACH_MIN = 70.0;          // pixels
  static constexpr double TAP_REACH_VIEW_FRACTION = 0.09;  // of the view height
  // A tap within this many pixels of a shown label that invites it (a light's "TAP", a
  // wreck's "TOW?"), as the label is drawn, counts as a tap on the label's owner.
  static constexpr double LABEL_TAP_MARGIN = 10.0;
  // The digger keeps off a queue jumper's route this far ahead of the jumper, m (at the
  // jumper's 6 m/s, three seconds and some).
  static constexpr double JUMPER_REACH = 20.0;
  // Lane cars treat the digger as this much bigger on every side, m.
  static constexpr double DIGGER_OBSTACLE_MARGIN = 0.4;
  // A queue jumper that may not cut back in yet waits this far short of its route's cut-in,
  // braking at JUMPER_BRAKE, m and m/s².
  static constexpr double CUT_IN_WAIT = 0.5;
  static constexpr double JUMPER_BRAKE = 4.0;
  // A jumper looks this far along x for wrecks and stuck cars on its route, m (at its bank
  // speed it stops within 5 m).
  static constexpr double WRECK_LOOKAHEAD = 25.0;
  // The last resort against a standstill: after this long without a car through or a tow
  // done, the least harmful blocker gives way (gave_way counts it), s.
  static constexpr double GIVE_WAY_AFTER = 60.0;

  explicit TrafficManager(std::string node_name = "Traffic");
  ~TrafficManager() override;

  // --- events ---
  Signal<Car*> car_passed;                     // just before a car that got through is removed
  Signal<glm::vec3> crashed;                   // where a crash was counted
  Signal<Car*> rogue_started;                  // a car starts jumping the queue
  Signal<Car*, std::string_view> car_stuck;    // "BEACHED!", "SPLASH!", "BOGGED!" or "BANG!"
  Signal<glm::vec3> landslide;                 // a queue jumper brought the bank down here
  // Once per car, when its rear leaves the works zone on its way out (a lane car, a queue
  // jumper that rejoined inside the works included).
  Signal<Car*> cleared_works;

  // --- state ---
  std::shared_ptr<LevelData> level;
  std::array<TrafficLight*, 2> lights{};  // by Dir, EAST first; none until setup
  RecoveryCrew* crew = nullptr;
  int spawned = 0;  // every car made, so spawned = passed + recovered + the cars still here
  int passed = 0;
  int crashes = 0;
  double anger = 0.0;
  double elapsed = 0.0;
  int rogues = 0;
  int stuck_count = 0;  // landslides included
  int landslides = 0;
  int recovered = 0;
  // Of the crashes, those of lane cars into the digger; and queue jumpers stopped by it.
  int lane_cars_into_digger = 0;
  int jumpers_into_digger = 0;
  // How often the last-resort progress rule made a blocker give way (the aim is never).
  int gave_way = 0;
  // Whether the game steps the simulation (cleared while the briefing holds play).
  bool running = false;
  bool rogues_enabled = true;
  double rogue_patience = ROGUE_PATIENCE_SECONDS;
  double rogue_chance = ROGUE_CHANCE_PER_SECOND;
  // Times a driver started honking, and the longest any driver has waited so far (crashed and
  // stuck cars not counted), s.
  int honks = 0;
  double longest_wait = 0.0;

  // Builds the traffic of a level: spawn timers, both lights with their stop lines and
  // roadside entries, the props' roadside entries (with world's prop objects), the crew (with
  // world's digger); then running. world's remesh is kept for landslides. Called once.
  void setup(std::shared_ptr<LevelData> data, TrafficWorld world);
  // From now on the queue jumpers' patience and chance follow elapsed: the normal values
  // (ROGUE_PATIENCE_SECONDS, ROGUE_CHANCE_PER_SECOND) at 0, the impatient ones from
  // full_at_seconds on, linear between; full_at_seconds <= 0 makes them impatient at once.
  // Without it rogue_patience and rogue_chance stay as they were set.
  void set_impatience_ramp(double full_at_seconds);

  // One simulation step of dt seconds (Simulation::STEP in the game: crash tests only look at
  // where cars end a step, so much longer steps would let a head-on pair pass through each
  // other). Does nothing before setup.
  void step(double dt);

  // passed × 10 − crashes × 100 − the whole part of anger.
  int score() const;
  // The lane list of a direction, front car first.
  const std::vector<Car*>& cars(Dir dir) const { return dir == EAST ? _east : _west; }
  // A new list: the east lane, the west lane, then the loose cars.
  std::vector<Car*> all_cars() const;
  std::size_t all_car_count() const { return _east.size() + _west.size() + _loose.size(); }
  // The cars of all_cars, in that order, that need a tow.
  std::vector<Car*> cars_needing_tow() const;
  // The same into a caller's buffer (cleared first), so a per-frame caller allocates nothing.
  void cars_needing_tow(std::vector<Car*>& out) const;

  // What a tap on the 3D view at screen_pos (logical pixels) seen through camera would hit: the
  // nearest drawn target within reach, light or car alike. A light is as near as its amber
  // lamp, its foot or its shown "TAP" hint; a car that needs a tow as near as the point 1 m
  // above it or its "TOW?" label; a label counts only within LABEL_TAP_MARGIN of its rectangle
  // as last drawn (0 inside; TextLabel::drawn), and not at all when it was not drawn (thinned
  // out, under a panel or the dim). Of targets at one distance the nearer to the camera wins.
  // NONE when nothing is in reach. Changes nothing.
  TapTarget pick_tap(const glm::vec2& screen_pos, const Camera& camera) const;
  // Acts on a tap target: a light takes the tap (by its own rules: one at amber ignores it,
  // but the tap counts) and the first light tap hides both "TAP" hints; a car, found by its
  // serial among the cars needing a tow, goes to the crew, and with it the car it crashed
  // with when that one needs a tow too. False when nothing happened: no target, no such car,
  // or the crew refused it.
  bool apply_tap(const TapTarget& target);
  // apply_tap(pick_tap(screen_pos, camera)).
  bool handle_tap(const glm::vec2& screen_pos, const Camera& camera);

  // Lane cars of the direction in the works zone (crashed ones included; not a car its light
  // still holds at the line, however far its nose is over it), and its queue jumpers past
  // their cut-in (a stuck or crashed one only where it stands in a lane).
  int zone_count(Dir dir) const;
  // Lane cars of the direction before their stop line and within QUEUE_REACH of it.
  int queue_count(Dir dir) const;

  // The crew takes a car out of lane traffic (into the loose list), and releases it once
  // lifted away.
  void take_car(Car* car);
  void release_car(Car* car);

  // Whether a footprint reaches into either lane's corridor.
  bool in_lanes(const Footprint& corners) const;
  // Whether moving lane traffic is coming to the footprint (or still passing it). Standing cars
  // do not make a lane busy: whatever is in the way is found by car_in.
  bool lanes_busy(const Footprint& corners) const;
  // Whether going from the footprint `from` to `to` enters a lane `from` is not in yet in front
  // of a car of that lane too near to stop short of `to` braking hard (or still passing it).
  // Partly in one lane already, the digger must still yield to such a car before it goes on
  // into the other.
  bool entering_busy_lane(const Footprint& to, const Footprint& from) const;
  // Whether a queue jumper driving its route (and moving) comes to the footprint within
  // JUMPER_REACH of its front (or is passing it).
  bool jumper_coming(const Footprint& corners) const;
  // The first car, other than except and the cars the crew has taken, whose footprint the given
  // one (grown by clearance on every side) overlaps; none when the ground is clear.
  const Car* car_in(const Footprint& corners, double clearance, const Car* except = nullptr) const;
  // A car's flat rectangle as the collision tests see it (centre, visual forward, full half
  // sizes).
  Collisions::Rect car_rect(const Car& car) const { return _car_rect(car); }
  // Every such car, into a caller's buffer (cleared first).
  void cars_in(const Footprint& corners, double clearance, const Car* except, std::vector<const Car*>& out) const;

  // The cars off their lanes: queue jumpers and cars the crew has taken, in the order they left.
  const std::vector<Car*>& loose_cars() const { return _loose; }
  // The objects beside the road a queue jumper can hit: both lights first, then the props'.
  const std::vector<Roadside>& roadside() const { return _roadside; }
  // The stretches of a direction's lane that loose cars and the digger blocked as the latest
  // step saw them (lane_rules.h).
  const std::vector<LaneInterval>& obstacles(Dir dir) const { return _obstacles[dir]; }
  // The stretch of a direction's lane the circle of a still turning digger covers, as the latest
  // step saw it (empty when it is not turning): cars coming to it stop short of it.
  const LaneInterval& turn_reserve(Dir dir) const { return _turn_reserve[dir]; }
  // Seconds until a direction's next spawn attempt.
  double spawn_timer(Dir dir) const { return _spawn_timer[dir]; }

  // Keeps the pose every car of the traffic has now (lane and loose cars) and those of their
  // shown labels, and has the crew keep the digger's and its cable's, all stamped with step
  // (Node::keep_step_pose): the picture is drawn between them and the poses the step leaves.
  // The simulation calls it at the start of a step when play draws it (step_poses.cpp).
  void keep_step_poses(std::int64_t step);

  // The traffic's own tests and benchmarks reach its insides only through TrafficSeam
  // (traffic/traffic_seam.h): placing cars by hand, running one phase of the step alone, and
  // the random streams and timers those tests pin. The game never does; nothing else is a
  // friend.
  friend struct TrafficSeam;

 private:
  std::vector<Car*>& _lane(Dir dir) { return dir == EAST ? _east : _west; }
  // A new car of the direction at the start of its lane, as spawning makes it (no draws).
  Car* _make_car(Dir dir, ModelLibrary::Vehicle kind, double speed, int colour_index);
  void _spawn(Dir dir, double dt);
  void _update_lane(Dir dir, double dt);
  bool _in_zone(const Car& car) const;
  // Step 6 and 7: queue jumpers starting and the loose cars' update.
  void _maybe_go_rogue(double dt);
  void _update_loose(double dt);
  // Whether the first stretch of a route (the ease-out, up to where the car's front is when it
  // ends) is free of wrecks and stuck cars, and the digger is nowhere on the route: a jumper
  // easing out into a wreck only adds a crash.
  bool _route_start_clear(const Car& car, const Bypass& route) const;
  // Whether the digger is out on the jumper's route a stopping distance ahead of it (the
  // jumper then waits: it stops for the digger as a lane car would).
  bool _digger_ahead(const Car& car) const;
  // A jumper of the direction is still driving (neither stuck nor crashed).
  bool _bypass_active(Dir dir) const;
  // The free road along a jumper's route from its front to the nearest wreck or stuck car on
  // it (0 when touching one; infinite when none lies ahead within WRECK_LOOKAHEAD in x).
  double _wreck_gap_on_route(const Car& car) const;
  // A jumper that has `distance` to go to where it must stop `short_by` short of: it brakes at
  // JUMPER_BRAKE to stop there, and stands once within (true).
  static bool _hold_short(Car& car, double distance, double short_by);
  // Whether a queue jumper of the direction may cut back into its lane inside the works: the
  // other side's light is red and none of its cars is in the works or still coming through
  // them (having chosen to go at amber).
  bool _works_clear_for(Dir dir) const;
  // Moves a lane car onto its route: loose, calmed, off the road, pivoting from its lane's
  // direction onto the route's; counted and announced.
  void _start_bypass(Car& car, std::shared_ptr<Bypass> route);
  // The bank gives way under a jumper: the terrain is collapsed and remeshed, and the car
  // topples toward the road onto its own side of it.
  void _collapse_under(Car& car);
  // Whether a jumper at the end of its route can rejoin its lane there: it can stop behind
  // the lane car ahead and the lane car behind can stop behind it (lane_entry.h).
  bool _can_rejoin(const Car& car) const;
  // A jumper at the end of its route is a lane car again, placed in its lane by s.
  void _rejoin(Car& car);
  // Stuck handling of a queue jumper: its route stops, the car is stuck (smoking when hard),
  // stuck_count grows and car_stuck is emitted.
  void _get_stuck(Car& car, std::string_view reason, bool hard);

  // A tap target's pixels from the tap, then its depth in front of the camera: the nearer
  // wins, the nearer to the camera at one distance. Out of reach by default.
  struct TapCandidate {
    double pixels = std::numeric_limits<double>::infinity();
    double depth = std::numeric_limits<double>::infinity();
    friend bool operator<(const TapCandidate& a, const TapCandidate& b) {
      return a.pixels < b.pixels || (a.pixels == b.pixels && a.depth < b.depth);
    }
  };
  // A point of the world as a target (none behind the camera).
  static TapCandidate _tap_point(const glm::vec2& screen_pos, const Camera& camera, const glm::vec3& point);
  // A label as a target where it is drawn, within LABEL_TAP_MARGIN of its rectangle.
  static TapCandidate _tap_label(const glm::vec2& screen_pos, const Camera& camera, const TextLabel* label);

  // The last-resort progress rule, after every step (GIVE_WAY_AFTER).
  void _watch_progress();
  double _progress_at = 0.0;
  int _progress_passed = 0;
  int _progress_recovered = 0;

  // Collisions (collisions.cpp).
  void _refresh_obstacles();
  void _detect_crashes();
  void _collect_roadside(const std::vector<MeshNode*>& prop_nodes);
  void _hit_roadside(Car& car);
  bool _check_pair(Car& a, Car& b);
  // +1 or −1, even odds, from the motion stream: the side a crash spins a car to.
  double _random_away();
  // Crashes a car spinning toward away, by a size drawn from the motion stream; a wreck is
  // left alone and draws nothing.
  void _crash(Car& car, double away);
  bool _overlap(const Car& a, const Car& b) const;
  bool _hits_digger(const Car& car) const;
  bool _circle_hits(const Car& car, const Flat& centre, double radius) const;
  void _knock_over(Roadside& entry, const glm::vec3& push);
  // A car's flat rectangle (centre, visual forward, full half sizes) and footprint.
  Collisions::Rect _car_rect(const Car& car) const;
  Footprint _car_footprint(const Car& car) const;
  Collisions::Rect _digger_rect() const;
  // The crew is away with a digger that exists: only then is the digger an obstacle.
  bool _digger_out() const;

  std::vector<Car*> _east;
  std::vector<Car*> _west;
  std::vector<Car*> _loose;  // queue jumpers and cars taken by the crew
  std::array<std::vector<LaneInterval>, 2> _obstacles;
  // By Dir: the stretch of the lane the circle of a still turning digger covers (empty when it
  // is not turning); cars coming to it stop short of it.
  std::array<LaneInterval, 2> _turn_reserve{};
  std::vector<Roadside> _roadside;
  std::array<double, 2> _spawn_timer{0.0, 0.0};
  Rng _rng;
  Rng _rogue_rng;
  Rng _motion_rng;
  std::function<void(const BlockRect&)> _remesh;  // redraws terrain a landslide changed
  bool _car_looks = true;  // cars get their model and headlight pool (TrafficWorld::car_looks)
  bool _any_tapped = false;
  int _next_serial = 0;  // the serial of the next car made
  // The car of that serial when it needs a tow, else none.
  Car* _needing_tow(int serial) const;
  // The impatience ramp: off until set_impatience_ramp.
  bool _ramp_on = false;
  double _ramp_full_at = 0.0;
  void _follow_ramp();
  // A car's patience has just been updated: the honk count and the longest wait see it.
  void _count_wait(const Car& car, bool was_honking);
  // A lane car whose rear has just left the works zone announces it (once).
  void _check_cleared(Car& car);
  std::array<MeshNode*, 2> _stop_lines{};

  // The manager's world transform, taken once per step: cars are its children, so a car's
  // world placement is this times its own.
  void _refresh_frame();
  glm::vec3 _world_position(const Car& car) const {
    if (_frame_identity || car.top_level) return car.position();
    return glm::vec3(_frame * glm::vec4(car.position(), 1.0F));
  }
  // Each lane car's x and half length, for the cheap rejection of the crash pass.
  struct Extent {
    double x;
    double half_length;
  };
  void _fill_extents(const std::vector<Car*>& lane, std::vector<Extent>& out) const;
  // Calls found(car) for each car whose footprint the grown one overlaps, until it returns false.
  template <class Found>
  void _cars_in(const Footprint& corners, double clearance, const Car* except, Found&& found) const;

  WorldFrame _own_frame;  // keeps _frame while neither the manager nor its parents move
  glm::mat4 _frame{1.0F};
  bool _frame_identity = true;  // the usual case: then a car's own position is its world one
  Car::LabelFrame _labels;  // the cars' label placement this step (its clock read at most once)
  std::vector<Car*> _removed;       // working buffer of the lane update
  std::vector<Car*> _loose_copy;    // working buffer of the loose-car update
  std::vector<Footprint> _blocking;  // working buffer of the obstacle refresh
  // The obstacle refresh's footprints of the last step by lane, and what of the lane each covered.
  std::array<const LanePath*, 2> _blocking_lane{};
  std::array<std::vector<Footprint>, 2> _blocking_seen;
  std::array<std::vector<LaneInterval>, 2> _blocking_covered;
  // What of each lane the latest few footprints asked about by in_lanes and lanes_busy cover
  // (the crew asks about the same few many times while it waits or turns).
  struct LaneMemo {
    const LanePath* lanes = nullptr;  // none: unused
    Footprint corners{};
    std::array<LaneInterval, 2> covered{};
  };
  const std::array<LaneInterval, 2>& _lane_intrusions(const Footprint& corners) const;
  mutable std::array<LaneMemo, 4> _lane_memo{};
  mutable std::size_t _lane_memo_next = 0;
  std::array<std::vector<Extent>, 2> _extents;  // working buffers of the crash pass
};
