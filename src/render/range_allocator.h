// RangeAllocator: hands out ranges of a growable buffer (vertices or indices of the shared
// geometry buffers) first-fit, and merges freed ranges with their free neighbours. It only
// does the bookkeeping; the GL buffer is grown by its owner.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

class RangeAllocator {
 public:
  explicit RangeAllocator(std::size_t capacity = 0);

  // The offset of a new range of count units, or nothing when no free range is long enough
  // (grow and try again). A count of 0 gets offset 0 and needs no release.
  std::optional<std::size_t> allocate(std::size_t count);
  // Gives a range back. Ranges that were never handed out are ignored.
  void release(std::size_t offset, std::size_t count);
  // Adds room at the end; a smaller capacity is ignored.
  void grow(std::size_t new_capacity);

  std::size_t capacity() const { return _capacity; }
  std::size_t used() const { return _used; }
  std::size_t free_range_count() const { return _free.size(); }
  std::size_t largest_free() const;

 private:
  std::size_t _capacity;
  std::size_t _used = 0;
  std::map<std::size_t, std::size_t> _free;       // offset -> length
  std::map<std::size_t, std::size_t> _allocated;  // offset -> length
};
