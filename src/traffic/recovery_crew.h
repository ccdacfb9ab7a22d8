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
// whenever the traffic does. That goes for the lift too: the crew raises the released car
// (outside every traffic list by then), shrinks it and frees it in its own steps.
//
// A scene object named "RecoveryCrew", child of the traffic manager, at the world origin; the
// digger it drives belongs to the world builder's props. Everything here works in world
// coordinates on the ground plane (x, z); heights only come from settling onto the ground.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "level/level_data.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/world_frame.h"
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
  // The digger keeps this much room from every car it is not winching whenever it moves or
  // turns, m: it never drives or swings into a car, standing or not.
  static constexpr double CLEARANCE = 0.3;
  // Within CLEARANCE, a move counts as coming nearer to a car only by more than this, m: a
  // move alongside a car changes their distance by a few micrometres of rounding either way,
  // and read as an approach it held the digger (and the car waiting for it) for good.
  static constexpr double NEARER_MARGIN = 1e-4;
  // Home again it parks on its spot and heading to within these, m and rad (a digger parked
  // 0.3 rad off put a corner into the open lane, where a parked digger is no obstacle).
  static constexpr double HOME_EXACT = 1e-3;
  static constexpr double HOME_YAW_EXACT = 1e-5;
  // Held up this long whatever it plans (boxed in among wrecks and queues), it makes do with
  // this much room, m and s.
  static constexpr double SQUEEZE_CLEARANCE = 0.05;
  static constexpr double SQUEEZE_AFTER_SECONDS = 10.0;
  // Waiting for moving traffic, it stops this far short of a lane's corridor, m: a long car
  // on a bend, or one swung round in a crash, reaches a little past its corridor.
  static constexpr double LANE_MARGIN = 0.6;
  static constexpr double LONGEST_HALF_CAR = 3.2;  // half the length of a truck, m
  // Held up this long by a car that stays in its way (a standing queue, a wreck that is not
  // its job), the crew changes its plan: travelling, it sets the job aside and takes another
  // (or the same one by a new route); turning to face a car, it winches from where it stands.
  static constexpr double HELD_UP_SECONDS = 3.0;
  // A job set aside is taken again before this long only when no other job is waiting, s.
  static constexpr double SET_ASIDE_SECONDS = 20.0;
  // A job waiting longer than this goes before nearer ones (the longest waiting first), so a
  // far wreck is not left for ever while new ones keep coming nearer the digger, s.
  static constexpr double OVERDUE_SECONDS = 120.0;

  explicit RecoveryCrew(std::string node_name = "RecoveryCrew");

  NodeRef<Node> digger;  // the world builder's digger object; the crew moves it
  State state = HOME;

  // Called once by the traffic manager's set-up with the world builder's digger (may be none:
  // then the crew takes requests but never drives). Home is where the digger stands now.
  void setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object);
  // One step of the state machine, then the digger settles onto the ground. (Named apart from
  // the per-frame update so the tree never runs the crew by itself.)
  void step(double dt);
  // Keeps the digger's pose, and the cable's while it shows, stamped with step (the traffic's
  // keep_step_poses; step_poses.cpp).
  void keep_step_poses(std::int64_t step);
  // Accepts a car that needs a tow: marks it QUEUED and appends it to the job list. Any other
  // car (none, not crashed or stuck, already queued, winched) is refused with false.
  bool request(Car* car);
  // The last resort of a traffic at a standstill: out on the road (not winching or lifting),
  // the crew winches its car from where it stands when it is within STANDSTILL_PULL of reach, else
  // sets its target aside and heads home, squeezing by with the least room. False, changing
  // nothing, when it is at home or busy with a car.
  bool give_way();
  // Held up (or boxed in at a standstill) at most this much farther from its car than
  // WINCH_RANGE, it winches from where it stands, m.
  static constexpr double LONG_PULL = 5.0;
  // At a standstill, the last resort, it winches its car from as far as this beyond WINCH_RANGE
  // (over the queue that boxes it in), m.
  static constexpr double STANDSTILL_PULL = 10.0;
  // Whether the digger is out with a turn on the spot still to make, or soon: facing a car,
  // winching or lifting it (it turns away once done), turning round at a way point, turning to
  // its home heading. Lane traffic then keeps clear of the whole circle it sweeps
  // (turn_reserve), or the cars that come up to it would leave it no room to turn and wait for
  // it for ever.
  bool turning() const;
  // The square about the digger's centre that holds the circle its corners sweep, grown by
  // margin on every side.
  Collisions::Footprint turn_reserve(double margin = 0.0) const;
  // The digger is out whenever the crew is not at home.
  bool away() const { return state != HOME; }
  // The digger's footprint at its current position and yaw, grown by margin on every side.
  Collisions::Footprint corners(double margin = 0.0) const;
  // The digger's flat unit forward (cos yaw, −sin yaw).
  Collisions::Flat forward_2d() const;
  // The digger's world position (home when there is no digger).
  // (The crew works the digger's world pose out once and keeps it until the digger, or one of
  // the parents it is placed in, is moved, turned or scaled.)
  glm::vec3 digger_position() const { return _digger_position(); }
  // Between these the digger's parents are taken to stay where they are: their frame is
  // checked by hold_frame and not again until release_frame (the traffic's step, which moves
  // no parent of the digger, holds it from start to end; the crew's own step does when not).
  void hold_frame();
  void release_frame();
  // The footprint of a digger centred at pos with the given yaw, grown by margin on every
  // side: front-left, front-right, rear-right, rear-left.
  static Collisions::Footprint footprint(const glm::vec3& pos, double yaw, double margin = 0.0);

  // --- read-only views for the tests ---
  std::size_t job_count() const { return _jobs.size(); }
  Car* job(std::size_t index) const;
  Car* target() const { return _target.get(); }
  MeshNode* cable() const { return _cable; }
  const glm::vec3& home() const { return _home; }
  double home_yaw() const { return _home_yaw; }
  // The digger's yaw now, and the way points it still has to drive to (x and z matter).
  double digger_yaw() const { return _digger_yaw(); }
  const std::vector<glm::vec3>& route() const { return _route; }

  // Inside the works zone the digger travels on a strip this much farther from the open lane
  // than its home, m: from there it can turn on the spot without swinging into the open lane.
  static constexpr double STRIP_OUT = 1.3;
  // Leaving home it first drives this far along its heading onto the strip (and comes home
  // the same way), so that the turns beside the open lane are slight ones, m.
  static constexpr double HOME_RUN = 6.0;
  // The farthest a corner reaches when the digger turns on the spot, m.
  static constexpr double SWEEP = 2.8636;  // hypot(HALF_LENGTH, HALF_WIDTH)
  // From the strip the digger winches cars in the open lane that are at most this far along
  // the road past the strip's ends, m.
  static constexpr double STRIP_REACH_ALONG = 7.0;
  // A way point at most this far away and more than REVERSE_ANGLE off its heading, the
  // digger backs to instead of turning round, m and rad.
  static constexpr double REVERSE_REACH = 10.0;
  static constexpr double REVERSE_ANGLE = 2.4;
  // Heading at least this much across the road (the cosine with the road's normal), it goes
  // straight ahead or back onto a way rather than turning beside the lanes.
  static constexpr double STRAIGHT_ACROSS = 0.35;
  // Round a car standing on the verge it goes this much farther out than the verge line,
  // and back in this far past the car, m.
  static constexpr double DETOUR_OUT = 3.5;
  static constexpr double DETOUR_CLEAR = 2.0;
  static constexpr double DETOUR_BACK = 3.0;  // backing off a car it faces first, m
  // Crossing the road away from the works (both lanes) counts as this much more driving, m.
  static constexpr double OFF_WORKS_COST = 10.0;

  // Where the digger travels: the works strip, or the verge of home's side (A) or of the
  // other side (B).
  enum class Way : int { STRIP, VERGE_A, VERGE_B };

  // The crew's own tests reach its insides only through CrewSeam (traffic/crew_seam.h):
  // planning a route or picking a job alone, and setting up a target, route or lift by hand.
  friend struct CrewSeam;

 private:

  // Picks the job that waited longest among those overdue, else the nearest live job (the
  // earlier request on a tie), jobs set aside last; plans the route and travels; with no job
  // left it goes home.
  void _next_job();
  // In TRAVEL with the target out of reach and not overdue: the first queued car already in
  // reach is served before the target, which goes back to the front of the job list. True
  // when it swapped.
  bool _swap_for_reachable();
  // Within winching range of the digger (and `beyond` farther), and not across the road from
  // a verge unless `across`.
  bool _in_reach(const glm::vec3& p, double beyond = 0.0, bool across = false) const;
  // When the target is still there and in reach with `beyond` more cable (across the road
  // from a verge too, with `across`), the digger turns to winch it from where it stands: true.
  bool _winch_from_here(double beyond, bool across);
  // The target, when still there, goes back to the jobs, set aside for SET_ASIDE_SECONDS.
  void _put_target_aside();
  // Way points to a target at p: none when it is in reach. A car on the road beside the works
  // is reached along the works strip; any other along the verge of its side. Beside the open
  // lane (at home, say) it drives onto the strip ahead of it; off every way, it goes straight
  // out to one; it crosses the road only in the works zone, where no car is in its way.
  void _plan_route(const glm::vec3& p);
  // The route to home: onto the strip behind home, in along home's heading; enters RETURN.
  void _go_home();
  // Appends way points from where the digger stands (or the end of the route so far) along
  // ways to the given way at road x.
  void _route_to(Way goal, double goal_x);
  // Way points every VERGE_STEP of road x along a way, from from_x to to_x.
  void _leg(double from_x, double to_x, Way way);
  // The lateral distance of a way.
  double _way_d(Way way) const;
  // The way the digger is on now, adding a way point out to one when it is on none (facing
  // across the road, the way towards the goal's side straight ahead or behind it).
  Way _join_way(double& x, Way goal);
  // The road x where the digger crosses the road going from from_x to to_x: inside the works
  // zone, the shortest trip over a crossing that no car is in (crossing away from the works
  // counted OFF_WORKS_COST longer), else the shortest crossing beside the works.
  double _crossing_x(double from_x, double to_x) const;
  // Towards the first way point: turns first, waits at a lane's edge for moving traffic (inside
  // a lane it does not wait for it: the lane's cars stop for the digger), and never moves or
  // turns into a car (held up, it counts the time).
  void _drive(double dt);
  // Turns the digger towards yaw by at most TURN_RATE × dt; true once within FACING of it.
  // With check_room it does not turn where the turned digger would come into a car, or reach
  // into a lane with moving traffic coming.
  bool _turn_towards(double yaw, double dt, bool check_room = false);
  // Whether the digger stands on its home spot facing its home heading (HOME_EXACT).
  bool _turned_home() const;
  // How far short of a lane's corridor it waits for moving traffic near p: LANE_MARGIN, and
  // more where a lane runs slantwise across the road.
  double _lane_margin(const glm::vec3& p) const;
  // Whether the digger going from its pose now to (to, to_yaw) would come nearer than
  // CLEARANCE to a car and nearer to it than it is now.
  bool _car_in_the_way(const glm::vec3& to, double to_yaw) const;
  // Round a car standing on a verge in the way: way points out beyond it, past it and back
  // onto the verge line, the rest of the route from there. False when it is not on a verge.
  bool _detour_round(const Car& car);
  // Held up too long while travelling: the first time, a new route to the same target; the
  // next, the target goes back to the jobs, set aside for SET_ASIDE_SECONDS, and the crew
  // plans its next job afresh.
  void _set_aside_target();
  // Drags the target along the ground to the pull point; at the point the lift starts.
  void _winch(double dt);
  // One step of the lift: the released target rises from where it was let go to LIFT_HEIGHT
  // in the first part of LIFT_SECONDS, then shrinks to nothing in the rest (a target gone
  // already is skipped). The step that ends the lift frees it.
  void _lift(double dt);
  // The car leaves the traffic's lists and the lift begins from where it stands.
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
  // The kept world pose of the digger (which must exist), worked out again when stale: the
  // parent's world transform (kept by a WorldFrame), and from it and the digger's own
  // position and rotation (compared bit for bit) its world position, yaw and flat forward.
  struct Pose {
    bool frame_valid = false;
    const Node* node = nullptr;
    const Node* parent = nullptr;  // none when the digger is placed in world coordinates
    glm::mat4 parent_world{1.0F};
    glm::mat3 parent_basis{1.0F};
    bool have_inverse = false;
    glm::mat4 parent_inverse{1.0F};
    bool position_valid = false;
    glm::vec3 local_position{0.0F};
    glm::vec3 position{0.0F};
    bool yaw_valid = false;
    glm::mat3 local_basis{1.0F};
    double yaw = 0.0;
    Collisions::Flat forward{1.0, 0.0};
  };
  // The kept pose's frame for d, taken afresh when stale or for another object or parent.
  Pose& _digger_frame(const Node& d) const;
  const glm::vec3& _digger_world_position(const Node& d) const;
  const Pose& _digger_world_yaw(const Node& d) const;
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
  double _home_x = 0.0;  // road x of home
  double _home_dir = -1.0;  // +1 when home's heading points up the road's x, else −1
  double _side_a = 1.0;  // the sign of home's side of the road
  double _strip_lo = 0.0;  // the works strip's road x range
  double _strip_hi = 0.0;
  struct Job {
    NodeRef<Car> car;
    double since = 0.0;  // when it was requested, on the crew's clock
  };
  std::vector<Job> _jobs;  // requested cars not yet served, in request order
  double _target_since = 0.0;
  NodeRef<Car> _target;
  std::vector<glm::vec3> _route;  // way points still to drive to (x and z matter)
  MeshNode* _cable = nullptr;
  double _lift_left = 0.0;
  glm::vec3 _lift_from{0.0F};  // where the lifted car was let go
  bool _lift_shrinking = false;
  glm::vec3 _shrink_from{1.0F};  // its scale when it began to shrink
  double _clock = 0.0;     // simulated seconds the crew has stepped
  double _held_for = 0.0;  // how long a car has stood in the way of its present move, s
  bool _turn_held = false;  // the last turn was held up by a car in the way
  bool _replanned = false;  // held up on the way to this target once already
  double _stuck_for = 0.0;  // held up, whatever the plan, since it last drove on, s
  double _turn_sense = 0.0;
  bool _turn_pending = false;  // the latest turn left it more than FACING off the heading it wanted  // ±1 while turning the longer way round (a car was in the shorter), else 0
  double _edge_sense = 0.0;  // ±1 while edging along its heading (forward, back) with a turn held up, else 0
  mutable const Car* _blocker = nullptr;  // the car in the way the last time one was (compare only)
  struct SetAside {
    NodeRef<Car> car;
    double until = 0.0;  // on the crew's clock
  };
  std::vector<SetAside> _set_aside;
  // Working buffer of _car_in_the_way.
  mutable std::vector<const Car*> _near_then;
  mutable Pose _pose;
  mutable WorldFrame _parent_frame;
  bool _frame_fixed = false;  // inside the step: the parents' frame was checked at its start
};
