// Layer: the root of one overlay (the HUD, the menu, the briefing, the tooltip), a control
// filling the view with a depth that orders it among the others (higher is in front) and its
// own process mode, so an overlay can keep running while the game is paused.
//
// The layer lays its tree out only when something changed (a setter asked, a control was
// shown or hidden, the view was resized), and paints it into a draw list for the renderer.
// The frame loop builds every shown layer's list once the tree's frame is over
// (build_draw_lists); the renderer only reads draw_list(), so drawing never lays anything out.
//
// UI scale: sizes are logical pixels at scale 1, which every view of at least needed_size
// gets. A smaller view scales the whole layer by s = min(1, view width / needed width,
// view height / needed height), never below MIN_UI_SCALE; the layer then lays out over the
// view divided by s. Controls the player presses are kept at least MIN_TOUCH_HEIGHT view
// pixels tall at the applied scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "gui/control.h"
#include "gui/draw_list.h"
#include "scene/node_ref.h"

class Layer : public Control {
 public:
  static constexpr float MIN_UI_SCALE = 0.7F;
  static constexpr glm::vec2 NEEDED_SIZE{640.0F, 720.0F};
  static constexpr float MIN_TOUCH_HEIGHT = 40.0F;  // view pixels
  static constexpr int MAX_LAYOUT_PASSES = 4;

  Layer(std::string node_name, int layer_depth);
  std::string_view kind() const override { return "Layer"; }

  int depth = 0;
  glm::vec2 needed_size = NEEDED_SIZE;

  static float ui_scale_for(const glm::vec2& view, const glm::vec2& needed);
  float ui_scale() const { return ui_scale_for(view_size(), needed_size); }

  // The view in logical pixels: the scene tree's, unless overridden (tests, tools).
  glm::vec2 view_size() const;
  void set_view_size(const glm::vec2& size) { _view_override = size; }

  // Lays the tree out if anything changed since the last layout.
  void ensure_layout();
  // Lays out as needed and paints the visible tree into the draw list.
  const DrawList& build_draw_list();
  const DrawList& draw_list() const { return _list; }
  // Builds the draw list of every layer the picture shows: each one reached from root through
  // visible nodes, without looking under a layer (what hangs there is its own to paint), the
  // same layers the renderer's scene walk collects. Once a frame, after the tree's update and
  // before drawing.
  static void build_draw_lists(Node& root);
  std::uint64_t layout_count() const { return _layouts; }

 private:
  // Controls ask for layouts through these and reach the router that feeds their layer; the
  // router hooks itself in when the layer is added to it.
  friend class Control;
  friend class GuiRouter;
  void _mark_dirty() { _dirty = true; }
  void _mark_another_pass() { _another_pass = true; }
  void _set_router(GuiRouter* router) { _router = router; }
  GuiRouter* _router_of() const { return _router; }

  bool _visibility_changed(const Control& c) const;
  void _layout();
  void _paint(const Control& c, DrawContext& ctx) const;

  std::optional<glm::vec2> _view_override;
  glm::vec2 _laid_out_view{-1.0F};
  bool _dirty = true;
  bool _another_pass = false;
  std::uint64_t _layouts = 0;
  DrawList _list;
  GuiRouter* _router = nullptr;
};
