// GlOverlay: the screen-space layer over the 3D view — text labels with outlines and sprites
// (the lights' state discs), each at the projection of its anchor with a fixed or a
// distance-scaled size, drawn far to near after tone mapping and before the overlay layers.
// Labels that would cover each other are thinned out (render/label_declutter.h), fading over
// a few frames; each is kept wholly inside the view, and one under an overlay's panel, text
// or dim is not drawn. Where each label was drawn is left on it for the taps.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "render/gl.h"
#include "render/label_declutter.h"
#include "render/scene_snapshot.h"
#include "scene/label_placement.h"
#include "text/text_layout.h"

class Camera;
class GlFontTexture;
class GlTextures;
class TextLabel;

struct OverlayVertex {
  glm::vec2 position;  // target pixels, origin top-left
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 outline;
  glm::vec4 params;  // kind, target pixels per font pixel, outline pixels, anchor depth (1: on top)
};

class GlOverlay {
 public:
  GlOverlay() = default;
  GlOverlay(const GlOverlay&) = delete;
  GlOverlay& operator=(const GlOverlay&) = delete;
  ~GlOverlay();

  // The font texture is shared with the overlay layers and must outlive this.
  bool init(const std::string& prefix, GlFontTexture& font, std::string* error);
  // After a lost context: drops every GL name without deleting it, as before init (the
  // labels' fades go on where they were).
  void forget_gl_objects();

  // Draws the snapshot's labels and sprites into the bound target of drawable pixels; the
  // scene depth texture hides what is not drawn on top behind nearer surfaces.
  // time: seconds on a steady clock, pacing the labels' fades. Answers the draw calls issued.
  int draw(const SceneSnapshot& snapshot, const Camera& camera, const glm::vec2& view_size,
           const glm::ivec2& drawable_size, GLuint scene_depth, GlTextures& textures, double time,
           int* triangles);

 private:
  struct Item {
    float depth;
    GLuint texture;  // 0 for text
    bool on_top;     // a label inviting a tap: drawn over the discs and the other labels
    std::size_t first;
    std::size_t count;
  };

  struct PlacedLabel {
    const TextLabel* label;
    LabelPlacement placement;
    TextLayout layout;
  };

  GlFontTexture* _font = nullptr;
  GLuint _program = 0;
  GLint _target_size = -1;
  GLuint _vao = 0;
  GLuint _buffer = 0;
  std::vector<OverlayVertex> _vertices;
  std::vector<OverlayVertex> _sorted;
  std::vector<Item> _items;
  std::vector<PlacedLabel> _placed;
  std::vector<const void*> _keys;
  std::vector<DeclutterLabel> _crowd;
  std::vector<UiRect> _covers;
  LabelFades _fades;
  double _last_time = 0.0;
  bool _time_known = false;
};
