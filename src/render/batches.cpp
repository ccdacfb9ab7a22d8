/*
 * Builds the batch list by appending to three arrays in step: a batch stores index ranges into the
 * shared parts and instances, so it can grow only while it is the last one. The ordered path sorts
 * by depth and offers each request to try_extend, falling back to open_batch. The unordered path
 * sorts by state, walks the runs of equal key, and within a key writes the shared multi-draw first
 * and the remaining groups after it.
 */
#include "render/batches.h"

#include <algorithm>
#include <tuple>

namespace {

void open_batch(BatchList& out, const DrawRequest& r) {
  Batch b;
  b.key = r.key;
  b.first_part = static_cast<std::uint32_t>(out.parts.size());
  b.part_count = 1;
  b.first_instance = static_cast<std::uint32_t>(out.instances.size());
  b.instance_count = 1;
  out.parts.push_back({r.geometry, r.run});
  out.instances.push_back(r.instance);
  out.batches.push_back(b);
}

// Adds r to the last batch when one draw call can hold both; true when it did.
bool try_extend(BatchList& out, const DrawRequest& r, bool last_identity) {
  // With no batch yet, back() would be undefined; the false answer makes the caller open the first
  // one.
  if (out.batches.empty()) return false;
  Batch& b = out.batches.back();
  if (!(b.key == r.key)) return false;
  const DrawPart& first = out.parts[b.first_part];
  if (b.part_count == 1 && first.geometry == r.geometry && first.run == r.run) {
    out.instances.push_back(r.instance);
    ++b.instance_count;
    return true;
  }
  // last_identity describes the request added just before r. With one instance in the batch, that
  // request is its newest part, so both sides are known to be at identity. No instance is pushed
  // here: the parts share the first one's. For meshes A, A, B with one key, the second A makes two
  // instances, and B then has to open a new batch.
  if (b.instance_count == 1 && last_identity && r.identity) {
    out.parts.push_back({r.geometry, r.run});
    ++b.part_count;
    return true;
  }
  return false;
}

}  // namespace

BatchList build_batches(std::vector<DrawRequest> requests, bool ordered) {
  BatchList out;
  if (ordered) {
    std::stable_sort(requests.begin(), requests.end(),
                     [](const DrawRequest& a, const DrawRequest& b) { return a.depth > b.depth; });
    bool last_identity = false;
    for (const DrawRequest& r : requests) {
      if (!try_extend(out, r, last_identity)) open_batch(out, r);
      last_identity = r.identity;
    }
    return out;
  }

  std::stable_sort(requests.begin(), requests.end(), [](const DrawRequest& a, const DrawRequest& b) {
    // Key comes first and geometry with run next, so both scans below find their groups as
    // neighbours. Instance comes last to fix the order inside an instanced draw.
    return std::tie(a.key, a.geometry, a.run, a.instance) < std::tie(b.key, b.geometry, b.run, b.instance);
  });
  // Per key: the groups of equal (geometry, run) that hold a single identity request share
  // one multi-draw; every other group is one (possibly instanced) draw.
  struct Group {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Group> groups;
  std::size_t key_begin = 0;
  while (key_begin < requests.size()) {
    std::size_t key_end = key_begin;
    while (key_end < requests.size() && requests[key_end].key == requests[key_begin].key) ++key_end;
    groups.clear();
    for (std::size_t i = key_begin; i < key_end;) {
      std::size_t j = i + 1;
      while (j < key_end && requests[j].geometry == requests[i].geometry && requests[j].run == requests[i].run) ++j;
      groups.push_back({i, j});
      i = j;
    }
    // The multi-draw's parts go near to far: nearer surfaces hide farther ones before they are
    // shaded.
    std::vector<const DrawRequest*> singles;
    for (const Group& g : groups) {
      // The pointers stay valid because requests is not changed after the sort.
      if (g.end - g.begin == 1 && requests[g.begin].identity) singles.push_back(&requests[g.begin]);
    }
    std::stable_sort(singles.begin(), singles.end(),
                     [](const DrawRequest* a, const DrawRequest* b) { return a->depth < b->depth; });
    bool multi_open = false;
    for (const DrawRequest* single : singles) {
      const DrawRequest& r = *single;
      if (!multi_open) {
        open_batch(out, r);
        multi_open = true;
      } else {
        // Nothing else opens a batch during this loop, so back() is still the multi-draw and its
        // parts stay contiguous.
        out.parts.push_back({r.geometry, r.run});
        ++out.batches.back().part_count;
      }
    }
    for (const Group& g : groups) {
      // Same test as the one that filled singles, so no group is emitted twice or lost.
      if (g.end - g.begin == 1 && requests[g.begin].identity) continue;
      open_batch(out, requests[g.begin]);
      for (std::size_t k = g.begin + 1; k < g.end; ++k) {
        out.instances.push_back(requests[k].instance);
        ++out.batches.back().instance_count;
      }
    }
    key_begin = key_end;
  }
  return out;
}
