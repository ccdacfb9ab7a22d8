// Light nodes as plain data for the renderer. A light is shown while its node is visible.
#pragma once

#include "scene/color.h"
#include "scene/node.h"

// An omni light (street lamps): shines all round from its position out to range.
class PointLight : public Node {
 public:
  explicit PointLight(std::string node_name = {}) : Node(std::move(node_name)) {}

  Color color = Colors::WHITE;
  double energy = 1.0;
  double range = 5.0;        // metres
  double attenuation = 1.0;  // falloff exponent over the range
  bool shadow_enabled = false;
};

// A light from infinitely far away (sun, moon), shining along its node's local −z
// (use look_along to aim it).
class DirectionalLight : public Node {
 public:
  explicit DirectionalLight(std::string node_name = {}) : Node(std::move(node_name)) {}

  Color color = Colors::WHITE;
  double energy = 1.0;
  bool shadow_enabled = false;
  int shadow_splits = 2;              // parallel split shadow maps: 1, 2 or 4 cascades
  double shadow_max_distance = 100.0;  // metres from the camera that receive shadows
  double shadow_blur = 1.0;            // softening of the shadow edge, 1 = the renderer's default
};
