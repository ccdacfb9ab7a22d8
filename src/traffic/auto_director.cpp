/*
 * Alternates the open lane as a machine of two phases. GREEN ends with a tap on the served light;
 * CLEARING ends when that light is red, its zone is empty and the wait is over, and only then does
 * the other side turn green. Tows are asked for ahead of the lights in each update, so they go on
 * after let_go().
 */
#include "traffic/auto_director.h"

#include "traffic/recovery_crew.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"

// _dir starts as EAST in CLEARING, so WEST gets the first green.
AutoDirector::AutoDirector(TrafficManager& traffic) : _traffic(&traffic) {
  for (TrafficLight* light : _traffic->lights) {
    if (light != nullptr) light->force_state(TrafficLight::RED);
  }
  for (TrafficLight* light : _traffic->lights) {
    if (light != nullptr) light->show_hint(false);
  }
}

void AutoDirector::take_back() {
  for (TrafficLight* light : _traffic->lights) {
    if (light != nullptr) light->force_state(TrafficLight::RED);
  }
  _runs_lights = true;
  _phase = CLEARING;
  _timer = 0.0;
}

void AutoDirector::update(double dt) {
  TrafficManager& traffic = *_traffic;
  _timer += dt;

  traffic.cars_needing_tow(_tow);
  if (traffic.crew != nullptr && _sends_for_tows) {
    for (Car* car : _tow) traffic.crew->request(car);
  }
  if (!_runs_lights) return;

  const Dir other = _dir == EAST ? WEST : EAST;
  TrafficLight* light = traffic.lights[_dir];
  if (light == nullptr) return;

  if (_phase == GREEN) {
    // At 6 s an empty queue here ends the green only if cars wait opposite; past 14 s it ends
    // regardless.
    const bool nothing_coming = traffic.queue_count(_dir) == 0 && traffic.queue_count(other) > 0;
    if (_timer > MAX_GREEN || (_timer > MIN_GREEN && nothing_coming)) {
      // Whatever state the light has now, it takes the tap by its own rules.
      light->tap();
      _phase = CLEARING;
      _timer = 0.0;
    }
  } else if (light->state == TrafficLight::RED && traffic.zone_count(_dir) == 0 && _timer > CLEAR_WAIT) {
    _dir = other;
    traffic.lights[_dir]->force_state(TrafficLight::GREEN);
    _phase = GREEN;
    _timer = 0.0;
  }
}
