// The game out of sight or out of the keys (a window minimised, hidden, another in front): a
// level in play pauses with its score saved and waits for the player's RESUME; and the
// settings panel from the menus, its changes applied and saved without the run's options.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "core/saved_levels.h"
#include "fake_window.h"
#include "game/game_settings.h"
#include "game/game_shell.h"
#include "game/sound_director.h"
#include "game/options.h"
#include "gui/line_edit.h"
#include "gui/router.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/traffic_manager.h"
#include "ui/main_menu.h"
#include "ui/settings_panel.h"

namespace {

struct Shell {
  test_support::TempDir data_dir{"hobrane_unseen"};
  test_support::FakePlatform platform;
  SceneTree tree;
  Main* shell = nullptr;
  std::vector<std::string> errors;

  explicit Shell(const std::vector<std::string>& args, bool keyboard = false, const GameSettings* saved = nullptr) {
    SavedLevels::set_data_dir(data_dir.path());
    if (saved != nullptr) saved->save(GameSettings::file_path());
    platform.keyboard = keyboard;
    tree.set_view_size({1280.0F, 720.0F});
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([this](std::string_view line) { errors.emplace_back(line); });
    shell->set_platform(&platform);
    shell->start();
    for (int i = 0; i < 10 && (shell->level_starting() || !shell->first_level_started()); ++i) frames(1);
  }
  ~Shell() { SavedLevels::set_data_dir({}); }
  void frames(int n, double dt = 1.0 / 30.0) {
    for (int i = 0; i < n; ++i) tree.frame(dt);
  }
  bool paused_in_menu() const { return tree.paused() && shell->menu()->visible && shell->menu()->mode == MainMenu::Mode::PAUSE; }
  std::string saved_best() const {
    for (const SavedLevels::Entry& e : SavedLevels::load_all()) {
      if (e.seed_value == shell->seed()) return std::to_string(e.best_score);
    }
    return "<none>";
  }
};

TEST(UnseenPause, OutOfSightOrOutOfTheKeysALevelInPlayPausesAndSavesItsScore) {
  using N = AppNotification;
  struct Case {
    N note;
    std::vector<std::string> args;
    bool pauses;
  };
  const Case cases[] = {
      {N::BACKGROUND, {}, true},
      {N::FOCUS_LOST, {}, true},
      {N::BACKGROUND, {"--no-focus-pause"}, true},  // out of sight it pauses all the same
      {N::FOCUS_LOST, {"--no-focus-pause"}, false},
      {N::FOREGROUND, {}, false},
      {N::FOCUS_GAINED, {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--seed=12345", "--skip-briefing", "--auto"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Shell s(args);
    s.frames(900, 0.1);
    const int score = s.shell->traffic()->score();
    ASSERT_NE(score, 0);
    ASSERT_FALSE(s.tree.paused());
    s.shell->handle_app_notification(c.note);
    SCOPED_TRACE(static_cast<int>(c.note));
    EXPECT_EQ(s.paused_in_menu(), c.pauses);
    // The score is saved when it pauses (a level in play is recorded at its start with none).
    EXPECT_EQ(s.saved_best() == std::to_string(score), c.pauses) << s.saved_best() << " against " << score;
    if (!c.pauses) continue;
    // Seen again, or given the keys back: still paused, until the player resumes.
    s.shell->handle_app_notification(N::FOREGROUND);
    s.shell->handle_app_notification(N::FOCUS_GAINED);
    s.frames(30);
    EXPECT_TRUE(s.paused_in_menu());
    EXPECT_EQ(s.shell->traffic()->score(), score) << "the level went on while paused";
    s.shell->menu()->resume_button()->pressed.emit();
    EXPECT_FALSE(s.tree.paused());
  }
}

TEST(UnseenPause, BehindTheTitleMenuNothingPauses) {
  Shell s({});
  ASSERT_FALSE(s.shell->playing());
  for (const AppNotification note : {AppNotification::BACKGROUND, AppNotification::FOCUS_LOST}) {
    s.shell->handle_app_notification(note);
    EXPECT_FALSE(s.tree.paused());
    EXPECT_EQ(s.shell->menu()->mode, MainMenu::Mode::TITLE);
  }
}

TEST(TitleMenuFocus, TheSeedFieldHasTheKeysOnADesktopOnly) {
  for (const bool keyboard : {true, false}) {
    Shell s({}, keyboard);
    SCOPED_TRACE(keyboard ? "desktop" : "touch screen");
    ASSERT_TRUE(s.shell->menu()->visible);
    EXPECT_EQ(s.shell->gui()->focused() == s.shell->menu()->seed_field(), keyboard);
    // Typing then Enter plays the typed seed, with no click first.
    InputEvent text;
    text.type = InputEvent::Type::TEXT;
    text.text = "4242";
    s.shell->handle_input(text);
    EXPECT_EQ(s.shell->menu()->seed_field()->text(), keyboard ? "4242" : "");
    // The text field asked the platform for typed text only where it took the keys.
    const bool asked = !s.platform.text_input.empty() && s.platform.text_input.back();
    EXPECT_EQ(asked, keyboard);
  }
}

TEST(SettingsFromTheMenus, ThePanelsPressesApplyAndAreSavedWithoutTheRunsOptions) {
  Shell s({"--volume=0.2", "--no-shake"});
  EXPECT_FLOAT_EQ(s.shell->settings().volume_all, 0.2F);
  EXPECT_FALSE(s.shell->settings().screen_shake);
  SettingsPanel& panel = *s.shell->settings_panel();
  ASSERT_FALSE(panel.is_open());
  s.shell->menu()->settings_button()->pressed.emit();
  ASSERT_TRUE(panel.is_open());
  EXPECT_EQ(panel.volume_label(SettingsPanel::Volume::ALL)->text(), "Volume  20%");

  panel.volume_down(SettingsPanel::Volume::EFFECTS)->pressed.emit();
  panel.volume_down(SettingsPanel::Volume::EFFECTS)->pressed.emit();
  panel.quality_button()->pressed.emit();
  panel.switch_button(SettingsPanel::Switch::COLOUR_BLIND)->pressed.emit();
  EXPECT_FLOAT_EQ(s.shell->settings().volume_effects, 0.8F);
  EXPECT_EQ(s.shell->settings().quality, Quality::Choice::LOW);
  EXPECT_TRUE(s.shell->settings().colour_blind);
  EXPECT_EQ(panel.volume_label(SettingsPanel::Volume::EFFECTS)->text(), "Effects  80%");
  EXPECT_EQ(panel.quality_button()->text(), "Quality: low");
  EXPECT_EQ(panel.switch_button(SettingsPanel::Switch::COLOUR_BLIND)->text(), "Colour-blind lights: ON");

  // The file has the player's changes, and not the options given for this run.
  const GameSettings saved = GameSettings::load().settings;
  EXPECT_FLOAT_EQ(saved.volume_effects, 0.8F);
  EXPECT_EQ(saved.quality, Quality::Choice::LOW);
  EXPECT_TRUE(saved.colour_blind);
  EXPECT_FLOAT_EQ(saved.volume_all, 1.0F);
  EXPECT_TRUE(saved.screen_shake);
  EXPECT_TRUE(s.errors.empty());

  panel.done_button()->pressed.emit();
  EXPECT_FALSE(panel.is_open());
  EXPECT_TRUE(s.shell->menu()->visible);
}

TEST(SettingsFromTheMenus, BackFromTheSettingsGoesToThePauseMenuNotToPlay) {
  Shell s({"--seed=12345", "--skip-briefing"});
  s.shell->pause();
  s.shell->menu()->settings_button()->pressed.emit();
  ASSERT_TRUE(s.shell->settings_panel()->is_open());
  s.shell->handle_app_notification(AppNotification::BACK);
  EXPECT_FALSE(s.shell->settings_panel()->is_open());
  EXPECT_TRUE(s.paused_in_menu());
  s.shell->handle_app_notification(AppNotification::BACK);
  EXPECT_FALSE(s.tree.paused());
}

TEST(SettingsFromTheMenus, TheSavedSettingsAreTheNextRunsAndTheQualityReachesTheRenderer) {
  GameSettings saved;
  saved.pause_on_focus_loss = false;
  saved.quality = Quality::Choice::HIGH;
  Shell s({"--seed=12345", "--skip-briefing"}, false, &saved);
  EXPECT_EQ(s.shell->settings(), saved);
  // Focus pause off: the window losing the keys leaves play going.
  s.shell->handle_app_notification(AppNotification::FOCUS_LOST);
  EXPECT_FALSE(s.tree.paused());

  std::vector<Quality::Choice> qualities;
  s.shell->set_quality_output([&](Quality::Choice q) { qualities.push_back(q); });
  s.shell->pause();
  s.shell->menu()->settings_button()->pressed.emit();
  s.shell->settings_panel()->quality_button()->pressed.emit();
  EXPECT_EQ(qualities, std::vector<Quality::Choice>{Quality::Choice::AUTO});
}

// The volumes reach the mixer's buses: the ambience's on its own bus, the effects' on every
// other, the whole volume over both; a run's --volume starts there.
TEST(SettingsFromTheMenus, TheVolumesSetTheMixersBuses) {
  test_support::TempDir dir{"hobrane_volumes"};
  SavedLevels::set_data_dir(dir.path());
  audio::Mixer mixer{audio::Mixer::DEFAULT_SAMPLE_RATE};  // outlives the tree's sound director
  SceneTree tree;
  tree.set_view_size({1280.0F, 720.0F});
  Main* shell = tree.root().make_child<Main>(Options::parse_args(std::vector<std::string>{"--volume=0.5"}));
  shell->set_print_line([](std::string_view) {});
  shell->set_print_error([](std::string_view) {});
  shell->set_audio(&mixer);
  shell->start();
  std::vector<float> out;
  const auto settle = [&] {
    for (int i = 0; i < 10; ++i) {
      tree.frame(0.1);
      out.assign(4800 * 2, 0.0F);
      mixer.render(4800, out.data());
    }
  };
  settle();
  using audio::Bus;
  // Behind the title menu, at full volume, a scene bus sounds at the master level times the
  // attract level: --volume=0.5 halves that.
  const float full_traffic = audio::Mixer::DEFAULT_MASTER * SoundDirector::ATTRACT_LEVEL;
  EXPECT_NEAR(mixer.bus_gain(Bus::TRAFFIC), 0.5F * full_traffic, 1e-3F);
  EXPECT_NEAR(mixer.bus_gain(Bus::AMBIENCE), 0.5F * full_traffic, 1e-3F);
  SettingsPanel& panel = *shell->settings_panel();
  for (int i = 0; i < 3; ++i) panel.volume_down(SettingsPanel::Volume::AMBIENCE)->pressed.emit();
  panel.volume_down(SettingsPanel::Volume::EFFECTS)->pressed.emit();
  settle();
  EXPECT_NEAR(mixer.bus_gain(Bus::AMBIENCE), 0.5F * 0.7F * full_traffic, 1e-3F);
  EXPECT_NEAR(mixer.bus_gain(Bus::TRAFFIC), 0.5F * 0.9F * full_traffic, 1e-3F);
  EXPECT_NEAR(mixer.bus_gain(Bus::EVENTS) / mixer.bus_gain(Bus::TRAFFIC), 1.0F, 1e-3F);
  for (int i = 0; i < 10; ++i) panel.volume_down(SettingsPanel::Volume::ALL)->pressed.emit();
  settle();
  for (int b = 0; b < audio::BUS_COUNT; ++b) EXPECT_NEAR(mixer.bus_gain(static_cast<Bus>(b)), 0.0F, 1e-4F) << b;
  SavedLevels::set_data_dir({});
}

}  // namespace
