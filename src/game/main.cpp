// HOBRANE entry point: reads the command-line options, creates the game shell and runs it.
#include <cstdio>

#include "game/game_shell.h"
#include "game/options.h"
#include "scene/scene_tree.h"

int main(int argc, char** argv) {
  Options::OptionTable args = Main::_parse_args(argc, argv);
  if (Options::has(args, "help") || Options::has(args, "-h")) {
    std::fputs(Options::help_text().c_str(), stdout);
    return 0;
  }

  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->start();
  if (shell->quit_requested()) return shell->exit_code();

  // The window, the renderer and the frame loop are wired in here as they arrive.
  std::fputs("hobrane: this build runs the headless simulation only; there is no game window yet (see --help)\n",
             stderr);
  return 0;
}
