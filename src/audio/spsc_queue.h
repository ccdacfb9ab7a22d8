// SpscQueue: a fixed ring of plain records passed from one producer thread to one consumer
// thread without locks (the game thread asks for sounds, the audio thread renders them). A
// push onto a full ring is refused, never waited for.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace audio {

template <typename T, std::size_t CAPACITY>
class SpscQueue {
  static_assert(CAPACITY >= 2 && (CAPACITY & (CAPACITY - 1)) == 0, "capacity must be a power of two");

 public:
  // Producer side. False when the ring is full (the record is dropped).
  bool push(const T& item) {
    const std::size_t head = _head.load(std::memory_order_relaxed);
    const std::size_t tail = _tail.load(std::memory_order_acquire);
    if (head - tail >= CAPACITY) return false;
    _items[head & (CAPACITY - 1)] = item;
    _head.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer side. False when the ring is empty.
  bool pop(T& out) {
    const std::size_t tail = _tail.load(std::memory_order_relaxed);
    const std::size_t head = _head.load(std::memory_order_acquire);
    if (tail == head) return false;
    out = _items[tail & (CAPACITY - 1)];
    _tail.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, CAPACITY> _items{};
  alignas(64) std::atomic<std::size_t> _head{0};
  alignas(64) std::atomic<std::size_t> _tail{0};
};

}  // namespace audio
