/*
 * Turns a snapshot's sprites and labels into textured quads in target pixels and draws them in one
 * blended pass. Sprites are placed first, then labels, and both enter the parallel lists _keys and
 * _crowd, from which the fades work out an alpha for each entry. Labels still showing get their
 * quads, the items are sorted, and their vertices are copied into _sorted in that order for a
 * single upload. init must have succeeded before draw, which relies on the font and program it
 * stores.
 */
#include "render/gl_overlay.h"

#include <algorithm>
#include <cstddef>

#include "render/gl_font_texture.h"
#include "render/gl_program.h"
#include "render/gl_shaders.h"
#include "render/gl_textures.h"
#include "scene/billboard.h"
#include "scene/camera.h"
#include "scene/sprite.h"
#include "scene/text_label.h"
#include "text/sdf_font.h"
#include "text/text_layout.h"

namespace {

glm::vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Appends two triangles, six vertices, that share the diagonal from a to b. Corner a takes uv_a
// and b takes uv_b; the other two corners mix their coordinates.
void quad(std::vector<OverlayVertex>& out, glm::vec2 a, glm::vec2 b, glm::vec2 uv_a, glm::vec2 uv_b,
          const glm::vec4& color, const glm::vec4& outline, const glm::vec4& params) {
  const OverlayVertex v00{a, uv_a, color, outline, params};
  const OverlayVertex v10{{b.x, a.y}, {uv_b.x, uv_a.y}, color, outline, params};
  const OverlayVertex v11{b, uv_b, color, outline, params};
  const OverlayVertex v01{{a.x, b.y}, {uv_a.x, uv_b.y}, color, outline, params};
  out.insert(out.end(), {v00, v10, v11, v00, v11, v01});
}

}  // namespace

GlOverlay::~GlOverlay() {
  if (_program != 0) glDeleteProgram(_program);
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_buffer != 0) glDeleteBuffers(1, &_buffer);
}

void GlOverlay::forget_gl_objects() {
  _font = nullptr;
  _program = 0;
  _target_size = -1;
  _vao = 0;
  _buffer = 0;
}

bool GlOverlay::init(const std::string& prefix, GlFontTexture& font, std::string* error) {
  // Checked before any GL object is made, so this failure leaves nothing to release.
  if (!builtin_font().is_loaded()) {
    if (error != nullptr) *error = "the built-in label font cannot be read";
    return false;
  }
  // The added ".0" makes the define a float literal, as GLSL ES does not convert integers to float
  // implicitly.
  const std::string defines = "#define SDF_PADDING " + std::to_string(SdfFont::PADDING) + ".0\n";
  _program = GlProgram::build(prefix, defines, {GlShaders::OVERLAY_VS}, {GlShaders::OVERLAY_FS}, error);
  if (_program == 0) return false;
  // These unit numbers must match the ones draw activates: 0 for the font, 1 for the sprite, 2 for
  // the scene depth.
  GlProgram::bind_sampler(_program, "u_font", 0);
  GlProgram::bind_sampler(_program, "u_sprite", 1);
  GlProgram::bind_sampler(_program, "u_scene_depth", 2);
  _target_size = glGetUniformLocation(_program, "u_target_size");

  font.init();
  _font = &font;

  GlProgram::make_vertex_array(_vao, _buffer);
  const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
    GlProgram::float_attribute(index, size, static_cast<GLsizei>(sizeof(OverlayVertex)), offset);
  };
  attribute(0, 2, offsetof(OverlayVertex, position));
  attribute(1, 2, offsetof(OverlayVertex, uv));
  attribute(2, 4, offsetof(OverlayVertex, color));
  attribute(3, 4, offsetof(OverlayVertex, outline));
  attribute(4, 4, offsetof(OverlayVertex, params));
  glBindVertexArray(0);
  return true;
}

int GlOverlay::draw(const SceneSnapshot& snapshot, const Camera& camera, const glm::vec2& view_size,
                    const glm::ivec2& drawable_size, GLuint scene_depth, GlTextures& textures, double time,
                    int* triangles) {
  _vertices.clear();
  _items.clear();
  // The first call has no earlier time to measure from, so its step is 0 rather than the whole
  // clock reading.
  const double dt = _time_known ? time - _last_time : 0.0;
  _last_time = time;
  _time_known = true;
  // Converts view units to target pixels: a view 800 wide on a 1600 pixel target gives 2. The
  // floor of 1 prevents a division by zero for an empty view. The width's ratio serves both axes.
  const float to_target = static_cast<float>(drawable_size.x) / std::max(1.0F, view_size.x);

  _keys.clear();
  _crowd.clear();
  // The overlays own their pixels: a label under a panel, its text or the dim is not drawn at
  // all, rather than showing through a see-through panel. The state discs stay, darkened under
  // the panel as the world is: a light's state is never lost at a panel's edge.
  _covers = LabelDeclutter::covers_of(snapshot.layers);

  // The state discs first: they always show, and the labels keep out of their way.
  for (const SpriteItem& item : snapshot.sprites) {
    const Sprite& s = *item.sprite;
    const BillboardPlacement p = place_billboard(camera, view_size, item.anchor, s.pixel_size, s.fixed_size);
    if (!p.visible || p.scale <= 0.0F) continue;
    const GLuint texture = textures.get(s.texture, false, textures.white());
    const glm::vec2 half_view =
        glm::vec2(static_cast<float>(s.texture->width()), static_cast<float>(s.texture->height())) * (0.5F * p.scale);
    // _keys and _crowd must gain an entry together, because the alphas and shifts are later looked
    // up by the same index.
    _keys.push_back(&s);
    _crowd.push_back({p.center - half_view, p.center + half_view, p.depth, false, true, false});
    const glm::vec2 half = half_view * to_target;
    const glm::vec2 center = p.center * to_target;
    // The first value marks the quad as a sprite (1) rather than text (0). The last is the
    // anchor's depth, or 1, the farthest, for what is always on top.
    const glm::vec4 params(1.0F, 0.0F, 0.0F, s.always_on_top ? 1.0F : p.window_depth);
    const std::size_t first = _vertices.size();
    quad(_vertices, center - half, center + half, {0.0F, 0.0F}, {1.0F, 1.0F}, rgba(s.tint), glm::vec4(0.0F), params);
    _items.push_back({p.depth, texture, false, first, _vertices.size() - first});
  }
  // Labels follow the sprites in the shared lists, so placed label i has index sprites + i. With 4
  // sprites, the first label is at 4.
  const std::size_t sprites = _keys.size();

  // Every label is placed before any is drawn, so the crowd can be thinned first.
  _placed.clear();
  for (const LabelItem& item : snapshot.labels) {
    const TextLabel& l = *item.label;
    TextLayout layout = layout_text(builtin_font(), l.text, static_cast<float>(l.font_size));
    const LabelPlacement p = place_label(camera, view_size, l, item.anchor, layout);
    // Skipped before all three lists are appended to, which keeps _placed in step with the label
    // part of _keys.
    if (!p.visible) continue;
    _placed.push_back({&l, p, std::move(layout)});
    _keys.push_back(&l);
    _crowd.push_back({p.min, p.max, p.depth, l.invites_tap, false, false});
  }
  const std::vector<float>& alphas = _fades.update(_keys, _crowd, dt, view_size, _covers);

  // What the taps find: every label of the snapshot as drawn this frame, or not shown.
  for (const LabelItem& item : snapshot.labels) item.label->drawn = TextLabel::Drawn{true, false, {}, {}, 0.0F};
  for (std::size_t i = 0; i < _placed.size(); ++i) {
    const float alpha = alphas[sprites + i];
    // A fully faded label gets no quads and keeps the "not shown" record written above.
    if (alpha <= 0.0F) continue;
    const TextLabel& l = *_placed[i].label;
    const LabelPlacement& p = _placed[i].placement;
    // The same shift moves both the recorded rectangle and the drawn centre, so taps meet the
    // label where it is seen. The record stays in view units; only the centre is scaled to target
    // pixels.
    const glm::vec2 shift = _fades.shift(sprites + i);
    if (_fades.placed(sprites + i)) l.drawn = TextLabel::Drawn{true, true, p.min + shift, p.max + shift, p.depth};
    const float scale = p.scale * to_target;  // target pixels per text pixel
    const glm::vec2 center = (p.center + shift) * to_target;
    // The glyphs are baked at BAKE_SIZE, so a label of twice that font size covers 2 * scale
    // target pixels per baked pixel.
    const float per_font_pixel = static_cast<float>(l.font_size) / SdfFont::BAKE_SIZE * scale;
    const glm::vec4 params(0.0F, per_font_pixel, p.outline * scale, l.always_on_top ? 1.0F : p.window_depth);
    glm::vec4 tint = rgba(l.tint);
    glm::vec4 outline = rgba(l.outline_color);
    tint.a *= alpha;
    outline.a *= alpha;
    const std::size_t first = _vertices.size();
    for (const GlyphQuad& q : _placed[i].layout.quads) {
      quad(_vertices, center + q.min * scale, center + q.max * scale, q.uv_min, q.uv_max, tint, outline, params);
    }
    _items.push_back({p.depth, 0, l.invites_tap, first, _vertices.size() - first});
  }
  // Returns before any drawing state is changed, and leaves the triangle count as it was.
  if (_items.empty()) return 0;

  // Far to near, so nearer labels cover farther ones, except that what asks for a tap is never
  // hidden under a disc (the declutter lets it overlap one); then one draw per run of one
  // texture.
  std::stable_sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) {
    if (a.on_top != b.on_top) return b.on_top;
    return a.depth > b.depth;
  });
  // Sorting moved the items but not their vertices. Copying the ranges in item order makes
  // neighbours contiguous, so one draw can span several items; from here on only each item's count
  // matters, not its first.
  _sorted.clear();
  for (const Item& it : _items) {
    _sorted.insert(_sorted.end(), _vertices.begin() + static_cast<std::ptrdiff_t>(it.first),
                   _vertices.begin() + static_cast<std::ptrdiff_t>(it.first + it.count));
  }

  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_sorted.size() * sizeof(OverlayVertex)), _sorted.data(),
               GL_STREAM_DRAW);
  glUseProgram(_program);
  glUniform2f(_target_size, static_cast<float>(drawable_size.x), static_cast<float>(drawable_size.y));
  glActiveTexture(GL_TEXTURE0);
  // After the layouts above, which may have baked new glyphs.
  _font->bind();
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, scene_depth);
  // Hiding behind surfaces relies on the depth texture just bound and the depth carried in params,
  // not on the fixed depth test.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage accumulates in the target instead of being
  // multiplied by itself.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  int draws = 0;
  std::size_t start = 0;
  std::size_t at = 0;
  GLuint bound = ~0U;
  // One extra turn past the last item flushes the final run. Text has texture 0 and never ends a
  // run, as the font stays bound on its own unit: text, disc A, text, disc B gives two draws, the
  // first three items and then disc B. The flush comes before the new texture is bound, since the
  // pending vertices still need the old one.
  for (std::size_t i = 0; i <= _items.size(); ++i) {
    const bool flush = i == _items.size() || (_items[i].texture != 0 && _items[i].texture != bound && bound != ~0U);
    if (flush && at > start) {
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(at - start));
      ++draws;
      *triangles += static_cast<int>((at - start) / 3);
      start = at;
    }
    if (i == _items.size()) break;
    if (_items[i].texture != 0 && _items[i].texture != bound) {
      bound = _items[i].texture;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, bound);
    }
    at += _items[i].count;
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  return draws;
}
