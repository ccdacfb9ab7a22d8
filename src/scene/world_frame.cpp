/*
 * Keeps copies of the inputs a node's world transform is made from and compares them on each look,
 * recomputing only on a difference. One chain serves both transform() and basis(), so looks that
 * alternate between two nodes refresh every time.
 */
#include "scene/world_frame.h"

#include <cstring>

#include "scene/node.h"

namespace {

// Unlike ==, a byte comparison finds an unchanged NaN equal and tells 0.0 from -0.0.
bool same_bits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

bool WorldFrame::current(const Node& node) const {
  if (_chain.empty() || _chain.front().node != &node) return false;
  for (const Link& link : _chain) {
    const Node& n = *link.node;
    // Checked before the next link is read, so a node given a new parent returns here without
    // touching its old one.
    if (n.parent() != link.parent || n.top_level != link.top_level) return false;
    if (!same_bits(&n.position(), &link.position, sizeof(glm::vec3)) ||
        !same_bits(&n.basis(), &link.basis, sizeof(glm::mat3)) ||
        !same_bits(&n.scale(), &link.scale, sizeof(glm::vec3))) {
      return false;
    }
  }
  return true;
}

void WorldFrame::_refresh(const Node& node) {
  _chain.clear();
  for (const Node* n = &node; n != nullptr; n = n->top_level ? nullptr : n->parent()) {
    _chain.push_back({n, n->parent(), n->top_level, n->position(), n->basis(), n->scale()});
  }
  _transform = node.global_transform();
  _basis = node.global_basis();
}

const glm::mat4& WorldFrame::transform(const Node& node) {
  if (!current(node)) _refresh(node);
  return _transform;
}

const glm::mat3& WorldFrame::basis(const Node& node) {
  if (!current(node)) _refresh(node);
  return _basis;
}
