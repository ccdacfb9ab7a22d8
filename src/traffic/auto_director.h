// AutoDirector: runs both lights of a level without a player. It gives the single open lane
// to one direction at a time, alternating, and asks the recovery crew to tow every wreck and
// stuck car. A plain object bound to one traffic manager; its owner calls update once per
// frame (or per fixed step in the headless run), before the traffic's own step.
#pragma once

#include <vector>

#include "level/level_data.h"

class Car;
class TrafficManager;

class AutoDirector {
 public:
  enum Phase : int {
    GREEN = 0,     // the served direction has green
    CLEARING = 1,  // waiting for the served direction to leave the works zone
  };

  static constexpr double MIN_GREEN = 5.0;   // s of green before a phase may end early
  static constexpr double MAX_GREEN = 14.0;  // s after which a green phase always ends
  static constexpr double CLEAR_WAIT = 1.0;  // s of clearing before the other side gets green

  // Forces both lights red (east first) and hides both "TAP" hints. The manager must be set
  // up and outlive the director.
  explicit AutoDirector(TrafficManager& traffic);

  // One decision step of dt seconds: the tows, then the lights (while it runs them).
  void update(double dt);

  // Leaves the lights to someone else (it goes on asking for every tow) until take_back, which
  // turns both red at once and starts over as at the beginning: the side served last clears
  // the works, then the other side gets green.
  void let_go() { _runs_lights = false; }
  void take_back();
  bool runs_lights() const { return _runs_lights; }
  // Whether it asks the crew for every tow (on unless set off: the player then taps them).
  void set_sends_for_tows(bool on) { _sends_for_tows = on; }
  bool sends_for_tows() const { return _sends_for_tows; }

  Dir dir() const { return _dir; }
  Phase phase() const { return _phase; }
  double timer() const { return _timer; }

 private:
  TrafficManager* _traffic;
  Dir _dir = EAST;  // the direction served last, or now
  Phase _phase = CLEARING;
  double _timer = 0.0;
  bool _runs_lights = true;
  bool _sends_for_tows = true;
  std::vector<Car*> _tow;  // working buffer: the cars needing a tow this update
};
