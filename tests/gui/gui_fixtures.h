// Small helpers for the widget toolkit's tests: a scene tree with a router and a view size,
// and injected pointer events in view pixels.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "gui/layer.h"
#include "gui/router.h"
#include "input/input_event.h"
#include "scene/scene_tree.h"

namespace gui_test {

struct Scene {
  SceneTree tree;
  GuiRouter* router = nullptr;
  std::uint64_t now_ms = 0;

  explicit Scene(glm::vec2 view = {1280.0F, 720.0F}) {
    tree.set_view_size(view);
    router = tree.root().make_child<GuiRouter>();
    router->clock_ms = [this] { return now_ms; };
  }
  // A layer of the given depth, routed, at UI scale 1 whatever the view.
  template <typename T = Layer, typename... A>
  T* layer(A&&... args) {
    T* l = tree.root().make_child<T>(std::forward<A>(args)...);
    l->needed_size = glm::vec2(0.0F);
    router->add_layer(*l);
    return l;
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) {
      now_ms += static_cast<std::uint64_t>(dt * 1000.0);
      tree.frame(dt);
    }
  }
};

inline InputEvent press(glm::vec2 at, int finger = 0) { return InputEvent::touch(finger, true, at); }
inline InputEvent release(glm::vec2 at, int finger = 0) { return InputEvent::touch(finger, false, at); }
inline InputEvent drag(glm::vec2 at, int finger = 0) {
  InputEvent e;
  e.type = InputEvent::Type::DRAG;
  e.index = finger;
  e.pointer = finger;
  e.pressed = true;
  e.position = at;
  return e;
}
inline InputEvent mouse(InputEvent e) {
  e.pointer = InputEvent::MOUSE_POINTER;
  return e;
}
inline InputEvent hover(glm::vec2 at) {
  InputEvent e;
  e.type = InputEvent::Type::HOVER;
  e.pointer = InputEvent::MOUSE_POINTER;
  e.position = at;
  return e;
}
inline InputEvent key(Key k, bool down = true) {
  InputEvent e;
  e.type = InputEvent::Type::KEY;
  e.key = k;
  e.pressed = down;
  return e;
}
inline InputEvent typed(std::string text) {
  InputEvent e;
  e.type = InputEvent::Type::TEXT;
  e.text = std::move(text);
  return e;
}

}  // namespace gui_test
