// Batching: turns one view's draw requests (a run of a mesh's geometry at one instance) into
// as few draw calls as keep the picture right. Requests of one run at many transforms become
// one instanced draw; runs with the same state drawn at the identity transform (the terrain
// chunks, whose vertices are already in world space) become one multi-draw. Passes whose
// order matters keep far-to-near order and merge only neighbours.
#pragma once

#include <cstdint>
#include <vector>

#include "render/surface_runs.h"

struct DrawRequest {
  std::uint32_t geometry = 0;  // the uploaded geometry (one per distinct mesh content)
  std::uint32_t run = 0;       // index of the run within that geometry
  StateKey key;
  std::uint32_t instance = 0;  // the caller's instance: transform and tint
  float depth = 0.0F;          // distance along the view, for ordered passes
  bool identity = false;       // drawn at the identity transform with a white tint
};

struct DrawPart {
  std::uint32_t geometry = 0;
  std::uint32_t run = 0;
};

struct Batch {
  StateKey key;
  std::uint32_t first_part = 0;  // into BatchList::parts
  std::uint32_t part_count = 0;  // more than one: a multi-draw of these parts at one instance
  std::uint32_t first_instance = 0;  // into BatchList::instances
  std::uint32_t instance_count = 0;  // more than one: instanced, with a single part
};

struct BatchList {
  std::vector<Batch> batches;
  std::vector<DrawPart> parts;
  std::vector<std::uint32_t> instances;  // the callers' instance indices, in batch order
};

// ordered: keep the requests sorted far to near (by depth, largest first; ties in request
// order) and merge only neighbours; otherwise sort freely by state, with the parts of a
// multi-draw near to far.
BatchList build_batches(std::vector<DrawRequest> requests, bool ordered);
