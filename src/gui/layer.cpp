/*
 * Decides when a control tree is laid out again and walks it to fill the draw list.
 * build_draw_list brings the layout up to date, then _paint goes parent before child, carrying
 * transform, opacity and clip in one shared context that it restores on the way out. Layout works
 * in units of view size divided by UI scale, and painting multiplies that scale back in.
 */
#include "gui/layer.h"

#include <algorithm>
#include <cmath>

#include "gui/draw_context.h"
#include "scene/scene_tree.h"

Layer::Layer(std::string node_name, int layer_depth) : Control(std::move(node_name)), depth(layer_depth) {
  pointer_filter = PointerFilter::IGNORE;
}

float Layer::ui_scale_for(const glm::vec2& view, const glm::vec2& needed) {
  float s = 1.0F;
  // A view 480 wide against a needed 640 gives 0.75; one 320 wide gives 0.5, which the floor below
  // lifts to 0.7. A length of zero or less leaves its axis out.
  if (needed.x > 0.0F && view.x > 0.0F) s = std::min(s, view.x / needed.x);
  if (needed.y > 0.0F && view.y > 0.0F) s = std::min(s, view.y / needed.y);
  if (!std::isfinite(s)) s = 1.0F;
  return std::max(s, MIN_UI_SCALE);
}

glm::vec2 Layer::view_size() const {
  glm::vec2 v = _view_override ? *_view_override : (tree() != nullptr ? tree()->view_size() : glm::vec2(1280, 720));
  return glm::max(v, glm::vec2(1.0F));
}

bool Layer::_visibility_changed(const Control& c) const {
  if (c.visible != c._laid_out_visible) return true;
  if (!c.visible) return false;
  for (std::size_t i = 0; i < c.child_count(); ++i) {
    if (const auto* k = dynamic_cast<const Control*>(c.child(i)); k != nullptr && _visibility_changed(*k)) return true;
  }
  return false;
}

void Layer::ensure_layout() {
  if (_dirty || view_size() != _laid_out_view || _visibility_changed(*this)) _layout();
}

void Layer::_layout() {
  _laid_out_view = view_size();
  const float s = ui_scale();
  for (int pass = 0; pass < MAX_LAYOUT_PASSES; ++pass) {
    _dirty = false;
    _another_pass = false;
    _compute_min();
    _rect = UiRect(glm::vec2(0.0F), _laid_out_view / s);
    _arrange_tree();
    if (!_another_pass) break;
  }
  // Drops layout requests raised by the passes themselves; if kept, they would force another
  // layout on the next call with nothing else changed.
  _dirty = false;
  ++_layouts;
}

const DrawList& Layer::build_draw_list() {
  ensure_layout();
  _list.clear();
  if (!visible) return _list;
  DrawContext ctx(_list);
  _paint(*this, ctx);
  return _list;
}

void Layer::build_draw_lists(Node& root) {
  if (!root.visible) return;
  if (auto* layer = dynamic_cast<Layer*>(&root)) {
    layer->build_draw_list();
    return;
  }
  for (std::size_t i = 0; i < root.child_count(); ++i) build_draw_lists(*root.child(i));
}

void Layer::_paint(const Control& c, DrawContext& ctx) const {
  if (!c.visible || c.is_dying()) return;
  const UiTransform saved_transform = ctx.transform;
  const float saved_opacity = ctx.opacity;
  const std::int32_t saved_clip = ctx.clip;
  if (&c == this) {
    const float s = ui_scale();
    ctx.transform = UiTransform{glm::vec2(0.0F), glm::vec2(s)};
  }
  if (c.draw_scale != glm::vec2(1.0F)) ctx.transform = ctx.transform.scaled_about(c.rect().pos + c.pivot, c.draw_scale);
  ctx.opacity *= std::clamp(c.opacity, 0.0F, 1.0F);
  if (ctx.opacity > 0.0F) {
    c._draw(ctx);
    // Set after _draw, so a control's own drawing is not cut by its rectangle, just its
    // children's. saved_clip brings the old clip back.
    if (c._clips_children()) ctx.push_clip(c.rect());
    for (std::size_t i = 0; i < c.child_count(); ++i) {
      if (const auto* k = dynamic_cast<const Control*>(c.child(i))) _paint(*k, ctx);
    }
  }
  ctx.transform = saved_transform;
  ctx.opacity = saved_opacity;
  ctx.clip = saved_clip;
}
