// ShellSeam: the one way into the game shell's insides, for the game's own tests: they spoil
// a level on purpose to see a check fail.
#pragma once

#include "game/game_shell.h"

struct ShellSeam {
  // Takes the level out of play (or puts it back) without the menus knowing.
  static void set_playing(Main& shell, bool playing) { shell._playing = playing; }
};
