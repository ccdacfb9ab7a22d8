// GlTargets: the off-screen pictures of a frame — the HDR scene with its depth, the glow's
// chain of ever smaller levels, the tone-mapped picture before its edges are smoothed, and
// the shadow atlas holding both cascades side by side.
// They follow the drawable's size, down to 1 × 1.
#pragma once

#include <array>
#include <string>

#include <glm/vec2.hpp>

#include "render/gl.h"

struct GlTarget {
  GLuint framebuffer = 0;
  GLuint color = 0;
  GLuint depth = 0;
  glm::ivec2 size{0};
};

class GlTargets {
 public:
  static constexpr int GLOW_LEVELS = 5;  // 1/2 … 1/32 of the view

  GlTargets() = default;
  GlTargets(const GlTargets&) = delete;
  GlTargets& operator=(const GlTargets&) = delete;
  ~GlTargets();

  // Makes the view targets the given size (no work when they already are). False with a
  // reason when the driver refuses them.
  bool resize(const glm::ivec2& size, std::string* error);
  // Makes the shadow atlas two maps of map_size² (no work when it already is).
  bool ensure_shadow_atlas(int map_size, std::string* error);
  // After a lost context: drops every GL name without deleting it, leaving no target (the
  // next resize and ensure_shadow_atlas make them again).
  void forget_gl_objects();

  const GlTarget& hdr() const { return _hdr; }
  // Whether the scene and the glow chain are RGBA16F. Where the context cannot render into
  // half floats (WebGL 2 without EXT_color_buffer_half_float or EXT_color_buffer_float) they
  // are RGBA8 instead: light above 1 clips, and there is no glow.
  bool float_color() const { return _float_color; }
  const GlTarget& glow(int level) const { return _glow[static_cast<std::size_t>(level)]; }
  const GlTarget& ldr() const { return _ldr; }
  const GlTarget& shadow() const { return _shadow; }
  int shadow_map_size() const { return _shadow.size.y; }

 private:
  static void _destroy(GlTarget& t);

  GlTarget _hdr;
  GlTarget _ldr;
  std::array<GlTarget, GLOW_LEVELS> _glow{};
  GlTarget _shadow;
  bool _float_color = true;
};
