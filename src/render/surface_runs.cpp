/*
 * Reduces each surface's material to a state key, then walks the mesh in surface order, extending
 * the last run while the key repeats. The main view and the shadow pass share this scheme but use
 * different keys, and the shadow walk first drops surfaces that cast nothing.
 */
#include "render/surface_runs.h"

namespace {

// One static instance, so the references handed out by material_of stay valid.
const Material& default_material() {
  static const Material m;
  return m;
}

const Material& material_of(const Mesh::Surface& s) { return s.material ? *s.material : default_material(); }

// Only pass and cut texture vary here; shader and depth flags keep their defaults, so differently
// culled or textured opaque surfaces still merge.
StateKey shadow_key_of(const Material& m) {
  StateKey k;
  k.pass = m.alpha_scissor ? RenderPass::SCISSOR : RenderPass::OPAQUE;
  k.cull = Material::Cull::DISABLED;
  k.texture = (m.alpha_scissor && m.albedo_texture) ? m.albedo_texture->id() : 0;
  return k;
}

}  // namespace

RenderPass pass_of(const Material& m) {
  // Tested before blend, so a mist material lands in MIST whatever its blend mode.
  if (m.shader == Material::Shader::GROUND_MIST) return RenderPass::MIST;
  switch (m.blend) {
    case Material::Blend::ALPHA: return RenderPass::ALPHA;
    case Material::Blend::ADDITIVE: return RenderPass::ADDITIVE;
    case Material::Blend::OPAQUE: break;
  }
  return m.alpha_scissor ? RenderPass::SCISSOR : RenderPass::OPAQUE;
}

StateKey state_key_of(const Material& m) {
  StateKey k;
  k.pass = pass_of(m);
  k.shader = m.shader;
  k.cull = m.cull;
  k.depth_test = m.depth_test;
  k.depth_write = m.depth_write;
  k.texture = m.albedo_texture ? m.albedo_texture->id() : 0;
  // The address serves only as an identity: surfaces sharing one custom material can still merge.
  if (m.shader != Material::Shader::STANDARD) k.custom_material = reinterpret_cast<std::uintptr_t>(&m);
  return k;
}

bool casts_shadow(const Material& m) {
  return m.shader == Material::Shader::STANDARD && m.blend == Material::Blend::OPAQUE;
}

std::vector<SurfaceRun> surface_runs(const Mesh& mesh) {
  std::vector<SurfaceRun> runs;
  for (std::uint32_t i = 0; i < mesh.surface_count(); ++i) {
    const StateKey key = state_key_of(material_of(mesh.surface(i)));
    if (!runs.empty() && runs.back().key == key && runs.back().first_surface + runs.back().surface_count == i) {
      ++runs.back().surface_count;
    } else {
      runs.push_back({i, 1, key});
    }
  }
  return runs;
}

std::vector<SurfaceRun> shadow_runs(const Mesh& mesh) {
  std::vector<SurfaceRun> runs;
  for (std::uint32_t i = 0; i < mesh.surface_count(); ++i) {
    const Material& m = material_of(mesh.surface(i));
    if (!casts_shadow(m)) continue;
    const StateKey key = shadow_key_of(m);
    // Skipped surfaces leave gaps: if 0 and 2 cast with equal keys but 1 does not, 0 + 1 != 2
    // starts a second run.
    if (!runs.empty() && runs.back().key == key && runs.back().first_surface + runs.back().surface_count == i) {
      ++runs.back().surface_count;
    } else {
      runs.push_back({i, 1, key});
    }
  }
  return runs;
}
