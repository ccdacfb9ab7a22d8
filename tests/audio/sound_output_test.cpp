// Which runs open a sound output: a window's platform gets one (pulled from the mixer on the
// platform's side, paused in the background, closed with the shell), the headless run and the
// null platform never ask, and a platform without a device leaves the game running silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/mixer.h"
#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "game/sound_director.h"
#include "platform/null_platform.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"

namespace {

// A platform with a window and, when asked, a sound device; it records what the shell asks.
class SoundPlatform final : public Platform {
 public:
  // Only open_audio() reads this, and ShellRun starts the shell in its constructor, so a test must
  // clear it before building the ShellRun.
  bool device = true;
  // Opens counts requests, refused ones included, so a run without a device still shows 1.
  int opens = 0, closes = 0;
  std::vector<bool> pauses;
  AudioFormat wanted;
  // The shell's callback, held from a granted open until the close; a test calls it to play the
  // device's part.
  AudioPull pull;

  bool has_window() const override { return true; }
  glm::ivec2 window_size() const override { return {1280, 720}; }
  glm::ivec2 drawable_size() const override { return {1280, 720}; }
  float display_scale() const override { return 1.0F; }
  bool is_minimized() const override { return false; }
  void run(std::function<bool()> frame) override {
    while (frame()) {
    }
  }
  std::uint64_t ticks_ms() const override { return 0; }
  void poll_events(PlatformEvents&) override {}
  bool is_key_down(Key) const override { return false; }
  void set_text_input(bool) override {}
  void set_clipboard_text(const std::string&) override {}
  std::string clipboard_text() const override { return {}; }
  void vibrate(int) override {}
  std::string user_data_dir() const override { return {}; }
  void swap_buffers() override {}
  bool save_frame_png(const std::string&, std::string*) override { return false; }
  void set_fullscreen(bool) override {}
  bool is_fullscreen() const override { return false; }
  void set_window_size(const glm::ivec2&) override {}
  void minimize() override {}
  void restore() override {}

  bool open_audio(const AudioFormat& format, AudioPull p, AudioFormat* got) override {
    ++opens;
    wanted = format;
    // Refused only after the request is counted and its format kept; pull stays empty.
    if (!device) return false;
    pull = std::move(p);
    // The format is granted exactly as asked, 48000 Hz stereo in the test below.
    if (got != nullptr) *got = format;
    return true;
  }
  void pause_audio(bool paused) override { pauses.push_back(paused); }
  void close_audio() override {
    ++closes;
    pull = nullptr;
  }
};

// A whole shell started by the constructor. It keeps using the platform until its own destruction,
// so the platform must be declared first and outlive it.
struct ShellRun {
  test_support::TempDir data_dir{"hobrane_output"};
  SceneTree tree;
  Main* shell = nullptr;
  explicit ShellRun(const std::vector<std::string>& args, Platform* platform) {
    // The directory is one global setting, pointed at the temporary folder before the shell
    // exists, so nothing is read from or written to the real one.
    SavedLevels::set_data_dir(data_dir.path());
    tree.set_view_size({1280.0F, 720.0F});
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([](std::string_view) {});
    shell->set_platform(platform);
    shell->start();
  }
  // This body runs before the members go, so the setting is already reset when the tree takes the
  // shell down; the folder goes last.
  ~ShellRun() { SavedLevels::set_data_dir({}); }
  void run(double seconds) {
    for (double t = 0.0; t < seconds; t += 1.0 / 30.0) tree.frame(1.0 / 30.0);
  }
};

TEST(SoundOutput, AWindowOpensOneOutputThatPullsTheGamesSound) {
  // Declared outside the inner block, so it can still be asked about the close after the shell is
  // gone.
  SoundPlatform platform;
  {
    ShellRun game({"--seed=12345", "--skip-briefing", "--hour=12"}, &platform);
    EXPECT_EQ(platform.opens, 1);
    EXPECT_EQ(platform.wanted.sample_rate, 48000);
    EXPECT_EQ(platform.wanted.channels, 2);
    ASSERT_NE(game.shell->sound(), nullptr);
    // Fatal on failure, because the loop below calls it.
    ASSERT_TRUE(platform.pull);
    game.run(1.5);
    // 512 stereo frames are 1024 floats; 20 pulls take 10240 frames, about 0.21 s at 48000 Hz.
    std::vector<float> out(2 * 512, 0.0F);
    double energy = 0.0;
    for (int pulls = 0; pulls < 20; ++pulls) {
      platform.pull(out.data(), 512);
      // Squares are summed because samples swing both ways and a plain sum could cancel to
      // nothing.
      for (float x : out) energy += static_cast<double>(x) * x;
    }
    EXPECT_GT(energy, 0.0);

    game.shell->handle_app_notification(AppNotification::BACKGROUND);
    game.shell->handle_app_notification(AppNotification::FOREGROUND);
    // Compares the whole list, so a repeated or swapped pause fails too.
    EXPECT_EQ(platform.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(platform.closes, 0);
  }
  // The shell closes the output before its mixer goes.
  EXPECT_EQ(platform.closes, 1);
  EXPECT_FALSE(platform.pull);
}

TEST(SoundOutput, WithoutADeviceTheGamePlaysSilently) {
  SoundPlatform platform;
  platform.device = false;
  ShellRun game({"--seed=12345", "--skip-briefing"}, &platform);
  EXPECT_EQ(platform.opens, 1);
  // A refused output leaves no sound director, so callers of sound() must expect null.
  EXPECT_EQ(game.shell->sound(), nullptr);
  game.run(2.0);
  EXPECT_TRUE(game.shell->first_level_started());
  // M still switches the remembered choice; background and foreground ask nothing of sound.
  InputEvent m;
  m.type = InputEvent::Type::KEY;
  m.key = Key::M;
  m.pressed = true;
  game.shell->handle_input(m);
  EXPECT_TRUE(game.shell->muted());
  game.shell->handle_app_notification(AppNotification::BACKGROUND);
  EXPECT_TRUE(platform.pauses.empty());
}

TEST(SoundOutput, TheHeadlessRunAndTheNullPlatformOpenNone) {
  SoundPlatform platform;
  {
    ShellRun simtest({"--simtest=5"}, &platform);
    // No frame is run here: the simulation has finished inside start(), within the constructor.
    EXPECT_TRUE(simtest.shell->quit_requested());
    EXPECT_EQ(simtest.shell->sound(), nullptr);
  }
  EXPECT_EQ(platform.opens, 0);
  EXPECT_EQ(platform.closes, 0);
  NullPlatform null_platform;
  ShellRun headless({"--seed=12345", "--skip-briefing"}, &null_platform);
  headless.run(0.5);
  EXPECT_EQ(headless.shell->sound(), nullptr);
  // With no platform at all, the outcome is the same as with the null one. From here the data
  // directory is this run's, though the earlier shell still lives; that one is not stepped again.
  ShellRun bare({"--seed=12345", "--skip-briefing"}, nullptr);
  bare.run(0.5);
  EXPECT_EQ(bare.shell->sound(), nullptr);
}

}  // namespace
