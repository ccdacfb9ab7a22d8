// hobrane-ui-view: a developer's window on one overlay over a real level, at any window size,
// for working on the looks; it can save a screenshot. It runs the game's own shell on the
// level (its lights switched by the director behind the menus) and shows the overlay asked
// for; mouse and keys go through the game's own input route.
//
//   hobrane-ui-view [--overlay=title|pause|hud|briefing|loading] [--seed=N] [--hour=H]
//                   [--window=WxH] [--line=N] [--toast=TEXT] [--recent=N]
//                   [--frames=N] [--screenshot=OUT.png]
//
// --recent=N fills a private data directory with N made-up played levels for the menu's list
// (otherwise HOBRANE_DATA_DIR or the player's own data directory is read, never written).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "gui/layer.h"
#include "platform/sdl_platform.h"
#include "render/gl_create.h"
#include "render/renderer.h"
#include "scene/scene_tree.h"
#include "ui/hud.h"
#include "ui/main_menu.h"

namespace {

struct ViewOptions {
  std::string overlay = "title";
  std::string seed = "12345";
  std::string hour = "11";
  glm::ivec2 size{1280, 720};
  int line = 0;
  std::string toast;
  int recent = -1;
  int frames = 0;
  std::string screenshot;
};

bool value(const char* arg, const char* key, const char** out) {
  const std::size_t n = std::strlen(key);
  if (std::strncmp(arg, key, n) != 0) return false;
  *out = arg + n;
  return true;
}

void print_help() {
  std::puts(
      "hobrane-ui-view: one overlay over a level\n"
      "  --overlay=NAME      title, pause, hud, briefing or loading (default title)\n"
      "  --seed=N            the level (default 12345)\n"
      "  --hour=H            time of day (default 11)\n"
      "  --window=WxH        window size in logical pixels (default 1280x720)\n"
      "  --line=N            briefing line to show, from 0\n"
      "  --toast=TEXT        show this toast on the HUD\n"
      "  --recent=N          N made-up played levels in a private data directory\n"
      "  --frames=N          quit after N frames (default: when the window is closed)\n"
      "  --screenshot=PATH   save the last frame as PNG (with --frames)");
}

bool parse(int argc, char** argv, ViewOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = nullptr;
    if (std::strcmp(a, "--help") == 0) {
      print_help();
      std::exit(0);
    } else if (value(a, "--overlay=", &v)) {
      o.overlay = v;
    } else if (value(a, "--seed=", &v)) {
      o.seed = v;
    } else if (value(a, "--hour=", &v)) {
      o.hour = v;
    } else if (value(a, "--window=", &v)) {
      Options::OptionTable t{{"window", v}};
      const auto size = Options::window_size(t);
      if (!size) return false;
      o.size = *size;
    } else if (value(a, "--line=", &v)) {
      o.line = std::atoi(v);
    } else if (value(a, "--toast=", &v)) {
      o.toast = v;
    } else if (value(a, "--recent=", &v)) {
      o.recent = std::max(0, std::atoi(v));
    } else if (value(a, "--frames=", &v)) {
      o.frames = std::max(0, std::atoi(v));
    } else if (value(a, "--screenshot=", &v)) {
      o.screenshot = v;
    } else {
      std::fprintf(stderr, "ui-view: unknown option %s (see --help)\n", a);
      return false;
    }
  }
  return o.overlay == "title" || o.overlay == "pause" || o.overlay == "hud" || o.overlay == "briefing" ||
         o.overlay == "loading";
}

// Made-up played levels, newest first in the list: a few seeds of different widths.
void fill_recent(int count) {
  std::int64_t now = 1767000000;
  SavedLevels::set_clock([&now] { return now; });
  for (int i = 0; i < count; ++i) {
    const std::int64_t seed = i % 3 == 0 ? 12345 + i : (i % 3 == 1 ? 7 + i : 987654321 - i);
    now += 60;
    SavedLevels::record_play(seed);
    if (i % 4 != 3) SavedLevels::record_score(seed, (i * 137) % 900 - 120);
  }
  SavedLevels::set_clock({});
}

}  // namespace

int main(int argc, char** argv) {
  ViewOptions o;
  if (!parse(argc, argv, o)) {
    print_help();
    return 2;
  }
  std::filesystem::path private_dir;
  if (o.recent >= 0) {
    private_dir = std::filesystem::temp_directory_path() / ("hobrane-ui-view-" + std::to_string(::getpid()));
    std::filesystem::remove_all(private_dir);
    SavedLevels::set_data_dir(private_dir);
    fill_recent(o.recent);
  }

  std::string error;
  SdlPlatform::Options window;
  window.size = o.size;
  std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(window, &error);
  if (!platform) {
    std::fprintf(stderr, "ui-view: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Renderer> renderer = create_gl_renderer(RenderSettings{}, &error);
  if (!renderer) {
    std::fprintf(stderr, "ui-view: %s\n", error.c_str());
    return 1;
  }
  if (o.recent < 0) {
    if (const std::string dir = platform->user_data_dir(); !dir.empty()) SavedLevels::set_data_dir(dir);
  }
  SceneTree tree;
  tree.set_real_time_source([p = platform.get()] { return p->ticks_ms(); });
  tree.set_view_size(glm::vec2(platform->window_size()));
  // The game's own shell on the level in play, with its own overlays; the view then puts the
  // one asked for on show.
  std::vector<std::string> args{"--seed=" + o.seed, "--hour=" + o.hour};
  args.push_back(o.overlay == "briefing" ? "--brief=" + std::to_string(o.line) : "--skip-briefing");
  if (o.overlay != "briefing" && o.overlay != "hud") args.emplace_back("--auto");
  Main* shell = tree.root().make_child<Main>(Options::parse_args(args));
  shell->set_print_line([](std::string_view) {});
  shell->set_platform(platform.get());
  shell->start();
  for (int i = 0; i < 6 && (!shell->first_level_started() || shell->level_starting()); ++i) tree.frame(1.0 / 60.0);
  if (o.overlay == "title") {
    shell->hud()->set_visible(false);
    shell->rig()->attract = true;
    shell->menu()->open(MainMenu::Mode::TITLE, shell->seed());
  } else if (o.overlay == "pause") {
    shell->pause();
  } else if (o.overlay == "loading") {
    shell->hud()->set_visible(false);
    shell->menu()->show_loading();
  }

  PlatformEvents events;
  std::uint64_t last = platform->ticks_ms();
  bool running = true;
  int status = 0;
  for (int frame = 1; running; ++frame) {
    renderer->begin_frame();
    events.clear();
    platform->poll_events(events);
    for (const AppNotification n : events.app) running = running && n != AppNotification::CLOSE;
    running = running && !shell->quit_requested();
    for (const InputEvent& e : events.input) shell->handle_input(e);
    // A toast fades after 2 s: shown again now and then, or late enough for the last frame.
    const bool toast_now = o.frames > 0 ? frame == std::max(1, o.frames - 8) : frame % 150 == 1;
    if (o.overlay == "hud" && !o.toast.empty() && toast_now) shell->hud()->toast(o.toast);
    const std::uint64_t now = platform->ticks_ms();
    const double dt = std::min(0.25, static_cast<double>(now - last) / 1000.0);
    last = now;
    tree.set_view_size(glm::vec2(std::max(1, platform->window_size().x), std::max(1, platform->window_size().y)));
    tree.frame(dt);
    Layer::build_draw_lists(tree.root());
    RenderView view;
    view.drawable_size = platform->drawable_size();
    view.view_size = tree.view_size();
    view.time = static_cast<double>(now) / 1000.0;
    if (!platform->is_minimized() && renderer->draw(tree, shell->environment(), view)) {
      tree.notify_frame_drawn();
      const bool last_frame = o.frames > 0 && frame >= o.frames;
      if (last_frame && !o.screenshot.empty()) {
        std::string why;
        if (platform->save_frame_png(o.screenshot, &why)) {
          std::printf("Saved screenshot to %s\n", o.screenshot.c_str());
        } else {
          std::fprintf(stderr, "ui-view: could not save %s: %s\n", o.screenshot.c_str(), why.c_str());
          status = 1;
        }
      }
      platform->swap_buffers();
      if (last_frame) running = false;
    }
  }
  tree.set_real_time_source({});
  if (!private_dir.empty()) {
    SavedLevels::set_data_dir({});
    std::filesystem::remove_all(private_dir);
  }
  return status;
}
