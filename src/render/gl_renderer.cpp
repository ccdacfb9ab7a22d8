// The OpenGL renderer: one frame is
//   1. the scene snapshot, culled per view, batched per pass (render/batches.h);
//   2. the two shadow cascades of the brightest shadow-casting sun or moon;
//   3. the HDR scene: opaque, alpha-cut, the sky, blended far to near, additive light pools,
//      the mist sheets;
//   4. glow: what exceeds the threshold, blurred down a chain of half-size levels and back;
//   5. tone mapping into the window, then labels and sprites on top.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/batches.h"
#include "render/cascades.h"
#include "render/gl_geometry.h"
#include "render/gl_overlay.h"
#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "render/gl_targets.h"
#include "render/gl_textures.h"
#include "render/material_slots.h"
#include "render/renderer.h"
#include "render/scene_snapshot.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MAX_SUNS = 2;
constexpr std::size_t MAX_OMNIS = 8;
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

glm::vec3 linear(const Color& c) {
  const Color l = c.to_linear();
  return {l.r, l.g, l.b};
}

float luminance(const glm::vec3& c) { return 0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b; }

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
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
};

class GlRenderer final : public Renderer {
 public:
  explicit GlRenderer(const RenderSettings& settings)
      : _settings(settings), _stats_on(settings.stats_to_stderr || env_flag("HOBRANE_STATS")) {}
  ~GlRenderer() override;

  bool init(std::string* error);
  void begin_frame() override {
    _frame_start = Clock::now();
    _frame_started = true;
  }
  bool draw(SceneTree& tree, const Environment& environment, const RenderView& view) override;
  const FrameStats& last_stats() const override { return _stats; }
  std::string stats_summary() const override { return _reporter.summary(); }

 private:
  // One batched view: the batches and where their instances start in the instance buffer.
  struct View {
    BatchList list;
    std::vector<std::size_t> first_instance;
  };

  void _prepare_views(const glm::mat4& view, const glm::mat4& proj);
  void _prepare_shadows(const glm::mat4& view, const glm::mat4& proj, const Camera& camera);
  void _fill_frame_block(const Environment& env, const Camera& camera, const glm::mat4& view_proj, double time);
  void _fill_material_block();
  void _place_instances(View& v);
  std::uint32_t _instance_of(std::size_t mesh_index);
  GLuint _texture_of(std::uint64_t id);
  void _apply_state(const StateKey& key);
  void _draw_batch(const View& v, std::size_t b, bool shadow_ranges);
  void _draw_pass(const View& v, RenderPass pass);
  void _draw_shadows();
  void _draw_scene(const Environment& env, const glm::ivec2& size);
  void _draw_glow(const Environment& env);
  void _draw_tonemap(const Environment& env, const glm::ivec2& size);
  void _use_mist(const Material& m);
  void _report_gl_errors();
  void _fail_once(const std::string& what);

  RenderSettings _settings;
  bool _stats_on;
  GlGeometry _geometry;
  GlTextures _textures;
  GlTargets _targets;
  GlOverlay _overlay;
  MaterialSlots _slots;
  SceneSnapshot _snapshot;

  Program _surface;
  Program _surface_scissor;
  Program _surface_additive;
  Program _mist;
  MistUniforms _mist_uniforms;
  Program _shadow;
  Program _shadow_scissor;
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
  std::vector<int> _geometry_of;           // per snapshot mesh
  std::vector<std::int64_t> _instance_index;  // per snapshot mesh, -1 until needed
  std::vector<GpuInstance> _cpu_instances;
  std::vector<GpuInstance> _gpu_instances;
  std::unordered_map<std::uint64_t, GLuint> _frame_textures;
  View _main_unordered;
  View _main_alpha;
  View _main_mist;
  std::array<View, 2> _cascade_views;
  std::array<Cascades::Fit, 2> _fits{};
  int _cascade_count = 0;
  float _cascade_split = 0.0F;
  float _shadow_end = 0.0F;
  float _receiver_near = 0.0F;
  float _receiver_far = 0.0F;
  float _receiver_low = 0.0F;   // heights of the visible receivers
  float _receiver_high = 0.0F;
  std::vector<SunLight> _suns;
  std::vector<std::size_t> _omnis;
  glm::vec3 _camera_pos{0.0F};
  glm::vec3 _camera_forward{0.0F, 0.0F, -1.0F};
  FrameBlock _frame_block{};
  std::array<MaterialBlock, MaterialSlots::CAPACITY> _material_block{};

  FrameStats _stats;
  StatsReporter _reporter;
  Clock::time_point _frame_start;
  bool _frame_started = false;
  Clock::time_point _created = Clock::now();
  std::string _reported;
  int _gl_error_reports = 0;
};

GlRenderer::~GlRenderer() {
  const GLuint programs[] = {_surface.id, _surface_scissor.id, _surface_additive.id, _mist.id, _shadow.id,
                             _shadow_scissor.id, _sky, _glow_first, _glow_down, _glow_up, _tonemap,
                             _tonemap_dither, _fxaa};
  for (const GLuint p : programs) {
    if (p != 0) glDeleteProgram(p);
  }
  const GLuint buffers[] = {_frame_ubo, _material_ubo, _instance_buffer};
  for (const GLuint b : buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_empty_vao != 0) glDeleteVertexArrays(1, &_empty_vao);
}

bool GlRenderer::init(std::string* error) {
  const std::string prefix = GlProgram::version_prefix(false);
  using namespace GlShaders;
  const auto surface = [&](const char* defines, Program& out) {
    out.id = GlProgram::build(prefix, defines, {FRAME_BLOCK, COLOR, SURFACE_VS}, {FRAME_BLOCK, COLOR, SKY, SURFACE_FS},
                              error);
    return out.id != 0;
  };
  if (!surface("", _surface) || !surface("#define ALPHA_SCISSOR\n", _surface_scissor) ||
      !surface("#define ADDITIVE\n", _surface_additive)) {
    return false;
  }
  _mist.id = GlProgram::build(prefix, "", {FRAME_BLOCK, COLOR, SURFACE_VS}, {FRAME_BLOCK, MIST_FS}, error);
  _shadow.id = GlProgram::build(prefix, "", {SHADOW_VS}, {SHADOW_FS}, error);
  _shadow_scissor.id = GlProgram::build(prefix, "#define ALPHA_SCISSOR\n", {SHADOW_VS}, {SHADOW_FS}, error);
  _sky = GlProgram::build(prefix, "", {FULLSCREEN_VS}, {FRAME_BLOCK, COLOR, SKY, SKY_FS}, error);
  _glow_first = GlProgram::build(prefix, "#define THRESHOLD\n", {FULLSCREEN_VS}, {GLOW_DOWN_FS}, error);
  _glow_down = GlProgram::build(prefix, "", {FULLSCREEN_VS}, {GLOW_DOWN_FS}, error);
  _glow_up = GlProgram::build(prefix, "", {FULLSCREEN_VS}, {GLOW_UP_FS}, error);
  _tonemap = GlProgram::build(prefix, "", {FULLSCREEN_VS}, {COLOR, TONEMAP_FS}, error);
  _tonemap_dither = GlProgram::build(prefix, "#define DITHER\n", {FULLSCREEN_VS}, {COLOR, TONEMAP_FS}, error);
  _fxaa = GlProgram::build(prefix, "", {FULLSCREEN_VS}, {FXAA_FS}, error);
  if (_mist.id == 0 || _shadow.id == 0 || _shadow_scissor.id == 0 || _sky == 0 || _glow_first == 0 ||
      _glow_down == 0 || _glow_up == 0 || _tonemap == 0 || _tonemap_dither == 0 || _fxaa == 0) {
    return false;
  }
  for (const GLuint p : {_surface.id, _surface_scissor.id, _surface_additive.id, _mist.id, _shadow_scissor.id, _sky}) {
    GlProgram::bind_block(p, "Frame", BLOCK_FRAME);
    GlProgram::bind_block(p, "Materials", BLOCK_MATERIALS);
    GlProgram::bind_sampler(p, "u_albedo", UNIT_ALBEDO);
    GlProgram::bind_sampler(p, "u_shadow_map", UNIT_SHADOW);
    GlProgram::bind_sampler(p, "u_stars", UNIT_STARS);
    GlProgram::bind_sampler(p, "u_noise", UNIT_NOISE);
    GlProgram::bind_sampler(p, "u_ground", UNIT_GROUND);
  }
  _shadow.light_view_proj = glGetUniformLocation(_shadow.id, "u_light_view_proj");
  _shadow_scissor.light_view_proj = glGetUniformLocation(_shadow_scissor.id, "u_light_view_proj");
  _mist_uniforms = {glGetUniformLocation(_mist.id, "u_map_size"),    glGetUniformLocation(_mist.id, "u_mist_color"),
                    glGetUniformLocation(_mist.id, "u_density"),     glGetUniformLocation(_mist.id, "u_base_height"),
                    glGetUniformLocation(_mist.id, "u_span"),        glGetUniformLocation(_mist.id, "u_wind")};
  for (const GLuint p : {_glow_first, _glow_down, _glow_up}) GlProgram::bind_sampler(p, "u_source", 0);
  for (const GLuint p : {_tonemap, _tonemap_dither}) {
    GlProgram::bind_sampler(p, "u_hdr", 0);
    GlProgram::bind_sampler(p, "u_glow", 1);
  }
  GlProgram::bind_sampler(_fxaa, "u_source", 0);

  glGenBuffers(1, &_frame_ubo);
  glBindBuffer(GL_UNIFORM_BUFFER, _frame_ubo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glGenBuffers(1, &_material_ubo);
  glBindBuffer(GL_UNIFORM_BUFFER, _material_ubo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(_material_block), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glGenBuffers(1, &_instance_buffer);
  glGenVertexArrays(1, &_empty_vao);

  _textures.init();
  if (!_geometry.init(static_cast<std::size_t>(std::max(0, _settings.initial_vertex_capacity)), error)) return false;
  if (!_overlay.init(prefix, error)) return false;
  if (!_targets.ensure_shadow_atlas(_settings.shadow_map_size, error)) return false;
  glUseProgram(0);
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    if (error != nullptr) *error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

void GlRenderer::_fail_once(const std::string& what) {
  if (what == _reported) return;
  _reported = what;
  std::fprintf(stderr, "hobrane: renderer: %s\n", what.c_str());
}

void GlRenderer::_report_gl_errors() {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  int n = 0;
  while (e != GL_NO_ERROR && n < 16) {
    if (_gl_error_reports < 8) std::fprintf(stderr, "hobrane: renderer: OpenGL error 0x%04x in frame %llu\n", e,
                                            static_cast<unsigned long long>(_frame));
    ++_gl_error_reports;
    e = glGetError();
    ++n;
  }
}

std::uint32_t GlRenderer::_instance_of(std::size_t mesh_index) {
  std::int64_t& slot = _instance_index[mesh_index];
  if (slot >= 0) return static_cast<std::uint32_t>(slot);
  const MeshInstance& m = _snapshot.meshes[mesh_index];
  GpuInstance g{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) g.rows[row * 4 + col] = m.world[col][row];
  }
  for (int k = 0; k < 4; ++k) g.tint[k] = m.tint[k];
  slot = static_cast<std::int64_t>(_cpu_instances.size());
  _cpu_instances.push_back(g);
  return static_cast<std::uint32_t>(slot);
}

GLuint GlRenderer::_texture_of(std::uint64_t id) {
  if (id == 0) return _textures.white();
  const auto found = _frame_textures.find(id);
  return found != _frame_textures.end() ? found->second : _textures.white();
}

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
    for (std::uint32_t r = 0; r < e.runs.size(); ++r) {
      // A cluster of a big mesh is culled on its own.
      const Aabb bounds = !e.clustered ? m.bounds : m.identity ? e.run_bounds[r] : e.run_bounds[r].transformed(m.world);
      if (e.clustered && !frustum.intersects(bounds)) continue;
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
      if (receives) {
        _receiver_near = std::min(_receiver_near, depth - reach);
        _receiver_far = std::max(_receiver_far, depth + reach);
        _receiver_low = std::min(_receiver_low, bounds.min.y);
        _receiver_high = std::max(_receiver_high, bounds.max.y);
      }
    }
  }
  _main_unordered.list = build_batches(std::move(unordered), false);
  _main_alpha.list = build_batches(std::move(alpha), true);
  _main_mist.list = build_batches(std::move(mist), true);
}

void GlRenderer::_prepare_shadows(const glm::mat4& view, const glm::mat4& proj, const Camera& camera) {
  _cascade_count = 0;
  for (View& v : _cascade_views) v.list = BatchList{};
  if (_suns.empty() || !_suns[0].shadow || _receiver_far <= _receiver_near) return;
  const SunLight& sun = _suns[0];
  const float max_distance = std::min(sun.shadow_max_distance, static_cast<float>(camera.far_clip));
  const float z0 = std::max(static_cast<float>(camera.near_clip), _receiver_near);
  const float z1 = std::min(max_distance, _receiver_far);
  if (!(z1 > z0)) return;
  const int count = sun.shadow_splits <= 1 ? 1 : 2;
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
    Frustum f = Frustum::from_matrix(_fits[static_cast<std::size_t>(c)].view_projection);
    f.drop(Frustum::SIDE_NEAR);
    std::vector<DrawRequest> requests;
    for (std::size_t i = 0; i < _snapshot.meshes.size(); ++i) {
      const MeshInstance& m = _snapshot.meshes[i];
      const int g = _geometry_of[i];
      if (g < 0 || !m.cast_shadow) continue;
      const GlGeometry::Entry& e = _geometry.entry(g);
      if (e.shadow_runs.empty() || !f.intersects(m.bounds)) continue;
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

void GlRenderer::_place_instances(View& v) {
  v.first_instance.clear();
  for (const Batch& b : v.list.batches) {
    v.first_instance.push_back(_gpu_instances.size());
    for (std::uint32_t k = 0; k < b.instance_count; ++k) {
      _gpu_instances.push_back(_cpu_instances[v.list.instances[b.first_instance + k]]);
    }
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

void GlRenderer::_apply_state(const StateKey& key) {
  switch (key.cull) {
    case Material::Cull::BACK:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    case Material::Cull::FRONT:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case Material::Cull::DISABLED: glDisable(GL_CULL_FACE); break;
  }
  if (key.depth_test) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(key.depth_write && key.pass != RenderPass::ALPHA && key.pass != RenderPass::ADDITIVE &&
                      key.pass != RenderPass::MIST
                  ? GL_TRUE
                  : GL_FALSE);
  glActiveTexture(GL_TEXTURE0 + UNIT_ALBEDO);
  glBindTexture(GL_TEXTURE_2D, _texture_of(key.texture));
}

void GlRenderer::_draw_batch(const View& v, std::size_t index, bool shadow_ranges) {
  const Batch& b = v.list.batches[index];
  _geometry.bind_instances(_instance_buffer, v.first_instance[index]);
  std::int64_t triangles = 0;
  if (b.part_count == 1) {
    const DrawPart& part = v.list.parts[b.first_part];
    const GlGeometry::Entry& e = _geometry.entry(static_cast<int>(part.geometry));
    const GlGeometry::IndexRange& r = shadow_ranges ? e.shadow_ranges[part.run] : e.run_ranges[part.run];
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t));
    if (b.instance_count == 1) {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset);
    } else {
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset,
                              static_cast<GLsizei>(b.instance_count));
    }
    triangles = static_cast<std::int64_t>(r.count / 3) * b.instance_count;
  } else {
    static thread_local std::vector<GLsizei> counts;
    static thread_local std::vector<const void*> offsets;
    counts.clear();
    offsets.clear();
    for (std::uint32_t k = 0; k < b.part_count; ++k) {
      const DrawPart& part = v.list.parts[b.first_part + k];
      const GlGeometry::Entry& e = _geometry.entry(static_cast<int>(part.geometry));
      const GlGeometry::IndexRange& r = shadow_ranges ? e.shadow_ranges[part.run] : e.run_ranges[part.run];
      counts.push_back(static_cast<GLsizei>(r.count));
      offsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
      triangles += r.count / 3;
    }
    glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                        static_cast<GLsizei>(b.part_count));
    _stats.multi_draw_parts += static_cast<int>(b.part_count);
  }
  ++_stats.draw_calls;
  _stats.triangles += triangles;
  if (shadow_ranges) {
    ++_stats.shadow_draw_calls;
    _stats.shadow_triangles += triangles;
  }
}

void GlRenderer::_use_mist(const Material& m) {
  glUseProgram(_mist.id);
  const auto texture_param = [&](const char* name, GLint unit, GLuint fallback) {
    const std::shared_ptr<Texture>* t = m.param<std::shared_ptr<Texture>>(name);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, t != nullptr ? _textures.get(*t, false, fallback) : fallback);
  };
  texture_param(GroundMistParams::NOISE_TEXTURE, UNIT_NOISE, _textures.white());
  texture_param(GroundMistParams::GROUND_TEXTURE, UNIT_GROUND, _textures.zero_float());
  const auto number = [&](const char* name, double fallback) {
    const double* v = m.param<double>(name);
    return static_cast<float>(v != nullptr ? *v : fallback);
  };
  const glm::vec2* map = m.param<glm::vec2>(GroundMistParams::MAP_SIZE);
  const glm::vec2* wind = m.param<glm::vec2>(GroundMistParams::WIND);
  const Color* color = m.param<Color>(GroundMistParams::MIST_COLOR);
  const glm::vec2 map_size = map != nullptr ? *map : glm::vec2(160.0F, 72.0F);
  const glm::vec2 wind_v = wind != nullptr ? *wind : glm::vec2(0.9F, 0.25F);
  const glm::vec3 c = linear(color != nullptr ? *color : Color(0.85F, 0.85F, 0.85F));
  glUniform2f(_mist_uniforms.map_size, map_size.x, map_size.y);
  glUniform3f(_mist_uniforms.mist_color, c.r, c.g, c.b);
  glUniform1f(_mist_uniforms.density, number(GroundMistParams::DENSITY, 0.0));
  glUniform1f(_mist_uniforms.base_height, number(GroundMistParams::BASE_HEIGHT, 11.8));
  glUniform1f(_mist_uniforms.span, number(GroundMistParams::SPAN, 4.8));
  glUniform2f(_mist_uniforms.wind, wind_v.x, wind_v.y);
}

void GlRenderer::_draw_pass(const View& v, RenderPass pass) {
  GLuint program = 0;
  switch (pass) {
    case RenderPass::OPAQUE:
    case RenderPass::ALPHA: program = _surface.id; break;
    case RenderPass::SCISSOR: program = _surface_scissor.id; break;
    case RenderPass::ADDITIVE: program = _surface_additive.id; break;
    case RenderPass::MIST: program = _mist.id; break;
  }
  bool any = false;
  for (std::size_t i = 0; i < v.list.batches.size(); ++i) {
    const Batch& b = v.list.batches[i];
    if (b.key.pass != pass) continue;
    if (!any) {
      any = true;
      glUseProgram(program);
      if (pass == RenderPass::ALPHA || pass == RenderPass::MIST) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else if (pass == RenderPass::ADDITIVE) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      } else {
        glDisable(GL_BLEND);
      }
    }
    if (pass == RenderPass::MIST) _use_mist(*reinterpret_cast<const Material*>(b.key.custom_material));
    _apply_state(b.key);
    _draw_batch(v, i, false);
  }
  glDisable(GL_BLEND);
}

void GlRenderer::_draw_shadows() {
  const GlTarget& atlas = _targets.shadow();
  glBindFramebuffer(GL_FRAMEBUFFER, atlas.framebuffer);
  glViewport(0, 0, atlas.size.x, atlas.size.y);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (_cascade_count == 0) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // both faces: thin plants and open model sides throw shadow too
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5F, 2.0F);
  const int size = _targets.shadow_map_size();
  for (int c = 0; c < _cascade_count; ++c) {
    glViewport(c * size, 0, size, size);
    const View& v = _cascade_views[static_cast<std::size_t>(c)];
    const glm::mat4& vp = _fits[static_cast<std::size_t>(c)].view_projection;
    GLuint current = 0;
    for (std::size_t i = 0; i < v.list.batches.size(); ++i) {
      const Batch& b = v.list.batches[i];
      const Program& p = b.key.pass == RenderPass::SCISSOR ? _shadow_scissor : _shadow;
      if (p.id != current) {
        current = p.id;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.light_view_proj, 1, GL_FALSE, glm::value_ptr(vp));
      }
      if (b.key.pass == RenderPass::SCISSOR) {
        glActiveTexture(GL_TEXTURE0 + UNIT_ALBEDO);
        glBindTexture(GL_TEXTURE_2D, _texture_of(b.key.texture));
      }
      _draw_batch(v, i, true);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::_draw_scene(const Environment& env, const glm::ivec2& size) {
  (void)env;
  const GlTarget& hdr = _targets.hdr();
  glBindFramebuffer(GL_FRAMEBUFFER, hdr.framebuffer);
  glViewport(0, 0, size.x, size.y);
  glDepthMask(GL_TRUE);
  glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
  glBindTexture(GL_TEXTURE_2D, _targets.shadow().depth);
  glActiveTexture(GL_TEXTURE0 + UNIT_STARS);
  glBindTexture(GL_TEXTURE_2D, _textures.get(env.star_texture, true, _textures.black()));

  _draw_pass(_main_unordered, RenderPass::OPAQUE);
  _draw_pass(_main_unordered, RenderPass::SCISSOR);

  // The sky fills what no surface covered: drawn at the far plane, where the depth is still clear.
  glUseProgram(_sky);
  glBindVertexArray(_empty_vao);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
  glBindVertexArray(_geometry.vertex_array());

  _draw_pass(_main_alpha, RenderPass::ALPHA);
  _draw_pass(_main_unordered, RenderPass::ADDITIVE);
  _draw_pass(_main_mist, RenderPass::MIST);
  glDepthMask(GL_TRUE);
}

void GlRenderer::_draw_glow(const Environment& env) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(_empty_vao);
  const auto pass = [this](GLuint program, const GlTarget& target, GLuint source, const glm::ivec2& source_size) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.size.x, target.size.y);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_source_texel"), 1.0F / static_cast<float>(source_size.x),
                1.0F / static_cast<float>(source_size.y));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.draw_calls;
    ++_stats.triangles;
  };
  glUseProgram(_glow_first);
  glUniform1f(glGetUniformLocation(_glow_first, "u_threshold"), static_cast<float>(env.glow_threshold));
  pass(_glow_first, _targets.glow(0), _targets.hdr().color, _targets.hdr().size);
  for (int i = 1; i < GlTargets::GLOW_LEVELS; ++i) {
    pass(_glow_down, _targets.glow(i), _targets.glow(i - 1).color, _targets.glow(i - 1).size);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  for (int i = GlTargets::GLOW_LEVELS - 1; i > 0; --i) {
    pass(_glow_up, _targets.glow(i - 1), _targets.glow(i).color, _targets.glow(i).size);
  }
  glDisable(GL_BLEND);
}

void GlRenderer::_draw_tonemap(const Environment& env, const glm::ivec2& size) {
  // With smoothing, tone mapping goes into the picture the edge pass then reads.
  const bool smooth = _settings.antialias;
  const GLuint program = smooth ? _tonemap : _tonemap_dither;
  glBindFramebuffer(GL_FRAMEBUFFER, smooth ? _targets.ldr().framebuffer : 0);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(_empty_vao);
  glUseProgram(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _targets.hdr().color);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, env.glow_enabled ? _targets.glow(0).color : _textures.black());
  // The chain adds up all its levels, each holding the whole excess light once; twice their
  // mean gives a halo that reads at a glance round lamps and headlights at night.
  constexpr float LEVEL_WEIGHT = 2.0F / static_cast<float>(GlTargets::GLOW_LEVELS);
  glUniform1f(glGetUniformLocation(program, "u_glow_intensity"),
              env.glow_enabled ? static_cast<float>(env.glow_intensity) * LEVEL_WEIGHT : 0.0F);
  glUniform1f(glGetUniformLocation(program, "u_exposure"), static_cast<float>(env.exposure));
  glUniform1f(glGetUniformLocation(program, "u_white"), static_cast<float>(std::max(env.tonemap_white, 0.01)));
  glUniform1i(glGetUniformLocation(program, "u_filmic"), env.tonemapper == Environment::ToneMapper::FILMIC ? 1 : 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
  if (!smooth) return;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(_fxaa);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _targets.ldr().color);
  glUniform2f(glGetUniformLocation(_fxaa, "u_texel"), 1.0F / static_cast<float>(size.x),
              1.0F / static_cast<float>(size.y));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
}

bool GlRenderer::draw(SceneTree& tree, const Environment& environment, const RenderView& view) {
  const Clock::time_point start = _frame_started ? _frame_start : Clock::now();
  _frame_started = false;
  ++_frame;
  _stats = FrameStats{};
  const glm::ivec2 size = view.drawable_size;
  if (size.x <= 0 || size.y <= 0) return false;

  std::string error;
  if (!_targets.resize(size, &error)) {
    _fail_once(error);
    return false;
  }
  _snapshot.collect(tree);
  const Camera* camera = _snapshot.camera;
  if (camera == nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    const glm::vec3 c = linear(environment.sky_horizon_color);
    glClearColor(c.r, c.g, c.b, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    return false;
  }

  // --- prepare: everything the GPU needs, before the first draw ---
  const glm::vec2 viewport(static_cast<float>(size.x), static_cast<float>(size.y));
  const glm::mat4 view_matrix = camera->view_matrix();
  const glm::mat4 proj = camera->projection_matrix(viewport);
  _camera_pos = camera->global_position();
  _camera_forward = -camera->global_basis()[2];

  _geometry_of.resize(_snapshot.meshes.size());
  _instance_index.assign(_snapshot.meshes.size(), -1);
  _cpu_instances.clear();
  _gpu_instances.clear();
  _frame_textures.clear();
  glBindVertexArray(_geometry.vertex_array());
  for (std::size_t i = 0; i < _snapshot.meshes.size(); ++i) {
    const std::shared_ptr<Mesh>& mesh = *_snapshot.meshes[i].mesh;
    _geometry_of[i] = _geometry.prepare(mesh, _slots, _frame);
    if (_geometry_of[i] < 0) continue;
    // The albedo textures this frame binds, by id.
    for (std::size_t s = 0; s < mesh->surface_count(); ++s) {
      const std::shared_ptr<Material>& m = mesh->surface(s).material;
      if (!m || !m->albedo_texture || _frame_textures.count(m->albedo_texture->id()) != 0) continue;
      _frame_textures.emplace(m->albedo_texture->id(), _textures.get(m->albedo_texture, true, _textures.white()));
    }
  }

  // Suns: the brightest shadow caster first (it alone gets the cascades), then the others.
  _suns = _snapshot.suns;
  std::stable_sort(_suns.begin(), _suns.end(), [](const SunLight& a, const SunLight& b) {
    if (a.shadow != b.shadow) return a.shadow;
    return luminance(a.radiance) > luminance(b.radiance);
  });
  if (_suns.size() > MAX_SUNS) _suns.resize(MAX_SUNS);

  _prepare_views(view_matrix, proj);
  _prepare_shadows(view_matrix, proj, *camera);
  const float mid = (_receiver_far > _receiver_near) ? 0.5F * (_receiver_near + _receiver_far) : 30.0F;
  _omnis = select_omni_lights(_snapshot.omnis, Frustum::from_matrix(proj * view_matrix),
                              _camera_pos + _camera_forward * mid, MAX_OMNIS);

  for (View* v : {&_main_unordered, &_main_alpha, &_main_mist, &_cascade_views[0], &_cascade_views[1]}) {
    _place_instances(*v);
  }
  _fill_frame_block(environment, *camera, proj * view_matrix, view.time);
  _fill_material_block();
  _stats.prepare_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  // --- issue ---
  // Fresh stores every frame (here and for the instances): the driver need not wait for the
  // previous frame's draws before taking the new values.
  glBindBuffer(GL_UNIFORM_BUFFER, _frame_ubo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), &_frame_block, GL_STREAM_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, _material_ubo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(_material_block), _material_block.data(), GL_STREAM_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, BLOCK_FRAME, _frame_ubo);
  glBindBufferBase(GL_UNIFORM_BUFFER, BLOCK_MATERIALS, _material_ubo);
  glBindBuffer(GL_ARRAY_BUFFER, _instance_buffer);
  const std::size_t bytes = std::max<std::size_t>(_gpu_instances.size(), 1) * sizeof(GpuInstance);
  if (bytes > _instance_capacity) _instance_capacity = std::max(bytes, _instance_capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instance_capacity), nullptr, GL_STREAM_DRAW);
  if (!_gpu_instances.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_gpu_instances.size() * sizeof(GpuInstance)),
                    _gpu_instances.data());
  }

  glFrontFace(GL_CW);  // every mesh of the game is wound clockwise seen from its front
  glBindVertexArray(_geometry.vertex_array());
  _draw_shadows();
  _draw_scene(environment, size);
  if (environment.glow_enabled) _draw_glow(environment);
  _draw_tonemap(environment, size);
  int overlay_triangles = 0;
  _stats.draw_calls += _overlay.draw(_snapshot, *camera, view.view_size, size, _targets.hdr().depth, _textures,
                                     &overlay_triangles);
  _stats.triangles += overlay_triangles;
  glBindVertexArray(0);
  glUseProgram(0);
  _report_gl_errors();
  _stats.cpu_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  // Dead meshes and textures give their GPU copies back now and then.
  if (_frame % 120 == 0) {
    _geometry.sweep();
    _textures.sweep();
    _slots.sweep();
  }
  if (_stats_on) {
    const double now = std::chrono::duration<double>(Clock::now() - _created).count();
    if (const std::optional<std::string> line = _reporter.add(_stats, now)) {
      std::fprintf(stderr, "%s\n", line->c_str());
    }
  } else {
    _reporter.add(_stats, std::chrono::duration<double>(Clock::now() - _created).count());
  }
  return true;
}

}  // namespace

std::unique_ptr<Renderer> create_gl_renderer(const RenderSettings& settings, std::string* error) {
  if (epoxy_gl_version() < 33) {
    if (error != nullptr) *error = "an OpenGL 3.3 context is needed";
    return nullptr;
  }
  auto renderer = std::make_unique<GlRenderer>(settings);
  std::string why;
  if (!renderer->init(&why)) {
    if (error != nullptr) *error = "cannot set up the renderer: " + why;
    return nullptr;
  }
  return renderer;
}
