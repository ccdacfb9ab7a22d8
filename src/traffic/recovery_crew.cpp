#include "traffic/recovery_crew.h"

#include <glm/mat3x3.hpp>

#include "core/det_math.h"
#include "traffic/car.h"

RecoveryCrew::RecoveryCrew(std::string node_name) : Node(std::move(node_name)) {}

void RecoveryCrew::setup(TrafficManager* traffic, std::shared_ptr<const LevelData> level, Node* digger_object) {
  _traffic = traffic;
  _level = std::move(level);
  digger = digger_object;
  if (Node* d = digger.get()) {
    _home = d->global_position();
    _home_yaw = _digger_yaw();
  }
}

void RecoveryCrew::step(double /*dt*/) {}

bool RecoveryCrew::request(Car* car) {
  if (car == nullptr || !car->needs_tow()) return false;
  car->set_tow(Car::QUEUED);
  _jobs.emplace_back(car);
  return true;
}

double RecoveryCrew::_digger_yaw() const {
  const Node* d = digger.get();
  if (d == nullptr) return 0.0;
  const glm::mat3 basis = d->global_basis();
  return detmath::atan2(-static_cast<double>(basis[0].z), static_cast<double>(basis[0].x));
}

Collisions::Footprint RecoveryCrew::footprint(const glm::vec3& pos, double yaw) {
  const Collisions::Flat forward(detmath::cos(yaw), -detmath::sin(yaw));
  return Collisions::footprint(Collisions::flat(pos), forward, HALF_LENGTH, HALF_WIDTH);
}

Collisions::Footprint RecoveryCrew::corners() const {
  const Node* d = digger.get();
  return footprint(d != nullptr ? d->global_position() : _home, _digger_yaw());
}

Collisions::Flat RecoveryCrew::forward_2d() const {
  const double yaw = _digger_yaw();
  return {detmath::cos(yaw), -detmath::sin(yaw)};
}

Car* RecoveryCrew::job(std::size_t index) const { return index < _jobs.size() ? _jobs[index].get() : nullptr; }
