// RecoveryCrew: the works digger that tows wrecks and stuck cars away. Requested cars wait in
// a job list; the crew serves them nearest first: it drives the digger out (crossing the road
// only at the x of its home, then along the verge of the car's side), stops within winching
// range, turns to face the car, drags it along the ground on a cable to a pull point in front
// of the digger, lifts it and shrinks it away, and finally drives home and turns back to its
// old heading. While it is out the digger is an obstacle to lane traffic and can be hit.
//
//   HOME ─job→ TRAVEL ─in reach→ TURN ─facing→ WINCH ─at the pull point→ LIFT ─→ TRAVEL | RETURN
//   RETURN ─job→ TRAVEL;  RETURN ─home, facing its old heading→ HOME
//
// The crew moves only in its step (the last action of every traffic step), so it stands still
// whenever the traffic does. The lift animation runs on the car itself, on the animation clock:
// in the headless run it never plays, and a released car stays at the pull point outside every
// traffic list while the crew goes on with its jobs.
//
// A scene object named "RecoveryCrew", child of the traffic manager, at the world origin; the
// digger it drives belongs to the world builder's props. Everything here works in world
// coordinates on the ground plane (x, z); heights only come from settling onto the ground.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "level/level_data.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "traffic/collisions.h"

class Car;
class MeshNode;
class TrafficManager;

class RecoveryCrew : public Node {
 public:
  enum State : int { HOME, TRAVEL, TURN, WINCH, LIFT, RETURN };

  static constexpr double SPEED = 4.5;           // driving speed, m/s
  static constexpr double TURN_RATE = 1.8;       // rad/s
  static constexpr double WINCH_RANGE = 10.0;    // farthest flat distance at which winching begins, m
  static constexpr double WINCH_SPEED = 2.5;     // the dragged car's speed, m/s
  static constexpr double PULL_DISTANCE = 4.0;   // the pull point lies this far ahead of the centre, m
  static constexpr double LIFT_SECONDS = 1.1;    // the lift-and-vanish stage
  static constexpr double VERGE_D = 7.3;         // verge way points lie this far from the centre line, m
  static constexpr double HALF_LENGTH = 2.6;     // half length of the digger's footprint, m
  static constexpr double HALF_WIDTH = 1.2;      // half width of the digger's footprint, m
  static constexpr glm::vec3 BOOM_TIP{1.7F, 2.7F, 0.2F};  // cable anchor: forward, up, right, m
  // A point farther than this from the centre line is on a verge (the kerb ends at 4.0 m).
  static constexpr double VERGE_LATERAL = 4.5;
  static constexpr double FACING = 0.3;          // within this of a heading counts as facing it, rad
  static constexpr double REACHED = 0.3;         // a way point counts as reached within this, m
  static constexpr double RELEASE_DISTANCE = 0.2;  // a car this close to the pull point is lifted, m
  static constexpr double LIFT_HEIGHT = 2.2;     // how high the car is raised before it shrinks, m
  static constexpr double CABLE_THICKNESS = 0.07;
  // Verge legs are cut into way points this far apart in x, so that on a bending road they
  // follow the verge instead of cutting across the lanes on the chord.
  static constexpr double VERGE_STEP = 2.0;

  explicit RecoveryCrew(std::string node_name = "RecoveryCrew");

  NodeRef<Node> digger;  // the world builder's digger object; the crew moves it
  State state = HOME;

  // Called once by the traffic manager's set-up with the world builder's digger (may be none:
  // then the crew takes requests but never drives). Home is where the digger stands now.
  void setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object);
  // One step of the state machine, then the digger settles onto the ground. (Named apart from
  // the per-frame update so the tree never runs the crew by itself.)
  void step(double dt);
  // Accepts a car that needs a tow: marks it QUEUED and appends it to the job list. Any other
  // car (none, not crashed or stuck, already queued, winched) is refused with false.
  bool request(Car* car);
  // The digger is out whenever the crew is not at home.
  bool away() const { return state != HOME; }
  // The digger's footprint at its current position and yaw.
  Collisions::Footprint corners() const;
  // The digger's flat unit forward (cos yaw, −sin yaw).
  Collisions::Flat forward_2d() const;
  // The footprint of a digger centred at pos with the given yaw: front-left, front-right,
  // rear-right, rear-left.
  static Collisions::Footprint footprint(const glm::vec3& pos, double yaw);

  // --- read-only views for the tests ---
  std::size_t job_count() const { return _jobs.size(); }
  Car* job(std::size_t index) const;
  Car* target() const { return _target.get(); }
  MeshNode* cable() const { return _cable; }
  const glm::vec3& home() const { return _home; }
  double home_yaw() const { return _home_yaw; }

  // ---- internals, open for the tests ----------------------------------------------------------
  // Picks the nearest live job (the earlier request on a tie), plans the route and travels;
  // with no job left it goes home.
  void _next_job();
  // In TRAVEL: the first queued car already in reach is served before the target, which goes
  // back to the front of the job list. True when it swapped.
  bool _swap_for_reachable();
  // Within winching range of the digger, and not across the road from a verge.
  bool _in_reach(const glm::vec3& p) const;
  // Way points to a target at p: none when it is in reach; else out to a verge first (off
  // one, straight across to its own; beside home, to the target's), over to the target's
  // side only at home's x, then along that verge to the target's x.
  void _plan_route(const glm::vec3& p);
  // Out to its own verge if off one and away from home's x, back along it to home's x, then
  // home; enters RETURN.
  void _go_home();
  // Way points every VERGE_STEP of x along the verge of the side, from from_x to to_x.
  void _verge_leg(double from_x, double to_x, double side);
  // Off a verge, a way point straight across to the verge of its own side (fallback_side
  // when it stands on the centre line); returns that side.
  double _out_to_verge(double fallback_side);
  // Towards the first way point: turns first, waits at a lane's edge for traffic, never
  // stops inside a lane.
  void _drive(double dt);
  // Turns the digger towards yaw by at most TURN_RATE × dt; true once within FACING of it.
  bool _turn_towards(double yaw, double dt);
  // Drags the target along the ground to the pull point; at the point the lift starts.
  void _winch(double dt);
  // Lifts the car, shrinks it and destroys it, all on the car's own animation clock.
  void _start_lift(Car& car);
  void _update_cable();
  void _hide_cable();
  // The digger's height eases onto the ground below it (ground more than three rows above
  // its height is ignored).
  void _settle(double dt);

  // The digger's world position and yaw, and setting them.
  glm::vec3 _digger_position() const;
  double _digger_yaw() const;
  void _set_digger_position(const glm::vec3& p);
  void _set_digger_yaw(double yaw);
  // The road's signed lateral distance of a point.
  double _lateral(const glm::vec3& p) const;
  // The x along the road of a point: the x whose road point at the point's lateral distance
  // it is (its own x on a straight road).
  double _road_x(const glm::vec3& p) const;
  // A car that still exists and is not being destroyed.
  static bool _alive(const Car* car);

  TrafficManager* _traffic = nullptr;
  std::shared_ptr<const LevelData> _level;
  glm::vec3 _home{0.0F};
  double _home_yaw = 0.0;
  double _home_d = 0.0;  // lateral distance of home
  std::vector<NodeRef<Car>> _jobs;  // requested cars not yet served, in request order
  NodeRef<Car> _target;
  std::vector<glm::vec3> _route;  // way points still to drive to (x and z matter)
  MeshNode* _cable = nullptr;
  double _lift_left = 0.0;
};
