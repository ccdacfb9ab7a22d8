// GlRenderer: the OpenGL implementation of Renderer, made by create_gl_renderer. Internal to
// the render module; its work is spread over three files:
//   gl_renderer.cpp       set-up and the frame: snapshot, geometry, instances, statistics;
//   gl_render_prepare.cpp what each view draws (culling, batching, shadow cascades) and the
//                         per-frame uniform blocks;
//   gl_render_passes.cpp  the GL passes: shadows, scene, glow, tone mapping.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/batches.h"
#include "render/cascades.h"
#include "render/frame_plan.h"
#include "render/gl.h"
#include "render/gl_font_texture.h"
#include "render/gl_geometry.h"
#include "render/gl_overlay.h"
#include "render/gl_targets.h"
#include "render/gl_textures.h"
#include "render/gl_ui.h"
#include "render/material_slots.h"
#include "render/quality.h"
#include "render/renderer.h"
#include "render/scene_snapshot.h"

class Camera;

namespace GlRender {

using Clock = std::chrono::steady_clock;

constexpr int MAX_SUNS = FramePlan::MAX_SUNS;
constexpr std::size_t MAX_OMNIS = FramePlan::MAX_OMNIS;
// Texture units, the same in every program.
constexpr GLint UNIT_ALBEDO = 0;
constexpr GLint UNIT_SHADOW = 1;
constexpr GLint UNIT_STARS = 2;
constexpr GLint UNIT_NOISE = 3;
constexpr GLint UNIT_GROUND = 4;
constexpr GLuint BLOCK_FRAME = 0;
constexpr GLuint BLOCK_MATERIALS = 1;

// The Frame uniform block of the shaders, in std140 layout (mat4 and vec4 only).
struct FrameBlock {
  glm::mat4 view_proj;
  glm::mat4 inv_view_proj;
  glm::mat4 shadow_matrix[2];
  glm::vec4 camera_pos;
  glm::vec4 camera_forward;
  glm::vec4 sun_dir[MAX_SUNS];
  glm::vec4 sun_radiance[MAX_SUNS];
  glm::vec4 omni_pos[MAX_OMNIS];
  glm::vec4 omni_radiance[MAX_OMNIS];
  glm::vec4 counts;
  glm::vec4 cascade;
  glm::vec4 shadow_texel;
  glm::vec4 ambient;
  glm::vec4 sky_top;
  glm::vec4 sky_horizon;
  glm::vec4 ground_horizon;
  glm::vec4 ground_bottom;
  glm::vec4 star_tint;
  glm::vec4 fog_color;
  glm::vec4 fog;
  glm::vec4 fog_sky;
};

struct MaterialBlock {
  glm::vec4 albedo;
  glm::vec4 emission;
  glm::vec4 params;
  glm::vec4 params2;
};

inline glm::vec3 linear(const Color& c) {
  const Color l = c.to_linear();
  return {l.r, l.g, l.b};
}

struct Program {
  GLuint id = 0;
  GLint light_view_proj = -1;
};

struct MistUniforms {
  GLint map_size = -1;
  GLint mist_color = -1;
  GLint density = -1;
  GLint base_height = -1;
  GLint span = -1;
  GLint wind = -1;
  GLint sheet_weight = -1;
};

}  // namespace GlRender

class GlRenderer final : public Renderer {
 public:
  using Clock = GlRender::Clock;

  explicit GlRenderer(const RenderSettings& settings);
  ~GlRenderer() override;

  bool init(std::string* error);
  bool restart_after_context_loss(std::string* error) override;
  void begin_frame() override {
    _frame_start = Clock::now();
    _frame_started = true;
  }
  bool draw(SceneTree& tree, const Environment& environment, const RenderView& view) override;
  const FrameStats& last_stats() const override { return _stats; }
  std::string stats_summary() const override { return _reporter.summary(); }
  void set_quality(Quality::Choice choice) override;
  const std::vector<StartupStep>& startup_steps() const override { return _startup; }
  bool has_drawn_view() const override { return _view_drawn; }

 private:
  // One batched view: the batches and where their instances start in the instance buffer.
  struct View {
    BatchList list;
    std::vector<std::size_t> first_instance;
  };

  // When the first view's meshes were uploaded, on the frame that first shows a level.
  struct UploadTimes {
    bool first_view = false;
    Clock::time_point start;
    Clock::time_point end;
  };

  // The parts of a frame, in order: the quality level and the targets it draws into (false
  // when they cannot be had), the snapshot's uploads and everything the GPU reads (views,
  // cascades, lights, instances, uniform blocks), those sent, the draws, the frame's
  // statistics and upkeep.
  bool _begin_frame_targets(const Environment& environment, const glm::ivec2& size, glm::ivec2* scene_size);
  void _draw_without_camera(const Environment& environment, const RenderView& view);
  UploadTimes _upload_meshes();
  UploadTimes _prepare_frame(const Environment& environment, const RenderView& view, const Camera& camera,
                             const glm::ivec2& scene_size);
  void _send_frame_buffers();
  void _issue_frame(const Environment& environment, const RenderView& view, const Camera& camera,
                    const glm::ivec2& scene_size);
  void _end_frame(Clock::time_point start, const UploadTimes& uploads);
  void _fill_frame_block(const Environment& env, const Camera& camera, const glm::mat4& view_proj, double time);
  void _fill_material_block();
  void _place_instances(View& v);
  GLuint _texture_of(std::uint64_t id);
  void _apply_state(const StateKey& key);
  void _draw_batch(const View& v, std::size_t b, bool shadow_ranges);
  void _draw_pass(const View& v, RenderPass pass);
  void _draw_shadows();
  void _draw_scene(const Environment& env, const glm::ivec2& size);
  void _draw_glow(const Environment& env);
  void _draw_tonemap(const Environment& env, const glm::ivec2& scene_size, const glm::ivec2& window_size);
  // The quality level for this frame: the governor fed with the last frames' costs.
  const Quality::Level& _choose_quality();
  void _begin_gpu_timer();
  void _end_gpu_timer();
  void _draw_ui(const RenderView& view);
  void _use_mist(const Material& m);
  // Every GL object of the renderer, made in the current context: the programs of the level
  // in force, buffers, the shared geometry buffers with room for vertices, textures, targets.
  // With steps, what each part took goes there.
  bool _make_gl_objects(std::size_t vertices, std::vector<StartupStep>* steps, std::string* error);
  // Drops every GL name without deleting it (render/renderer.h, restart_after_context_loss).
  void _forget_gl_objects();
  // Builds the surface programs of a feature set unless they are built; false when they cannot be.
  bool _build_surfaces(const Quality::ShaderFeatures& features, std::string* error);
  void _report_gl_errors();
  void _fail_once(const std::string& what);

  RenderSettings _settings;
  bool _stats_on;
  GlGeometry _geometry;
  GlTextures _textures;
  GlTargets _targets;
  GlFontTexture _font;  // before the two passes that draw with it, so it outlives them
  GlOverlay _overlay;
  GlUi _ui;
  MaterialSlots _slots;
  SceneSnapshot _snapshot;

  // The surface programs of each shader feature set (Quality::ShaderFeatures): the start
  // level's are built with the others, the rest when a level first needs them.
  struct SurfacePrograms {
    GLuint opaque = 0;
    GLuint scissor = 0;
    GLuint additive = 0;
  };
  std::array<SurfacePrograms, Quality::FEATURE_SETS> _surfaces{};
  int _surface_set = 0;  // the set this frame draws with
  int _fallback_set = 0;  // the start level's, built with the renderer
  std::string _prefix;   // every program's version line
  GlRender::Program _mist;
  GlRender::MistUniforms _mist_uniforms;
  GlRender::Program _shadow;
  GlRender::Program _shadow_scissor;
  GLuint _sky = 0;
  GLuint _glow_first = 0;
  GLuint _glow_down = 0;
  GLuint _glow_up = 0;
  GLuint _tonemap = 0;
  GLuint _tonemap_dither = 0;  // straight to the window when not smoothing edges
  GLuint _fxaa = 0;
  GLuint _frame_ubo = 0;
  GLuint _material_ubo = 0;
  GLuint _instance_buffer = 0;
  std::size_t _instance_capacity = 0;
  GLuint _empty_vao = 0;

  // Per frame.
  std::uint64_t _frame = 0;
  FramePlan _plan;  // what the frame draws, worked out before the first GL command
  std::vector<GpuInstance> _gpu_instances;
  std::unordered_map<std::uint64_t, GLuint> _frame_textures;
  View _main_unordered;
  View _main_alpha;
  View _main_mist;
  std::array<View, 2> _cascade_views;
  GlRender::FrameBlock _frame_block{};
  std::array<GlRender::MaterialBlock, MaterialSlots::CAPACITY> _material_block{};

  // Quality: the level in force and what its frames cost.
  Quality::Governor _governor;
  Quality::Level _level;
  bool _glow_on = true;
  static constexpr int TIMER_QUERIES = 4;
  std::array<GLuint, TIMER_QUERIES> _timers{};
  std::array<bool, TIMER_QUERIES> _timer_pending{};
  int _timer_next = 0;
  bool _timer_running = false;
  double _reporter_last_cpu = 0.0;  // the last frame's cpu_ms
  double _gpu_ms = -1.0;  // the latest measured GPU time of a frame; -1 without timer queries
  Clock::time_point _last_draw{};
  bool _drawn_before = false;

  std::vector<StartupStep> _startup;  // set-up, then the first view's frame
  bool _view_drawn = false;
  FrameStats _stats;
  StatsReporter _reporter;
  Clock::time_point _frame_start;
  bool _frame_started = false;
  Clock::time_point _created = Clock::now();
  std::string _reported;
  int _gl_error_reports = 0;
};
