// HudSeam: the HUD's own tests run the seed button's action without pressing the button.
#pragma once

#include "ui/hud.h"

struct HudSeam {
  static void copy_seed(Hud& hud) { hud._copy_seed(); }
};
