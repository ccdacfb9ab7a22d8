// PointerSlots: hands out small finger indices to pointers while they are pressed — the
// lowest index no other pressed pointer holds — so the first finger (or the mouse alone) is
// 0 and a second finger is 1, whatever ids the system gives its fingers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PointerSlots {
 public:
  // The index of a pointer going down (an already pressed pointer keeps its index).
  int press(std::int64_t pointer) {
    const int held = index_of(pointer);
    if (held >= 0) return held;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
      if (!_slots[i].used) {
        _slots[i] = {pointer, true};
        return static_cast<int>(i);
      }
    }
    _slots.push_back({pointer, true});
    return static_cast<int>(_slots.size() - 1);
  }
  // The index the pointer held, now free again; -1 when it was not pressed.
  int release(std::int64_t pointer) {
    const int held = index_of(pointer);
    if (held >= 0) _slots[static_cast<std::size_t>(held)].used = false;
    return held;
  }
  // The index of a pressed pointer, -1 when it is not pressed.
  int index_of(std::int64_t pointer) const {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
      if (_slots[i].used && _slots[i].pointer == pointer) return static_cast<int>(i);
    }
    return -1;
  }
  void clear() { _slots.clear(); }

 private:
  struct Slot {
    std::int64_t pointer = 0;
    bool used = false;
  };
  std::vector<Slot> _slots;
};
