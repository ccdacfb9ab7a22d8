// Program-wide unique ids for meshes and textures, so the renderer can cache GPU copies by id.
#pragma once

#include <cstdint>

// Never 0, never repeated within a run. Main thread only.
std::uint64_t next_resource_id();
