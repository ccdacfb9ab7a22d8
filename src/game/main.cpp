// HOBRANE entry point: reads the command-line options, creates the game shell and runs it —
// headless for --simtest (no window, no display needed), otherwise in the SDL window with the
// OpenGL renderer. This is the one place that picks the platform and the renderer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "core/saved_levels.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "game/startup_report.h"
#include "platform/sdl_platform.h"
#include "render/renderer.h"
#include "scene/scene_tree.h"
#include "text/sdf_font.h"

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

  const char* stats_env = std::getenv("HOBRANE_STATS");
  const bool stats = stats_env != nullptr && *stats_env != '\0';
  StartupReport startup;
  // The label font bakes on a worker while the window, the GL context and the scene's shaders
  // come up; the renderer waits for it only where the overlays need it.
  std::future<void> font_bake = std::async(std::launch::async, [] { builtin_font(); });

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
  startup.step("window and GL context");
  RenderSettings render_settings;
  render_settings.quality = Quality::parse_choice(Options::value_or(args, "quality", "auto"));
  std::unique_ptr<Renderer> renderer = create_gl_renderer(render_settings, &error);
  if (!renderer) {
    std::fprintf(stderr, "hobrane: cannot start the OpenGL renderer: %s\n", error.c_str());
    return 1;
  }
  for (const StartupStep& s : renderer->startup_steps()) startup.detail(s.name, s.ms);
  const std::size_t set_up_steps = renderer->startup_steps().size();
  startup.step("renderer set-up");
  if (const std::string dir = platform->user_data_dir(); !dir.empty()) SavedLevels::set_data_dir(dir);

  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->set_platform(platform.get());
  int status = 0;
  {
    FrameLoop loop(tree, *shell, *platform, *renderer);
    shell->start();
    startup.step("shell start: texture atlas, materials, overlays");
    bool reported = !stats;
    double longest_frame = 0.0;
    platform->run([&] {
      const StartupReport::Clock::time_point frame_start = StartupReport::Clock::now();
      const bool go_on = loop.run_frame();
      if (!reported) {
        longest_frame = std::max(
            longest_frame,
            std::chrono::duration<double, std::milli>(StartupReport::Clock::now() - frame_start).count());
        if (renderer->has_drawn_view()) {
          // The frames of the loading view, the one that builds the level (the longest), and
          // the first that shows it.
          startup.detail("longest frame: the level's build", longest_frame);
          const std::vector<StartupStep>& steps = renderer->startup_steps();
          for (std::size_t i = set_up_steps; i < steps.size(); ++i) startup.detail(steps[i].name, steps[i].ms);
          startup.step("frames up to the level's first view (" + std::to_string(loop.frames()) + " frames)");
          std::fprintf(stderr, "hobrane: %s\n", startup.line("launch to the level's first frame").c_str());
          reported = true;
        }
      }
      return go_on;
    });
    status = shell->exit_code();
  }
  if (stats) std::fprintf(stderr, "hobrane: %s\n", renderer->stats_summary().c_str());
  return status;
}
