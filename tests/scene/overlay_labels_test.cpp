// The 3D view's labels under the game's real overlays: a crowd of labels laid out by the
// label pass beneath the HUD, the site briefing and the pause menu at desktop and phone sizes.
// Whatever label shows lies off every panel and button the HUD keeps for taps, off the
// briefing's panel, and none shows at all under the pause menu's dim.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "gui/layer.h"
#include "render/label_declutter.h"
#include "render/scene_snapshot.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"

namespace {

const glm::vec2 VIEWS[] = {{1280, 720}, {390, 844}, {844, 390}, {320, 480}};

std::string view_name(glm::vec2 v) {
  return std::to_string(static_cast<int>(v.x)) + "x" + std::to_string(static_cast<int>(v.y));
}

// Labels of "TOW?" size over the whole view and a little beyond its edges, every third one
// inviting a tap, at depths that vary from one to the next.
std::vector<DeclutterLabel> crowd(const glm::vec2& view) {
  std::vector<DeclutterLabel> out;
  int n = 0;
  for (float y = -10.0F; y < view.y; y += 23.0F) {
    for (float x = -20.0F; x < view.x; x += 67.0F) {
      DeclutterLabel l;
      l.min = {x, y};
      l.max = {x + 64.0F, y + 22.0F};
      l.depth = 10.0F + static_cast<float>((n * 37) % 110);
      l.invites_tap = n % 3 == 0;
      out.push_back(l);
      ++n;
    }
  }
  return out;
}

struct Screen {
  test_support::TempDir dir{"hobrane_labels"};
  SceneTree tree;
  Hud* hud = nullptr;
  SiteBriefing* briefing = nullptr;
  MainMenu* menu = nullptr;
  explicit Screen(glm::vec2 view) {
    SavedLevels::set_data_dir(dir.path());
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    briefing = tree.root().make_child<SiteBriefing>();
    menu = tree.root().make_child<MainMenu>();
    menu->visible = false;
    briefing->visible = false;
    hud->refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud->set_shift_left(3599.5);
    hud->show_start_hint();
    hud->toast("CRASH!  -100");
  }
  ~Screen() { SavedLevels::set_data_dir({}); }

  // The labels as the label pass lays them out under what the frame shows now.
  std::vector<LabelDeclutter::Spot> arrange(const std::vector<DeclutterLabel>& labels) {
    for (int i = 0; i < 10; ++i) tree.frame(1.0 / 60.0);
    Layer::build_draw_lists(tree.root());
    SceneSnapshot snapshot;
    snapshot.collect(tree);
    const std::vector<UiRect> covers = LabelDeclutter::covers_of(snapshot.layers);
    return LabelDeclutter::arrange(labels, tree.view_size(), covers);
  }
};

UiRect shown_at(const DeclutterLabel& l, const LabelDeclutter::Spot& s) { return {l.min + s.shift, l.max - l.min}; }

TEST(LabelsUnderOverlays, NoLabelShowsOverAHudPanelOrButton) {
  for (const glm::vec2 view : VIEWS) {
    Screen screen(view);
    const std::vector<DeclutterLabel> labels = crowd(view);
    const std::vector<LabelDeclutter::Spot> spots = screen.arrange(labels);
    const std::vector<UiRect> panels = screen.hud->blocking_rects();
    ASSERT_FALSE(panels.empty()) << view_name(view);
    int shown = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (!spots[i].placed) continue;
      ++shown;
      for (const UiRect& p : panels) {
        EXPECT_FALSE(shown_at(labels[i], spots[i]).overlaps(p))
            << view_name(view) << ": label " << i << " at (" << labels[i].min.x << ", " << labels[i].min.y << ")";
      }
    }
    EXPECT_GT(shown, 5) << view_name(view);
  }
}

TEST(LabelsUnderOverlays, NoLabelShowsOverTheBriefingPanel) {
  for (const glm::vec2 view : VIEWS) {
    Screen screen(view);
    screen.briefing->open(0);
    const std::vector<DeclutterLabel> labels = crowd(view);
    const std::vector<LabelDeclutter::Spot> spots = screen.arrange(labels);
    const UiRect panel = screen.briefing->panel()->screen_rect();
    ASSERT_FALSE(panel.empty()) << view_name(view);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (!spots[i].placed) continue;
      EXPECT_FALSE(shown_at(labels[i], spots[i]).overlaps(panel)) << view_name(view) << ": label " << i;
    }
  }
}

TEST(LabelsUnderOverlays, NoLabelShowsUnderThePauseMenusDim) {
  for (const glm::vec2 view : VIEWS) {
    Screen screen(view);
    screen.menu->open(MainMenu::Mode::PAUSE, 42);
    const std::vector<DeclutterLabel> labels = crowd(view);
    const std::vector<LabelDeclutter::Spot> spots = screen.arrange(labels);
    ASSERT_TRUE(screen.menu->dim()->screen_rect().encloses(UiRect(glm::vec2(0.0F), view))) << view_name(view);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const bool in_view = shown_at(labels[i], spots[i]).overlaps(UiRect(glm::vec2(0.0F), view));
      if (!in_view) continue;
      EXPECT_FALSE(spots[i].placed) << view_name(view) << ": label " << i;
    }
  }
}

}  // namespace
