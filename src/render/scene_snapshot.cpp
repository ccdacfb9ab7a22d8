/*
 * Flattens the scene tree into plain lists of what a frame draws. collect() empties the lists,
 * then walk() goes down from the root, carrying each parent's world matrix, and sorts nodes by
 * type into meshes, lights, labels, sprites and layers. The lists point into the nodes, so a
 * snapshot must not outlive the tree's state it was taken from. select_omni_lights() later narrows
 * the point lights to those that matter for a view.
 */
#include "render/scene_snapshot.h"

#include <algorithm>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "gui/layer.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_node.h"
#include "scene/particle_emitter.h"
#include "scene/scene_tree.h"
#include "scene/sprite.h"
#include "scene/text_label.h"

namespace {

glm::vec3 linear_rgb(const Color& c) {
  const Color l = c.to_linear();
  return {l.r, l.g, l.b};
}

Aabb mesh_bounds(const Mesh& mesh) { return {mesh.aabb_min(), mesh.aabb_max()}; }

void add_mesh(SceneSnapshot& out, const std::shared_ptr<Mesh>& mesh, const glm::mat4& world, const glm::vec4& tint,
              bool cast_shadow) {
  if (!mesh || mesh->surface_count() == 0) return;
  MeshInstance m;
  // Points at the owner's shared_ptr instead of copying it, so the node or emitter must stay in
  // place while the snapshot is in use.
  m.mesh = &mesh;
  m.world = world;
  m.tint = tint;
  m.bounds = mesh_bounds(*mesh).transformed(world);
  m.cast_shadow = cast_shadow;
  // An exact comparison: a matrix off by the smallest rounding counts as not identity.
  m.identity = world == glm::mat4(1.0F) && tint == glm::vec4(1.0F);
  out.meshes.push_back(m);
}

void add_particles(SceneSnapshot& out, const ParticleEmitter& e, const glm::mat4& emitter_world) {
  if (!e.mesh || e.mesh->surface_count() == 0) return;
  for (const ParticleEmitter::Particle& p : e.particles()) {
    if (!p.alive) continue;
    glm::mat4 local = glm::translate(glm::mat4(1.0F), p.position);
    // Scaling after the translation resizes the particle about its own position and leaves that
    // position alone.
    local = glm::scale(local, glm::vec3(p.scale));
    // With local_coords the particles follow the emitter as it moves; without, their positions are
    // already in world space.
    const glm::mat4 world = e.local_coords ? emitter_world * local : local;
    const Color c = p.color.to_linear();
    add_mesh(out, e.mesh, world, {c.r, c.g, c.b, c.a}, true);
  }
}

// Which simulation step the picture shows, and how far past it the frame is.
struct StepBlend {
  std::int64_t step = -1;
  double alpha = 1.0;
};

// Visits a node before its children. An invisible node hides its whole subtree, and a layer is
// recorded without descending, so nothing below it reaches the 3D lists.
void walk(SceneSnapshot& out, Node& node, const glm::mat4& parent_world, const StepBlend& blend) {
  if (!node.visible) return;
  if (auto* layer = dynamic_cast<Layer*>(&node)) {
    out.layers.push_back(layer);
    return;
  }
  // What the simulation moves is drawn between its poses of the last two steps; its children
  // (a car's model, lights and labels) go with it.
  const glm::mat4 local = node.blends_in_step(blend.step) ? node.blended_transform(blend.alpha) : node.transform();
  // A top-level node ignores its parent's matrix, though the parent's visibility still counts, as
  // an invisible parent is not walked into.
  const glm::mat4 world = node.top_level ? local : parent_world * local;

  if (const auto* mn = dynamic_cast<const MeshNode*>(&node)) {
    add_mesh(out, mn->mesh, world, glm::vec4(1.0F), mn->cast_shadow);
  } else if (const auto* pe = dynamic_cast<const ParticleEmitter*>(&node)) {
    add_particles(out, *pe, world);
  } else if (const auto* dl = dynamic_cast<const DirectionalLight*>(&node)) {
    // The light shines along its node's local -Z. The w of 0 leaves out the translation, and the
    // length is divided out below because a scaled node would stretch the direction; a node scaled
    // to nothing has no direction and is skipped.
    const glm::vec3 dir = glm::vec3(world * glm::vec4(0.0F, 0.0F, -1.0F, 0.0F));
    const float len = glm::length(dir);
    if (len > 1e-6F && dl->energy > 0.0) {
      SunLight s;
      s.direction = dir / len;
      s.radiance = linear_rgb(dl->color) * static_cast<float>(dl->energy);
      s.shadow = dl->shadow_enabled;
      s.shadow_max_distance = static_cast<float>(dl->shadow_max_distance);
      s.shadow_blur = static_cast<float>(dl->shadow_blur);
      s.shadow_splits = dl->shadow_splits;
      out.suns.push_back(s);
    }
  } else if (const auto* pl = dynamic_cast<const PointLight*>(&node)) {
    if (pl->energy > 0.0 && pl->range > 0.0) {
      OmniLight o;
      // The fourth column of the world matrix is the node's origin in the world.
      o.position = glm::vec3(world[3]);
      o.radiance = linear_rgb(pl->color) * static_cast<float>(pl->energy);
      o.range = static_cast<float>(pl->range);
      o.attenuation = static_cast<float>(pl->attenuation);
      out.omnis.push_back(o);
    }
  } else if (const auto* tl = dynamic_cast<const TextLabel*>(&node)) {
    if (!tl->text.empty()) out.labels.push_back({tl, glm::vec3(world[3])});
  } else if (const auto* sp = dynamic_cast<const Sprite*>(&node)) {
    if (sp->texture && sp->texture->width() > 0) out.sprites.push_back({sp, glm::vec3(world[3])});
  }

  for (std::size_t i = 0; i < node.child_count(); ++i) walk(out, *node.child(i), world, blend);
}

}  // namespace

void SceneSnapshot::clear() {
  camera = nullptr;
  meshes.clear();
  suns.clear();
  omnis.clear();
  labels.clear();
  sprites.clear();
  layers.clear();
}

void SceneSnapshot::collect(SceneTree& tree) {
  clear();
  camera = tree.current_camera();
  walk(*this, tree.root(), glm::mat4(1.0F), StepBlend{tree.blend_step(), tree.blend_alpha()});
  // Lower depths come first, and the stable sort leaves layers of equal depth in tree order.
  std::stable_sort(layers.begin(), layers.end(), [](const Layer* a, const Layer* b) { return a->depth < b->depth; });
}

// Answers indices into lights, nearest to focus first. Lights whose sphere of range misses the
// view are dropped before the cut to max_count, so they take no place from one that can be seen:
// of 11 lights reaching the view with a limit of 8, the 3 farthest go.
std::vector<std::size_t> select_omni_lights(const std::vector<OmniLight>& lights, const Frustum& view,
                                            const glm::vec3& focus, std::size_t max_count) {
  std::vector<std::size_t> picked;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    if (view.intersects_sphere(lights[i].position, lights[i].range)) picked.push_back(i);
  }
  std::stable_sort(picked.begin(), picked.end(), [&](std::size_t a, std::size_t b) {
    const glm::vec3 da = lights[a].position - focus;
    const glm::vec3 db = lights[b].position - focus;
    // Squared distances order the same as distances and spare the root; equal ones keep their
    // order in lights, so ties resolve the same way while that order holds.
    return glm::dot(da, da) < glm::dot(db, db);
  });
  if (picked.size() > max_count) picked.resize(max_count);
  return picked;
}
