// The browser test's probe (web build only): `hobrane_probe`, called from the page's script,
// answers what the page shows as JSON, for the test to aim its touches with — the overlay up,
// the PLAY button's and the seed field's centres while the title menu shows (and the field's
// digits), the level's seed, each light's tap point and state, in CSS pixels, and the count of
// frames drawn. It reads the shell through its public calls only.
#pragma once

class FrameLoop;
class Main;

namespace PageProbe {

// The game the probe answers about, from now on; both must live as long as the page (or be
// replaced first). Before this, the probe answers {"ready":false}.
void watch(const Main* shell, const FrameLoop* loop);

}  // namespace PageProbe
