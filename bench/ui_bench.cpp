// The overlays' CPU cost per frame at 1280 x 720: layout (only when something changed) and
// the draw lists of the HUD, the pause menu with ten recent levels and the briefing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/saved_levels.h"
#include "scene/scene_tree.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"

namespace {

// Times draw list building for three overlays stacked in one scene tree, each benchmark owning its
// own fixture. Construction points SavedLevels at a scratch directory, seeds it, opens the
// overlays and draws them once, so first-time work stays out of the loops. The path is fixed, so
// two fixtures must not be alive together: the second would wipe the first one's files.
struct Overlays {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "hobrane_ui_bench";
  SceneTree tree;
  Hud* hud = nullptr;
  MainMenu* menu = nullptr;
  SiteBriefing* briefing = nullptr;

  Overlays() {
    // Files left by an interrupted run would otherwise mix with the plays recorded below.
    std::filesystem::remove_all(dir);
    SavedLevels::set_data_dir(dir);
    for (int i = 0; i < 12; ++i) SavedLevels::record_play(1000 + i);
    tree.set_view_size({1280.0F, 720.0F});
    hud = tree.root().make_child<Hud>();
    briefing = tree.root().make_child<SiteBriefing>();
    menu = tree.root().make_child<MainMenu>();
    hud->refresh(12345, "07:30", 120, 14, 1);
    briefing->open(2);
    menu->open(MainMenu::Mode::PAUSE, 12345);
    draw();
  }
  ~Overlays() {
    // The data directory is reset before the scratch one is deleted, so SavedLevels is not left
    // pointing at a removed path.
    SavedLevels::set_data_dir({});
    std::filesystem::remove_all(dir);
  }

  std::size_t draw() {
    std::size_t n = 0;
    for (Layer* l : {static_cast<Layer*>(hud), static_cast<Layer*>(briefing), static_cast<Layer*>(menu)}) {
      n += l->build_draw_list().commands.size();
    }
    return n;
  }
};

void BM_OverlaysUnchanged(benchmark::State& state) {
  Overlays o;
  for (auto _ : state) {
    o.hud->refresh(12345, "07:30", 120, 14, 1);  // the shell's every-frame refresh, same values
    benchmark::DoNotOptimize(o.draw());
  }
  state.counters["layouts"] = static_cast<double>(o.hud->layout_count());
}
BENCHMARK(BM_OverlaysUnchanged)->Unit(benchmark::kMicrosecond);

void BM_OverlaysScoreChanged(benchmark::State& state) {
  Overlays o;
  std::int64_t score = 0;
  for (auto _ : state) {
    // The score differs on every pass (10, 20, 30), so no refresh repeats the previous values.
    o.hud->refresh(12345, "07:30", score += 10, 14, 1);
    benchmark::DoNotOptimize(o.draw());
  }
}
BENCHMARK(BM_OverlaysScoreChanged)->Unit(benchmark::kMicrosecond);

void BM_OverlaysToastAnimating(benchmark::State& state) {
  Overlays o;
  o.menu->close();
  o.briefing->dismiss();
  for (auto _ : state) {
    // Asked for on every pass, since the iteration count is not fixed and a single toast could
    // finish partway through the timing.
    o.hud->toast("CRASH!  -100");
    o.tree.frame(1.0 / 60.0);
    benchmark::DoNotOptimize(o.draw());
  }
}
BENCHMARK(BM_OverlaysToastAnimating)->Unit(benchmark::kMicrosecond);

}  // namespace
