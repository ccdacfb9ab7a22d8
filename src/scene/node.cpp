/*
 * Keeps the node tree, its transforms and its animations. Attaching a child passes the tree
 * pointer down its subtree, while questions about visibility, pausing, dying and world placement
 * are answered by walking up the parents, with nothing cached. The rotation may be owed, so code
 * here reads it through basis(), or settles the debt before writing it. Deletion is only marked
 * here and handed to the tree.
 */
#include "scene/node.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/det_math.h"
#include "scene/animation.h"
#include "scene/scene_tree.h"

namespace {

// Rotation about +y: local +x goes to (cos, 0, −sin). The trigonometry is the deterministic
// one, because the simulation reads orientations back (a car's heading when it leaves the road).
glm::mat3 yaw_rotation(double yaw) {
  const auto c = static_cast<float>(detmath::cos(yaw));
  const auto s = static_cast<float>(detmath::sin(yaw));
  return glm::mat3(glm::vec3(c, 0.0F, -s), glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(s, 0.0F, c));
}

// World rotation whose −z runs along direction; identity-safe for zero directions.
bool looking_basis(const glm::vec3& direction, const glm::vec3& up, glm::mat3& out) {
  const float len = glm::length(direction);
  // The negated test turns away NaN lengths as well as zero ones, leaving out untouched.
  if (!(len > 1e-12F)) return false;
  const glm::vec3 z = -direction / len;
  glm::vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6F) {
    // Looking straight along up: any side axis will do; take the one least like z.
    const glm::vec3 alt = std::fabs(z.x) < 0.9F ? glm::vec3(1.0F, 0.0F, 0.0F) : glm::vec3(0.0F, 0.0F, 1.0F);
    x = glm::cross(alt, z);
  }
  x = glm::normalize(x);
  // z × x completes a right-handed basis, and is already of unit length because z and x are unit
  // vectors at right angles.
  out = glm::mat3(x, glm::cross(z, x), z);
  return true;
}

}  // namespace

Node::Node(std::string node_name) : name(std::move(node_name)) {}

Node::~Node() {
  // Handles to this node expire before the subtree goes, so nothing below can reach a
  // half-destroyed parent through them.
  _life.reset();
  _animations.clear();
  _children.clear();
}

void Node::update(double /*dt*/) {}

Node* Node::child(std::size_t index) const {
  return index < _children.size() ? _children[index].get() : nullptr;
}

Node* Node::find_child(std::string_view child_name) const {
  for (const auto& c : _children) {
    if (c->name == child_name) return c.get();
  }
  return nullptr;
}

Node* Node::find(std::string_view path) const {
  const Node* at = this;
  while (at != nullptr && !path.empty()) {
    // For "Level/Traffic" the first pass finds Level and leaves "Traffic", the second finds that
    // and leaves nothing. An empty path answers the node itself.
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    at = at->find_child(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(at);
}

void Node::_attach(std::unique_ptr<Node> child) {
  if (!child) return;
  Node* raw = child.get();
  raw->_parent = this;
  _children.push_back(std::move(child));
  // A subtree built outside a tree gets its tree pointer only here, once its top node is attached
  // to a parent that has one.
  if (_tree != nullptr) raw->_set_tree(_tree);
}

void Node::_set_tree(SceneTree* tree) {
  _tree = tree;
  // A node marked before it had a tree could not be queued by queue_free, so it is queued on
  // entering.
  if (_queued && tree != nullptr) tree->_queue_free(this);
  entered_tree();
  for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->_set_tree(tree);
}

void Node::_destroy_child(Node* child) {
  for (auto it = _children.begin(); it != _children.end(); ++it) {
    if (it->get() == child) {
      // The child leaves the list before it is destroyed, so its destructor never runs while
      // _children still holds an entry for it.
      std::unique_ptr<Node> doomed = std::move(*it);
      _children.erase(it);
      doomed.reset();
      return;
    }
  }
}

void Node::queue_free() {
  // A second call does nothing, so the node is not queued twice by repeated calls.
  if (_queued) return;
  _queued = true;
  if (_tree != nullptr) _tree->_queue_free(this);
}

bool Node::is_dying() const {
  for (const Node* n = this; n != nullptr; n = n->_parent) {
    if (n->_queued) return true;
  }
  return false;
}

ProcessMode Node::effective_process_mode() const {
  for (const Node* n = this; n != nullptr; n = n->_parent) {
    // The nearest setting wins: an ALWAYS node under a PAUSABLE parent keeps running, and its
    // INHERIT children run with it.
    if (n->process_mode != ProcessMode::INHERIT) return n->process_mode;
  }
  return ProcessMode::PAUSABLE;
}

bool Node::can_process() const {
  if (_tree == nullptr || is_dying()) return false;
  return !_tree->paused() || effective_process_mode() == ProcessMode::ALWAYS;
}

bool Node::is_visible_in_tree() const {
  for (const Node* n = this; n != nullptr; n = n->_parent) {
    if (!n->visible) return false;
  }
  return true;
}

void Node::_settle_basis() const {
  // Cleared before place_basis runs, since that may call set_basis or basis(), which would
  // otherwise come back here without end.
  _basis_owed = false;
  // Only the node's own placement writes through this: the node is never truly const.
  const_cast<Node*>(this)->place_basis();
}

void Node::set_basis(const glm::mat3& rotation) {
  // A rotation still owed is placed first, so one set over it is not undone later.
  if (_basis_owed) _settle_basis();
  const glm::vec3 x_in = rotation[0];
  const float lx = glm::length(x_in);
  // An x axis without length gives no direction to build on, so the current rotation stays; the
  // same goes below for a y axis parallel to x.
  if (!(lx > 1e-12F)) return;
  const glm::vec3 x = x_in / lx;
  // Takes away the part of y that lies along x. The given z axis is not used at all, so even a
  // mirrored input ends up as a proper rotation.
  glm::vec3 y = rotation[1] - glm::dot(rotation[1], x) * x;
  const float ly = glm::length(y);
  if (!(ly > 1e-12F)) return;
  y /= ly;
  _basis = glm::mat3(x, y, glm::cross(x, y));
}

void Node::set_scale(double uniform) { _scale = glm::vec3(static_cast<float>(uniform)); }

void Node::set_yaw(double yaw) {
  if (_basis_owed) _settle_basis();
  _basis = yaw_rotation(yaw);
}

double Node::yaw() const {
  const glm::mat3& b = basis();
  // Undoes yaw_rotation, whose first column is (cos, 0, -sin); the answer lies between -π and π,
  // so whole turns are lost.
  return detmath::atan2(-b[0].z, b[0].x);
}

// Multiplying from the left turns about the parent's axis rather than the node's own. Going
// through set_basis squares the axes again, so rounding errors do not build up over many turns.
void Node::rotate_y(double angle) { set_basis(yaw_rotation(angle) * basis()); }

void Node::look_along(const glm::vec3& direction, const glm::vec3& up) {
  glm::mat3 world{1.0F};
  if (!looking_basis(direction, up, world)) return;
  // A world rotation is the parent's times the local one, so the parent's is taken off from the
  // left. Its transpose serves as the inverse because global_basis carries no scale.
  if (_parent != nullptr && !top_level) world = glm::transpose(_parent->global_basis()) * world;
  set_basis(world);
}

void Node::look_at(const glm::vec3& global_target, const glm::vec3& up) {
  // A target at the node's own position gives a zero direction, and the rotation stays as it is.
  look_along(global_target - global_position(), up);
}

glm::mat4 Node::transform() const {
  glm::mat3 rs = basis();
  // Scaling the columns stretches the node along its own axes, before the rotation applies.
  rs[0] *= _scale.x;
  rs[1] *= _scale.y;
  rs[2] *= _scale.z;
  glm::mat4 m(rs);
  m[3] = glm::vec4(_position, 1.0F);
  return m;
}

glm::mat4 Node::global_transform() const {
  // The climb ends at the root or at the first top_level node, whose own transform already counts
  // as global.
  if (_parent == nullptr || top_level) return transform();
  return _parent->global_transform() * transform();
}

glm::vec3 Node::global_position() const {
  if (_parent == nullptr || top_level) return _position;
  return glm::vec3(_parent->global_transform() * glm::vec4(_position, 1.0F));
}

glm::mat3 Node::global_basis() const {
  if (_parent == nullptr || top_level) return basis();
  return _parent->global_basis() * basis();
}

void Node::set_global_position(const glm::vec3& p) {
  if (_parent == nullptr || top_level) {
    _position = p;
    return;
  }
  // Needs the full inverse, as the parent's transform holds scale and translation too; no scale on
  // the way up may be zero.
  _position = glm::vec3(glm::inverse(_parent->global_transform()) * glm::vec4(p, 1.0F));
}

glm::vec3 Node::to_global(const glm::vec3& local_point) const {
  return glm::vec3(global_transform() * glm::vec4(local_point, 1.0F));
}

glm::vec3 Node::to_local(const glm::vec3& global_point) const {
  return glm::vec3(glm::inverse(global_transform()) * glm::vec4(global_point, 1.0F));
}

void Node::keep_step_pose(std::int64_t step, bool blend) {
  if (!_kept) _kept = std::make_unique<KeptPose>();
  _kept->step = step;
  _kept->blend = blend;
  _kept->position = _position;
  _kept->basis = basis();
  _kept->scale = _scale;
}

glm::mat4 Node::blended_transform(double alpha) const {
  // An alpha of 1 or more, or NaN, draws the current pose; a negative one is raised to 0 below,
  // the kept pose.
  if (!_kept || !(alpha < 1.0)) return transform();
  const KeptPose& kept = *_kept;
  const float a = alpha > 0.0 ? static_cast<float>(alpha) : 0.0F;
  const glm::mat3& now = basis();
  glm::mat3 rs = now;
  // Equal rotations skip the trip through quaternions and keep the exact matrix.
  if (kept.basis != now) {
    // glm's slerp takes the shorter way round and falls back to a straight blend for nearly
    // equal rotations.
    rs = glm::mat3_cast(glm::slerp(glm::quat_cast(kept.basis), glm::quat_cast(now), a));
  }
  const glm::vec3 scale = kept.scale + (_scale - kept.scale) * a;
  rs[0] *= scale.x;
  rs[1] *= scale.y;
  rs[2] *= scale.z;
  glm::mat4 m(rs);
  // A kept x of 2 and a current x of 6 at alpha 0.25 give 2 + 4 × 0.25 = 3.
  m[3] = glm::vec4(kept.position + (_position - kept.position) * a, 1.0F);
  return m;
}

Animation& Node::animate() {
  _animations.push_back(std::make_shared<Animation>());
  // The reference survives growth of the list, which holds pointers, but not the sweep in
  // _advance_animations once the animation has stopped.
  return *_animations.back();
}

std::size_t Node::running_animation_count() const {
  std::size_t n = 0;
  for (const auto& a : _animations) n += a->is_running() ? 1 : 0;
  return n;
}

void Node::_advance_animations(double dt) {
  if (_animations.empty()) return;
  // Animations started by this frame's callbacks begin counting next frame.
  const std::size_t count = _animations.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy of the pointer, not a reference: a callback that calls animate() may move the list's
    // storage during advance.
    const std::shared_ptr<Animation> a = _animations[i];
    if (a->is_running()) a->advance(dt);
  }
  // Stopped animations go only after the loop, so the indices above stay valid.
  std::erase_if(_animations, [](const std::shared_ptr<Animation>& a) { return !a->is_running(); });
}
