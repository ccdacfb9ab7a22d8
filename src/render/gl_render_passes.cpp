// The GL passes of a frame: shadow cascades, the HDR scene, glow and tone mapping.
#include "render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "scene/camera.h"
#include "scene/scene_tree.h"

using namespace GlRender;

// Sets culling, depth and the albedo texture in full for every key, so no batch depends on what
// the one before it left behind. Blending is left to _draw_pass.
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
  // Blended passes never write depth, even if the key asks for it: a see-through surface would
  // otherwise hide what is drawn behind it later.
  glDepthMask(key.depth_write && key.pass != RenderPass::ALPHA && key.pass != RenderPass::ADDITIVE &&
                      key.pass != RenderPass::MIST
                  ? GL_TRUE
                  : GL_FALSE);
  glActiveTexture(GL_TEXTURE0 + UNIT_ALBEDO);
  glBindTexture(GL_TEXTURE_2D, _texture_of(key.texture));
}

// Draws one batch with the program and state already set. The geometry's vertex array must be
// bound, as the instance pointers are stored in it. shadow_ranges picks the shadow index ranges
// and also routes the counts to the shadow statistics.
void GlRenderer::_draw_batch(const View& v, std::size_t index, bool shadow_ranges) {
  const Batch& b = v.list.batches[index];
  _geometry.bind_instances(_instance_buffer, v.first_instance[index]);
  std::int64_t triangles = 0;
  if (b.part_count == 1) {
    const DrawPart& part = v.list.parts[b.first_part];
    const GlGeometry::Entry& e = _geometry.entry(static_cast<int>(part.geometry));
    // The proxy marker is tested before run is used as an index, because a proxy has a range of
    // its own outside both run arrays.
    const GlGeometry::IndexRange& r = part.run == GlGeometry::PROXY_RUN ? e.proxy_range
                                      : shadow_ranges                  ? e.shadow_ranges[part.run]
                                                                       : e.run_ranges[part.run];
    // With an index buffer bound, the pointer argument is a byte offset: first index 30 becomes 30
    // * 4 = 120.
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t));
    // A plain draw still reads the per-instance attributes, taking the instance the pointers start
    // at.
    if (b.instance_count == 1) {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset);
    } else {
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset,
                              static_cast<GLsizei>(b.instance_count));
    }
    // A range of 36 indices drawn for 10 instances counts as 12 * 10 = 120 triangles.
    triangles = static_cast<std::int64_t>(r.count / 3) * b.instance_count;
  } else {
    // Kept between calls so that their storage is reused; they must be cleared each time, or the
    // parts of an earlier batch would be drawn again.
    static thread_local std::vector<GLsizei> counts;
    static thread_local std::vector<const void*> offsets;
    counts.clear();
    offsets.clear();
    // Several parts share the single instance at the batch's start, so the triangle sum here has
    // no instance factor.
    for (std::uint32_t k = 0; k < b.part_count; ++k) {
      const DrawPart& part = v.list.parts[b.first_part + k];
      const GlGeometry::Entry& e = _geometry.entry(static_cast<int>(part.geometry));
      const GlGeometry::IndexRange& r = part.run == GlGeometry::PROXY_RUN ? e.proxy_range
                                        : shadow_ranges                  ? e.shadow_ranges[part.run]
                                                                         : e.run_ranges[part.run];
      counts.push_back(static_cast<GLsizei>(r.count));
      offsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
      triangles += r.count / 3;
    }
    if (GlContext::has_multi_draw()) {
      glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                          static_cast<GLsizei>(b.part_count));
    } else {
      // WebGL 2 without WEBGL_multi_draw: the same parts one call each.
      for (std::size_t k = 0; k < counts.size(); ++k) {
        glDrawElements(GL_TRIANGLES, counts[k], GL_UNSIGNED_INT, offsets[k]);
      }
    }
    _stats.multi_draw_parts += static_cast<int>(b.part_count);
  }
  // Counts one per batch, whichever path was taken; multi_draw_parts tells how many parts went
  // into the joined ones.
  ++_stats.draw_calls;
  _stats.triangles += triangles;
  // Shadow work is counted in the totals above as well, so these two are a share of them and not
  // an addition.
  if (shadow_ranges) {
    ++_stats.shadow_draw_calls;
    _stats.shadow_triangles += triangles;
  }
}

// Loads the mist program's textures and uniforms from one material. A parameter the material lacks
// comes back as a null pointer and is replaced by a fallback, so each uniform is written on every
// call and no value lingers from the previous material.
void GlRenderer::_use_mist(const Material& m) {
  glUseProgram(_mist.id);
  const auto texture_param = [&](const char* name, GLint unit, GLuint fallback) {
    const std::shared_ptr<Texture>* t = m.param<std::shared_ptr<Texture>>(name);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, t != nullptr ? _textures.get(*t, false, fallback) : fallback);
  };
  // The fallbacks differ in kind: plain white stands in for the noise, and a float texture of
  // zeros for the ground.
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
  // The colour is converted to linear before upload, the fallback grey included.
  const glm::vec3 c = linear(color != nullptr ? *color : Color(0.85F, 0.85F, 0.85F));
  glUniform2f(_mist_uniforms.map_size, map_size.x, map_size.y);
  glUniform3f(_mist_uniforms.mist_color, c.r, c.g, c.b);
  // Without a density parameter the value is 0.
  glUniform1f(_mist_uniforms.density, number(GroundMistParams::DENSITY, 0.0));
  glUniform1f(_mist_uniforms.base_height, number(GroundMistParams::BASE_HEIGHT, 11.8));
  glUniform1f(_mist_uniforms.span, number(GroundMistParams::SPAN, 4.8));
  glUniform2f(_mist_uniforms.wind, wind_v.x, wind_v.y);
  // The weight comes from the frame's plan and not from the material, so it is the same for all
  // mist batches of a frame.
  glUniform1f(_mist_uniforms.sheet_weight, _plan.mist_weight);
}

// Draws the batches of one pass in list order and skips the rest. The caller may hand over a list
// that mixes passes, and calls once for each pass it wants drawn.
void GlRenderer::_draw_pass(const View& v, RenderPass pass) {
  GLuint program = 0;
  switch (pass) {
    case RenderPass::OPAQUE:
    case RenderPass::ALPHA: program = _surfaces[static_cast<std::size_t>(_surface_set)].opaque; break;
    case RenderPass::SCISSOR: program = _surfaces[static_cast<std::size_t>(_surface_set)].scissor; break;
    case RenderPass::ADDITIVE: program = _surfaces[static_cast<std::size_t>(_surface_set)].additive; break;
    case RenderPass::MIST: program = _mist.id; break;
  }
  bool any = false;
  for (std::size_t i = 0; i < v.list.batches.size(); ++i) {
    const Batch& b = v.list.batches[i];
    if (b.key.pass != pass) continue;
    // Program and blending are set at the first matching batch only, so a pass without batches
    // costs no program switch.
    if (!any) {
      any = true;
      glUseProgram(program);
      if (pass == RenderPass::ALPHA || pass == RenderPass::MIST) {
        glEnable(GL_BLEND);
        // Ordinary see-through blending for colour; alpha uses factor one for the source so that
        // coverage adds up correctly.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else if (pass == RenderPass::ADDITIVE) {
        glEnable(GL_BLEND);
        // Adds the light to what is there, scaled by the source alpha, without dimming the
        // background.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      } else {
        glDisable(GL_BLEND);
      }
    }
    // The key carries the material as an untyped value that is turned back into a pointer here, so
    // the material must still be alive when the frame is drawn. Its uniforms are loaded for each
    // batch, as two mist batches may differ in material.
    if (pass == RenderPass::MIST) _use_mist(*reinterpret_cast<const Material*>(b.key.custom_material));
    _apply_state(b.key);
    _draw_batch(v, i, false);
  }
  glDisable(GL_BLEND);
}

// Fills the shadow atlas with one square per cascade, side by side. The geometry's vertex array
// must be bound beforehand, since _draw_batch points instance attributes into it.
void GlRenderer::_draw_shadows() {
  const GlTarget& atlas = _targets.shadow();
  glBindFramebuffer(GL_FRAMEBUFFER, atlas.framebuffer);
  glViewport(0, 0, atlas.size.x, atlas.size.y);
  // A clear obeys the depth mask, so writing must be on first or the old shadows would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Leaving only after the clear means that a frame without cascades has an empty atlas and not
  // the shadows of an earlier frame.
  if (_plan.cascade_count == 0) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // both faces: thin plants and open model sides throw shadow too
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths slightly away from the light, more on steep slopes, so that lit
  // surfaces do not shadow themselves through rounding.
  glPolygonOffset(1.5F, 2.0F);
  const int size = _targets.shadow_map_size();
  for (int c = 0; c < _plan.cascade_count; ++c) {
    // With squares of 2048, cascade 2 starts at x = 4096. The viewport must match the layout that
    // the atlas is read with.
    glViewport(c * size, 0, size, size);
    const View& v = _cascade_views[static_cast<std::size_t>(c)];
    const glm::mat4& vp = _plan.fits[static_cast<std::size_t>(c)].view_projection;
    // Reset for each cascade, so that the first batch uploads this cascade's matrix even if the
    // same program ended the previous one.
    GLuint current = 0;
    for (std::size_t i = 0; i < v.list.batches.size(); ++i) {
      const Batch& b = v.list.batches[i];
      const Program& p = b.key.pass == RenderPass::SCISSOR ? _shadow_scissor : _shadow;
      // The matrix belongs to the program, so it is uploaded on every switch. Batches grouped by
      // program keep these switches few.
      if (p.id != current) {
        current = p.id;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.light_view_proj, 1, GL_FALSE, glm::value_ptr(vp));
      }
      // Only cut-out surfaces need their texture here, as its holes must let light through; the
      // others cast shadow from their shape alone.
      if (b.key.pass == RenderPass::SCISSOR) {
        glActiveTexture(GL_TEXTURE0 + UNIT_ALBEDO);
        glBindTexture(GL_TEXTURE_2D, _texture_of(b.key.texture));
      }
      _draw_batch(v, i, true);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws the 3D view into the HDR target: solid and cut-out surfaces, the sky, then the blended
// passes. That order lets the solid depth hide what lies behind it before anything is blended. The
// geometry's vertex array must be bound on entry and is bound again on return.
void GlRenderer::_draw_scene(const Environment& env, const glm::ivec2& size) {
  (void)env;
  const GlTarget& hdr = _targets.hdr();
  glBindFramebuffer(GL_FRAMEBUFFER, hdr.framebuffer);
  glViewport(0, 0, size.x, size.y);
  // Depth writing must be on for the clear to reach the depth buffer.
  glDepthMask(GL_TRUE);
  glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LEQUAL);
  // The shadow atlas is read through its own unit, so it must be complete before this runs.
  glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
  glBindTexture(GL_TEXTURE_2D, _targets.shadow().depth);
  glActiveTexture(GL_TEXTURE0 + UNIT_STARS);
  glBindTexture(GL_TEXTURE_2D, _textures.get(env.star_texture, true, _textures.black()));

  // Filling the depth buffer first spares the sky and the blended passes the pixels that are
  // already covered.
  _draw_pass(_main_unordered, RenderPass::OPAQUE);
  _draw_pass(_main_unordered, RenderPass::SCISSOR);

  // The sky fills what no surface covered: drawn at the far plane, where the depth is still clear.
  glUseProgram(_sky);
  glBindVertexArray(_empty_vao);
  // Set explicitly, because the last surface batch may have switched the depth test off.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // One triangle covers the view. No attributes are supplied, hence the empty vertex array; core
  // profiles still demand that one is bound.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
  // The passes below write instance pointers into the bound array, which must be the geometry's
  // again and not the empty one.
  glBindVertexArray(_geometry.vertex_array());

  // Blended surfaces come after the sky, so that they mix with it instead of being painted over.
  _draw_pass(_main_alpha, RenderPass::ALPHA);
  _draw_pass(_main_unordered, RenderPass::ADDITIVE);
  _draw_pass(_main_mist, RenderPass::MIST);
  // The blended passes leave depth writing off, which would keep later depth clears from working.
  glDepthMask(GL_TRUE);
}

// Builds the halo in a chain of targets: bright light is taken from the scene into level 0, passed
// down level by level, then added back up until level 0 holds the sum that tone mapping reads.
void GlRenderer::_draw_glow(const Environment& env) {
  if (!_targets.float_color()) return;  // an 8-bit scene holds no light above 1 to glow with
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(_empty_vao);
  // One full-view step from a source texture into a target. The texel size is that of the source,
  // since that is the texture being sampled, while the viewport follows the target.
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
  // The program must be in use for the threshold to reach it; the value stays with the program
  // when pass selects it again.
  glUseProgram(_glow_first);
  glUniform1f(glGetUniformLocation(_glow_first, "u_threshold"), static_cast<float>(env.glow_threshold));
  pass(_glow_first, _targets.glow(0), _targets.hdr().color, _targets.hdr().size);
  // Each level reads the one before it, so the order must run upwards from 1.
  for (int i = 1; i < GlTargets::GLOW_LEVELS; ++i) {
    pass(_glow_down, _targets.glow(i), _targets.glow(i - 1).color, _targets.glow(i - 1).size);
  }
  glEnable(GL_BLEND);
  // Each step adds to what the target already holds from the way down. With three levels, 2 is
  // added into 1, then 1 into 0, so level 0 ends up with all three.
  glBlendFunc(GL_ONE, GL_ONE);
  // Runs from the last level back, because a level must have received its sum before it is passed
  // on.
  for (int i = GlTargets::GLOW_LEVELS - 1; i > 0; --i) {
    pass(_glow_up, _targets.glow(i - 1), _targets.glow(i).color, _targets.glow(i).size);
  }
  glDisable(GL_BLEND);
}

// Brings the HDR scene to the window in one of three ways: straight to the window, through the LDR
// target and the edge pass, or through the LDR target and a stretching blit. Both settings and the
// current quality level must allow smoothing for the edge pass to run.
void GlRenderer::_draw_tonemap(const Environment& env, const glm::ivec2& scene_size, const glm::ivec2& size) {
  // With smoothing, tone mapping goes into the picture the edge pass then reads (at the 3D
  // view's scale; the edge pass scales it up to the window).
  const bool smooth = _settings.antialias && _level.antialias;
  // A scaled view without smoothing is tone-mapped at its own size and then stretched over
  // the window by a plain linear blit, which costs a software rasteriser far less per window
  // pixel than tone mapping there.
  const bool stretch = !smooth && scene_size != size;
  // The dithering variant is used where no edge pass follows.
  const GLuint program = smooth ? _tonemap : _tonemap_dither;
  glBindFramebuffer(GL_FRAMEBUFFER, smooth || stretch ? _targets.ldr().framebuffer : 0);
  if (smooth || stretch) {
    glViewport(0, 0, scene_size.x, scene_size.y);
  } else {
    glViewport(0, 0, size.x, size.y);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(_empty_vao);
  glUseProgram(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _targets.hdr().color);
  glActiveTexture(GL_TEXTURE1);
  const bool glow = _glow_on && _targets.float_color();
  // The program has its glow unit bound in every case; black with zero intensity adds nothing when
  // glow is off or the scene has no float colour.
  glBindTexture(GL_TEXTURE_2D, glow ? _targets.glow(0).color : _textures.black());
  // The chain adds up all its levels, each holding the whole excess light once; twice their
  // mean gives a halo that reads at a glance round lamps and headlights at night.
  constexpr float LEVEL_WEIGHT = 2.0F / static_cast<float>(GlTargets::GLOW_LEVELS);
  glUniform1f(glGetUniformLocation(program, "u_glow_intensity"),
              glow ? static_cast<float>(env.glow_intensity) * LEVEL_WEIGHT : 0.0F);
  glUniform1f(glGetUniformLocation(program, "u_exposure"), static_cast<float>(env.exposure));
  // The lower bound keeps a zero or negative white point from reaching the shader.
  glUniform1f(glGetUniformLocation(program, "u_white"), static_cast<float>(std::max(env.tonemap_white, 0.01)));
  glUniform1i(glGetUniformLocation(program, "u_filmic"), env.tonemapper == Environment::ToneMapper::FILMIC ? 1 : 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
  if (stretch) {
    // The blit needs separate read and draw bindings. Binding the window to both afterwards keeps
    // later drawing and reading off the LDR target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _targets.ldr().framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, scene_size.x, scene_size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    ++_stats.draw_calls;
    return;
  }
  if (!smooth) return;

  // The window is bound before the LDR colour is sampled, as a texture must not be read while it
  // is also the target being drawn to.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glUseProgram(_fxaa);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _targets.ldr().color);
  // Texels are measured in the picture being read, not in the window: a scene 1280 wide gives
  // steps of 1/1280 even when the window is wider.
  glUniform2f(glGetUniformLocation(_fxaa, "u_texel"), 1.0F / static_cast<float>(scene_size.x),
              1.0F / static_cast<float>(scene_size.y));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.draw_calls;
  ++_stats.triangles;
}

