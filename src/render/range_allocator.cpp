/*
 * Keeps the free and the handed-out ranges in two maps ordered by offset. allocate() takes the
 * lowest free range that is long enough, and release() and grow() join what they add to its free
 * neighbours, so no two free ranges ever touch.
 */
#include "render/range_allocator.h"

#include <algorithm>
#include <iterator>

RangeAllocator::RangeAllocator(std::size_t capacity) : _capacity(capacity) {
  if (capacity > 0) _free.emplace(0, capacity);
}

std::optional<std::size_t> RangeAllocator::allocate(std::size_t count) {
  if (count == 0) return 0;
  for (auto it = _free.begin(); it != _free.end(); ++it) {
    if (it->second < count) continue;
    const std::size_t offset = it->first;
    const std::size_t rest = it->second - count;
    _free.erase(it);
    // The range is cut from the front: taking 30 from a free 100 at offset 0 leaves 70 at offset
    // 30.
    if (rest > 0) _free.emplace(offset + count, rest);
    _allocated.emplace(offset, count);
    _used += count;
    return offset;
  }
  return std::nullopt;
}

void RangeAllocator::release(std::size_t offset, std::size_t count) {
  const auto found = _allocated.find(offset);
  // The length must equal the one handed out, so a range cannot be given back in part.
  if (count == 0 || found == _allocated.end() || found->second != count) return;
  _allocated.erase(found);
  _used -= count;
  std::size_t start = offset;
  std::size_t length = count;
  // Finds the first free range behind this one; the one before it is the other candidate for
  // joining. With 0 to 10 and 30 to 40 free, releasing 20 at offset 10 leaves a single range of
  // 40.
  auto next = _free.lower_bound(offset);
  if (next != _free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      length += prev->second;
      _free.erase(prev);
    }
  }
  if (next != _free.end() && start + length == next->first) {
    length += next->second;
    _free.erase(next);
  }
  _free.emplace(start, length);
}

void RangeAllocator::grow(std::size_t new_capacity) {
  if (new_capacity <= _capacity) return;
  const std::size_t added = new_capacity - _capacity;
  std::size_t start = _capacity;
  std::size_t length = added;
  if (!_free.empty()) {
    auto last = std::prev(_free.end());
    // A free range that reaches the old end is lengthened, so a request may span the old and the
    // new room.
    if (last->first + last->second == _capacity) {
      start = last->first;
      length += last->second;
      _free.erase(last);
    }
  }
  _free.emplace(start, length);
  _capacity = new_capacity;
}

std::size_t RangeAllocator::largest_free() const {
  std::size_t best = 0;
  for (const auto& [offset, length] : _free) best = std::max(best, length);
  return best;
}
