// GuiRouter: hands input to the overlay layers' widgets and tells the caller what is left
// over for the 3D view. Layers are asked from the highest depth down; within a layer the
// controls under the pointer are asked front to back (the last child drawn is the front):
// a control that STOPs takes the event, one that PASSes sees it and lets it go on.
//
// Every finger is followed from its press: the control that took the press gets the drags
// and the release, wherever they go (a press that slides off a button and comes up outside
// does not press it), and a finger whose press nobody took belongs to the 3D view until it
// comes up (a pan that crosses the HUD keeps panning). Fingers are independent, so a second
// finger can press a button while the first pans. A drag that starts on a button inside a
// scroll area and moves SCROLL_SLOP pixels up or down becomes a scroll of that area.
//
// The keyboard focus belongs to one text field at a time: a press on it takes the focus, a
// press anywhere else, Escape, or hiding it drops it. While a field has the focus it gets
// every key and typed text, and text_input_wanted tells the owner to ask the platform for
// text input (the on-screen keyboard on handhelds).
//
// Hover, the hovered look and tooltips follow the mouse only, never a finger: a tooltip
// shows after the mouse has rested TOOLTIP_DELAY seconds on a control that has one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "gui/control.h"
#include "gui/layer.h"
#include "input/input_event.h"
#include "scene/node.h"
#include "scene/node_ref.h"
#include "scene/signal.h"

class Label;
class PanelContainer;

class GuiRouter : public Node {
 public:
  static constexpr double TOOLTIP_DELAY = 0.5;  // seconds of rest
  static constexpr float SCROLL_SLOP = 10.0F;   // view pixels
  static constexpr int TOOLTIP_DEPTH = 100;
  static constexpr glm::vec2 TOOLTIP_OFFSET{14.0F, 20.0F};  // from the mouse, layer pixels

  explicit GuiRouter(std::string node_name = "Gui");

  // Routes the layer's widgets from now on (until the layer is destroyed).
  void add_layer(Layer& layer);

  // One input event. True when a widget took it; false leaves it to the 3D view.
  bool handle_input(const InputEvent& event);

  // The controls under a view position that take pointer events, front to back.
  std::vector<Control*> hits_at(const glm::vec2& screen);

  Control* focused() const { return _focus.get(); }
  bool has_text_focus() const { return _focus.get() != nullptr; }
  void set_focus(Control* control);
  void drop_focus();
  Control* hovered() const { return _hover.get(); }

  // The tooltip's layer (hidden when no tooltip shows) and the text it shows.
  Layer& tooltip_layer() const { return *_tooltip_layer; }
  bool tooltip_shown() const;
  std::string tooltip_text() const;
  // The tooltip's look (a theme for its layer).
  void set_tooltip_theme(ThemeRef theme);

  // The program's millisecond clock (tooltip rest); a steady clock when unset.
  std::function<std::uint64_t()> clock_ms;
  // The clipboard's text, for pasting into a field; nothing to paste when unset.
  std::function<std::string()> clipboard_text;
  // true when a text field took the focus, false when it lost it.
  Signal<bool> text_input_wanted;

  // Shows the tooltip once the mouse has rested; drops a focus whose field went away.
  void update(double dt) override;

 private:
  friend class Control;  // tells the router when a control is hidden

  // A control was hidden: the focus and the fingers inside it let go.
  void _on_hidden(Control& control);

  struct Finger {
    int index = 0;
    NodeRef<Control> owner;
    bool ours = false;  // a widget took the press (false: the 3D view's finger)
    glm::vec2 press_position{0.0F};
    bool mouse = false;
  };

  std::vector<Layer*> _layers_front_to_back();
  void _collect_hits(Control& c, const glm::vec2& screen, std::vector<Control*>& out);
  Finger* _finger(int index);
  void _release_finger(int index);
  bool _pointer_press(const InputEvent& e);
  bool _pointer_drag(const InputEvent& e);
  bool _pointer_release(const InputEvent& e);
  bool _key(const InputEvent& e);
  void _set_hover(Control* control);
  void _hide_tooltip();
  std::uint64_t _now_ms() const;

  std::vector<NodeRef<Layer>> _layers;
  std::vector<Finger> _fingers;
  NodeRef<Control> _focus;
  NodeRef<Control> _hover;
  glm::vec2 _mouse{0.0F};
  bool _mouse_inside = false;
  std::uint64_t _rest_since_ms = 0;
  bool _ctrl_down = false;
  Layer* _tooltip_layer = nullptr;
  PanelContainer* _tooltip_panel = nullptr;
  Label* _tooltip_label = nullptr;
};
