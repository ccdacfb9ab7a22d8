// The HUD at 1280 x 720 on exact rectangles, its texts, toasts, hint and blocking areas.
#include <cmath>

#include <gtest/gtest.h>

#include "gui/containers.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "ui/hud.h"
#include "ui/hud_seam.h"

namespace {

struct HudScene {
  SceneTree tree;
  Hud* hud = nullptr;
  explicit HudScene(glm::vec2 view = {1280.0F, 720.0F}) {
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    hud->ensure_layout();
  }
  // Scaled seconds of frames at 1/60 s each.
  void run(double seconds) {
    const int n = static_cast<int>(std::lround(seconds * 60.0));
    for (int i = 0; i < n; ++i) tree.frame(1.0 / 60.0);
  }
};

TEST(Hud, CornerAreasToastAndHintSitWhereTheyShouldAt1280x720) {
  HudScene s;
  Hud& hud = *s.hud;
  const auto& areas = hud.blocking();
  const UiRect left = areas[0]->screen_rect();
  const UiRect right = areas[1]->screen_rect();
  const UiRect speed = areas[2]->screen_rect();
  const UiRect pause = areas[3]->screen_rect();
  EXPECT_EQ(left.pos, glm::vec2(16, 16));
  EXPECT_FLOAT_EQ(right.right(), 1280 - 16);
  EXPECT_FLOAT_EQ(right.top(), 16);
  EXPECT_EQ(speed.size, Hud::CORNER_BUTTON_SIZE);
  EXPECT_EQ(pause.size, Hud::CORNER_BUTTON_SIZE);
  EXPECT_EQ(pause.end(), glm::vec2(1280 - 16, 720 - 16));
  EXPECT_FLOAT_EQ(speed.right() + 10.0F, pause.left());
  EXPECT_FLOAT_EQ(speed.top(), pause.top());
  EXPECT_FALSE(left.overlaps(right));
  const UiRect toast = hud.toast_label()->screen_rect();
  EXPECT_FLOAT_EQ(toast.top(), 120);
  EXPECT_FLOAT_EQ(toast.left(), 0);
  EXPECT_FLOAT_EQ(toast.size.x, 1280);
  const UiRect hint = hud.hint_label()->screen_rect();
  EXPECT_FLOAT_EQ(hint.left(), 120);
  EXPECT_FLOAT_EQ(hint.right(), 1280 - 220);
  EXPECT_FLOAT_EQ(hint.bottom(), 720 - 96);
  EXPECT_LE(hint.top(), 720 - 140);
  EXPECT_FALSE(hint.overlaps(speed));
  EXPECT_FALSE(hint.overlaps(pause));
  // The clock sits centred under the seed button inside the left panel.
  EXPECT_TRUE(left.encloses(hud.seed_button()->screen_rect()));
  EXPECT_GE(hud.clock_label()->screen_rect().top(), hud.seed_button()->screen_rect().bottom());
}

TEST(Hud, StartsWithItsInitialTextsAndRefreshFillsThemIn) {
  HudScene s;
  Hud& hud = *s.hud;
  EXPECT_EQ(hud.seed_button()->text(), "SEED");
  EXPECT_EQ(hud.clock_label()->text(), "07:30");
  EXPECT_EQ(hud.score_label()->text(), "SCORE 0");
  EXPECT_EQ(hud.through_label()->text(), "Through 0");
  EXPECT_EQ(hud.crashes_label()->text(), "Crashes 0");
  EXPECT_EQ(hud.speed_button()->text(), "1x");
  EXPECT_EQ(hud.pause_button()->text(), "II");
  EXPECT_EQ(hud.toast_label()->opacity, 0.0F);
  EXPECT_EQ(hud.hint_label()->opacity, 0.0F);
  hud.refresh(12345, "13:05", -120, 7, 2);
  EXPECT_EQ(hud.seed_button()->text(), "SEED 12345");
  EXPECT_EQ(hud.clock_label()->text(), "13:05");
  EXPECT_EQ(hud.score_label()->text(), "SCORE -120");
  EXPECT_EQ(hud.through_label()->text(), "Through 7");
  EXPECT_EQ(hud.crashes_label()->text(), "Crashes 2");
  hud.set_speed(2);
  EXPECT_EQ(hud.speed_button()->text(), "2x");
}

TEST(Hud, ANewerToastReplacesTheOlderAtOnceAndFadesOnSchedule) {
  HudScene s;
  Hud& hud = *s.hud;
  Label& toast = *hud.toast_label();
  hud.toast("CRASH!  -100");
  EXPECT_EQ(toast.opacity, 1.0F);
  EXPECT_EQ(toast.draw_scale, glm::vec2(1.3F));
  EXPECT_EQ(toast.pivot, toast.rect().size * 0.5F);
  s.run(0.5);
  hud.toast("LANDSLIDE!", Color(0.85F, 0.6F, 0.35F));
  EXPECT_EQ(toast.text(), "LANDSLIDE!");
  EXPECT_EQ(toast.color(), Color(0.85F, 0.6F, 0.35F));
  EXPECT_EQ(toast.opacity, 1.0F);
  s.run(0.25);
  EXPECT_NEAR(toast.draw_scale.x, 1.0F, 1e-4);  // popped in
  s.run(1.2);
  EXPECT_EQ(toast.opacity, 1.0F);  // held
  s.run(0.3);
  EXPECT_NEAR(toast.opacity, 0.5F, 0.03F);  // half faded
  s.run(0.3);
  EXPECT_EQ(toast.opacity, 0.0F);  // 2.05 s after the second toast
  EXPECT_EQ(toast.running_animation_count(), 0U);
}

TEST(Hud, TheToastPopsWithAnOvershootBelowItsFinalSize) {
  HudScene s;
  Label& toast = *s.hud->toast_label();
  s.hud->toast("QUEUE JUMPER!");
  float smallest = 2.0F;
  for (int i = 0; i < 15; ++i) {
    s.tree.frame(1.0 / 60.0);
    smallest = std::min(smallest, toast.draw_scale.x);
  }
  EXPECT_LT(smallest, 1.0F);
}

TEST(Hud, TheHintFadesOnScheduleEvenThroughAPause) {
  HudScene s;
  Label& hint = *s.hud->hint_label();
  s.hud->show_start_hint();
  EXPECT_EQ(hint.opacity, 1.0F);
  s.run(4.0);
  s.tree.set_paused(true);
  s.run(5.0);
  EXPECT_EQ(hint.opacity, 1.0F);
  s.run(0.75);
  EXPECT_NEAR(hint.opacity, 0.5F, 0.02F);
  s.run(0.75);
  EXPECT_EQ(hint.opacity, 0.0F);
}

TEST(Hud, ClearingEndsAToastAndAHintAtOnce) {
  HudScene s;
  s.hud->show_start_hint();
  s.hud->toast("CRASH!  -100");
  s.run(0.1);
  s.hud->clear_messages();
  s.run(3.0);
  EXPECT_EQ(s.hud->toast_label()->opacity, 0.0F);
  EXPECT_EQ(s.hud->hint_label()->opacity, 0.0F);
  EXPECT_EQ(s.hud->toast_label()->draw_scale, glm::vec2(1.0F));
  s.hud->show_start_hint();  // and they work again afterwards
  EXPECT_EQ(s.hud->hint_label()->opacity, 1.0F);
}

TEST(Hud, AnimationsRunInScaledTime) {
  HudScene s;
  s.tree.set_time_scale(3.0);
  s.hud->show_start_hint();
  s.run(10.5 / 3.0);  // real seconds
  EXPECT_EQ(s.hud->hint_label()->opacity, 0.0F);
}

TEST(Hud, TheSeedButtonCopiesTheLastSeedShownWithAToast) {
  HudScene s;
  std::vector<std::string> copied;
  s.hud->set_clipboard = [&copied](const std::string& t) { copied.push_back(t); };
  HudSeam::copy_seed(*s.hud);
  s.hud->refresh(987654321, "06:00", 0, 0, 0);
  s.hud->seed_button()->pressed.emit();
  EXPECT_EQ(copied, (std::vector<std::string>{"0", "987654321"}));
  EXPECT_EQ(s.hud->toast_label()->text(), "Seed copied");
  EXPECT_EQ(s.hud->toast_label()->color(), UiKit::ACCENT);
}

TEST(Hud, BlocksOnlyItsPanelsAndShownButtonsAndNothingWhileHidden) {
  HudScene s;
  Hud& hud = *s.hud;
  const glm::vec2 on_pause = hud.pause_button()->screen_rect().center();
  const glm::vec2 on_score = hud.score_label()->screen_rect().center();
  const glm::vec2 on_view(640, 400);
  const glm::vec2 on_toast(640, 150);
  EXPECT_TRUE(hud.blocks(on_pause));
  EXPECT_TRUE(hud.blocks(on_score));
  EXPECT_FALSE(hud.blocks(on_view));
  EXPECT_FALSE(hud.blocks(on_toast));
  hud.set_corner_buttons_visible(false);
  EXPECT_FALSE(hud.blocks(on_pause));
  EXPECT_TRUE(hud.blocks(on_score));
  hud.set_corner_buttons_visible(true);
  hud.set_visible(false);
  for (const glm::vec2 p : {on_pause, on_score, on_view}) EXPECT_FALSE(hud.blocks(p));
}

TEST(Hud, ButtonsEmitTheirEvents) {
  HudScene s;
  int pauses = 0;
  int speeds = 0;
  s.hud->pause_pressed.connect([&] { ++pauses; });
  s.hud->speed_pressed.connect([&] { ++speeds; });
  s.hud->pause_button()->pressed.emit();
  s.hud->speed_button()->pressed.emit();
  s.hud->speed_button()->pressed.emit();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(speeds, 2);
}

}  // namespace
