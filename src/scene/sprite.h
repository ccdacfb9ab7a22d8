// Sprite: a textured billboard at the node's global position (the traffic light's state
// disc). The texture's pixels are pixel_size metres each, as seen from one metre away when
// fixed_size holds.
#pragma once

#include <memory>

#include "scene/color.h"
#include "scene/node.h"
#include "scene/texture.h"

class Sprite : public Node {
 public:
  explicit Sprite(std::string node_name = {}) : Node(std::move(node_name)) {}

  std::shared_ptr<Texture> texture;
  Color tint = Colors::WHITE;  // multiplies the texture
  double pixel_size = 0.01;    // metres per texture pixel
  bool fixed_size = false;
  bool always_on_top = false;  // drawn without depth test
  bool billboard = true;
  bool unshaded = true;
};
