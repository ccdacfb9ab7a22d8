// WorldFrame: a node's world transform and world rotation, kept between looks and worked out
// again only when the node or one of the ancestors they come from has a new position,
// rotation, scale, parent or top_level (compared bit for bit), so a kept value is always the
// one Node::global_transform and Node::global_basis would give. For code that looks at the
// same few frames many times a step and thousands of steps in a row (the traffic's step, the
// digger's winch).
#pragma once

#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Node;

class WorldFrame {
 public:
  // node.global_transform() and node.global_basis().
  const glm::mat4& transform(const Node& node);
  const glm::mat3& basis(const Node& node);
  // Whether the last look was at node and nothing it comes from has changed since.
  bool current(const Node& node) const;

 private:
  // One node of the chain the world transform is made from: the node itself, then each
  // parent up to the root or a top-level node.
  struct Link {
    const Node* node;
    const Node* parent;
    bool top_level;
    glm::vec3 position;
    glm::mat3 basis;
    glm::vec3 scale;
  };
  void _refresh(const Node& node);

  std::vector<Link> _chain;
  glm::mat4 _transform{1.0F};
  glm::mat3 _basis{1.0F};
};
