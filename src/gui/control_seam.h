// ControlSeam: the one way into a control's input hooks from outside the toolkit, for the gui's
// own tests and fuzz targets only (the game never includes this). The game hands input to
// controls through the GuiRouter; a test that drives one widget alone (a key into a field, a
// paste, whether a button takes the focus) calls the same hook the router would.
#pragma once

#include <string_view>

#include "gui/control.h"
#include "input/input_event.h"

struct ControlSeam {
  static bool key(Control& c, const InputEvent& event) { return c._key(event); }
  static void paste(Control& c, std::string_view text) { c._paste(text); }
  static bool takes_focus(const Control& c) { return c._takes_focus(); }
};
