// Signal<Args...>: a tiny synchronous event. Handlers run in the order connected; a handler
// may connect, disconnect, emit again or mark nodes for destruction while the signal is being
// emitted. A handler connected with an owner node is dropped once that node is destroyed or
// marked for destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "scene/node.h"
#include "scene/node_ref.h"

using Connection = std::uint64_t;

template <typename... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Connection connect(Handler handler) { return _add(std::move(handler), nullptr); }
  // The handler lives as long as owner; use it when the handler touches the owner.
  Connection connect(const Node& owner, Handler handler) { return _add(std::move(handler), &owner); }

  void disconnect(Connection id) {
    for (auto it = _slots.begin(); it != _slots.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->connected = false;
        _slots.erase(it);
        return;
      }
    }
  }
  void disconnect_all() {
    for (auto& slot : _slots) slot->connected = false;
    _slots.clear();
  }

  // Live handlers (owners gone or going are not counted).
  std::size_t connection_count() const {
    std::size_t n = 0;
    for (const auto& slot : _slots) n += _slot_live(*slot) ? 1 : 0;
    return n;
  }

  // Calls every live handler connected before the emission began, in order. Handlers
  // disconnected by an earlier handler of the same emission are skipped.
  void emit(Args... args) {
    _prune();
    // The snapshot keeps every handler alive even if a handler destroys this signal's owner.
    const std::vector<std::shared_ptr<Slot>> snapshot = _slots;
    for (const auto& slot : snapshot) {
      if (_slot_live(*slot)) slot->handler(args...);
    }
  }

 private:
  struct Slot {
    Connection id = 0;
    Handler handler;
    NodeRef<const Node> owner;
    bool connected = true;
  };

  static bool _slot_live(const Slot& slot) {
    if (!slot.connected) return false;
    if (!slot.owner.was_set()) return true;
    const Node* owner = slot.owner.get();
    return owner != nullptr && !owner->is_dying();
  }

  Connection _add(Handler handler, const Node* owner) {
    _prune();
    auto slot = std::make_shared<Slot>();
    slot->id = ++_last_id;
    slot->handler = std::move(handler);
    slot->owner = owner;
    _slots.push_back(std::move(slot));
    return _last_id;
  }

  // Forgets handlers whose owner has been destroyed.
  void _prune() {
    std::erase_if(_slots, [](const std::shared_ptr<Slot>& slot) {
      return slot->owner.was_set() && slot->owner.get() == nullptr;
    });
  }

  std::vector<std::shared_ptr<Slot>> _slots;
  Connection _last_id = 0;
};
