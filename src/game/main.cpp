// HOBRANE entry point: reads the command-line options and dispatches.
#include <cstdio>

#include "game/options.h"

int main(int argc, char** argv) {
  const Options::OptionTable args = Options::_parse_args(argc, argv);
  if (Options::has(args, "help") || Options::has(args, "-h")) {
    std::fputs(Options::help_text().c_str(), stdout);
    return 0;
  }
  // The window, the levels and the traffic are wired in here as they arrive.
  std::fputs("hobrane: this build reads its options only; there is no game window yet (see --help)\n",
             stderr);
  return 0;
}
