// The per-frame uniform blocks, filled from the frame's plan (render/frame_plan.h).
#include "render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"

using namespace GlRender;

// Packs the frame's plan, the scene snapshot and the environment into two CPU-side uniform blocks,
// mostly as vec4s whose spare w carries a flag or a scalar. The frame block reads the cascade
// fits, lights and receiver range, so _prepare_frame calls it after the plan has been culled. The
// material block is indexed by material slot and follows what _slots holds at that moment. Nothing
// here touches GL: _send_frame_buffers uploads both blocks afterwards.
void GlRenderer::_fill_frame_block(const Environment& env, const Camera& camera, const glm::mat4& view_proj,
                                   double time) {
  FrameBlock& f = _frame_block;
  // Starts from a fresh block, so light entries past this frame's counts keep nothing from the
  // last frame.
  f = FrameBlock{};
  f.view_proj = view_proj;
  f.inv_view_proj = glm::inverse(view_proj);
  // Cascade c's map holds the left or right half of the atlas.
  for (int c = 0; c < 2; ++c) {
    glm::mat4 bias(1.0F);
    // The scale applies to a point first, then the shift. Clip x from -1 to 1 lands in 0 to 0.5
    // for cascade 0 and in 0.5 to 1 for cascade 1; y and z land in 0 to 1.
    bias = glm::translate(bias, glm::vec3(0.25F + 0.5F * static_cast<float>(c), 0.5F, 0.5F));
    bias = glm::scale(bias, glm::vec3(0.25F, 0.5F, 0.5F));
    // With one cascade or none, both matrices take fit 0, so fits needs an element even when
    // shadows are off; counts.z carries the on/off flag.
    const auto fit = static_cast<std::size_t>(std::min(c, std::max(0, _plan.cascade_count - 1)));
    f.shadow_matrix[c] = bias * _plan.fits[fit].view_projection;
  }
  // Time wraps at 3600 to keep its fraction in a float: 3725.5 is sent as 125.5.
  f.camera_pos = glm::vec4(_plan.camera_pos, static_cast<float>(std::fmod(time, 3600.0)));
  f.camera_forward = glm::vec4(_plan.camera_forward, static_cast<float>(camera.far_clip));
  const int suns = static_cast<int>(std::min<std::size_t>(_plan.suns.size(), MAX_SUNS));
  for (int i = 0; i < suns; ++i) {
    f.sun_dir[i] = glm::vec4(-_plan.suns[static_cast<std::size_t>(i)].direction, 0.0F);
    f.sun_radiance[i] = glm::vec4(_plan.suns[static_cast<std::size_t>(i)].radiance, 0.0F);
  }
  for (std::size_t k = 0; k < _plan.omnis.size(); ++k) {
    // The plan stores indices, so the snapshot must still be the one the plan was begun with.
    const OmniLight& o = _snapshot.omnis[_plan.omnis[k]];
    f.omni_pos[k] = glm::vec4(o.position, o.range);
    f.omni_radiance[k] = glm::vec4(o.radiance, o.attenuation);
  }
  f.counts = glm::vec4(static_cast<float>(suns), static_cast<float>(_plan.omnis.size()),
                       _plan.cascade_count > 0 ? 1.0F : 0.0F, env.sky_reflections ? 1.0F : 0.0F);
  const float map = static_cast<float>(_targets.shadow_map_size());
  const float blur = _plan.suns.empty() ? 1.0F : std::max(0.0F, _plan.suns[0].shadow_blur);
  // A blur of 0 gives a w of 1, a blur of 1 gives 2.5; negative blur counts as 0, and no sun at
  // all as 1.
  f.cascade = glm::vec4(_plan.cascade_split, _plan.shadow_end, _plan.shadow_end * 0.9F, 1.0F + 1.5F * blur);
  const auto texel_of = [this](int c) {
    const auto fit = static_cast<std::size_t>(std::clamp(c, 0, std::max(0, _plan.cascade_count - 1)));
    const glm::vec2 t = _plan.fits[fit].texel;
    return std::max(t.x, t.y);
  };
  // The atlas is two maps wide and one high, so a 2048 map gives steps of 1/4096 across and 1/2048
  // down.
  f.shadow_texel = glm::vec4(1.0F / (2.0F * map), 1.0F / map, texel_of(0), texel_of(1));
  const auto contribution = static_cast<float>(std::clamp(env.ambient_sky_contribution, 0.0, 1.0));
  // The flat ambient gives up the share the sky takes: a contribution of 0.25 leaves 75% of the
  // colour and passes 0.25 in w.
  f.ambient = glm::vec4(linear(env.ambient_color) * static_cast<float>(env.ambient_energy) * (1.0F - contribution),
                        contribution);
  const auto sky_energy = static_cast<float>(env.sky_energy);
  const auto ground_energy = static_cast<float>(env.ground_energy);
  f.sky_top = glm::vec4(linear(env.sky_top_color) * sky_energy, static_cast<float>(env.sky_curve));
  f.sky_horizon = glm::vec4(linear(env.sky_horizon_color) * sky_energy, static_cast<float>(env.ground_curve));
  // The floor of 0.01 degrees keeps the halo angle in w above zero.
  f.ground_horizon = glm::vec4(linear(env.ground_horizon_color) * ground_energy,
                               static_cast<float>(glm::radians(std::max(env.sun_halo_degrees, 0.01))));
  f.ground_bottom = glm::vec4(linear(env.ground_bottom_color) * ground_energy, static_cast<float>(env.sun_curve));
  const bool stars = env.star_texture && env.star_tint.a > 0.0F;
  f.star_tint = glm::vec4(linear(env.star_tint) * env.star_tint.a, stars ? 1.0F : 0.0F);
  f.fog_color = glm::vec4(linear(env.fog_light_color) * static_cast<float>(env.fog_light_energy),
                          env.fog_enabled ? 1.0F : 0.0F);
  f.fog = glm::vec4(static_cast<float>(std::max(env.fog_density, 0.0)), static_cast<float>(env.fog_height),
                    static_cast<float>(std::max(env.fog_height_density, 0.0)),
                    static_cast<float>(std::max(env.fog_sun_scatter, 0.0)));
  // The distance fog begins at the nearest visible ground (what receives shadows, the terrain
  // first of all), so the air between the camera and the map stays clear however far back
  // the camera stands; a frame with nothing to receive fogs from the camera as before.
  const bool has_ground = _plan.receiver_far > _plan.receiver_near;
  // Receivers can begin behind the camera, where near is negative; the fog then starts at 0.
  const double fog_start = has_ground ? std::max(static_cast<double>(_plan.receiver_near), 0.0) : 0.0;
  // The sky takes its share of the fog as the fog would stand at the far plane.
  const double far_fog =
      1.0 - std::exp(-std::max(env.fog_density, 0.0) * std::max(camera.far_clip - fog_start, 0.0));
  // For example, density 0.01, far plane 400 and fog start 100 give 1 - exp(-3), about 0.95; a sky
  // affect of 0.5 sends about 0.475.
  f.fog_sky = glm::vec4(static_cast<float>(std::clamp(env.fog_sky_affect, 0.0, 1.0) * far_fog),
                        static_cast<float>(fog_start), 0.0F, 0.0F);
}

void GlRenderer::_fill_material_block() {
  const Material fallback;
  for (int slot = 0; slot < MaterialSlots::CAPACITY; ++slot) {
    MaterialBlock& b = _material_block[static_cast<std::size_t>(slot)];
    // The shared pointer keeps the material alive while its values are copied.
    const std::shared_ptr<const Material> held = _slots.material_at(slot);
    // An empty slot is reset, so no values of a former material linger; the default slot is filled
    // from a default-built Material instead.
    if (slot != MaterialSlots::DEFAULT_SLOT && !held) {
      b = MaterialBlock{};
      continue;
    }
    const Material& m = held ? *held : fallback;
    b.albedo = glm::vec4(linear(m.albedo_color), m.albedo_color.a);
    b.emission = m.emission_enabled
                     ? glm::vec4(linear(m.emission_color) * static_cast<float>(std::max(m.emission_energy, 0.0)), 0.0F)
                     : glm::vec4(0.0F);
    b.params = glm::vec4(static_cast<float>(m.roughness), static_cast<float>(m.metallic),
                         m.vertex_color_as_albedo ? 1.0F : 0.0F, m.unshaded ? 1.0F : 0.0F);
    // A threshold of 0 stands for alpha scissor being off.
    b.params2 = glm::vec4(m.fog ? 1.0F : 0.0F, m.receive_shadows ? 1.0F : 0.0F,
                          m.alpha_scissor ? static_cast<float>(m.alpha_scissor_threshold) : 0.0F, 0.0F);
  }
}

