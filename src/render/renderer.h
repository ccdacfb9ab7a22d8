// Renderer: draws the scene tree's current camera view into the window, with the look the
// Environment record describes. The GL implementation is made by create_gl_renderer
// (gl_create.h) once the platform has a current GL context:
//
//   renderer->begin_frame();                       // before input and the tree's update
//   ... platform.poll_events, tree.frame(dt) ...
//   Layer::build_draw_lists(tree.root());          // the overlays' finished draw lists
//   renderer->draw(tree, environment, {platform.drawable_size(), platform.view_size(), t});
//   tree.notify_frame_drawn();                     // a screenshot waiting for this frame
//   platform.save_frame_png(path);                 //   reads the finished frame back here
//   platform.swap_buffers();
//
// With the environment variable HOBRANE_STATS set to 1, true, yes or on, the renderer prints once a second to
// standard error the draw calls, triangles, CPU and GPU time of its frames, the frame rate and
// the quality level in force.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "render/frame_stats.h"
#include "render/quality.h"
#include "scene/environment.h"

class SceneTree;

struct StartupStep {
  std::string name;
  double ms = 0.0;
};

struct RenderView {
  glm::ivec2 drawable_size{0};  // pixels of the window's drawable
  glm::vec2 view_size{1.0F};    // the same area in logical pixels (labels keep their size)
  double time = 0.0;            // seconds on a steady clock: drives the mist's drift
};

struct RenderSettings {
  // The quality level (render/quality.h): AUTO follows the frame time; the tools keep the
  // full picture.
  Quality::Choice quality = Quality::Choice::HIGH;
  int shadow_map_size = 2048;  // texels along each side of each of the two cascades at the full picture
  float cascade_split_mix = 0.5F;  // 0 even, 1 logarithmic
  bool stats_to_stderr = false;    // also switched on by HOBRANE_STATS
  bool antialias = true;           // smooth the edges of the finished picture (FXAA)
  // Vertices the shared geometry buffer holds at first (indices: three times as many); it
  // doubles when full.
  int initial_vertex_capacity = 1 << 18;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Starts the CPU clock of a frame for the statistics; without it a frame counts from draw.
  virtual void begin_frame() = 0;
  // Draws one frame, reading the overlay layers' draw lists as they were built (it never lays
  // a layer out or paints one). Answers false when there was nothing to draw into or from (a 0 × 0
  // drawable, a minimised window, no camera: the frame is then cleared or left alone); the
  // renderer stays usable either way.
  virtual bool draw(SceneTree& tree, const Environment& environment, const RenderView& view) = 0;
  virtual const FrameStats& last_stats() const = 0;
  // A new quality choice (the player's settings): from the next frame on. The same choice again
  // changes nothing; a renderer without levels ignores it.
  virtual void set_quality(Quality::Choice choice) { (void)choice; }
  // A line on the frames drawn so far (frame count, median CPU time, fps) for tools.
  virtual std::string stats_summary() const = 0;
  // What the renderer's start cost: its set-up (shaders, font, targets), then the first frame
  // that showed a level (its uploads and the frame itself), in the order they ran.
  virtual const std::vector<StartupStep>& startup_steps() const {
    static const std::vector<StartupStep> none;
    return none;
  }
  // Whether a frame showing a level (its terrain in the 3D view) has been drawn.
  virtual bool has_drawn_view() const { return false; }
  // After the platform's GL context was lost and a new one made current in its place (a
  // browser gives a page its WebGL context back): every GL object died with the old context.
  // Forgets them without deleting any (the new context would refuse the old names, and WebGL
  // warns of each) and makes them again in the new one, at the quality level in force. What
  // lives in memory stays: the scene's meshes and pictures, uploaded again as they are next
  // drawn, the label font's atlas, the statistics. False with a reason when the new context
  // cannot take them. A renderer without GL objects has nothing to do.
  virtual bool restart_after_context_loss(std::string* error) {
    (void)error;
    return true;
  }
};
