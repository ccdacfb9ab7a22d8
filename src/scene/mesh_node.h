// MeshNode: shows a shared Mesh at the node's transform. Many nodes may show one mesh; the
// materials belong to the mesh's surfaces.
#pragma once

#include <memory>

#include "scene/mesh.h"
#include "scene/node.h"

class MeshNode : public Node {
 public:
  explicit MeshNode(std::string node_name = {}) : Node(std::move(node_name)) {}
  explicit MeshNode(std::shared_ptr<Mesh> shown, std::string node_name = {})
      : Node(std::move(node_name)), mesh(std::move(shown)) {}

  std::shared_ptr<Mesh> mesh;
  bool cast_shadow = true;
};
