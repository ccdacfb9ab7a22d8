// Node: one object of the scene tree. It owns its children (kept in the order added), has a
// transform (position, an orthonormal rotation basis and a scale, kept apart so re-orienting
// a node keeps the scale an animation gives it), a visibility, a process mode for the global
// pause, owned property animations and a per-frame update called by the tree.
//
// Nodes inside a tree are destroyed only through queue_free: marked now, destroyed with their
// subtree at the end of the frame, so nothing disappears in the middle of an update or an
// event. A marked node is no longer updated or animated and its waiters are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "scene/node_ref.h"

class Animation;
class SceneTree;

enum class ProcessMode {
  INHERIT,   // as the parent (the root counts as PAUSABLE)
  PAUSABLE,  // stops while the tree is paused
  ALWAYS,    // keeps updating and animating while the tree is paused
};

class Node {
 public:
  explicit Node(std::string node_name = {});
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  std::string name;
  bool visible = true;
  ProcessMode process_mode = ProcessMode::INHERIT;
  // Placed in world coordinates: the node's transform is its global transform and its
  // parent's transform does not move it (labels placed over a car in world space).
  bool top_level = false;

  // Called once per frame with the scaled frame time while the node processes.
  virtual void update(double dt);

  // --- tree ---
  // Takes ownership; the child is appended after the existing children.
  template <typename T>
  T* add_child(std::unique_ptr<T> child) {
    T* raw = child.get();
    _attach(std::unique_ptr<Node>(std::move(child)));
    return raw;
  }
  // Creates a child in place: node.make_child<MeshNode>(...) returns the new node.
  template <typename T, typename... A>
  T* make_child(A&&... args) {
    return add_child(std::make_unique<T>(std::forward<A>(args)...));
  }
  Node* parent() const { return _parent; }
  std::size_t child_count() const { return _children.size(); }
  Node* child(std::size_t index) const;
  Node* find_child(std::string_view child_name) const;  // direct children only, first match
  // A path of child names separated by '/', e.g. "Level/Traffic"; nullptr when missing.
  Node* find(std::string_view path) const;
  SceneTree* tree() const { return _tree; }
  bool is_inside_tree() const { return _tree != nullptr; }

  // --- destruction ---
  // Marks the node and its subtree for destruction at the end of the frame.
  void queue_free();
  bool is_queued_for_deletion() const { return _queued; }
  // True when this node or one of its ancestors is marked: it is going at the end of the frame.
  bool is_dying() const;

  // --- processing ---
  ProcessMode effective_process_mode() const;
  // Whether the tree updates and animates this node now (not paused away, not dying).
  bool can_process() const;
  bool is_visible_in_tree() const;

  // --- transform ---
  const glm::vec3& position() const { return _position; }
  void set_position(const glm::vec3& p) { _position = p; }
  // The rotation: columns are the local x, y and z axes. Kept orthonormal.
  const glm::mat3& basis() const {
    if (_basis_owed) _settle_basis();
    return _basis;
  }
  // Orthonormalises what it is given (x kept, y made square to it, z = x × y).
  void set_basis(const glm::mat3& rotation);
  const glm::vec3& scale() const { return _scale; }
  void set_scale(const glm::vec3& s) { _scale = s; }
  void set_scale(double uniform);

  // A yaw θ turns local +x into (cos θ, 0, −sin θ). set_yaw replaces the whole rotation.
  void set_yaw(double yaw);
  double yaw() const;  // of the local +x axis, ignoring any tilt
  void rotate_y(double angle);  // turns about the parent's +y on top of the current rotation
  // Turns local −z (the view axis of cameras and lights) along direction, local +y as near
  // to up as possible. A direction of zero length leaves the rotation alone.
  void look_along(const glm::vec3& direction, const glm::vec3& up = {0.0F, 1.0F, 0.0F});
  void look_at(const glm::vec3& global_target, const glm::vec3& up = {0.0F, 1.0F, 0.0F});

  glm::mat4 transform() const;         // position · rotation · scale, in the parent's frame
  glm::mat4 global_transform() const;  // in world coordinates
  glm::vec3 global_position() const;
  glm::mat3 global_basis() const;      // the world rotation, scale removed
  void set_global_position(const glm::vec3& p);
  glm::vec3 to_global(const glm::vec3& local_point) const;
  glm::vec3 to_local(const glm::vec3& global_point) const;

  // --- drawing between simulation steps ---
  // Things the fixed-step simulation moves are drawn between their pose at the start of the
  // latest step and their pose now, so that they glide at any frame rate. keep_step_pose
  // records the pose the node has now (position, rotation, scale) as its pose when the given
  // step began; the renderer draws the node at the blend of the two while the tree shows that
  // step (SceneTree::blend_step), and where it is otherwise. With blend false the step is only
  // noted: the node is drawn where it is (for a pose not worth starting from).
  void keep_step_pose(std::int64_t step, bool blend = true);
  // The step of the latest keep_step_pose (−1: never kept).
  std::int64_t kept_step() const { return _kept ? _kept->step : -1; }
  // Whether the node is to be drawn blended while the tree shows the given step.
  bool blends_in_step(std::int64_t step) const { return _kept && _kept->blend && step >= 0 && _kept->step == step; }
  // The local transform at alpha between the kept pose (0) and the current one (1): positions
  // and scales straight between the two, the rotation along the shorter arc. A node that never
  // kept a pose answers its transform.
  glm::mat4 blended_transform(double alpha) const;

  // --- animations ---
  // A new property animation owned by this node: it advances once per frame by the scaled
  // frame time while this node processes and ends with the node.
  Animation& animate();
  std::size_t running_animation_count() const;

  // Lifetime token for NodeRef (expires when the node is destroyed).
  std::weak_ptr<const void> life_token() const { return _life; }

 protected:
  // Called when this node (or an ancestor) has been added to a tree.
  virtual void entered_tree() {}

  // For a node that works its rotation out only when something needs it (a car re-placed
  // every simulation step): marks the rotation as owed. place_basis() must then set it, from
  // what the node kept when it deferred, before anything reads or changes the rotation (the
  // node's transform, its world transform or a child's); it is called once, with the debt
  // already cleared.
  void defer_basis() { _basis_owed = true; }
  virtual void place_basis() {}

 private:
  friend class SceneTree;

  void _attach(std::unique_ptr<Node> child);
  void _set_tree(SceneTree* tree);
  void _advance_animations(double dt);
  void _destroy_child(Node* child);
  void _settle_basis() const;

  std::shared_ptr<const int> _life = std::make_shared<const int>(0);
  Node* _parent = nullptr;
  SceneTree* _tree = nullptr;
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::shared_ptr<Animation>> _animations;
  bool _queued = false;
  mutable bool _basis_owed = false;

  glm::vec3 _position{0.0F};
  glm::mat3 _basis{1.0F};
  glm::vec3 _scale{1.0F};

  // Made at the first keep_step_pose: only the few nodes the simulation moves, and only when
  // it is drawn, pay for it.
  struct KeptPose {
    std::int64_t step = -1;
    bool blend = false;
    glm::vec3 position{0.0F};
    glm::mat3 basis{1.0F};
    glm::vec3 scale{1.0F};
  };
  std::unique_ptr<KeptPose> _kept;
};
