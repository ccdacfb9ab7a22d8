// Task: a C++20 coroutine for sequences that span frames (the level start, the unattended
// checks). Inside one, `co_await tree.next_frame()`, `co_await tree.timer(2.0)` and
// `co_await other_task()` wait without blocking; SceneTree::start runs a task, optionally
// owned by a node, and a task whose owner is destroyed is destroyed with it, never resumed.
//
//   Task Shell::start_level(int seed) {
//     co_await tree()->next_frame();
//     co_await tree()->next_frame();
//     ...
//   }
//   tree.start(shell.start_level(seed), &shell);
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "core/compat.h"
#include "scene/node_ref.h"

struct TaskRoot;

class [[nodiscard]] Task {
 public:
  struct promise_type {
    compat::coroutine_handle<> continuation;  // the task awaiting this one, if any
    TaskRoot* root = nullptr;              // the started task this one runs under

    Task get_return_object() { return Task(compat::coroutine_handle<promise_type>::from_promise(*this)); }
    compat::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      compat::coroutine_handle<> await_suspend(compat::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = compat::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      _destroy();
      _handle = std::exchange(other._handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { _destroy(); }

  bool done() const { return !_handle || _handle.done(); }

  // Awaiting a task runs it to its end (across frames) and then continues the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    compat::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().root = parent.promise().root;
      return child;
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const& noexcept { return {_handle}; }

 private:
  friend class SceneTree;
  explicit Task(Handle h) : _handle(h) {}
  void _destroy() {
    if (_handle) _handle.destroy();
    _handle = {};
  }

  Handle _handle;
};

// A started task (SceneTree::start): the outermost coroutine frame and its owner.
struct TaskRoot : std::enable_shared_from_this<TaskRoot> {
  Task task;
  NodeRef<Node> owner;  // unset: the task belongs to the tree
  bool done = false;
  bool cancelled = false;
};

// A weak handle to a started task.
class TaskRef {
 public:
  TaskRef() = default;
  explicit TaskRef(std::weak_ptr<TaskRoot> root) : _root(std::move(root)) {}
  // Started and neither finished, cancelled nor dropped with its owner.
  bool is_running() const;
  // The task is not resumed again and is destroyed at the tree's next safe point.
  void cancel() const;

 private:
  std::weak_ptr<TaskRoot> _root;
};
