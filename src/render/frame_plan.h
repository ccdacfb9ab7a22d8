// FramePlan: the CPU side of one frame of the 3D view, without GL: each snapshot mesh's
// geometry (built or refreshed in the GeometryStore), the main view culled and batched per
// pass, the suns in order, the shadow cascades fitted round the visible receivers with their
// casters culled and batched against each cascade's own light-space box, and the lamps that
// light the view. The GL renderer draws from it; the frame benchmark times exactly this.
//
//   plan.begin(snapshot, camera, viewport, scene_size);
//   plan.prepare_geometry(store, slots, frame);
//   plan.cull(camera, level, cascade_split_mix, shadow_map_size);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/batches.h"
#include "render/cascades.h"
#include "render/geometry_store.h"
#include "render/material_slots.h"
#include "render/quality.h"
#include "render/scene_snapshot.h"

class Camera;

inline float luminance(const glm::vec3& c) { return 0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b; }

class FramePlan {
 public:
  static constexpr int MAX_SUNS = 2;
  static constexpr std::size_t MAX_OMNIS = 8;

  // Starts a frame of the snapshot (which must outlive it) seen through camera over a viewport
  // of drawable pixels, the 3D view drawn at scene_size.
  void begin(const SceneSnapshot& snapshot, const Camera& camera, const glm::vec2& viewport,
             const glm::ivec2& scene_size);
  // The geometry of every mesh of the snapshot, built where it changed (geometry_of).
  void prepare_geometry(GeometryStore& store, MaterialSlots& slots, std::uint64_t frame);
  // The views of the frame at a quality level: the main view's batches, the suns, the
  // cascades (of shadow_map_size texels square each) and their batches, the lamps.
  void cull(const Camera& camera, const Quality::Level& level, float cascade_split_mix, int shadow_map_size);

  // The instance a mesh draws with, made the first time it is asked for.
  std::uint32_t instance_of(std::size_t mesh_index);

  const SceneSnapshot* snapshot = nullptr;
  const GeometryStore* store = nullptr;
  glm::mat4 view{1.0F};
  glm::mat4 proj{1.0F};
  glm::vec3 camera_pos{0.0F};
  glm::vec3 camera_forward{0.0F, 0.0F, -1.0F};
  float pixels_per_metre = 0.0F;  // of the 3D view, across one metre at one metre's depth

  std::vector<int> geometry_of;              // per snapshot mesh
  std::vector<std::int64_t> instance_index;  // per snapshot mesh, -1 until needed
  std::vector<GpuInstance> instances;        // in the order they were first asked for

  BatchList main_unordered;
  BatchList main_alpha;
  BatchList main_mist;
  float mist_weight = 1.0F;  // opacity exponent of each mist sheet drawn
  int proxies = 0;           // models drawn as their stand-in boxes

  float receiver_near = 0.0F;
  float receiver_far = 0.0F;
  float receiver_low = 0.0F;  // heights of the visible receivers
  float receiver_high = 0.0F;
  std::vector<SunLight> suns;  // the brightest shadow caster first, at most MAX_SUNS
  std::array<BatchList, 2> cascade_lists;
  std::array<Cascades::Fit, 2> fits{};
  int cascade_count = 0;
  float cascade_split = 0.0F;
  float shadow_end = 0.0F;
  std::vector<std::size_t> omnis;  // into the snapshot's, at most MAX_OMNIS

 private:
  void _order_suns();
  void _prepare_views(const Quality::Level& level);
  void _thin_mist(std::vector<DrawRequest>& mist, int sheets);
  void _prepare_shadows(const Camera& camera, const Quality::Level& level, float split_mix, int map_size);
  std::vector<DrawRequest> _casters_in(const Frustum& box, float speck);
  void _receive(const Aabb& bounds, float depth, float reach);
};
