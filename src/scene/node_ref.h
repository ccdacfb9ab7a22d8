// A weak handle to a scene node: answers nullptr once the node has been destroyed, so
// animations, waiters and event handlers that outlive their node are dropped, never run.
#pragma once

#include <memory>

class Node;

template <typename T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) : _node(node) {  // NOLINT(google-explicit-constructor): a handle is a pointer
    if (node != nullptr) _life = node->life_token();
  }

  // The node, or nullptr when it has been destroyed (or the handle is empty).
  T* get() const { return _life.expired() ? nullptr : _node; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True for a handle made from a node, whether or not that node still exists.
  bool was_set() const { return _node != nullptr; }
  void reset() {
    _node = nullptr;
    _life.reset();
  }

 private:
  T* _node = nullptr;
  std::weak_ptr<const void> _life;
};
