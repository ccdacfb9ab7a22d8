/*
 * Hands out ids by incrementing a static counter, starting at 1.
 */
#include "scene/resource_id.h"

std::uint64_t next_resource_id() {
  static std::uint64_t last = 0;
  return ++last;
}
