// Control: a widget of the overlays, a scene node with a rectangle. Controls form trees under
// a Layer (gui/layer.h), which lays them out whenever something changed and paints them into
// a draw list; the GuiRouter (gui/router.h) hands them pointer and key input.
//
// Layout. Every control has a minimum size: the larger of its custom minimum and what its
// content needs (text, style margins, children). A container places its children inside
// its own rectangle (boxes, margins, centring, scrolling); a plain control places each
// child by anchors (fractions of its rectangle) plus offsets in pixels, grown to at least
// the child's minimum size in the child's grow direction. In a box, expand shares the spare
// length out, and the alignment puts a child that does not fill its slot at the start,
// centre or end. All sizes are the overlays' logical pixels at UI scale 1; the layer scales
// the finished layout to the view.
//
// Layout inputs change through setters, which ask the layer for a new layout; the look
// (opacity, draw scale, colours) changes without one. Hidden controls take no space in
// containers, no input and drop the keyboard focus.
//
// Pointer filter: STOP takes pointer events and keeps them from what lies below; PASS sees
// them and lets them through; IGNORE is never hit, as if it were not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gui/rect.h"
#include "gui/style_box.h"
#include "gui/theme.h"
#include "input/input_event.h"
#include "scene/color.h"
#include "scene/node.h"

class DrawContext;
class GuiRouter;
class Layer;

enum class PointerFilter : std::uint8_t { STOP, PASS, IGNORE };
// Where a child that does not fill its slot goes along one axis.
enum class SizeAlign : std::uint8_t { FILL, BEGIN, CENTER, END };
// Which way an anchored control grows when its anchors give it less than its minimum.
enum class Grow : std::uint8_t { BEGIN, END, BOTH };
// Text placement along one axis: left / top, centre, right / bottom.
enum class TextAlign : std::uint8_t { BEGIN, CENTER, END };

// screen = offset + scale · point, per axis.
struct UiTransform {
  glm::vec2 offset{0.0F};
  glm::vec2 scale{1.0F};
  glm::vec2 apply(const glm::vec2& p) const { return offset + scale * p; }
  UiRect apply(const UiRect& r) const { return {apply(r.pos), r.size * scale}; }
  glm::vec2 inverse(const glm::vec2& p) const { return (p - offset) / scale; }
  // This transform after a scaling by k about the point p.
  UiTransform scaled_about(const glm::vec2& p, const glm::vec2& k) const {
    return {offset + scale * (p - k * p), scale * k};
  }
};

// A pointer event as a control sees it: positions in view pixels.
struct PointerEvent {
  enum class Type : std::uint8_t {
    PRESS,    // the finger went down on this control
    DRAG,     // a finger this control holds moved
    RELEASE,  // it came up
    CANCEL,   // it was taken away (a scroll area took the drag over)
  };
  Type type = Type::PRESS;
  int index = 0;             // finger index (the mouse is finger 0)
  glm::vec2 position{0.0F};  // view logical pixels
  glm::vec2 press_position{0.0F};
  bool inside = false;  // position lies inside the control's rectangle on screen
};

class Control : public Node {
 public:
  explicit Control(std::string node_name = {});
  ~Control() override;

  // The kind of widget themes know it by ("Label", "Button", ...).
  virtual std::string_view kind() const { return "Control"; }

  // --- layout inputs ---
  void set_min_size(const glm::vec2& size);
  const glm::vec2& custom_min_size() const { return _custom_min; }
  void set_expand(bool horizontal, bool vertical);
  bool expand_h() const { return _expand_h; }
  bool expand_v() const { return _expand_v; }
  void set_align(SizeAlign horizontal, SizeAlign vertical);
  SizeAlign align_h() const { return _align_h; }
  SizeAlign align_v() const { return _align_v; }
  // Anchors (left, top, right, bottom) as fractions of the parent's rectangle, and offsets in
  // pixels added to the anchored edges; used when the parent is not a container.
  void set_anchors(const glm::vec4& anchors);
  void set_offsets(const glm::vec4& offsets);
  void set_grow(Grow horizontal, Grow vertical);
  void set_visible(bool show);
  void set_theme(ThemeRef theme);
  const ThemeRef& theme() const { return _theme; }

  // --- look, no layout ---
  PointerFilter pointer_filter = PointerFilter::STOP;
  std::string tooltip;
  float opacity = 1.0F;         // multiplies the opacity of everything in the subtree
  glm::vec2 draw_scale{1.0F};   // about pivot; scales the subtree's drawing and hit area
  glm::vec2 pivot{0.0F};        // from the rectangle's top-left corner

  // --- layout results (as of the last layout) ---
  const UiRect& rect() const { return _rect; }
  glm::vec2 minimum_size() const { return _min; }
  // The rectangle on screen: the UI scale and every draw scale up the tree applied.
  UiRect screen_rect() const;
  UiTransform screen_transform() const;

  // The layer this control belongs to (itself for a layer), or nullptr.
  Layer* layer() const;
  // The parent when it is a control.
  Control* parent_control() const;
  // Asks the layer to lay everything out again before the next use.
  void queue_layout();

  // --- theme lookups, through this control's theme and its ancestors' ---
  int theme_font_size(std::string_view kind) const;
  StyleBoxRef theme_style(std::string_view kind, std::string_view state) const;
  Color theme_color(std::string_view kind, std::string_view name) const;

 protected:
  friend class Layer;
  friend class GuiRouter;
  friend struct ControlSeam;

  // --- input hooks: the router hands input in through these, the layout asks _pressable ---
  virtual void _pointer(const PointerEvent& event) { (void)event; }
  // A key or typed text while this control has the keyboard focus; true when it was used.
  virtual bool _key(const InputEvent& event) { (void)event; return false; }
  virtual void _paste(std::string_view text) { (void)text; }
  virtual bool _takes_focus() const { return false; }
  virtual void _focus_changed(bool focused) { (void)focused; }
  virtual void _hover_changed(bool hovered) { (void)hovered; }
  // Pressable controls are kept at least the layer's touch height tall.
  virtual bool _pressable() const { return false; }
  // Scrolling (scroll areas): whether it can move by dy pixels at all, and the move.
  virtual bool _can_scroll(float dy) const { (void)dy; return false; }
  virtual void _scroll_by(float dy) { (void)dy; }

  // What the content needs, custom minimum aside. Children's minimums are known by then.
  virtual glm::vec2 _content_min_size() const { return glm::vec2(0.0F); }
  // Places the children inside rect(); the default places them by their anchors.
  virtual void _arrange();
  // Paints this control (its children come after, on top).
  virtual void _draw(DrawContext& ctx) const { (void)ctx; }
  virtual bool _clips_children() const { return false; }

  // For containers: puts child into the slot, honouring its alignment.
  static void _fit_child(Control& child, const UiRect& slot);
  static void _set_rect(Control& child, const UiRect& rect) { child._rect = rect; }
  // The children that take part in layout: visible controls, in order.
  std::vector<Control*> _layout_children() const;
  // Tells the layer that this layout pass must run once more (text wrapped to a new width).
  void _request_another_pass();

 private:
  void _compute_min();
  void _arrange_tree();

  glm::vec2 _custom_min{0.0F};
  bool _expand_h = false;
  bool _expand_v = false;
  SizeAlign _align_h = SizeAlign::FILL;
  SizeAlign _align_v = SizeAlign::FILL;
  glm::vec4 _anchors{0.0F, 0.0F, 1.0F, 1.0F};
  glm::vec4 _offsets{0.0F};
  Grow _grow_h = Grow::END;
  Grow _grow_v = Grow::END;
  ThemeRef _theme;

  UiRect _rect;
  glm::vec2 _min{0.0F};
  bool _laid_out_visible = true;  // visibility at the last layout, to notice direct changes
};
