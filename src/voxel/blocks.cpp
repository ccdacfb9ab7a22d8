/*
 * Turns block predicates into byte tables, holding 1 where the predicate accepts a block id and 0
 * elsewhere.
 */
#include "voxel/blocks.h"

namespace Blocks {

namespace {
template <typename Pred>
Table make_table(Pred pred) {
  Table t{};
  for (int b = 0; b < COUNT; ++b) t[b] = pred(static_cast<Block>(b)) ? 1 : 0;
  return t;
}
}  // namespace

Table ground_table() { return make_table(is_ground); }
Table opaque_table() { return make_table(is_opaque); }

}  // namespace Blocks
