// A real level's traffic run as the game runs it: a Simulation of fixed steps (the director's
// decision, then the traffic's step), and a player who acts between steps as a player's taps
// would, on the lights (TrafficLight::tap) and on the wrecks (RecoveryCrew::request). After
// every step the run checks what must always hold:
//   - no two cars of one lane inside each other outside a crash;
//   - no head-on pair of cars that swapped places without a crash;
//   - every car made accounted for (spawned = passed + recovered + live);
// and, unless `liveness` is cleared (a run that leaves its wrecks on the road on purpose):
//   - no lane car crashes into the digger, and no car stands inside the parked digger;
//   - the digger never drives or turns into a car;
//   - no lane car runs head-on into a queue jumper that rejoined its lane moments before;
//   - a car passes or a tow completes at least every STALL_SECONDS (the worst stall is kept);
//   - no car waits longer than SERVED_WITHIN for the tow it was promised.
// A fault is kept as a sentence naming the time, the seed, the player and the cars (by the
// number the run gives each car in the order it first saw them), and counted by kind.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../voxel/materials_once.h"
#include "level/level_generator.h"
#include "scene/scene_tree.h"
#include "traffic/auto_director.h"
#include "traffic/bypass.h"
#include "traffic/car.h"
#include "traffic/collisions.h"
#include "traffic/recovery_crew.h"
#include "traffic/simulation.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "world/world_builder.h"

namespace traffic_test {

// Who runs the lights and asks for tows:
//   DIRECTOR  the AutoDirector, as in the attract mode and --auto;
//   CARELESS  both lights green for good, every wreck and stuck car tapped for a tow at once;
//   WATCHFUL  a careful human: one side green at a time (WatchfulPlayer), every tow tapped.
enum class Player { DIRECTOR, CARELESS, WATCHFUL };

inline const char* player_name(Player player) {
  switch (player) {
    case Player::DIRECTOR:
      return "director";
    case Player::CARELESS:
      return "careless";
    case Player::WATCHFUL:
      return "watchful";
  }
  return "?";
}

// The kinds of broken check, with the short names the long form's summary counts them by.
enum class Fault : int {
  CARS_INSIDE,       // a lane car inside the car ahead
  PASSED_THROUGH,    // a head-on pair swapped places without a crash
  ACCOUNTS,          // spawned != passed + recovered + live
  INTO_DIGGER,       // a lane car crashed into the digger
  IN_PARKED_DIGGER,  // a car inside the digger standing at home
  DIGGER_HIT_CAR,    // the digger drove or turned into a car
  INTO_REJOINER,     // a lane car ran head-on into a jumper that had just rejoined its lane
  STALL,             // nothing passed and no tow completed for STALL_SECONDS
  TOW_WAITS,         // a tow requested SERVED_WITHIN ago still not served
};
inline constexpr int FAULT_KINDS = 9;

inline const char* fault_name(Fault kind) {
  static constexpr const char* NAMES[FAULT_KINDS] = {
      "cars_inside", "passed_through", "accounts",  "into_digger", "in_parked_digger",
      "digger_hit_car", "into_rejoiner", "stall", "tow_waits"};
  return NAMES[static_cast<int>(kind)];
}

inline std::string fixed(double value, int decimals = 1) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

inline const char* dir_name(Dir dir) { return dir == EAST ? "east" : "west"; }

// The careful human at the lights: gives one side green, after GREEN_SECONDS taps it
// (green, amber, red), waits until the works zone holds none of that direction's lane cars,
// looks once more (LOOK_SECONDS) and gives the other side green. A car that stays in the zone
// (a wreck, a car stuck there) does not hold the player for ever: GIVE_UP_SECONDS after the
// tap it gives the other side green anyway.
class WatchfulPlayer {
 public:
  static constexpr double GREEN_SECONDS = 10.0;
  static constexpr double LOOK_SECONDS = 1.0;
  static constexpr double GIVE_UP_SECONDS = 60.0;

  int gave_up = 0;  // greens given with the zone not clear
  // Whether the green now showing was given with the zone not clear: what then meets the
  // other side in the works, the player let in.
  bool green_forced() const { return _forced; }

  void act(TrafficManager& traffic) {
    const double now = traffic.elapsed;
    TrafficLight& light = *traffic.lights[_dir];
    switch (_phase) {
      case Phase::START:
        light.tap();
        _phase = Phase::GREEN;
        _since = now;
        break;
      case Phase::GREEN:
        if (now - _since >= GREEN_SECONDS) {
          light.tap();
          _phase = Phase::CLEARING;
          _since = now;
          _clear_since = -1.0;
        }
        break;
      case Phase::CLEARING: {
        const bool clear = light.state == TrafficLight::RED && traffic.zone_count(_dir) == 0;
        if (!clear) {
          _clear_since = -1.0;
        } else if (_clear_since < 0.0) {
          _clear_since = now;
        }
        const bool looked = clear && now - _clear_since >= LOOK_SECONDS;
        if (!looked && now - _since < GIVE_UP_SECONDS) break;
        if (!looked) ++gave_up;
        _forced = !looked;
        _dir = _dir == EAST ? WEST : EAST;
        traffic.lights[_dir]->tap();
        _phase = Phase::GREEN;
        _since = now;
        break;
      }
    }
  }

 private:
  enum class Phase { START, GREEN, CLEARING };
  Phase _phase = Phase::START;
  Dir _dir = EAST;
  bool _forced = false;
  double _since = 0.0;
  double _clear_since = -1.0;
};

struct TrafficRun {
  static constexpr double DT = Simulation::STEP;
  // The longest a run may go without a car passing or a tow completing, s.
  static constexpr double STALL_SECONDS = 120.0;
  // A crash this soon after a queue jumper rejoined its lane is one the rejoin let happen, s.
  static constexpr double REJOIN_SECONDS = 5.0;
  // The longest a requested tow may wait, s.
  static constexpr double SERVED_WITHIN = 400.0;
  static constexpr std::size_t FAULTS_KEPT = 8;

  std::int64_t seed;
  Player player;
  bool impatient;
  std::shared_ptr<LevelData> level;
  SceneTree tree;
  WorldBuilder world{1};
  TrafficManager* traffic = nullptr;
  std::unique_ptr<AutoDirector> director;
  std::unique_ptr<Simulation> sim;
  WatchfulPlayer watchful;
  bool liveness = true;  // the checks beyond the first three (see the top of this file)

  std::vector<std::string> faults;            // the first FAULTS_KEPT broken checks, and of every kind the first
  std::vector<Fault> fault_kinds;             // and their kinds
  std::array<int, FAULT_KINDS> fault_counts{};  // every broken check, by kind
  struct Stall {
    double seconds = 0.0;  // the longest time without a car passing or a tow completing
    double from = 0.0;     // when it began
  };
  Stall worst_stall;

  // car_looks: whether cars get their model and headlight pool (the headless run leaves them out).
  TrafficRun(std::int64_t seed_, Player who, bool impatient_, bool car_looks = true)
      : seed(seed_), player(who), impatient(impatient_), level(LevelGenerator::generate(seed_)) {
    test_materials::ensure();
    world.build(level, tree.root());
    traffic = tree.root().make_child<TrafficManager>("Traffic");
    if (impatient) {  // as the game's --impatient flag sets them
      traffic->rogue_patience = TrafficManager::IMPATIENT_ROGUE_PATIENCE;
      traffic->rogue_chance = TrafficManager::IMPATIENT_ROGUE_CHANCE;
    }
    TrafficWorld parts{world.digger, world.prop_nodes, [this](const BlockRect& area) { world.remesh(area); }};
    parts.car_looks = car_looks;
    traffic->setup(level, std::move(parts));
    traffic->running = false;
    if (who == Player::CARELESS) {
      traffic->lights[EAST]->force_state(TrafficLight::GREEN);
      traffic->lights[WEST]->force_state(TrafficLight::GREEN);
    } else if (who == Player::DIRECTOR) {
      director = std::make_unique<AutoDirector>(*traffic);
    }
    sim = std::make_unique<Simulation>(*traffic, director.get());
    if (const Node* d = traffic->crew->digger.get()) {
      _digger_was = d->global_position();
      _digger_yaw_was = traffic->crew->digger_yaw();
    }
  }

  // The player's taps before a step: the lights (the watchful player's) and the tows.
  void act() {
    if (player == Player::DIRECTOR) return;
    if (player == Player::WATCHFUL) watchful.act(*traffic);
    for (Car* car : traffic->cars_needing_tow()) traffic->crew->request(car);
  }

  // One step as the game takes it, with the checks; the cars that left are freed as a frame
  // frees them.
  void step() {
    act();
    sim->step();
    check();
    tree.free_queued();
  }
  void run_for(double seconds) {
    for (std::int64_t i = Simulation::steps_in(seconds); i > 0; --i) step();
  }
  // Steps until the simulation has run this many seconds in all.
  void run_until(double seconds) {
    for (std::int64_t i = Simulation::steps_in(seconds) - sim->steps(); i > 0; --i) step();
  }

  // "seed 12, watchful player, impatient drivers"
  std::string who() const {
    return "seed " + std::to_string(seed) + ", " + player_name(player) + " player, " +
           (impatient ? "impatient" : "patient") + " drivers";
  }

  void fault(Fault kind, const std::string& what) {
    // The first few, and the first of every kind.
    if (faults.size() < FAULTS_KEPT || fault_counts[static_cast<int>(kind)] == 0) {
      faults.push_back("t=" + fixed(traffic->elapsed) + " s, " + who() + ": " + what);
      fault_kinds.push_back(kind);
    }
    fault_counts[static_cast<int>(kind)] += 1;
  }
  int fault_total() const {
    int n = 0;
    for (const int c : fault_counts) n += c;
    return n;
  }
  // The faults kept, one an indented line, and how many there were of each kind.
  std::string fault_report() const {
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    if (fault_total() > static_cast<int>(faults.size())) out += "\n  (" + kinds() + ")";
    return out;
  }
  // "stall:1 tow_waits:2", or "none".
  std::string kinds() const {
    std::string out;
    for (int k = 0; k < FAULT_KINDS; ++k) {
      if (fault_counts[k] == 0) continue;
      if (!out.empty()) out += ' ';
      out += std::string(fault_name(static_cast<Fault>(k))) + ":" + std::to_string(fault_counts[k]);
    }
    return out.empty() ? "none" : out;
  }

  // Every check, after a step.
  void check() {
    ++_stamp;
    const double now = traffic->elapsed;
    _observe(now);
    _check_lanes();
    _check_head_on();
    const int live = static_cast<int>(traffic->all_car_count());
    if (traffic->spawned != traffic->passed + traffic->recovered + live && !_accounts_wrong) {
      _accounts_wrong = true;  // once: it stays wrong
      fault(Fault::ACCOUNTS, "spawned " + std::to_string(traffic->spawned) + " != passed " +
                                 std::to_string(traffic->passed) + " + recovered " + std::to_string(traffic->recovered) +
                                 " + live " + std::to_string(live));
    }
    if (liveness) {
      _check_digger();
      _check_rejoins(now);
      _check_progress(now);
      _check_tows(now);
    }
    _forget_the_gone();
  }

  // Where the digger is and what stands in the works zone, for a fault's text.
  std::string scene() const {
    const RecoveryCrew& crew = *traffic->crew;
    static constexpr const char* STATES[] = {"home", "travelling", "turning", "winching", "lifting", "returning"};
    std::string out = "the digger ";
    out += STATES[crew.state];
    out += " at " + _digger_at() + " with " + std::to_string(crew.job_count()) + " jobs";
    if (const Car* t = crew.target()) out += ", its target " + name(t);
    out += "; lights east " + std::string(TrafficLight::state_name(traffic->lights[EAST]->state)) + ", west " +
           TrafficLight::state_name(traffic->lights[WEST]->state);
    if (director) {
      out += " (director serving " + std::string(dir_name(director->dir())) +
             (director->phase() == AutoDirector::GREEN ? ", green " : ", clearing ") + fixed(director->timer()) + " s)";
    }
    out += "; in the works zone:";
    int shown = 0;
    int more = 0;
    for (const Car* car : traffic->all_cars()) {
      const double x = car->global_position().x;
      if (x + car->half_length < level->zone_start_x || x - car->half_length > level->zone_end_x) continue;
      if (shown++ >= 8) {
        ++more;
        continue;
      }
      out += " " + name(car) + " at x=" + fixed(x) + (car->v > 0.3 ? " moving" : " standing");
      if (car->crashed) out += ", crashed";
      if (car->stuck) out += ", stuck";
      if (car->winched) out += ", winched";
      else if (car->tow == Car::QUEUED) out += ", queued for a tow";
      out += ";";
    }
    if (shown == 0) out += " no car;";
    if (more > 0) out += " and " + std::to_string(more) + " more;";
    out.pop_back();
    return out;
  }

  // "#12 (east lane car)", "#40 (west jumper)"; the number is the order the run first saw it in.
  std::string name(const Car* car) const {
    const auto it = _cars.find(car);
    std::string out = "#" + (it == _cars.end() ? std::string("?") : std::to_string(it->second.id)) + " (" +
                      dir_name(car->dir);
    if (car->winched) return out + ", towed)";
    const std::vector<Car*>& lane = traffic->cars(car->dir);
    const bool in_lane = std::find(lane.begin(), lane.end(), car) != lane.end();
    return out + (in_lane ? " lane car)" : car->bypass ? " jumper)" : " off its lane)");
  }

 private:
  struct Seen {
    int id = 0;
    std::int64_t stamp = 0;      // the check that last saw it in a list
    bool in_lane = false;        // in a lane list now
    bool was_loose = false;      // off its lane after the step before
    bool was_crashed = false;    // crashed after the step before
    bool inside_ahead = false;   // inside the car ahead after the step before
    bool in_parked = false;      // inside the parked digger after the step before
    bool wait_reported = false;
    double rejoined_at = -1e9;   // when it last came back from the loose list into its lane
    double queued_at = -1.0;     // when it was first seen queued for a tow
  };
  std::unordered_map<const Car*, Seen> _cars;
  int _next_id = 0;
  std::int64_t _stamp = 0;
  std::vector<const Car*> _new_crashes;  // lane and loose cars that crashed in the latest step
  std::vector<std::pair<const Car*, const Car*>> _rejoin_pairs;
  bool _accounts_wrong = false;

  // Opposing lane cars that share the road's width (in the works zone both use the open
  // lane): their order along x may only change through a crash.
  struct Pair {
    const Car* east;
    const Car* west;
    bool west_ahead;  // the west-bound car is further along +x
  };
  std::vector<Pair> _pairs;

  // The digger's pose after the step before, and the cars that touched it then.
  glm::vec3 _digger_was{0.0F};
  double _digger_yaw_was = 0.0;
  std::set<const Car*> _touching;
  int _lane_hits = 0;

  double _progress_at = 0.0;
  int _last_passed = 0;
  int _last_recovered = 0;
  bool _stall_reported = false;

  Seen& _seen(const Car* car) {
    auto [it, fresh] = _cars.try_emplace(car);
    if (fresh) it->second.id = ++_next_id;
    it->second.stamp = _stamp;
    return it->second;
  }

  // Gives every car its number and notes who rejoined and who crashed in the latest step.
  void _observe(double now) {
    _new_crashes.clear();
    for (const Dir dir : {EAST, WEST}) {
      for (const Car* car : traffic->cars(dir)) {
        Seen& s = _seen(car);
        s.in_lane = true;
        if (s.was_loose) s.rejoined_at = now;
        if (car->crashed && !s.was_crashed) _new_crashes.push_back(car);
      }
    }
    for (const Car* car : traffic->loose_cars()) {
      Seen& s = _seen(car);
      s.in_lane = false;
      if (car->crashed && !s.was_crashed) _new_crashes.push_back(car);
    }
  }

  // What a check remembers for the next step, and the cars that left every list forgotten
  // (their memory may hold a new car by the next step).
  void _forget_the_gone() {
    for (auto it = _cars.begin(); it != _cars.end();) {
      if (it->second.stamp != _stamp) {
        it = _cars.erase(it);
        continue;
      }
      it->second.was_loose = !it->second.in_lane;
      it->second.was_crashed = it->first->crashed;
      ++it;
    }
  }

  void _check_lanes() {
    for (const Dir dir : {EAST, WEST}) {
      const std::vector<Car*>& lane = traffic->cars(dir);
      if (!lane.empty()) _cars[lane.front()].inside_ahead = false;
      for (std::size_t i = 1; i < lane.size(); ++i) {
        const Car& ahead = *lane[i - 1];
        const Car& car = *lane[i];
        const double gap = ahead.rear_s() - car.front_s();
        const bool inside = gap < 0.0 && !ahead.crashed && !car.crashed;
        Seen& s = _cars[&car];
        if (inside && !s.inside_ahead) {
          fault(Fault::CARS_INSIDE, name(&car) + " at s=" + fixed(car.s, 2) + " is " + fixed(-gap, 2) +
                                        " m inside " + name(&ahead) + " ahead of it");
        }
        s.inside_ahead = inside;
      }
    }
  }

  double _across(const Car& car) const {
    return LevelGenerator::lane_offset(*level, car.dir, static_cast<double>(car.position().x));
  }

  void _check_head_on() {
    std::vector<Pair> now;
    for (const Car* e : traffic->cars(EAST)) {
      for (const Car* w : traffic->cars(WEST)) {
        if (std::abs(_across(*e) - _across(*w)) >= e->half_width + w->half_width) continue;
        const bool west_ahead = w->position().x > e->position().x;
        for (const Pair& p : _pairs) {
          if (p.east == e && p.west == w && p.west_ahead != west_ahead && !e->crashed && !w->crashed) {
            fault(Fault::PASSED_THROUGH, name(e) + " at x=" + fixed(e->position().x, 2) + " and " + name(w) +
                                             " at x=" + fixed(w->position().x, 2) + " passed through each other");
          }
        }
        now.push_back({e, w, west_ahead});
      }
    }
    _pairs.swap(now);
  }

  // A car's flat rectangle as the crash test sees it (a little smaller than drawn).
  static Collisions::Rect _crash_rect(const Car& car) {
    return {Collisions::flat(car.global_position()), Collisions::flat_direction(car.forward_axis()),
            car.half_length * 0.95, car.half_width * 0.85};
  }

  std::string _digger_at() const {
    const Node* d = traffic->crew->digger.get();
    if (d == nullptr) return "(none)";
    const glm::vec3 p = d->global_position();
    return "(" + fixed(p.x) + ", " + fixed(p.z) + ")";
  }

  void _check_digger() {
    RecoveryCrew& crew = *traffic->crew;
    const Node* digger = crew.digger.get();
    if (digger == nullptr) return;
    // A contact counts against the digger when its own move made it: the car, where it
    // stands now, touches the digger's new footprint but did not touch its old one. (A wreck
    // that comes to rest against the digger, or a jumper stopped by it, did that itself.)
    const glm::vec3 at = digger->global_position();
    const double yaw = crew.digger_yaw();
    const bool moved = std::hypot(at.x - _digger_was.x, at.z - _digger_was.z) > 1e-4F || yaw != _digger_yaw_was;
    const Collisions::Rect before = Collisions::rect_of(RecoveryCrew::footprint(_digger_was, _digger_yaw_was));
    const Collisions::Rect now_rect = Collisions::rect_of(crew.corners());
    _digger_was = at;
    _digger_yaw_was = yaw;
    std::set<const Car*> now_touching;
    for (const Car* car : traffic->all_cars()) {
      if (car->winched) continue;
      const Collisions::Rect r = _crash_rect(*car);
      const bool touches = Collisions::rects_overlap(r, now_rect);
      // Parked at home the digger is no obstacle to the traffic: nothing may come to stand in it.
      Seen& s = _cars[car];
      const bool parked_in = touches && crew.state == RecoveryCrew::HOME;
      if (parked_in && !s.in_parked) {
        fault(Fault::IN_PARKED_DIGGER, name(car) + (car->crashed ? ", crashed," : car->stuck ? ", stuck," : "") +
                                           " at (" + fixed(car->global_position().x) + ", " +
                                           fixed(car->global_position().z) + ") is inside the digger parked at " +
                                           _digger_at());
      }
      s.in_parked = parked_in;
      if (car == crew.target() || !touches) continue;
      now_touching.insert(car);
      if (!crew.away() || _touching.contains(car) || !moved || Collisions::rects_overlap(r, before)) continue;
      fault(Fault::DIGGER_HIT_CAR, "the digger at " + _digger_at() + " drove into " + name(car) +
                                       (car->crashed ? ", a wreck," : car->stuck ? ", stuck," : ", a sound car,") +
                                       " at (" + fixed(car->global_position().x) + ", " +
                                       fixed(car->global_position().z) + ")");
    }
    _touching.swap(now_touching);
    if (traffic->lane_cars_into_digger != _lane_hits) {
      _lane_hits = traffic->lane_cars_into_digger;
      std::string who_hit = "a lane car";
      const Collisions::Rect grown = Collisions::rect_of(crew.corners(0.5));
      for (const Car* car : _new_crashes) {
        if (Collisions::rects_overlap(traffic->car_rect(*car), grown)) who_hit = name(car);
      }
      fault(Fault::INTO_DIGGER, who_hit + " crashed into the digger at " + _digger_at() + " (" +
                                    (crew.away() ? "out working" : "at home") + ")");
    }
  }

  // A crash between a lane car and one that came back into its lane from a queue jumper's
  // route moments before: the jumper was let back in where the oncoming traffic ran into it.
  void _check_rejoins(double now) {
    if (_new_crashes.empty()) return;
    // The watchful player who gave up waiting and let the other side in with the works not
    // clear let that traffic in wrongly: a jumper it meets is the player's doing.
    if (player == Player::WATCHFUL && watchful.green_forced()) return;
    _rejoin_pairs.clear();  // (east car, west car) already reported in this step
    for (const Dir dir : {EAST, WEST}) {
      for (const Car* jumper : traffic->cars(dir)) {
        const Seen& j = _cars[jumper];
        if (!jumper->crashed || now - j.rejoined_at > REJOIN_SECONDS) continue;
        const Collisions::Rect rj = traffic->car_rect(*jumper);
        for (const Car* other : traffic->cars(dir == EAST ? WEST : EAST)) {
          if (!other->crashed) continue;
          const bool fresh = !j.was_crashed || !_cars[other].was_crashed;
          if (!fresh || !Collisions::rects_overlap(rj, traffic->car_rect(*other))) continue;
          const auto pair = dir == EAST ? std::pair(jumper, other) : std::pair(other, jumper);
          if (std::find(_rejoin_pairs.begin(), _rejoin_pairs.end(), pair) != _rejoin_pairs.end()) continue;
          _rejoin_pairs.push_back(pair);
          const std::string rejoined = name(jumper) + ", which rejoined its lane from a queue jumper's route " +
                                       fixed(now - j.rejoined_at) + " s before,";
          if (_cars[other].was_crashed) {
            fault(Fault::INTO_REJOINER, rejoined + " ran head-on into the wreck of " + name(other) + " at x=" +
                                            fixed(jumper->global_position().x));
          } else {
            fault(Fault::INTO_REJOINER, name(other) + " and " + rejoined + " crashed head-on at x=" +
                                            fixed(jumper->global_position().x));
          }
        }
      }
    }
  }

  void _check_progress(double now) {
    if (traffic->passed != _last_passed || traffic->recovered != _last_recovered) {
      _last_passed = traffic->passed;
      _last_recovered = traffic->recovered;
      _progress_at = now;
      _stall_reported = false;
    }
    const double stalled = now - _progress_at;
    if (stalled > worst_stall.seconds) worst_stall = {stalled, _progress_at};
    if (stalled >= STALL_SECONDS && !_stall_reported) {
      _stall_reported = true;
      fault(Fault::STALL, "no car has passed and no tow has completed since t=" + fixed(_progress_at) + " s (" +
                              fixed(STALL_SECONDS, 0) + " s); " + scene());
    }
  }

  void _check_tows(double now) {
    for (const Car* car : traffic->all_cars()) {
      if (car->tow != Car::QUEUED || car->winched) continue;
      Seen& s = _cars[car];
      if (s.queued_at < 0.0) s.queued_at = now;
      if (s.wait_reported || now - s.queued_at < SERVED_WITHIN) continue;
      s.wait_reported = true;
      fault(Fault::TOW_WAITS, name(car) + " at (" + fixed(car->global_position().x) + ", " +
                                  fixed(car->global_position().z) + "), queued for a tow at t=" + fixed(s.queued_at) +
                                  " s, is still waiting; " + scene());
    }
  }
};

// Where two runs of the same level that must not differ first part, as a sentence; empty
// when they are alike: the counts, and every car (lanes, then loose cars) in its place, speed,
// pose and honking, and the digger.
inline std::string first_difference(const TrafficManager& a, const TrafficManager& b) {
  const std::string at = "t=" + std::to_string(a.elapsed) + " s: ";
  if (a.spawned != b.spawned || a.passed != b.passed || a.crashes != b.crashes || a.recovered != b.recovered ||
      a.rogues != b.rogues) {
    return at + "the counts differ";
  }
  const std::vector<Car*> cars_a = a.all_cars();
  const std::vector<Car*> cars_b = b.all_cars();
  if (cars_a.size() != cars_b.size()) return at + "the number of cars differs";
  for (std::size_t i = 0; i < cars_a.size(); ++i) {
    const Car& x = *cars_a[i];
    const Car& y = *cars_b[i];
    if (x.s != y.s || x.v != y.v || x.global_transform() != y.global_transform() || x.is_honking() != y.is_honking()) {
      return at + "car " + std::to_string(i) + " differs";
    }
  }
  if (a.crew->digger_position() != b.crew->digger_position()) return at + "the digger stands elsewhere";
  return {};
}

}  // namespace traffic_test
