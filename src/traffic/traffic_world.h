// TrafficWorld: what the traffic needs of the built world, and nothing more: the digger's
// object for the recovery crew, the props' objects for the roadside that queue jumpers knock
// over, and a way to redraw terrain a landslide has changed. Whoever builds the world fills it
// in; the traffic never sees the world builder itself.
#pragma once

#include <functional>
#include <vector>

#include "voxel/landslide.h"

class MeshNode;
class Node;

struct TrafficWorld {
  // The DIGGER prop's object; none when the world has none (the crew then works without one).
  Node* digger = nullptr;
  // Entry i shows props[i] of the level. A shorter list, or a null entry, leaves a prop
  // without an object: it still blocks, it just cannot be seen falling.
  std::vector<MeshNode*> prop_nodes;
  // Redraws the blocks of an area the terrain changed in; none: nothing is redrawn.
  std::function<void(const BlockRect&)> remesh;
  // Whether each car gets the parts it is only seen by: its voxel model and its headlight
  // pool. The headless run, which draws nothing, leaves them out (the traffic reads neither).
  bool car_looks = true;
};
