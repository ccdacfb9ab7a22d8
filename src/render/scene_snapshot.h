// SceneSnapshot: what one frame draws, gathered from the scene tree in a single walk — the
// meshes with their world transforms (particles as one instance each), the lights, the labels
// and sprites, the overlay layers and the camera. The walk composes transforms top-down and
// skips hidden subtrees, so nothing is looked up twice. A node that kept its pose at the start
// of the simulation step the tree shows is placed between that pose and its current one, by
// the tree's blend alpha (SceneTree::set_step_blend). No GL in here.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/bounds.h"
#include "scene/mesh.h"

class Camera;
class Layer;
class SceneTree;
class Sprite;
class TextLabel;

struct MeshInstance {
  const std::shared_ptr<Mesh>* mesh = nullptr;  // the node's (or emitter's) own pointer
  glm::mat4 world{1.0F};
  glm::vec4 tint{1.0F};  // linear light, multiplies the albedo (particle colours)
  Aabb bounds;           // world space
  bool cast_shadow = true;
  bool identity = false;  // world is the identity and the tint white
};

struct SunLight {
  glm::vec3 direction{0.0F, -1.0F, 0.0F};  // the way the light travels, unit length
  glm::vec3 radiance{1.0F};                // linear colour × energy
  bool shadow = false;
  float shadow_max_distance = 100.0F;
  float shadow_blur = 1.0F;
  int shadow_splits = 2;
};

struct OmniLight {
  glm::vec3 position{0.0F};
  glm::vec3 radiance{1.0F};  // linear colour × energy
  float range = 5.0F;
  float attenuation = 1.0F;
};

struct LabelItem {
  const TextLabel* label = nullptr;
  glm::vec3 anchor{0.0F};
};

struct SpriteItem {
  const Sprite* sprite = nullptr;
  glm::vec3 anchor{0.0F};
};

struct SceneSnapshot {
  const Camera* camera = nullptr;
  std::vector<MeshInstance> meshes;
  std::vector<SunLight> suns;
  std::vector<OmniLight> omnis;
  std::vector<LabelItem> labels;
  std::vector<SpriteItem> sprites;
  // The visible overlay layers back to front: by depth, equal depths in tree order. What is
  // under a layer is its controls, painted by the layer, never meshes or labels of the view.
  // Their draw lists were built before drawing (Layer::build_draw_lists); read only.
  std::vector<const Layer*> layers;

  void clear();
  // Walks the tree (the lists are reused from frame to frame).
  void collect(SceneTree& tree);
};

// Up to max_count lights that reach into the view, nearest to focus first.
std::vector<std::size_t> select_omni_lights(const std::vector<OmniLight>& lights, const Frustum& view,
                                            const glm::vec3& focus, std::size_t max_count);
