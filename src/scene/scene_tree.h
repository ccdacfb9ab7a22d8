// SceneTree: the root node, the global pause and time scale, the frame driver and the waits.
//
// frame(real_dt), once per rendered frame:
//   1. every node that processes gets update(real_dt × time_scale), in tree order: a parent
//      before its children, children in the order they were added;
//   2. the animations of every node that processes advance by the same scaled time;
//   3. waiting tasks whose wait is over resume, in the order they began to wait;
//   4. nodes marked with queue_free are destroyed with their subtrees;
//   5. tasks whose owner has gone are destroyed without being resumed.
// The game calls notify_frame_drawn() once the renderer has finished drawing the frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/task.h"

class Camera;

class SceneTree {
 public:
  SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;
  ~SceneTree();

  Node& root() { return *_root; }

  bool paused() const { return _paused; }
  void set_paused(bool paused) { _paused = paused; }
  double time_scale() const { return _time_scale; }
  void set_time_scale(double scale);  // negative or not a number counts as 0

  // Runs one frame (see the top of this file). Ignored when called from inside a frame.
  void frame(double real_dt);
  // Destroys the nodes marked with queue_free now, as the end of a frame does; for runs that
  // step the simulation without frames (the headless run). Ignored inside a frame.
  void free_queued();
  // The renderer has finished drawing: resumes the tasks waiting in frame_drawn(). Ignored
  // when called from inside a frame or from a task it resumed.
  void notify_frame_drawn();
  // Frames run so far; during a frame, the number of that frame (the first frame is 1).
  std::uint64_t frame_count() const { return _frame_count; }
  double frame_dt() const { return _dt; }  // scaled time of the latest frame

  // The real-time clock, in milliseconds: wall-clock time, never simulation time, so it runs on
  // while the tree is paused and ignores the time scale. Cosmetic motion that must not freeze
  // with the game (the bobbing of the "TAP" hint and the car labels) and the startup timings
  // read it. It counts from the tree's creation until a source is set: the frame loop sets the
  // platform's clock, a test a fixed one.
  std::uint64_t real_time_ms() const;
  // Replaces the clock's source; an empty function restores the built-in one.
  void set_real_time_source(std::function<std::uint64_t()> source) { _real_time = std::move(source); }
  // The real-time clock of the tree a node is in; 0 for a node outside any tree.
  static std::uint64_t real_time_ms_of(const Node& node);

  // The simulation step the picture shows and how far (0..1) the frame is past it: nodes that
  // kept their pose at the start of that step (Node::keep_step_pose) are drawn that far from
  // the kept pose to their current one. The game sets it after advancing the simulation each
  // frame; a step below 0 (the default) draws everything where it is. Alpha is clamped to 0..1.
  void set_step_blend(std::int64_t step, double alpha);
  std::int64_t blend_step() const { return _blend_step; }
  double blend_alpha() const { return _blend_alpha; }

  // Size of the visible 3D view in logical pixels; the game sets it from the window.
  const glm::vec2& view_size() const { return _view_size; }
  void set_view_size(const glm::vec2& size) { _view_size = size; }

  // The perspective camera the view is drawn from (nullptr when none or destroyed).
  Camera* current_camera() const { return _camera.get(); }
  void set_current_camera(Camera* camera);

  // --- waits, to co_await inside a Task ---
  enum class WaitKind { NEXT_FRAME, FRAME_DRAWN, TIMER, REAL_TIMER };
  struct Wait {
    SceneTree* tree;
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting) const { tree->_add_waiter(kind, seconds, waiting); }
    void await_resume() const noexcept {}
  };
  // Resumes at the end of the next frame (also while paused).
  Wait next_frame() { return {this, WaitKind::NEXT_FRAME, 0.0}; }
  // Resumes when the frame being prepared has been drawn (notify_frame_drawn).
  Wait frame_drawn() { return {this, WaitKind::FRAME_DRAWN, 0.0}; }
  // Counts scaled frame time from the next frame on, only in frames where the task's owner
  // processes (for a task without owner: while the tree is not paused).
  Wait timer(double seconds) { return {this, WaitKind::TIMER, seconds}; }
  // Counts real seconds from the next frame on, paused or not, whatever the time scale.
  Wait real_timer(double seconds) { return {this, WaitKind::REAL_TIMER, seconds}; }

  // Runs task at once up to its first wait. With an owner, the task ends with that node:
  // once the owner is destroyed or marked for destruction it is never resumed again.
  TaskRef start(Task task, const Node* owner = nullptr);
  std::size_t running_task_count() const;

 private:
  friend class Node;

  struct Waiter {
    WaitKind kind;
    std::uint64_t registered_frame;
    double remaining;
    compat::coroutine_handle<> handle;
    std::weak_ptr<TaskRoot> root;
  };

  void _add_waiter(WaitKind kind, double seconds, Task::Handle waiting);
  void _queue_free(Node* node) { _free_queue.emplace_back(node); }
  void _update_tree(Node& node, double dt);
  void _animate_tree(Node& node, double dt);
  void _count_timers(double real_dt, double dt);
  void _resume_ready(bool drawn);
  void _destroy_queued();
  void _sweep_tasks();
  static bool _root_alive(const TaskRoot& root);

  std::unique_ptr<Node> _root;
  bool _paused = false;
  double _time_scale = 1.0;
  double _dt = 0.0;
  std::uint64_t _frame_count = 0;
  bool _in_frame = false;
  bool _in_notify = false;
  std::int64_t _blend_step = -1;
  double _blend_alpha = 1.0;
  glm::vec2 _view_size{1280.0F, 720.0F};
  std::function<std::uint64_t()> _real_time;  // empty: the built-in steady clock
  std::chrono::steady_clock::time_point _created = std::chrono::steady_clock::now();
  NodeRef<Camera> _camera;
  std::vector<NodeRef<Node>> _free_queue;
  std::vector<Waiter> _waiters;
  std::vector<std::shared_ptr<TaskRoot>> _tasks;
};
