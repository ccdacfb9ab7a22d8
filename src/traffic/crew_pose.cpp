#include "traffic/recovery_crew.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/det_math.h"
#include "traffic/crew_geometry.h"

// The digger's pose: its world position and yaw kept between moves, setting them, settling it
// onto the ground, and its footprint.

namespace {

constexpr double SETTLE_EASE = 6.0;   // per second: how fast the digger's height follows the ground
constexpr int SETTLE_GROUND_ABOVE = 3;  // rows above the digger that still count as its ground

}  // namespace

using crew_geometry::nearest_whole;

void RecoveryCrew::_settle(double dt) {
  glm::vec3 p = _digger_position();
  const int n = nearest_whole(p.y);
  const int g = _level->grid.ground_below(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)),
                                          n + SETTLE_GROUND_ABOVE);
  if (g < 0) return;  // no ground in the column: the height stays
  const double k = std::min(1.0, dt * SETTLE_EASE);
  p.y = static_cast<float>(p.y + (g + 1.0 - p.y) * k);
  _set_digger_position(p);
}

// ---- the digger's placement ---------------------------------------------------------------

RecoveryCrew::Pose& RecoveryCrew::_digger_frame(const Node& d) const {
  Pose& p = _pose;
  const Node* parent = d.top_level ? nullptr : d.parent();
  if (p.frame_valid && p.node == &d && p.parent == parent &&
      (parent == nullptr || _frame_fixed || _parent_frame.current(*parent))) {
    return p;
  }
  p.node = &d;
  p.parent = parent;
  // As Node's own global_position, global_basis and set_global_position work them out.
  if (parent != nullptr) {
    p.parent_world = _parent_frame.transform(*parent);
    p.parent_basis = _parent_frame.basis(*parent);
  }
  p.have_inverse = false;
  p.frame_valid = true;
  p.position_valid = false;
  p.yaw_valid = false;
  return p;
}

void RecoveryCrew::hold_frame() {
  _frame_fixed = false;
  if (const Node* d = digger.get()) (void)_digger_frame(*d);
  _frame_fixed = true;
}

void RecoveryCrew::release_frame() { _frame_fixed = false; }

const glm::vec3& RecoveryCrew::_digger_world_position(const Node& d) const {
  Pose& p = _digger_frame(d);
  // Compared bit for bit: only the very same placement gives the very same world position.
  if (p.position_valid && std::memcmp(&p.local_position, &d.position(), sizeof(glm::vec3)) == 0) return p.position;
  p.local_position = d.position();
  p.position = p.parent == nullptr ? p.local_position : glm::vec3(p.parent_world * glm::vec4(p.local_position, 1.0F));
  p.position_valid = true;
  return p.position;
}

const RecoveryCrew::Pose& RecoveryCrew::_digger_world_yaw(const Node& d) const {
  Pose& p = _digger_frame(d);
  // Bit for bit too: a zero turned negative can turn the yaw by a whole turn.
  if (p.yaw_valid && std::memcmp(&p.local_basis, &d.basis(), sizeof(glm::mat3)) == 0) return p;
  p.local_basis = d.basis();
  const glm::mat3 basis = p.parent == nullptr ? p.local_basis : p.parent_basis * p.local_basis;
  p.yaw = detmath::atan2(-static_cast<double>(basis[0].z), static_cast<double>(basis[0].x));
  p.forward = {detmath::cos(p.yaw), -detmath::sin(p.yaw)};
  p.yaw_valid = true;
  return p;
}

glm::vec3 RecoveryCrew::_digger_position() const {
  const Node* d = digger.get();
  return d != nullptr ? _digger_world_position(*d) : _home;
}

double RecoveryCrew::_digger_yaw() const {
  const Node* d = digger.get();
  if (d == nullptr) return 0.0;
  return _digger_world_yaw(*d).yaw;
}

void RecoveryCrew::_set_digger_position(const glm::vec3& p) {
  Node* d = digger.get();
  if (d == nullptr) return;
  Pose& frame = _digger_frame(*d);
  if (frame.parent == nullptr) {
    d->set_position(p);
    return;
  }
  if (!frame.have_inverse) {
    frame.parent_inverse = glm::inverse(frame.parent_world);
    frame.have_inverse = true;
  }
  d->set_position(glm::vec3(frame.parent_inverse * glm::vec4(p, 1.0F)));
}

void RecoveryCrew::_set_digger_yaw(double yaw) {
  Node* d = digger.get();
  if (d == nullptr) return;
  const auto c = static_cast<float>(detmath::cos(yaw));
  const auto s = static_cast<float>(detmath::sin(yaw));
  glm::mat3 world(glm::vec3(c, 0.0F, -s), glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(s, 0.0F, c));
  const Pose& frame = _digger_frame(*d);
  if (frame.parent != nullptr) world = glm::transpose(frame.parent_basis) * world;
  d->set_basis(world);
}

double RecoveryCrew::_lateral(const glm::vec3& p) const {
  return _level ? _level->road.lateral(p.x, p.z) : 0.0;
}

// ---- footprint ----------------------------------------------------------------------------

Collisions::Footprint RecoveryCrew::footprint(const glm::vec3& pos, double yaw, double margin) {
  const Collisions::Flat forward(detmath::cos(yaw), -detmath::sin(yaw));
  return Collisions::footprint(Collisions::flat(pos), forward, HALF_LENGTH + margin, HALF_WIDTH + margin);
}

Collisions::Footprint RecoveryCrew::corners(double margin) const {
  return footprint(_digger_position(), _digger_yaw(), margin);
}

Collisions::Flat RecoveryCrew::forward_2d() const {
  const Node* d = digger.get();
  if (d == nullptr) return {detmath::cos(0.0), -detmath::sin(0.0)};
  return _digger_world_yaw(*d).forward;
}
