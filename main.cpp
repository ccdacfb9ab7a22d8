// HOBRANE entry point: reads the command-line options, creates the game shell and runs it —
// headless for --simtest (no window, no display needed), otherwise in the SDL window with the
// OpenGL renderer. This is the one place that picks the platform and the renderer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/saved_levels.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "platform/sdl_platform.h"
#include "render/renderer.h"
#include "scene/scene_tree.h"

namespace {

int run_headless(Options::OptionTable args) {
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->start();
  return shell->exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  Options::OptionTable args = Main::_parse_args(argc, argv);
  if (Options::has(args, "help") || Options::has(args, "-h")) {
    std::fputs(Options::help_text().c_str(), stdout);
    return 0;
  }
  if (Options::has(args, "simtest")) return run_headless(std::move(args));

  std::string error;
  SdlPlatform::Options window;
  window.size = {1280, 720};
  window.refuse_unseen_window = true;
  if (const auto size = Options::window_size(args)) window.size = *size;
  std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(window, &error);
  if (!platform) {
    std::fprintf(stderr, "hobrane: %s\nhobrane: the game needs a display; --simtest runs without one\n",
                 error.c_str());
    return 1;
  }
  RenderSettings render_settings;
  render_settings.quality = Quality::parse_choice(Options::value_or(args, "quality", "auto"));
  std::unique_ptr<Renderer> renderer = create_gl_renderer(render_settings, &error);
  if (!renderer) {
    std::fprintf(stderr, "hobrane: cannot start the OpenGL renderer: %s\n", error.c_str());
    return 1;
  }
  if (const std::string dir = platform->user_data_dir(); !dir.empty()) SavedLevels::set_data_dir(dir);

  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->set_platform(platform.get());
  int status = 0;
  {
    FrameLoop loop(tree, *shell, *platform, *renderer);
    shell->start();
    status = loop.run();
  }
  if (const char* stats = std::getenv("HOBRANE_STATS"); stats != nullptr && *stats != '\0') {
    std::fprintf(stderr, "hobrane: %s\n", renderer->stats_summary().c_str());
  }
  return status;
}
