// HOBRANE entry point: reads the command-line options, creates the game shell and runs it —
// headless for --simtest (no window, no display needed), otherwise in the SDL window with the
// OpenGL renderer, or in the browser page (the web build) with WebGL 2. This is the one place
// that picks the platform and the renderer.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/saved_levels.h"
#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "game/startup_report.h"
#include "render/gl_create.h"
#include "render/renderer.h"
#include "scene/scene_tree.h"
#include "text/sdf_font.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <vector>

#include "game/page_probe.h"
#include "platform/url_query.h"
#include "platform/web_platform.h"
#include "ui/site_briefing.h"
#else
#include "platform/sdl_platform.h"
#endif

namespace {

int run_headless(Options::OptionTable args) {
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->start();
  return shell->exit_code();
}

// What a run printed is its result: output that could not be written (a full disk, a closed
// descriptor) turns a success into a failure, with the reason on standard error.
[[maybe_unused]] int with_stdout_checked(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "hobrane: could not write to standard output: %s\n",
               error != 0 ? std::strerror(error) : "some of it was lost");
  return status != 0 ? status : 1;
}

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {

// clang-format off
EM_JS(char*, page_query, (), {
  var text = window.location.search || "";
  var size = lengthBytesUTF8(text) + 1;
  var copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
// clang-format on

// The page's options come from its address: index.html?seed=12345&auto, read as the command
// line --seed=12345 --auto would be. Those the game does not read are named as on the desktop,
// in the log and on the page.
Options::OptionTable page_args() {
  char* query = page_query();
  std::vector<std::string> lines;  // first those the address may not give (a file, a bad replay)
  const std::vector<std::string> args = UrlQuery::to_command_line(query != nullptr ? query : "", &lines);
  std::free(query);
  // Read by the web build beyond the game's own options.
  constexpr std::string_view ALSO_READ[] = {"help", "stats", "webgl-extensions"};
  for (std::string& line : Options::unknown_option_lines(args, ALSO_READ)) lines.push_back(std::move(line));
  for (const std::string& line : lines) {
    std::fprintf(stderr, "%s\n", line.c_str());
    WebPage::show_notice(line);
  }
  return Options::parse_args(args);
}

// The last line of a run, which the page's log and the browser test wait for, and the page's
// panel over the stopped game saying so.
void end_page(int status, WebPage::Ending kind, const std::string& title, const std::string& advice) {
  std::fflush(stderr);
  std::printf("EXIT %d\n", status);
  std::fflush(stdout);
  WebPage::show_ending(kind, title, advice);
}

void print_exit(int status) {
  if (status == 0) {
    end_page(status, WebPage::Ending::INFO, "This run of HOBRANE has ended",
             "Reload the page to run it again, or open it without options in the address to play.");
  } else {
    end_page(status, WebPage::Ending::PROBLEM, "HOBRANE stopped",
             "Reload the page to try again. What the game said before it stopped is below.");
  }
}

constexpr const char* NO_WEBGL2_ADVICE =
    "HOBRANE draws its 3D view with WebGL 2, which this browser did not give the page. Turn on "
    "hardware acceleration in the browser's settings, or open the page in an up-to-date Chrome, Edge, "
    "Firefox or Safari, then reload.";

// Everything the page's frames use. The browser calls the frames after main has returned, so
// it lives as long as the page.
struct PageGame {
  std::unique_ptr<WebPlatform> platform;
  std::unique_ptr<Renderer> renderer;
  SceneTree tree;
  Main* shell = nullptr;
  std::unique_ptr<FrameLoop> loop;
};

}  // namespace

// Whether the browser's Back belongs to the game: a level in play, paused or not, and not
// while it is being built or the briefing holds it (which take no back request).
bool wants_back(const Main& shell) {
  return shell.playing() && shell.first_level_started() && !shell.level_starting() &&
         !(shell.briefing() != nullptr && shell.briefing()->is_open());
}

int main() {
  Options::OptionTable args = page_args();
  if (Options::has(args, "help")) {
    std::fputs(Options::help_text().c_str(), stdout);
    end_page(0, WebPage::Ending::INFO, "HOBRANE's options",
             "Give them in the page's address after a '?', joined by '&', without the dashes: "
             "index.html?seed=12345&auto plays level 12345 with the lights run for you.");
    return 0;
  }
  if (Options::has(args, "simtest")) {
    const int status = run_headless(std::move(args));
    if (status == 0) {
      end_page(status, WebPage::Ending::INFO, "The headless run has finished",
               "The traffic ran without drawing, and this is its summary. Open the page without "
               "simtest in the address to play.");
    } else {
      print_exit(status);
    }
    return status;
  }

  auto* game = new PageGame();  // the browser calls the frames after main has returned
  std::string error;
  WebPlatform::Options page;
  // ?webgl-extensions=0: only the extensions the renderer asks for (its fallbacks' test).
  page.extensions_by_default = Options::value_or(args, "webgl-extensions", "1") != "0";
  game->platform = WebPlatform::create(page, &error);
  if (!game->platform) {
    std::fprintf(stderr, "hobrane: %s\n", error.c_str());
    end_page(1, WebPage::Ending::PROBLEM, "Your browser needs WebGL 2", NO_WEBGL2_ADVICE);
    return 1;
  }
  RenderSettings render_settings;
  render_settings.quality = Quality::parse_choice(Options::value_or(args, "quality", "auto"));
  render_settings.stats_to_stderr = Options::has(args, "stats");  // the page has no environment
  game->renderer = create_gl_renderer(render_settings, &error);
  if (!game->renderer) {
    std::fprintf(stderr, "hobrane: cannot start the WebGL renderer: %s\n", error.c_str());
    end_page(1, WebPage::Ending::PROBLEM, "HOBRANE could not start its 3D view",
             "The browser's WebGL 2 could not run what the game draws with (the reason is below). Turn "
             "on hardware acceleration in the browser's settings, or try another up-to-date browser, "
             "then reload.");
    return 1;
  }
  SavedLevels::set_data_dir(game->platform->user_data_dir());
  game->shell = game->tree.root().make_child<Main>(std::move(args));
  game->shell->set_platform(game->platform.get());
  game->shell->set_quality_output([game](Quality::Choice q) { game->renderer->set_quality(q); });
  game->loop = std::make_unique<FrameLoop>(game->tree, *game->shell, *game->platform, *game->renderer);
  PageProbe::watch(game->shell, game->loop.get());
  game->shell->start();
  game->platform->run([game] {
    if (game->platform->take_context_restored()) {
      // Every GL object died with the lost context. The renderer forgets them (deleting them
      // would name them to the restored context) and makes its own again, at the quality
      // level it had reached; the scene, the frame loop and its count of frames go on.
      game->platform->drop_gl_errors();
      std::string why;
      if (!game->renderer->restart_after_context_loss(&why)) {
        std::fprintf(stderr, "hobrane: cannot restart the WebGL renderer: %s\n", why.c_str());
        print_exit(1);
        return false;
      }
    }
    const bool go_on = game->loop->run_frame();
    game->platform->set_back_wanted(go_on && wants_back(*game->shell));
    if (!go_on) print_exit(game->shell->exit_code());
    return go_on;
  });
  return 0;
}

#else

int main(int argc, char** argv) {
  // Past the file size limit a write fails with EFBIG, which the saves handle (the old file
  // stays), instead of the signal killing the game halfway through one.
  std::signal(SIGXFSZ, SIG_IGN);
  Options::OptionTable args = Main::parse_args(argc, argv);
  {
    // Options the game will not read are still ignored, but not without a word.
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) given.emplace_back(argv[i] != nullptr ? argv[i] : "");
    constexpr std::string_view ALSO_READ[] = {"help", "-h"};
    for (const std::string& line : Options::unknown_option_lines(given, ALSO_READ)) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  if (Options::has(args, "help") || Options::has(args, "-h")) {
    std::fputs(Options::help_text().c_str(), stdout);
    return with_stdout_checked(0);
  }
  if (Options::has(args, "simtest")) return with_stdout_checked(run_headless(std::move(args)));

  const bool stats = stats_wanted(std::getenv("HOBRANE_STATS"));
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
  shell->set_quality_output([&renderer](Quality::Choice q) { renderer->set_quality(q); });
  int status = 0;
  {
    FrameLoop loop(tree, *shell, *platform, *renderer);
    shell->start();
    startup.step("shell start: texture atlas, materials, overlays");
    bool reported = !stats;
    platform->run([&] {
      const StartupReport::Clock::time_point frame_start = StartupReport::Clock::now();
      const bool go_on = loop.run_frame();
      if (!reported) {
        if (renderer->has_drawn_view()) {
          // The loading view's frames, then the one that generates and builds the level and
          // draws it: its whole time, then the renderer's part of it.
          startup.detail("the level's frame (generate, build, draw)",
                         std::chrono::duration<double, std::milli>(StartupReport::Clock::now() - frame_start).count());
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
  // The checks' lines, a quit-after summary and a screenshot's announcement are results too.
  return with_stdout_checked(status);
}

#endif
