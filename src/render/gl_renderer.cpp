// The OpenGL renderer, set-up and the frame. One frame is
//   1. the scene snapshot, culled per view, batched per pass (render/batches.h);
//   2. the two shadow cascades of the brightest shadow-casting sun or moon;
//   3. the HDR scene: opaque, alpha-cut, the sky, blended far to near, additive light pools,
//      the mist sheets;
//   4. glow: what exceeds the threshold, blurred down a chain of half-size levels and back;
//   5. tone mapping, edge smoothing into the window, then labels and sprites on top;
//   6. the overlay layers, back to front by depth.
#include "render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl_create.h"
#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"
#include "text/sdf_font.h"

using namespace GlRender;

namespace {

// How often a release build asks for GL errors (a debug build asks every frame).
[[maybe_unused]] constexpr std::uint64_t GL_ERROR_CHECK_FRAMES = 240;

bool env_flag(const char* name) { return stats_wanted(std::getenv(name)); }

}  // namespace

GlRenderer::GlRenderer(const RenderSettings& settings)
    : _settings(settings),
      _stats_on(settings.stats_to_stderr || env_flag("HOBRANE_STATS")),
      _governor(Quality::start_level(settings.quality), settings.quality == Quality::Choice::AUTO) {}

void GlRenderer::set_quality(Quality::Choice choice) {
  if (choice == _settings.quality) return;
  _settings.quality = choice;
  // A pinned choice starts at its level; auto starts where it is and follows the frame time.
  const int start = choice == Quality::Choice::AUTO ? _governor.level() : Quality::start_level(choice);
  _governor = Quality::Governor(start, choice == Quality::Choice::AUTO);
}

GlRenderer::~GlRenderer() {
  const GLuint programs[] = {_mist.id, _shadow.id, _shadow_scissor.id, _sky, _glow_first, _glow_down, _glow_up,
                             _tonemap, _tonemap_dither, _fxaa};
  for (const GLuint p : programs) {
    if (p != 0) glDeleteProgram(p);
  }
  for (const SurfacePrograms& set : _surfaces) {
    for (const GLuint p : {set.opaque, set.scissor, set.additive}) {
      if (p != 0) glDeleteProgram(p);
    }
  }
  const GLuint buffers[] = {_frame_ubo, _material_ubo, _instance_buffer};
  for (const GLuint b : buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_empty_vao != 0) glDeleteVertexArrays(1, &_empty_vao);
  if (_timers[0] != 0) glDeleteQueries(TIMER_QUERIES, _timers.data());
}

bool GlRenderer::init(std::string* error) {
  return _make_gl_objects(static_cast<std::size_t>(std::max(0, _settings.initial_vertex_capacity)), &_startup, error);
}

bool GlRenderer::restart_after_context_loss(std::string* error) {
  const std::size_t vertices = _geometry.vertex_capacity();  // room for the level as it was
  _forget_gl_objects();
  // The frames before the loss, and the pause while it lasted, are no measure of the frames
  // to come: the governor times afresh from the first frame drawn, at the level in force.
  _drawn_before = false;
  return _make_gl_objects(vertices, nullptr, error);
}

void GlRenderer::_forget_gl_objects() {
  _surfaces.fill(SurfacePrograms{});
  _mist = {};
  _mist_uniforms = {};
  _shadow = {};
  _shadow_scissor = {};
  for (GLuint* name : {&_sky, &_glow_first, &_glow_down, &_glow_up, &_tonemap, &_tonemap_dither, &_fxaa,
                       &_frame_ubo, &_material_ubo, &_instance_buffer, &_empty_vao}) {
    *name = 0;
  }
  _instance_capacity = 0;
  _timers.fill(0);
  _timer_pending.fill(false);
  _timer_next = 0;
  _timer_running = false;
  _gpu_ms = -1.0;
  _frame_textures.clear();
  _geometry.forget_gl_objects();
  _textures.forget_gl_objects();
  _targets.forget_gl_objects();
  _font.forget_gl_objects();
  _overlay.forget_gl_objects();
  _ui.forget_gl_objects();
}

bool GlRenderer::_make_gl_objects(std::size_t vertices, std::vector<StartupStep>* steps, std::string* error) {
  Clock::time_point mark = Clock::now();
  const auto step = [steps, &mark](const char* name) {
    const Clock::time_point now = Clock::now();
    if (steps != nullptr) steps->push_back({name, std::chrono::duration<double, std::milli>(now - mark).count()});
    mark = now;
  };
  _prefix = GlProgram::version_prefix(false);
  const std::string& prefix = _prefix;
  using namespace GlShaders;
  // The level in force: the start level at first, after a lost context the one reached by then.
  const Quality::Level start = Quality::levels()[static_cast<std::size_t>(_governor.level())];
  if (!_build_surfaces(Quality::shader_features(start), error)) return false;
  _fallback_set = Quality::feature_index(Quality::shader_features(start));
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
  for (const GLuint p : {_mist.id, _shadow_scissor.id, _sky}) {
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
                    glGetUniformLocation(_mist.id, "u_span"),        glGetUniformLocation(_mist.id, "u_wind"),
                    glGetUniformLocation(_mist.id, "u_sheet_weight")};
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
  // Timer queries measure what a frame costs the GPU; the quality governor falls back on the
  // frame's wall time where they are missing (WebGL has none).
  if (GlContext::has_timer_queries()) {
    glGenQueries(TIMER_QUERIES, _timers.data());
    if (glGetError() != GL_NO_ERROR) _timers.fill(0);
  }

  step("scene shaders");
  _textures.init();
  if (!_geometry.init(vertices, error)) return false;
  // The overlays need the label font: this waits for its bake where a worker runs it.
  builtin_font();
  step("label font (wait)");
  if (!_overlay.init(prefix, _font, error)) return false;
  if (!_ui.init(prefix, _font, error)) return false;
  step("overlay shaders");
  if (!_targets.ensure_shadow_atlas(_settings.shadow_map_size, error)) return false;
  step("buffers and targets");
  glUseProgram(0);
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    if (error != nullptr) *error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

bool GlRenderer::_build_surfaces(const Quality::ShaderFeatures& features, std::string* error) {
  SurfacePrograms& set = _surfaces[static_cast<std::size_t>(Quality::feature_index(features))];
  if (set.opaque != 0) return true;
  using namespace GlShaders;
  const std::string common = Quality::feature_defines(features);
  const auto build = [&](const char* defines) {
    const GLuint p = GlProgram::build(_prefix, common + defines, {FRAME_BLOCK, COLOR, SURFACE_VS},
                                      {FRAME_BLOCK, COLOR, SKY, SURFACE_FS}, error);
    if (p != 0) {
      GlProgram::bind_block(p, "Frame", BLOCK_FRAME);
      GlProgram::bind_block(p, "Materials", BLOCK_MATERIALS);
      GlProgram::bind_sampler(p, "u_albedo", UNIT_ALBEDO);
      GlProgram::bind_sampler(p, "u_shadow_map", UNIT_SHADOW);
      GlProgram::bind_sampler(p, "u_stars", UNIT_STARS);
    }
    return p;
  };
  SurfacePrograms built;
  built.opaque = build("");
  built.scissor = built.opaque != 0 ? build("#define ALPHA_SCISSOR\n") : 0;
  built.additive = built.scissor != 0 ? build("#define ADDITIVE\n") : 0;
  if (built.additive == 0) {
    for (const GLuint p : {built.opaque, built.scissor}) {
      if (p != 0) glDeleteProgram(p);
    }
    return false;
  }
  set = built;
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

GLuint GlRenderer::_texture_of(std::uint64_t id) {
  if (id == 0) return _textures.white();
  const auto found = _frame_textures.find(id);
  return found != _frame_textures.end() ? found->second : _textures.white();
}

void GlRenderer::_place_instances(View& v) {
  v.first_instance.clear();
  for (const Batch& b : v.list.batches) {
    v.first_instance.push_back(_gpu_instances.size());
    for (std::uint32_t k = 0; k < b.instance_count; ++k) {
      _gpu_instances.push_back(_plan.instances[v.list.instances[b.first_instance + k]]);
    }
  }
}

void GlRenderer::_begin_gpu_timer() {
  _timer_running = false;
  if (_timers[0] == 0) return;
  // The oldest query has had a few frames to finish; read it without waiting for it.
  for (int k = 0; k < TIMER_QUERIES; ++k) {
    if (!_timer_pending[static_cast<std::size_t>(k)]) continue;
    GLint available = 0;
    glGetQueryObjectiv(_timers[static_cast<std::size_t>(k)], GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0) continue;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(_timers[static_cast<std::size_t>(k)], GL_QUERY_RESULT, &ns);
    _timer_pending[static_cast<std::size_t>(k)] = false;
    _gpu_ms = static_cast<double>(ns) / 1.0e6;
  }
  const auto slot = static_cast<std::size_t>(_timer_next);
  if (_timer_pending[slot]) return;  // the driver is far behind: skip this frame's measurement
  glBeginQuery(GL_TIME_ELAPSED, _timers[slot]);
  _timer_running = true;
}

void GlRenderer::_end_gpu_timer() {
  if (!_timer_running) return;
  glEndQuery(GL_TIME_ELAPSED);
  _timer_pending[static_cast<std::size_t>(_timer_next)] = true;
  _timer_next = (_timer_next + 1) % TIMER_QUERIES;
  _timer_running = false;
}

const Quality::Level& GlRenderer::_choose_quality() {
  const Clock::time_point now = Clock::now();
  if (_drawn_before) {
    // What the last frame cost: the GPU's own time where it is measured (a frame rate capped by
    // the display must not hide room to spare), never less than the renderer's CPU work; the
    // wall time between frames otherwise.
    const double wall = std::chrono::duration<double, std::milli>(now - _last_draw).count();
    const double cost = _gpu_ms >= 0.0 ? std::max(_gpu_ms, _reporter_last_cpu) : wall;
    _governor.add_frame(cost);
    _stats.frame_ms = wall;
  }
  _last_draw = now;
  _drawn_before = true;
  const std::span<const Quality::Level> ladder = Quality::levels();
  _level = ladder[static_cast<std::size_t>(_governor.level())];
  // The full picture's shadow map is the one the settings ask for.
  _level.shadow_map_size = std::min(_level.shadow_map_size, std::max(16, _settings.shadow_map_size));
  if (_governor.level() == Quality::HIGH) _level.shadow_map_size = _settings.shadow_map_size;
  return _level;
}

bool GlRenderer::draw(SceneTree& tree, const Environment& environment, const RenderView& view) {
  const Clock::time_point start = _frame_started ? _frame_start : Clock::now();
  _frame_started = false;
  ++_frame;
  _stats = FrameStats{};
  const glm::ivec2 size = view.drawable_size;
  if (size.x <= 0 || size.y <= 0) return false;
  glm::ivec2 scene_size(1);
  if (!_begin_frame_targets(environment, size, &scene_size)) return false;
  _snapshot.collect(tree);
  const Camera* camera = _snapshot.camera;
  if (camera == nullptr) {
    _draw_without_camera(environment, view);
    return false;
  }
  const UploadTimes uploads = _prepare_frame(environment, view, *camera, scene_size);
  _stats.prepare_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  _send_frame_buffers();
  _issue_frame(environment, view, *camera, scene_size);
  _end_frame(start, uploads);
  return true;
}

bool GlRenderer::_begin_frame_targets(const Environment& environment, const glm::ivec2& size, glm::ivec2* scene_size) {
  const Quality::Level& level = _choose_quality();
  // The 3D view draws at the level's scale; labels and overlays go on top at full size.
  *scene_size =
      glm::max(glm::ivec2(1), glm::ivec2(glm::round(glm::vec2(size) * std::clamp(level.render_scale, 0.25F, 1.0F))));
  std::string error;
  // Without shadows the atlas keeps whatever size it has (nothing draws into it).
  if (!_targets.resize(*scene_size, &error) ||
      (level.cascades > 0 && !_targets.ensure_shadow_atlas(level.shadow_map_size, &error))) {
    _fail_once(error);
    return false;
  }
  // A level's surface programs are built the first time it is drawn; one that cannot be built
  // draws with the start level's.
  const Quality::ShaderFeatures features = Quality::shader_features(level);
  _surface_set = Quality::feature_index(features);
  if (!_build_surfaces(features, &error)) {
    _fail_once("cannot build the surface shaders for quality level " + std::to_string(_governor.level()) + ": " + error);
    _surface_set = _fallback_set;
  }
  _glow_on = environment.glow_enabled && level.glow;
  _stats.quality_level = _governor.level();
  _stats.quality_auto = _governor.adaptive();
  _stats.render_scale = static_cast<float>(scene_size->x) / static_cast<float>(size.x);
  _stats.gpu_ms = _gpu_ms;
  return true;
}

void GlRenderer::_draw_without_camera(const Environment& environment, const RenderView& view) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, view.drawable_size.x, view.drawable_size.y);
  const glm::vec3 c = linear(environment.sky_horizon_color);
  glClearColor(c.r, c.g, c.b, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT);
  // The menus still show without a camera to look through.
  _draw_ui(view);
  glUseProgram(0);
}

GlRenderer::UploadTimes GlRenderer::_upload_meshes() {
  UploadTimes times;
  // The first frame that shows a level: terrain (meshes already in world space) in the view.
  if (!_view_drawn) {
    for (const MeshInstance& m : _snapshot.meshes) times.first_view = times.first_view || m.identity;
  }
  times.start = Clock::now();
  glBindVertexArray(_geometry.vertex_array());
  _plan.prepare_geometry(_geometry, _slots, _frame);
  // The albedo textures this frame binds, by id.
  for (std::size_t i = 0; i < _snapshot.meshes.size(); ++i) {
    if (_plan.geometry_of[i] < 0) continue;
    const std::shared_ptr<Mesh>& mesh = *_snapshot.meshes[i].mesh;
    for (std::size_t s = 0; s < mesh->surface_count(); ++s) {
      const std::shared_ptr<Material>& m = mesh->surface(s).material;
      if (!m || !m->albedo_texture || _frame_textures.count(m->albedo_texture->id()) != 0) continue;
      _frame_textures.emplace(m->albedo_texture->id(), _textures.get(m->albedo_texture, true, _textures.white()));
    }
  }
  times.end = Clock::now();
  return times;
}

GlRenderer::UploadTimes GlRenderer::_prepare_frame(const Environment& environment, const RenderView& view,
                                                   const Camera& camera, const glm::ivec2& scene_size) {
  // Everything the GPU needs, before the first draw.
  const glm::vec2 viewport(static_cast<float>(view.drawable_size.x), static_cast<float>(view.drawable_size.y));
  _plan.begin(_snapshot, camera, viewport, scene_size);
  _gpu_instances.clear();
  _frame_textures.clear();
  const UploadTimes uploads = _upload_meshes();
  _plan.cull(camera, _level, _settings.cascade_split_mix, _targets.shadow_map_size());
  _stats.proxies += _plan.proxies;
  // The views keep their lists' storage from frame to frame.
  std::swap(_main_unordered.list, _plan.main_unordered);
  std::swap(_main_alpha.list, _plan.main_alpha);
  std::swap(_main_mist.list, _plan.main_mist);
  for (std::size_t c = 0; c < _cascade_views.size(); ++c) std::swap(_cascade_views[c].list, _plan.cascade_lists[c]);
  for (View* v : {&_main_unordered, &_main_alpha, &_main_mist, &_cascade_views[0], &_cascade_views[1]}) {
    _place_instances(*v);
  }
  _fill_frame_block(environment, camera, _plan.proj * _plan.view, view.time);
  _fill_material_block();
  return uploads;
}

void GlRenderer::_send_frame_buffers() {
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
}

void GlRenderer::_issue_frame(const Environment& environment, const RenderView& view, const Camera& camera,
                              const glm::ivec2& scene_size) {
  const glm::ivec2 size = view.drawable_size;
  _begin_gpu_timer();
  glFrontFace(GL_CW);  // every mesh of the game is wound clockwise seen from its front
  glBindVertexArray(_geometry.vertex_array());
  _draw_shadows();
  _draw_scene(environment, scene_size);
  if (_glow_on) _draw_glow(environment);
  _draw_tonemap(environment, scene_size, size);
  int overlay_triangles = 0;
  _stats.draw_calls += _overlay.draw(_snapshot, camera, view.view_size, size, _targets.hdr().depth, _textures,
                                     view.time, &overlay_triangles);
  _stats.triangles += overlay_triangles;
  _draw_ui(view);
  _end_gpu_timer();
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::_end_frame(Clock::time_point start, const UploadTimes& uploads) {
  // Asking for errors waits for the driver to catch up (a round trip on WebGL): debug builds
  // ask every frame, others once every few seconds.
#ifdef NDEBUG
  if (_frame % GL_ERROR_CHECK_FRAMES == 1) _report_gl_errors();
#else
  _report_gl_errors();
#endif
  _stats.cpu_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  _reporter_last_cpu = _stats.cpu_ms;
  if (uploads.first_view) {
    // The first view's frame: its uploads (meshes with their shadow casters, textures), then
    // the rest of it up to the last GL command, until the driver has done it all.
    _view_drawn = true;
    _startup.push_back(
        {"first view: uploads", std::chrono::duration<double, std::milli>(uploads.end - uploads.start).count()});
    glFinish();
    _startup.push_back({"first view: drawing", std::chrono::duration<double, std::milli>(Clock::now() - uploads.end).count()});
  }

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
}

void GlRenderer::_draw_ui(const RenderView& view) {
  int triangles = 0;
  const int draws = _ui.draw(_snapshot.layers, view.view_size, view.drawable_size, &triangles);
  _stats.draw_calls += draws;
  _stats.ui_draw_calls += draws;
  _stats.triangles += triangles;
}

std::unique_ptr<Renderer> create_gl_renderer(const RenderSettings& settings, std::string* error) {
  if (!GlContext::is_enough()) {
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

