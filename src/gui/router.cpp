/*
 * Turns each input event into calls on controls and a bool telling the caller whether it was used
 * up. A press hit-tests the layers through hits_at and records a Finger; later drags and releases
 * look that Finger up by index rather than hit-testing for a target again. Focus, hover and finger
 * owners are NodeRefs that can become null between events, so get() is tested before use, and
 * was_set() tells a vanished control from none at all. update does the time-driven part: it
 * notices a focused control that went away without an event, and shows the tooltip.
 */
#include "gui/router.h"

#include <algorithm>
#include <chrono>

#include "gui/containers.h"
#include "gui/widgets.h"

namespace {

// A node counts as inside itself, so hiding the focused or pressed control matches as well as
// hiding one of its ancestors. A null node is inside nothing.
bool is_inside(const Node* node, const Node& ancestor) {
  for (const Node* n = node; n != nullptr; n = n->parent()) {
    if (n == &ancestor) return true;
  }
  return false;
}

}  // namespace

// The tooltip layer is a child of the router but is not entered in _layers, so hits_at never
// reports it and a tooltip cannot take the hover from the control it describes.
GuiRouter::GuiRouter(std::string node_name) : Node(std::move(node_name)) {
  process_mode = ProcessMode::ALWAYS;
  _tooltip_layer = make_child<Layer>("Tooltip", TOOLTIP_DEPTH);
  _tooltip_layer->process_mode = ProcessMode::ALWAYS;
  _tooltip_layer->visible = false;
  _tooltip_panel = _tooltip_layer->make_child<PanelContainer>("Panel");
  _tooltip_panel->pointer_filter = PointerFilter::IGNORE;
  _tooltip_panel->set_anchors(glm::vec4(0.0F));
  _tooltip_label = _tooltip_panel->make_child<Label>("Text");
  _tooltip_label->set_font_size(18);
}

void GuiRouter::add_layer(Layer& layer) {
  _layers.emplace_back(&layer);
  layer._set_router(this);
}

void GuiRouter::set_tooltip_theme(ThemeRef theme) { _tooltip_layer->set_theme(std::move(theme)); }

// The fallback counts from its first call. Only differences between two readings are used, so
// clock_ms has to be set before the first reading: the two clocks start from different origins.
std::uint64_t GuiRouter::_now_ms() const {
  if (clock_ms) return clock_ms();
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Destroyed layers are purged first, so the returned pointers are not null. Reversing before a
// stable sort puts the later-added layer in front at equal depth: A(0), B(10), C(0) come out as B,
// C, A.
std::vector<Layer*> GuiRouter::_layers_front_to_back() {
  std::erase_if(_layers, [](const NodeRef<Layer>& l) { return l.get() == nullptr; });
  std::vector<Layer*> out;
  for (auto it = _layers.rbegin(); it != _layers.rend(); ++it) out.push_back(it->get());
  std::stable_sort(out.begin(), out.end(), [](const Layer* a, const Layer* b) { return a->depth > b->depth; });
  return out;
}

// Children are visited last to first and before their parent, which makes the list front to back.
// An IGNORE control is left out itself, but its children can still be hit.
void GuiRouter::_collect_hits(Control& c, const glm::vec2& screen, std::vector<Control*>& out) {
  if (!c.visible || c.is_dying()) return;
  const bool inside = c.screen_rect().contains(screen);
  // Only a clipping control cuts the search short; children of others may stick out of their
  // parent and must still be found.
  if (c._clips_children() && !inside) return;
  for (std::size_t i = c.child_count(); i-- > 0;) {
    if (auto* k = dynamic_cast<Control*>(c.child(i))) _collect_hits(*k, screen, out);
  }
  if (inside && c.pointer_filter != PointerFilter::IGNORE) out.push_back(&c);
}

std::vector<Control*> GuiRouter::hits_at(const glm::vec2& screen) {
  std::vector<Control*> out;
  for (Layer* layer : _layers_front_to_back()) {
    if (!layer->is_visible_in_tree() || layer->is_dying()) continue;
    // Hit-testing reads screen_rect, so pending layout has to be settled first.
    layer->ensure_layout();
    _collect_hits(*layer, screen, out);
  }
  return out;
}

// The pointer is into _fingers and is invalid once an entry is added or erased.
GuiRouter::Finger* GuiRouter::_finger(int index) {
  for (Finger& f : _fingers) {
    if (f.index == index) return &f;
  }
  return nullptr;
}

void GuiRouter::_release_finger(int index) {
  std::erase_if(_fingers, [index](const Finger& f) { return f.index == index; });
}

// _focus changes before the callbacks, so they already see the new holder. Moving from one live
// field to another emits nothing, leaving text input on throughout.
void GuiRouter::set_focus(Control* control) {
  if (control == nullptr) {
    drop_focus();
    return;
  }
  Control* old = _focus.get();
  if (old == control) return;
  _focus = control;
  if (old != nullptr) old->_focus_changed(false);
  control->_focus_changed(true);
  if (old == nullptr) text_input_wanted.emit(true);
}

void GuiRouter::drop_focus() {
  Control* old = _focus.get();
  // Still true when the focused control has been destroyed, so the owner hears that text input is
  // over even with no control left to notify.
  const bool had = _focus.was_set();
  _focus.reset();
  if (old != nullptr) old->_focus_changed(false);
  if (had) text_input_wanted.emit(false);
}

void GuiRouter::_set_hover(Control* control) {
  Control* old = _hover.get();
  if (old == control) return;
  if (old != nullptr) old->_hover_changed(false);
  _hover = control;
  if (control != nullptr) control->_hover_changed(true);
  _hide_tooltip();
}

void GuiRouter::_hide_tooltip() { _tooltip_layer->set_visible(false); }

bool GuiRouter::tooltip_shown() const { return _tooltip_layer->visible; }

std::string GuiRouter::tooltip_text() const { return _tooltip_label->text(); }

// Each finger held inside the hidden control gets a CANCEL at its press position, the only
// position a Finger stores.
void GuiRouter::_on_hidden(Control& control) {
  if (Control* f = _focus.get(); f != nullptr && is_inside(f, control)) drop_focus();
  for (Finger& finger : _fingers) {
    Control* owner = finger.owner.get();
    if (owner != nullptr && is_inside(owner, control)) {
      PointerEvent cancel;
      cancel.type = PointerEvent::Type::CANCEL;
      cancel.index = finger.index;
      cancel.position = finger.press_position;
      cancel.press_position = finger.press_position;
      owner->_pointer(cancel);
      // The finger stays the overlay's: its release must not become a tap on the view.
      finger.owner = nullptr;
    }
  }
  if (Control* h = _hover.get(); h != nullptr && is_inside(h, control)) _set_hover(nullptr);
}

bool GuiRouter::handle_input(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::TOUCH:
      return e.pressed ? _pointer_press(e) : _pointer_release(e);
    case InputEvent::Type::DRAG:
      return _pointer_drag(e);
    case InputEvent::Type::HOVER: {
      _mouse = e.position;
      _mouse_inside = true;
      const std::vector<Control*> hits = hits_at(e.position);
      _set_hover(hits.empty() ? nullptr : hits.front());
      // Must follow _set_hover, which hides the tooltip on a change of control. Any movement
      // before the tooltip shows restarts the rest; once it shows, moving within the same control
      // leaves it up.
      if (!tooltip_shown()) _rest_since_ms = _now_ms();
      return false;
    }
    case InputEvent::Type::POINTER_LEFT:
      _mouse_inside = false;
      _set_hover(nullptr);
      return false;
    case InputEvent::Type::WHEEL:
    case InputEvent::Type::MAGNIFY:
    case InputEvent::Type::PAN: {
      const std::vector<Control*> hits = hits_at(e.position);
      if (e.type == InputEvent::Type::WHEEL && e.delta.y != 0.0F) {
        const float dy = -e.delta.y * ScrollContainer::WHEEL_STEP;
        // From each hit the search climbs through its parents, so the wheel over a button reaches
        // the area around it, and an area that cannot scroll by dy leaves it to an outer one.
        for (Control* c : hits) {
          for (Node* n = c; n != nullptr; n = n->parent()) {
            auto* k = dynamic_cast<Control*>(n);
            if (k == nullptr) break;
            if (k->_can_scroll(dy)) {
              k->_scroll_by(dy);
              return true;
            }
          }
        }
      }
      return std::any_of(hits.begin(), hits.end(), [](const Control* c) { return c->pointer_filter == PointerFilter::STOP; });
    }
    case InputEvent::Type::KEY:
    case InputEvent::Type::TEXT:
      return _key(e);
  }
  return false;
}

bool GuiRouter::_pointer_press(const InputEvent& e) {
  _hide_tooltip();
  const bool mouse = e.pointer == InputEvent::MOUSE_POINTER;
  if (mouse) _mouse = e.position;
  const std::vector<Control*> hits = hits_at(e.position);
  Control* taker = nullptr;
  for (Control* c : hits) {
    PointerEvent pe;
    pe.type = PointerEvent::Type::PRESS;
    pe.index = e.index;
    pe.position = e.position;
    pe.press_position = e.position;
    pe.inside = true;
    c->_pointer(pe);
    if (c->pointer_filter == PointerFilter::STOP) {
      taker = c;
      break;
    }
  }
  // Keeps one entry per index, even if a press arrives without the release of the previous one.
  _release_finger(e.index);
  Finger f;
  f.index = e.index;
  f.owner = taker;
  f.ours = taker != nullptr;
  f.press_position = e.position;
  f.mouse = mouse;
  _fingers.push_back(f);
  if (taker != nullptr && taker->_takes_focus()) {
    set_focus(taker);
  } else if (_focus.was_set()) {
    drop_focus();  // a press anywhere else
  }
  return taker != nullptr;
}

bool GuiRouter::_pointer_drag(const InputEvent& e) {
  Finger* f = _finger(e.index);
  if (f == nullptr || !f->ours) return false;
  Control* owner = f->owner.get();
  if (owner == nullptr) return true;  // its control went away; the finger is still ours
  const float dy = e.position.y - f->press_position.y;
  // Example: a press at y 200 dragged to 188 gives dy -12, past the slop of 10, so the parents are
  // asked to scroll by +12. The old owner gets a CANCEL and the new one a PRESS at the original
  // point, so the DRAG sent below covers the whole distance.
  if (!owner->_can_scroll(0.0F) && std::abs(dy) >= SCROLL_SLOP) {
    for (Node* n = owner->parent(); n != nullptr; n = n->parent()) {
      auto* k = dynamic_cast<Control*>(n);
      if (k == nullptr) break;
      if (!k->_can_scroll(-dy)) continue;
      PointerEvent cancel;
      cancel.type = PointerEvent::Type::CANCEL;
      cancel.index = e.index;
      cancel.position = e.position;
      cancel.press_position = f->press_position;
      owner->_pointer(cancel);
      PointerEvent press = cancel;
      press.type = PointerEvent::Type::PRESS;
      press.position = f->press_position;
      press.inside = true;
      k->_pointer(press);
      f->owner = k;
      owner = k;
      break;
    }
  }
  PointerEvent pe;
  pe.type = PointerEvent::Type::DRAG;
  pe.index = e.index;
  pe.position = e.position;
  pe.press_position = f->press_position;
  pe.inside = owner->screen_rect().contains(e.position);
  owner->_pointer(pe);
  return true;
}

bool GuiRouter::_pointer_release(const InputEvent& e) {
  Finger* f = _finger(e.index);
  if (f == nullptr) return false;
  const bool ours = f->ours;
  const NodeRef<Control> owner_ref = f->owner;
  const glm::vec2 press_position = f->press_position;
  // f points into _fingers, so its fields are copied out before this. Erasing before the callback
  // means that a control hidden by its own release is not sent a CANCEL too.
  _release_finger(e.index);
  if (Control* owner = owner_ref.get()) {
    PointerEvent pe;
    pe.type = PointerEvent::Type::RELEASE;
    pe.index = e.index;
    pe.position = e.position;
    pe.press_position = press_position;
    pe.inside = owner->screen_rect().contains(e.position);
    owner->_pointer(pe);
  }
  // Drags leave the hover alone, so it is brought up to date here, and the tooltip delay counts
  // from the release.
  if (e.pointer == InputEvent::MOUSE_POINTER) {
    _mouse = e.position;
    const std::vector<Control*> hits = hits_at(e.position);
    _set_hover(hits.empty() ? nullptr : hits.front());
    _rest_since_ms = _now_ms();
  }
  return ours;
}

bool GuiRouter::_key(const InputEvent& e) {
  // Tracked before the focus test, so a Ctrl pressed while nothing had the focus still counts for
  // Ctrl+V.
  if (e.type == InputEvent::Type::KEY && e.key == Key::CTRL) _ctrl_down = e.pressed;
  Control* focus = _focus.get();
  if (focus != nullptr && (!focus->is_visible_in_tree() || focus->is_dying())) {
    drop_focus();
    focus = nullptr;
  }
  if (focus == nullptr) return false;
  if (e.type == InputEvent::Type::KEY && e.pressed && e.key == Key::ESCAPE) {
    drop_focus();
    return true;
  }
  if (e.type == InputEvent::Type::KEY && e.pressed && e.key == Key::V && _ctrl_down) {
    if (clipboard_text) focus->_paste(clipboard_text());
    return true;
  }
  return focus->_key(e);
}

void GuiRouter::update(double /*dt*/) {
  if (Control* f = _focus.get(); _focus.was_set() && (f == nullptr || !f->is_visible_in_tree() || f->is_dying())) {
    drop_focus();
  }
  Control* h = _hover.get();
  if (_hover.was_set() && (h == nullptr || !h->is_visible_in_tree() || h->is_dying())) {
    _set_hover(nullptr);
    h = nullptr;
  }
  const bool mouse_held = std::any_of(_fingers.begin(), _fingers.end(), [](const Finger& f) { return f.mouse; });
  if (tooltip_shown() || h == nullptr || h->tooltip.empty() || !_mouse_inside || mouse_held) return;
  if (static_cast<double>(_now_ms() - _rest_since_ms) < TOOLTIP_DELAY * 1000.0) return;
  _tooltip_label->set_text(h->tooltip);
  _tooltip_layer->set_visible(true);
  _tooltip_layer->ensure_layout();
  const float s = _tooltip_layer->ui_scale();
  const glm::vec2 room = _tooltip_layer->rect().size;
  const glm::vec2 size = _tooltip_panel->minimum_size();
  // The mouse is in view pixels, the tooltip in layer pixels. With scale 2, room 960x540, a 200x40
  // tooltip and the mouse at (1800, 1000), this gives (914, 520); x is pulled back to 760, and y
  // flips above the mouse to 456.
  glm::vec2 at = _mouse / s + TOOLTIP_OFFSET;
  if (at.x + size.x > room.x) at.x = room.x - size.x;
  if (at.y + size.y > room.y) at.y = _mouse.y / s - size.y - 4.0F;
  // Comes last, so a tooltip too big for the room keeps its top-left corner in view.
  at = glm::max(at, glm::vec2(0.0F));
  _tooltip_panel->set_offsets(glm::vec4(at, at));
}
