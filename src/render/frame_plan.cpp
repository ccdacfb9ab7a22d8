/*
 * Turns a scene snapshot and a camera into draw batches and light lists for one frame. begin,
 * prepare_geometry and cull must run in that order: begin resets the per-mesh tables,
 * prepare_geometry fills geometry_of and store, and cull reads both. Culling the main view also
 * gathers the depth and height range of the visible receivers, which then bounds the cascades and
 * places the point round which lamps are chosen. The main view and the shadow passes share one
 * instances array through instance_of, so a mesh drawn in several of them is stored once.
 */
#include "render/frame_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "render/clusters.h"
#include "render/proxy_box.h"
#include "scene/camera.h"

namespace {

// How far a box reaches along the view direction f either side of its centre.
float reach_along(const glm::vec3& f, const glm::vec3& ext) {
  // Projects the half extents onto f; the absolute values pick the corner farthest along it. With
  // f = (0.6, 0, -0.8) and ext = (1, 2, 5) the reach is 0.6 + 0 + 4 = 4.6.
  return std::fabs(f.x) * ext.x + std::fabs(f.y) * ext.y + std::fabs(f.z) * ext.z;
}

}  // namespace

void FramePlan::begin(const SceneSnapshot& of, const Camera& camera, const glm::vec2& viewport,
                      const glm::ivec2& scene_size) {
  snapshot = &of;
  view = camera.view_matrix();
  proj = camera.projection_matrix(viewport);
  camera_pos = camera.global_position();
  camera_forward = -camera.global_basis()[2];
  // Clip space spans two units over the height, hence the half: with proj[1][1] = 1 and a height
  // of 1080, a metre at one metre's depth covers 540 pixels.
  pixels_per_metre = proj[1][1] * 0.5F * static_cast<float>(scene_size.y);
  geometry_of.resize(of.meshes.size());
  // Last frame's indices would point into the instances cleared below, so each mesh goes back to
  // -1.
  instance_index.assign(of.meshes.size(), -1);
  instances.clear();
  proxies = 0;
}

void FramePlan::prepare_geometry(GeometryStore& geometry, MaterialSlots& slots, std::uint64_t frame) {
  store = &geometry;
  for (std::size_t i = 0; i < snapshot->meshes.size(); ++i) {
    geometry_of[i] = geometry.prepare(*snapshot->meshes[i].mesh, slots, frame, snapshot->meshes[i].identity);
  }
}

void FramePlan::cull(const Camera& camera, const Quality::Level& level, float cascade_split_mix, int shadow_map_size) {
  // The shadows need suns[0] from this sort and the receiver range from _prepare_views, so both
  // run before them.
  _order_suns();
  _prepare_views(level);
  _prepare_shadows(camera, level, cascade_split_mix, shadow_map_size);
  // Without receivers, receiver_far stays 0 and receiver_near stays at the largest float, so the
  // lamps are chosen round a point 30 ahead of the camera.
  const float mid = (receiver_far > receiver_near) ? 0.5F * (receiver_near + receiver_far) : 30.0F;
  omnis = select_omni_lights(snapshot->omnis, Frustum::from_matrix(proj * view), camera_pos + camera_forward * mid,
                             MAX_OMNIS);
}

std::uint32_t FramePlan::instance_of(std::size_t mesh_index) {
  std::int64_t& slot = instance_index[mesh_index];
  if (slot >= 0) return static_cast<std::uint32_t>(slot);
  const MeshInstance& m = snapshot->meshes[mesh_index];
  GpuInstance g{};
  for (int row = 0; row < 3; ++row) {
    // glm matrices are column-major, so the indices swap to give three rows of four, with the
    // translation in elements 3, 7 and 11.
    for (int col = 0; col < 4; ++col) g.rows[row * 4 + col] = m.world[col][row];
  }
  for (int k = 0; k < 4; ++k) g.tint[k] = m.tint[k];
  slot = static_cast<std::int64_t>(instances.size());
  instances.push_back(g);
  return static_cast<std::uint32_t>(slot);
}

void FramePlan::_order_suns() {
  // The brightest shadow caster first (it alone gets the cascades), then the others.
  suns = snapshot->suns;
  std::stable_sort(suns.begin(), suns.end(), [](const SunLight& a, const SunLight& b) {
    if (a.shadow != b.shadow) return a.shadow;
    return luminance(a.radiance) > luminance(b.radiance);
  });
  // Cut after sorting, so the lowest ranked are dropped; a dim shadow caster outlasts a brighter
  // sun without shadows.
  if (suns.size() > MAX_SUNS) suns.resize(MAX_SUNS);
}

void FramePlan::_receive(const Aabb& bounds, float depth, float reach) {
  receiver_near = std::min(receiver_near, depth - reach);
  receiver_far = std::max(receiver_far, depth + reach);
  receiver_low = std::min(receiver_low, bounds.min.y);
  receiver_high = std::max(receiver_high, bounds.max.y);
}

void FramePlan::_prepare_views(const Quality::Level& level) {
  const Frustum frustum = Frustum::from_matrix(proj * view);
  std::vector<DrawRequest> unordered;
  std::vector<DrawRequest> alpha;
  std::vector<DrawRequest> mist;
  receiver_near = std::numeric_limits<float>::max();
  receiver_far = 0.0F;
  receiver_low = std::numeric_limits<float>::max();
  receiver_high = -std::numeric_limits<float>::max();
  const glm::vec3 f = camera_forward;
  for (std::size_t i = 0; i < snapshot->meshes.size(); ++i) {
    const MeshInstance& m = snapshot->meshes[i];
    const int g = geometry_of[i];
    if (g < 0 || !frustum.intersects(m.bounds)) continue;
    const GeometryStore::Entry& e = store->entry(g);
    const std::uint32_t instance = instance_of(i);
    // Such a mesh widens the receiver range once, with its whole bounds, provided some run is
    // opaque or scissor; the run loop below then leaves the range alone.
    if (e.whole_receiver) {
      bool receives = false;
      for (const SurfaceRun& run : e.runs) {
        receives = receives || run.key.pass == RenderPass::OPAQUE || run.key.pass == RenderPass::SCISSOR;
      }
      if (receives) {
        const float depth = glm::dot(f, m.bounds.center() - camera_pos);
        _receive(m.bounds, depth, reach_along(f, m.bounds.extent()));
      }
    }
    if (e.has_proxy && !m.identity && level.proxy_pixels > 0.0F) {
      const float depth = glm::dot(f, m.bounds.center() - camera_pos);
      if (shows_as_proxy(glm::length(m.bounds.extent()), depth, pixels_per_metre, level.proxy_pixels)) {
        DrawRequest q;
        q.geometry = static_cast<std::uint32_t>(g);
        q.run = GeometryStore::PROXY_RUN;
        q.key = e.proxy_key;
        q.instance = instance;
        q.depth = depth;
        unordered.push_back(q);
        _receive(m.bounds, depth, reach_along(f, m.bounds.extent()));
        ++proxies;
        continue;
      }
    }
    for (std::uint32_t r = 0; r < e.runs.size(); ++r) {
      // A cluster of a big mesh is culled on its own.
      const Aabb bounds = !e.clustered ? m.bounds : m.identity ? e.run_bounds[r] : e.run_bounds[r].transformed(m.world);
      if (e.clustered && !frustum.intersects(bounds)) continue;
      // A group of faces seen only from behind would all be culled after their vertices
      // were shaded; a software rasteriser pays for every one of them.
      if (e.clustered && m.identity && !can_face(e.run_facing[r], bounds, camera_pos)) continue;
      const float depth = glm::dot(f, bounds.center() - camera_pos);
      bool receives = false;
      DrawRequest q;
      q.geometry = static_cast<std::uint32_t>(g);
      q.run = r;
      q.key = e.runs[r].key;
      q.instance = instance;
      q.depth = depth;
      q.identity = m.identity;
      // Only opaque and scissor runs stretch the range the cascades are fitted to; additive ones
      // share the unordered list but do not count as receivers.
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
      if (receives && !e.whole_receiver) _receive(bounds, depth, reach_along(f, bounds.extent()));
    }
  }
  _thin_mist(mist, level.mist_sheets);
  main_unordered = build_batches(std::move(unordered), false);
  main_alpha = build_batches(std::move(alpha), true);
  main_mist = build_batches(std::move(mist), true);
}

void FramePlan::_thin_mist(std::vector<DrawRequest>& mist, int level_sheets) {
  mist_weight = 1.0F;
  const auto sheets = static_cast<std::size_t>(std::max(1, level_sheets));
  if (mist.size() <= sheets) return;
  // Fewer sheets, spread evenly from the lowest to the highest, each as opaque as the ones
  // it stands for together.
  std::vector<std::pair<float, std::size_t>> by_height;
  // rows[7] is the vertical translation of the instance's matrix, so this sorts by height, with
  // the position in the list breaking ties.
  for (std::size_t i = 0; i < mist.size(); ++i) by_height.emplace_back(instances[mist[i].instance].rows[7], i);
  std::stable_sort(by_height.begin(), by_height.end());
  std::vector<DrawRequest> kept;
  const std::size_t n = by_height.size();
  for (std::size_t j = 0; j < sheets; ++j) {
    // Rounds to the nearest step and keeps both ends: 10 sheets cut to 4 pick 0, 3, 6 and 9, and
    // mist_weight becomes 2.5. A single sheet takes the middle one, as the general formula would
    // divide by zero.
    const std::size_t pick = sheets == 1 ? n / 2 : (j * (n - 1) + (sheets - 1) / 2) / (sheets - 1);
    kept.push_back(mist[by_height[pick].second]);
  }
  mist_weight = static_cast<float>(n) / static_cast<float>(sheets);
  mist = std::move(kept);
}

void FramePlan::_prepare_shadows(const Camera& camera, const Quality::Level& level, float split_mix, int map_size) {
  cascade_count = 0;
  // Cleared before the early returns, so a frame without shadows does not keep the last frame's
  // casters. The fits and cascade_split do keep old values, and cascade_count tells which are
  // current.
  for (BatchList& list : cascade_lists) list = BatchList{};
  if (suns.empty() || !suns[0].shadow || level.cascades <= 0 || receiver_far <= receiver_near) return;
  const SunLight& sun = suns[0];
  const float max_distance = std::min(sun.shadow_max_distance, static_cast<float>(camera.far_clip));
  // A box reaching behind the camera makes receiver_near negative, hence the clamp to the near
  // plane.
  const float z0 = std::max(static_cast<float>(camera.near_clip), receiver_near);
  const float z1 = std::min(max_distance, receiver_far);
  if (!(z1 > z0)) return;
  const int count = sun.shadow_splits <= 1 || level.cascades <= 1 ? 1 : 2;
  const std::vector<float> splits = Cascades::splits(z0, z1, count, split_mix);
  cascade_count = count;
  cascade_split = count == 1 ? z1 + 1.0F : splits[1];
  shadow_end = max_distance;
  for (int c = 0; c < count; ++c) {
    const std::array<glm::vec3, 8> corners = Cascades::slice_corners(
        view, proj, splits[static_cast<std::size_t>(c)], splits[static_cast<std::size_t>(c) + 1]);
    const std::vector<glm::vec3> hull = Cascades::clip_to_heights(corners, receiver_low, receiver_high);
    fits[static_cast<std::size_t>(c)] = Cascades::fit(hull, sun.direction, map_size);
    const Cascades::Fit& fit = fits[static_cast<std::size_t>(c)];
    Frustum f = Frustum::from_matrix(fit.view_projection);
    // A caster between the sun and the slice lies beyond the near side yet still throws its shadow
    // in, so that plane must not cull it.
    f.drop(Frustum::SIDE_NEAR);
    // Beyond the first cascade, a caster under two texels across throws no shadow worth its
    // draw: at most a speck that the filter smears away.
    const float speck = c == 0 ? 0.0F : 2.0F * std::max(fit.texel.x, fit.texel.y);
    cascade_lists[static_cast<std::size_t>(c)] = build_batches(_casters_in(f, speck), false);
  }
}

std::vector<DrawRequest> FramePlan::_casters_in(const Frustum& f, float speck) {
  std::vector<DrawRequest> requests;
  for (std::size_t i = 0; i < snapshot->meshes.size(); ++i) {
    const MeshInstance& m = snapshot->meshes[i];
    const int g = geometry_of[i];
    if (g < 0 || !m.cast_shadow) continue;
    const GeometryStore::Entry& e = store->entry(g);
    if (e.shadow_runs.empty() || !f.intersects(m.bounds)) continue;
    // The extents are half sizes, hence the doubling: with texels of 0.05 the speck is 0.1, and a
    // box 0.08 across is skipped. Identity meshes are exempt.
    if (!m.identity && speck > 0.0F) {
      const glm::vec3 ext = m.bounds.extent();
      if (2.0F * std::max({ext.x, ext.y, ext.z}) < speck) continue;
    }
    // This may append an instance for a mesh outside the main view, so instances is complete only
    // once the cascades are done.
    const std::uint32_t instance = instance_of(i);
    for (std::uint32_t r = 0; r < e.shadow_runs.size(); ++r) {
      if (e.clustered && !f.intersects(m.identity ? e.shadow_bounds[r] : e.shadow_bounds[r].transformed(m.world))) {
        continue;
      }
      DrawRequest q;
      q.geometry = static_cast<std::uint32_t>(g);
      // Here the run indexes shadow_runs, whereas main view requests index runs.
      q.run = r;
      q.key = e.shadow_runs[r].key;
      q.instance = instance;
      q.identity = m.identity;
      requests.push_back(q);
    }
  }
  return requests;
}
