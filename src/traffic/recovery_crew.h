// RecoveryCrew: the works digger that tows wrecks and stuck cars away. This is the crew as the
// rest of the traffic sees it: it accepts tow requests (the car shows "TOW..."), says whether
// the digger is out, and gives the digger's footprint for the lane obstacles and the crash
// tests. It does not drive yet, so it never leaves home and tows nothing: a queued car stays
// where it is.
//
// A scene object named "RecoveryCrew", child of the traffic manager, at the world origin.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "level/level_data.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "traffic/collisions.h"

class Car;
class TrafficManager;

class RecoveryCrew : public Node {
 public:
  enum State : int { HOME, TRAVEL, TURN, WINCH, LIFT, RETURN };

  static constexpr double HALF_LENGTH = 2.6;  // half length of the digger's footprint, m
  static constexpr double HALF_WIDTH = 1.2;   // half width of the digger's footprint, m

  explicit RecoveryCrew(std::string node_name = "RecoveryCrew");

  NodeRef<Node> digger;  // the world builder's digger object; the crew moves it
  State state = HOME;

  // Called once by the traffic manager's set-up with the world builder's digger (may be none).
  void setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object);
  // One simulation step, the last action of every traffic step. (Named apart from the per-frame
  // update so the tree never runs the crew by itself.)
  void step(double dt);
  // Accepts a car that needs a tow: marks it QUEUED and keeps it in the job list. Any other car
  // (none, not crashed or stuck, already queued, winched) is refused with false.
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

 private:
  double _digger_yaw() const;

  TrafficManager* _traffic = nullptr;
  std::shared_ptr<const LevelData> _level;
  glm::vec3 _home{0.0F};
  double _home_yaw = 0.0;
  std::vector<NodeRef<Car>> _jobs;  // requested cars not yet served, in request order
};
