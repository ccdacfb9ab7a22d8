/*
 * Drives the nodes and the coroutines that wait on them. A suspending coroutine leaves an entry in
 * _waiters; _resume_ready takes out the entries that are due and resumes them, while _tasks owns
 * the coroutine frames until _sweep_tasks drops them. Nodes marked for destruction collect in
 * _free_queue until _destroy_queued runs. The _in_frame and _in_notify flags keep these steps from
 * being entered again while node or task code is running.
 */
#include "scene/scene_tree.h"

#include <cmath>
#include <utility>

#include "scene/camera.h"

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) { _root->_set_tree(this); }

SceneTree::~SceneTree() {
  // Coroutine frames first: their locals may refer to nodes.
  _waiters.clear();
  _tasks.clear();
  _root.reset();
}

void SceneTree::set_time_scale(double scale) { _time_scale = scale > 0.0 ? scale : 0.0; }

std::uint64_t SceneTree::real_time_ms() const {
  if (_real_time) return _real_time();
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _created);
  return static_cast<std::uint64_t>(since.count());
}

std::uint64_t SceneTree::real_time_ms_of(const Node& node) {
  const SceneTree* tree = node.tree();
  return tree != nullptr ? tree->real_time_ms() : 0;
}

void SceneTree::set_step_blend(std::int64_t step, double alpha) {
  _blend_step = step;
  _blend_alpha = alpha > 0.0 ? (alpha < 1.0 ? alpha : 1.0) : 0.0;  // not a number counts as 0
}

void SceneTree::set_current_camera(Camera* camera) { _camera = camera; }

void SceneTree::frame(double real_dt) {
  if (_in_frame) return;
  _in_frame = true;
  // Negative, infinite or not-a-number time becomes 0, yet the frame still runs, so next_frame
  // waits are resumed.
  if (!(real_dt > 0.0) || !std::isfinite(real_dt)) real_dt = 0.0;
  ++_frame_count;
  _dt = real_dt * _time_scale;
  _update_tree(*_root, _dt);
  _animate_tree(*_root, _dt);
  _count_timers(real_dt, _dt);
  _resume_ready(false);
  // Nodes go before tasks, so a task whose owner dies here, even as part of a marked ancestor's
  // subtree, is swept in this same frame.
  _destroy_queued();
  _sweep_tasks();
  _in_frame = false;
}

void SceneTree::free_queued() {
  if (_in_frame || _in_notify) return;
  _destroy_queued();
}

void SceneTree::notify_frame_drawn() {
  // Not from inside a frame or a resumption: destroying tasks there could free a running one.
  if (_in_frame || _in_notify) return;
  _in_notify = true;
  _resume_ready(true);
  _sweep_tasks();
  _in_notify = false;
}

void SceneTree::_update_tree(Node& node, double dt) {
  if (node._queued) return;  // going with its whole subtree
  // A node that does not process is passed over, but its children are still visited and answer for
  // themselves.
  if (node.can_process()) node.update(dt);
  // By index: an update may add children (they are updated in this pass too).
  for (std::size_t i = 0; i < node._children.size(); ++i) _update_tree(*node._children[i], dt);
}

void SceneTree::_animate_tree(Node& node, double dt) {
  if (node._queued) return;
  if (!node._animations.empty() && node.can_process()) node._advance_animations(dt);
  for (std::size_t i = 0; i < node._children.size(); ++i) _animate_tree(*node._children[i], dt);
}

TaskRef SceneTree::start(Task task, const Node* owner) {
  auto root = std::make_shared<TaskRoot>();
  root->task = std::move(task);
  root->owner = const_cast<Node*>(owner);
  if (!root->task._handle) return TaskRef{};
  // The promise must know its root before the first resume, because _add_waiter reads it when the
  // body suspends. If the owner is already dying, the body never runs and the next sweep frees the
  // frame.
  root->task._handle.promise().root = root.get();
  _tasks.push_back(root);
  if (_root_alive(*root)) root->task._handle.resume();
  return TaskRef(root);
}

std::size_t SceneTree::running_task_count() const {
  std::size_t n = 0;
  for (const auto& t : _tasks) n += _root_alive(*t) ? 1 : 0;
  return n;
}

bool SceneTree::_root_alive(const TaskRoot& root) {
  if (root.done || root.cancelled) return false;
  // get() gives nullptr both for no owner and for a destroyed one; was_set tells them apart, so
  // ownerless tasks live on.
  if (!root.owner.was_set()) return true;
  const Node* owner = root.owner.get();
  return owner != nullptr && !owner->is_dying();
}

void SceneTree::_add_waiter(WaitKind kind, double seconds, Task::Handle waiting) {
  std::weak_ptr<TaskRoot> root;
  // The waiting coroutine may be one awaited deep inside a started task; the root it shares with
  // its awaiter decides whether it may still be resumed.
  if (TaskRoot* r = waiting.promise().root) root = r->weak_from_this();
  // An endless or undefined wait is treated as 0 seconds and ends with the next frame.
  if (!std::isfinite(seconds)) seconds = 0.0;
  _waiters.push_back({kind, _frame_count, seconds, waiting, std::move(root)});
}

void SceneTree::_count_timers(double real_dt, double dt) {
  for (Waiter& w : _waiters) {
    // A wait begun during this frame starts counting with the next one.
    if (w.registered_frame >= _frame_count) continue;
    if (w.kind == WaitKind::REAL_TIMER) {
      w.remaining -= real_dt;
    } else if (w.kind == WaitKind::TIMER) {
      const auto root = w.root.lock();
      if (!root) continue;
      const Node* owner = root->owner.get();
      const bool runs = root->owner.was_set() ? owner != nullptr && owner->can_process() : !_paused;
      if (runs) w.remaining -= dt;
    }
  }
}

void SceneTree::_resume_ready(bool drawn) {
  std::vector<Waiter> ready;
  std::vector<Waiter> waiting;
  for (Waiter& w : _waiters) {
    bool is_ready = false;
    switch (w.kind) {
      case WaitKind::FRAME_DRAWN:
        is_ready = drawn;
        break;
      case WaitKind::NEXT_FRAME:
        is_ready = !drawn && w.registered_frame < _frame_count;
        break;
      case WaitKind::TIMER:
      case WaitKind::REAL_TIMER:
        is_ready = !drawn && w.registered_frame < _frame_count && w.remaining <= 0.0;
        break;
    }
    (is_ready ? ready : waiting).push_back(std::move(w));
  }
  // Stored before any resume, so waits added by the resumed tasks land in the new list and are
  // left for a later pass.
  _waiters = std::move(waiting);
  // Resumed tasks may wait again (into _waiters), start tasks or cancel waiting ones.
  for (Waiter& w : ready) {
    // Checked again just before each resume, since a task resumed earlier in this loop may have
    // cancelled this one or marked its owner.
    const auto root = w.root.lock();
    if (!root || !_root_alive(*root)) continue;
    w.handle.resume();
  }
}

void SceneTree::_destroy_queued() {
  // By index: destructors may mark more nodes.
  for (std::size_t i = 0; i < _free_queue.size(); ++i) {
    // Fetched anew each round: a destructor that marks nodes can grow the queue and move its
    // elements.
    Node* node = _free_queue[i].get();
    if (node == nullptr) continue;  // went with an ancestor
    if (node->_parent == nullptr) {
      node->_queued = false;  // the root stays
      continue;
    }
    node->_parent->_destroy_child(node);
  }
  _free_queue.clear();
}

void SceneTree::_sweep_tasks() {
  std::vector<std::shared_ptr<TaskRoot>> doomed;
  std::vector<std::shared_ptr<TaskRoot>> kept;
  for (auto& t : _tasks) (_root_alive(*t) ? kept : doomed).push_back(std::move(t));
  _tasks = std::move(kept);
  // Waits of destroyed frames must never be resumed: their roots expire right here.
  std::erase_if(_waiters, [&doomed](const Waiter& w) {
    const auto root = w.root.lock();
    if (!root) return true;
    for (const auto& d : doomed) {
      if (d == root) return true;
    }
    return false;
  });
  // Frees the coroutine frames last, when neither list refers to them, so destructors of their
  // locals run against lists already settled.
  doomed.clear();
}
