/*
 * Passes control on when a coroutine ends, and lets a TaskRef query or cancel its started task.
 */
#include "scene/task.h"

#include "scene/node.h"

compat::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    compat::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // An awaited task resumes its awaiter directly; only the outermost one marks the root done.
  if (p.continuation) return p.continuation;
  if (p.root != nullptr) p.root->done = true;
  return compat::noop_coroutine();
}

bool TaskRef::is_running() const {
  const auto root = _root.lock();
  if (!root || root->done || root->cancelled) return false;
  if (!root->owner.was_set()) return true;
  const Node* owner = root->owner.get();
  return owner != nullptr && !owner->is_dying();
}

void TaskRef::cancel() const {
  if (const auto root = _root.lock()) root->cancelled = true;
}
