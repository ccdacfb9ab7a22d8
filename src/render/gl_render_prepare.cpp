// What each view draws and the per-frame uniform blocks.
#include "render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/clusters.h"
#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "render/proxy_box.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"

using namespace GlRender;

void GlRenderer::_prepare_views(const glm::mat4& view, const glm::mat4& proj) {
  const Frustum frustum = Frustum::from_matrix(proj * view);
  std::vector<DrawRequest> unordered;
  std::vector<DrawRequest> alpha;
  std::vector<DrawRequest> mist;
  _receiver_near = std::numeric_limits<float>::max();
  _receiver_far = 0.0F;
  _receiver_low = std::numeric_limits<float>::max();
  _receiver_high = -std::numeric_limits<float>::max();
  const glm::vec3 f = _camera_forward;
  for (std::size_t i = 0; i < _snapshot.meshes.size(); ++i) {
    const MeshInstance& m = _snapshot.meshes[i];
    const int g = _geometry_of[i];
    if (g < 0 || !frustum.intersects(m.bounds)) continue;
    const GlGeometry::Entry& e = _geometry.entry(g);
    const std::uint32_t instance = _instance_of(i);
    if (e.whole_receiver) {
      bool receives = false;
      for (const SurfaceRun& run : e.runs) {
        receives = receives || run.key.pass == RenderPass::OPAQUE || run.key.pass == RenderPass::SCISSOR;
      }
      if (receives) {
        const glm::vec3 c = m.bounds.center();
        const glm::vec3 ext = m.bounds.extent();
        const float depth = glm::dot(f, c - _camera_pos);
        const float reach = std::fabs(f.x) * ext.x + std::fabs(f.y) * ext.y + std::fabs(f.z) * ext.z;
        _receiver_near = std::min(_receiver_near, depth - reach);
        _receiver_far = std::max(_receiver_far, depth + reach);
        _receiver_low = std::min(_receiver_low, m.bounds.min.y);
        _receiver_high = std::max(_receiver_high, m.bounds.max.y);
      }
    }
    if (e.has_proxy && !m.identity && _level.proxy_pixels > 0.0F) {
      const glm::vec3 c = m.bounds.center();
      const float depth = glm::dot(f, c - _camera_pos);
      if (shows_as_proxy(glm::length(m.bounds.extent()), depth, _pixels_per_metre, _level.proxy_pixels)) {
        DrawRequest q;
        q.geometry = static_cast<std::uint32_t>(g);
        q.run = GlGeometry::PROXY_RUN;
        q.key = e.proxy_key;
        q.instance = instance;
        q.depth = depth;
        unordered.push_back(q);
        const glm::vec3 ext = m.bounds.extent();
        const float reach = std::fabs(f.x) * ext.x + std::fabs(f.y) * ext.y + std::fabs(f.z) * ext.z;
        _receiver_near = std::min(_receiver_near, depth - reach);
        _receiver_far = std::max(_receiver_far, depth + reach);
        _receiver_low = std::min(_receiver_low, m.bounds.min.y);
        _receiver_high = std::max(_receiver_high, m.bounds.max.y);
        ++_stats.proxies;
        continue;
      }
    }
    for (std::uint32_t r = 0; r < e.runs.size(); ++r) {
      // A cluster of a big mesh is culled on its own.
      const Aabb bounds = !e.clustered ? m.bounds : m.identity ? e.run_bounds[r] : e.run_bounds[r].transformed(m.world);
      if (e.clustered && !frustum.intersects(bounds)) continue;
      // A group of faces seen only from behind would all be culled after their vertices
      // were shaded; a software rasteriser pays for every one of them.
      if (e.clustered && m.identity && !can_face(e.run_facing[r], bounds, _camera_pos)) continue;
      const glm::vec3 c = bounds.center();
      const glm::vec3 ext = bounds.extent();
      const float depth = glm::dot(f, c - _camera_pos);
      const float reach = std::fabs(f.x) * ext.x + std::fabs(f.y) * ext.y + std::fabs(f.z) * ext.z;
      bool receives = false;
      DrawRequest q;
      q.geometry = static_cast<std::uint32_t>(g);
      q.run = r;
      q.key = e.runs[r].key;
      q.instance = instance;
      q.depth = depth;
      q.identity = m.identity;
      switch (q.key.pass) {
        case RenderPass::OPAQUE:
        case RenderPass::SCISSOR:
          receives = true;
          unordered.push_back(q);
          break;
        case RenderPass::ADDITIVE: unordered.push_back(q); break;
        case RenderPass::ALPHA: alpha.push_back(q); break;
        case RenderPass::MIST: mist.push_back(q); break;
      }
      if (receives && !e.whole_receiver) {
        _receiver_near = std::min(_receiver_near, depth - reach);
        _receiver_far = std::max(_receiver_far, depth + reach);
        _receiver_low = std::min(_receiver_low, bounds.min.y);
        _receiver_high = std::max(_receiver_high, bounds.max.y);
      }
    }
  }
  _mist_weight = 1.0F;
  const auto sheets = static_cast<std::size_t>(std::max(1, _level.mist_sheets));
  if (mist.size() > sheets) {
    // Fewer sheets, spread evenly from the lowest to the highest, each as opaque as the ones
    // it stands for together.
    std::vector<std::pair<float, std::size_t>> by_height;
    for (std::size_t i = 0; i < mist.size(); ++i) {
      by_height.emplace_back(_cpu_instances[mist[i].instance].rows[7], i);
    }
    std::stable_sort(by_height.begin(), by_height.end());
    std::vector<DrawRequest> kept;
    const std::size_t n = by_height.size();
    for (std::size_t j = 0; j < sheets; ++j) {
      const std::size_t pick = sheets == 1 ? n / 2 : (j * (n - 1) + (sheets - 1) / 2) / (sheets - 1);
      kept.push_back(mist[by_height[pick].second]);
    }
    _mist_weight = static_cast<float>(n) / static_cast<float>(sheets);
    mist = std::move(kept);
  }
  _main_unordered.list = build_batches(std::move(unordered), false);
  _main_alpha.list = build_batches(std::move(alpha), true);
  _main_mist.list = build_batches(std::move(mist), true);
}

void GlRenderer::_prepare_shadows(const glm::mat4& view, const glm::mat4& proj, const Camera& camera) {
  _cascade_count = 0;
  for (View& v : _cascade_views) v.list = BatchList{};
  if (_suns.empty() || !_suns[0].shadow || _level.cascades <= 0 || _receiver_far <= _receiver_near) return;
  const SunLight& sun = _suns[0];
  const float max_distance = std::min(sun.shadow_max_distance, static_cast<float>(camera.far_clip));
  const float z0 = std::max(static_cast<float>(camera.near_clip), _receiver_near);
  const float z1 = std::min(max_distance, _receiver_far);
  if (!(z1 > z0)) return;
  const int count = sun.shadow_splits <= 1 || _level.cascades <= 1 ? 1 : 2;
  const std::vector<float> splits = Cascades::splits(z0, z1, count, _settings.cascade_split_mix);
  const int map_size = _targets.shadow_map_size();
  _cascade_count = count;
  _cascade_split = count == 1 ? z1 + 1.0F : splits[1];
  _shadow_end = max_distance;
  for (int c = 0; c < count; ++c) {
    const std::array<glm::vec3, 8> corners = Cascades::slice_corners(
        view, proj, splits[static_cast<std::size_t>(c)], splits[static_cast<std::size_t>(c) + 1]);
    const std::vector<glm::vec3> hull = Cascades::clip_to_heights(corners, _receiver_low, _receiver_high);
    _fits[static_cast<std::size_t>(c)] = Cascades::fit(hull, sun.direction, map_size);
    const Cascades::Fit& fit = _fits[static_cast<std::size_t>(c)];
    Frustum f = Frustum::from_matrix(fit.view_projection);
    f.drop(Frustum::SIDE_NEAR);
    // Beyond the first cascade, a caster under two texels across throws no shadow worth its
    // draw: at most a speck that the filter smears away.
    const float speck = c == 0 ? 0.0F : 2.0F * std::max(fit.texel.x, fit.texel.y);
    std::vector<DrawRequest> requests;
    for (std::size_t i = 0; i < _snapshot.meshes.size(); ++i) {
      const MeshInstance& m = _snapshot.meshes[i];
      const int g = _geometry_of[i];
      if (g < 0 || !m.cast_shadow) continue;
      const GlGeometry::Entry& e = _geometry.entry(g);
      if (e.shadow_runs.empty() || !f.intersects(m.bounds)) continue;
      if (!m.identity && speck > 0.0F) {
        const glm::vec3 ext = m.bounds.extent();
        if (2.0F * std::max({ext.x, ext.y, ext.z}) < speck) continue;
      }
      const std::uint32_t instance = _instance_of(i);
      for (std::uint32_t r = 0; r < e.shadow_runs.size(); ++r) {
        if (e.clustered &&
            !f.intersects(m.identity ? e.shadow_bounds[r] : e.shadow_bounds[r].transformed(m.world))) {
          continue;
        }
        DrawRequest q;
        q.geometry = static_cast<std::uint32_t>(g);
        q.run = r;
        q.key = e.shadow_runs[r].key;
        q.instance = instance;
        q.identity = m.identity;
        requests.push_back(q);
      }
    }
    _cascade_views[static_cast<std::size_t>(c)].list = build_batches(std::move(requests), false);
  }
}

void GlRenderer::_fill_frame_block(const Environment& env, const Camera& camera, const glm::mat4& view_proj,
                                   double time) {
  FrameBlock& f = _frame_block;
  f = FrameBlock{};
  f.view_proj = view_proj;
  f.inv_view_proj = glm::inverse(view_proj);
  // Cascade c's map holds the left or right half of the atlas.
  for (int c = 0; c < 2; ++c) {
    glm::mat4 bias(1.0F);
    bias = glm::translate(bias, glm::vec3(0.25F + 0.5F * static_cast<float>(c), 0.5F, 0.5F));
    bias = glm::scale(bias, glm::vec3(0.25F, 0.5F, 0.5F));
    f.shadow_matrix[c] = bias * _fits[static_cast<std::size_t>(std::min(c, std::max(0, _cascade_count - 1)))].view_projection;
  }
  f.camera_pos = glm::vec4(_camera_pos, static_cast<float>(std::fmod(time, 3600.0)));
  f.camera_forward = glm::vec4(_camera_forward, static_cast<float>(camera.far_clip));
  const int suns = static_cast<int>(std::min<std::size_t>(_suns.size(), MAX_SUNS));
  for (int i = 0; i < suns; ++i) {
    f.sun_dir[i] = glm::vec4(-_suns[static_cast<std::size_t>(i)].direction, 0.0F);
    f.sun_radiance[i] = glm::vec4(_suns[static_cast<std::size_t>(i)].radiance, 0.0F);
  }
  for (std::size_t k = 0; k < _omnis.size(); ++k) {
    const OmniLight& o = _snapshot.omnis[_omnis[k]];
    f.omni_pos[k] = glm::vec4(o.position, o.range);
    f.omni_radiance[k] = glm::vec4(o.radiance, o.attenuation);
  }
  f.counts = glm::vec4(static_cast<float>(suns), static_cast<float>(_omnis.size()), _cascade_count > 0 ? 1.0F : 0.0F,
                       env.sky_reflections ? 1.0F : 0.0F);
  const float map = static_cast<float>(_targets.shadow_map_size());
  const float blur = _suns.empty() ? 1.0F : std::max(0.0F, _suns[0].shadow_blur);
  f.cascade = glm::vec4(_cascade_split, _shadow_end, _shadow_end * 0.9F, 1.0F + 1.5F * blur);
  const auto texel_of = [this](int c) {
    const glm::vec2 t = _fits[static_cast<std::size_t>(std::clamp(c, 0, std::max(0, _cascade_count - 1)))].texel;
    return std::max(t.x, t.y);
  };
  f.shadow_texel = glm::vec4(1.0F / (2.0F * map), 1.0F / map, texel_of(0), texel_of(1));
  const auto contribution = static_cast<float>(std::clamp(env.ambient_sky_contribution, 0.0, 1.0));
  f.ambient = glm::vec4(linear(env.ambient_color) * static_cast<float>(env.ambient_energy) * (1.0F - contribution),
                        contribution);
  const auto sky_energy = static_cast<float>(env.sky_energy);
  const auto ground_energy = static_cast<float>(env.ground_energy);
  f.sky_top = glm::vec4(linear(env.sky_top_color) * sky_energy, static_cast<float>(env.sky_curve));
  f.sky_horizon = glm::vec4(linear(env.sky_horizon_color) * sky_energy, static_cast<float>(env.ground_curve));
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
  // The sky takes its share of the fog as the fog would stand at the far plane.
  const double far_fog = 1.0 - std::exp(-std::max(env.fog_density, 0.0) * camera.far_clip);
  f.fog_sky = glm::vec4(static_cast<float>(std::clamp(env.fog_sky_affect, 0.0, 1.0) * far_fog), 0.0F, 0.0F, 0.0F);
}

void GlRenderer::_fill_material_block() {
  const Material fallback;
  for (int slot = 0; slot < MaterialSlots::CAPACITY; ++slot) {
    MaterialBlock& b = _material_block[static_cast<std::size_t>(slot)];
    const std::shared_ptr<const Material> held = _slots.material_at(slot);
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
    b.params2 = glm::vec4(m.fog ? 1.0F : 0.0F, m.receive_shadows ? 1.0F : 0.0F,
                          m.alpha_scissor ? static_cast<float>(m.alpha_scissor_threshold) : 0.0F, 0.0F);
  }
}

