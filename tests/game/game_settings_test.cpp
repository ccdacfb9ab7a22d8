// The player's settings: settings.cfg's text and file (round trips, a damaged file set aside),
// the options in their place for a run, and the panel's steps.
#include "game/game_settings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::write_bytes;

// Gives a value to all seven settings that the text form lists, so that a setting left out on the
// way through text, file or options shows up as a difference. Three of the tests below start from
// it.
GameSettings all_changed() {
  GameSettings s;
  s.volume_all = 0.3F;
  s.volume_effects = 0.0F;
  s.volume_ambience = 0.7F;
  s.quality = Quality::Choice::LOW;
  s.colour_blind = true;
  s.screen_shake = false;
  s.pause_on_focus_loss = false;
  return s;
}

TEST(GameSettingsText, EverySettingRoundTripsThroughTheText) {
  GameSettings medium;
  medium.quality = Quality::Choice::MEDIUM;
  medium.volume_all = 1.0F;
  GameSettings high;
  high.quality = Quality::Choice::HIGH;
  high.colour_blind = true;
  for (const GameSettings& s : {GameSettings{}, all_changed(), medium, high}) {
    // Starts as true so that parse has to clear it; a parse that left the flag alone would fail.
    bool damaged = true;
    const GameSettings back = GameSettings::parse(s.to_text(), &damaged);
    EXPECT_FALSE(damaged) << s.to_text();
    EXPECT_EQ(back, s) << s.to_text();
  }
  // Fixes the written form itself, which the round trip cannot: the order of the lines, two
  // decimals for volumes, lower-case words, and a newline after the last line.
  EXPECT_EQ(all_changed().to_text(),
            "volume_all=0.30\nvolume_effects=0.00\nvolume_ambience=0.70\nquality=low\ncolour_blind=true\n"
            "screen_shake=false\npause_on_focus_loss=false\n");
}

TEST(GameSettingsText, ALineTheGameCannotReadMakesTheFileDamagedAndTheRestIsKept) {
  struct Case {
    std::string_view text;
    bool damaged;
  };
  // Blank lines, a carriage return before the newline and a missing last newline are accepted. A
  // value outside 0 to 1, a space, trailing characters, capitals or an unknown name are not. The
  // last row gives its length because the text holds a zero byte: 17 characters, the zero and the
  // newline make 19, and without the length the view would end at the zero.
  const Case cases[] = {
      {"", false},
      {"\n\n", false},
      {"volume_all=0.5\r\n", false},
      {"volume_all=0.5", false},  // no final newline
      {"volume_all=1.5\n", true},
      {"volume_all=-0.1\n", true},
      {"volume_all=0.5x\n", true},
      {"volume_all= 0.5\n", true},
      {"volume_all=nan\n", true},
      {"volume_all=\n", true},
      {"quality=ultra\n", true},
      {"quality=LOW\n", true},
      {"colour_blind=yes\n", true},
      {"brightness=0.5\n", true},
      {"garbage\n", true},
      {std::string_view("colour_blind=true\0\n", 19), true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check passes only if parse sets the
    // flag in both directions.
    bool damaged = !c.damaged;
    GameSettings::parse(c.text, &damaged);
    EXPECT_EQ(damaged, c.damaged) << c.text;
  }
  // What can be read of a damaged text is used; the rest keeps its default.
  bool damaged = false;
  // The bad line stands between good ones, which shows that reading goes on after it. The unknown
  // quality leaves that setting at AUTO.
  const GameSettings s = GameSettings::parse("volume_all=0.4\nnonsense\nscreen_shake=false\nquality=ultra\n", &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_FLOAT_EQ(s.volume_all, 0.4F);
  EXPECT_FALSE(s.screen_shake);
  EXPECT_EQ(s.quality, Quality::Choice::AUTO);
  EXPECT_TRUE(s.pause_on_focus_loss);
}

// GoogleTest builds a new fixture for every test, so each one begins with its own folder and no
// settings file in it.
class GameSettingsFileTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir.path() / GameSettings::FILE_NAME; }
  test_support::TempDir dir{"hobrane_settings"};
};

TEST_F(GameSettingsFileTest, SavedSettingsLoadAsTheyWereAndLeaveOnlyTheirFile) {
  EXPECT_EQ(GameSettings::load(file()).settings, GameSettings{});  // no file yet: the defaults
  ASSERT_TRUE(all_changed().save(file()));
  const GameSettings::Loaded loaded = GameSettings::load(file());
  EXPECT_FALSE(loaded.damaged);
  EXPECT_TRUE(loaded.line.empty());
  EXPECT_EQ(loaded.settings, all_changed());
  // Saved again over the old file, through a temporary file that is gone afterwards.
  ASSERT_TRUE(GameSettings{}.save(file()));
  EXPECT_EQ(GameSettings::load(file()).settings, GameSettings{});
  // The full listing must hold one name, so it rules out both a leftover temporary file and a
  // sound file wrongly set aside.
  EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"settings.cfg"});
}

TEST_F(GameSettingsFileTest, ADamagedFileIsSetAsideUnderTheFirstFreeName) {
  const std::string first = "volume_all=0.4\nthis is not a setting\n";
  write_bytes(file(), first);
  const GameSettings::Loaded loaded = GameSettings::load(file());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_FLOAT_EQ(loaded.settings.volume_all, 0.4F);
  EXPECT_EQ(loaded.set_aside_as, dir.path() / "settings.cfg.bad");
  // The bytes are kept exactly as they were, including the line that could not be read, and the
  // original name is free afterwards: the file is moved, not copied.
  EXPECT_EQ(read_bytes(dir.path() / "settings.cfg.bad"), first);
  EXPECT_NE(loaded.line.find("settings.cfg.bad"), std::string::npos) << loaded.line;
  EXPECT_FALSE(fs::exists(file()));

  // A second damaged file keeps the first one's bytes and takes the next name.
  write_bytes(file(), "quality=ultra\n");
  EXPECT_EQ(GameSettings::load(file()).set_aside_as, dir.path() / "settings.cfg.bad.1");
  EXPECT_EQ(read_bytes(dir.path() / "settings.cfg.bad"), first);
  EXPECT_EQ(read_bytes(dir.path() / "settings.cfg.bad.1"), "quality=ultra\n");

  // The next save writes a clean file that loads undamaged.
  ASSERT_TRUE(loaded.settings.save(file()));
  const GameSettings::Loaded clean = GameSettings::load(file());
  EXPECT_FALSE(clean.damaged);
  EXPECT_FLOAT_EQ(clean.settings.volume_all, 0.4F);
}

TEST_F(GameSettingsFileTest, AFileTooLargeIsDamagedAndAFolderAtTheNameIsNotMoved) {
  std::string large = "volume_all=0.2\n";
  // One good line of 15 bytes plus as many newlines as the limit allows, so the file is 15 bytes
  // over. Blank lines are no damage in themselves, which leaves the size as the one reason for the
  // flag.
  large.append(GameSettings::MAX_FILE_BYTES, '\n');
  write_bytes(file(), large);
  const GameSettings::Loaded loaded = GameSettings::load(file());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_FLOAT_EQ(loaded.settings.volume_all, 0.2F);
  EXPECT_EQ(read_bytes(dir.path() / "settings.cfg.bad"), large);

  // The name is free because the load above moved the large file away.
  fs::create_directory(file());
  const GameSettings::Loaded folder = GameSettings::load(file());
  EXPECT_TRUE(folder.damaged);
  // An empty name here means that nothing was moved, although damage is reported. The folder stays
  // where it is, the defaults are used, and a save to that name fails with a reason.
  EXPECT_TRUE(folder.set_aside_as.empty());
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(folder.settings, GameSettings{});
  std::string why;
  EXPECT_FALSE(GameSettings{}.save(file(), &why));
  EXPECT_FALSE(why.empty());
}

TEST_F(GameSettingsFileTest, TheFileLivesBesideTheSoundSetting) {
  // The settings path follows the folder given to SavedLevels. That folder is a static setting, so
  // it is cleared again at the end for the tests that follow.
  SavedLevels::set_data_dir(dir.path());
  EXPECT_EQ(GameSettings::file_path(), dir.path() / "settings.cfg");
  SavedLevels::set_data_dir({});
}

TEST(GameSettingsOptions, AGivenOptionTakesTheSettingsPlaceAndTheOthersStay) {
  const GameSettings saved = all_changed();
  struct Case {
    std::vector<std::string> args;
    GameSettings want;
  };
  std::vector<Case> cases;
  cases.push_back({{}, saved});
  // Each expected value starts as a copy of the saved settings and changes only what its options
  // name, so the comparison also catches an option that touches a neighbour.
  GameSettings loud = saved;
  loud.volume_all = 1.0F;
  cases.push_back({{"--volume=1"}, loud});
  GameSettings quiet = saved;
  quiet.volume_effects = 0.25F;
  quiet.volume_ambience = 0.0F;
  cases.push_back({{"--volume-effects=0.25", "--volume-ambience=0"}, quiet});
  GameSettings high = saved;
  high.quality = Quality::Choice::HIGH;
  cases.push_back({{"--quality=high"}, high});
  for (Case& c : cases) {
    EXPECT_EQ(saved.with_options(Options::parse_args(c.args)), c.want) << (c.args.empty() ? "none" : c.args[0]);
  }
  // The switches only go one way from the defaults.
  const GameSettings flags = GameSettings{}.with_options(
      Options::parse_args(std::vector<std::string>{"--colour-blind", "--no-shake", "--no-focus-pause"}));
  EXPECT_TRUE(flags.colour_blind);
  EXPECT_FALSE(flags.screen_shake);
  EXPECT_FALSE(flags.pause_on_focus_loss);
  EXPECT_FLOAT_EQ(flags.volume_all, 1.0F);
}

TEST(GameSettingsSteps, VolumesStepByTenthsInsideTheRangeAndQualityCycles) {
  struct Case {
    float from;
    int steps;
    float to;
  };
  // Results land on whole tenths even from a value between them: 0.92 counts as 0.9 and one step
  // down gives 0.8, 0.27 counts as 0.3 and one step up gives 0.4. Steps past an end stop there, so
  // 0.5 less 20 steps is 0.
  const Case cases[] = {{1.0F, -1, 0.9F}, {1.0F, 1, 1.0F},  {0.0F, -1, 0.0F}, {0.0F, 1, 0.1F},
                        {0.3F, -3, 0.0F}, {0.92F, -1, 0.8F}, {0.27F, 1, 0.4F}, {0.5F, -20, 0.0F}};
  for (const Case& c : cases) {
    // Compared with a small tolerance, since most tenths have no exact float value.
    EXPECT_NEAR(GameSettings::stepped_volume(c.from, c.steps), c.to, 1e-5F) << c.from << " " << c.steps;
  }
  using Q = Quality::Choice;
  // The four checks follow the whole ring once, so repeated steps reach every choice and come back
  // to AUTO.
  EXPECT_EQ(GameSettings::next_quality(Q::AUTO), Q::LOW);
  EXPECT_EQ(GameSettings::next_quality(Q::LOW), Q::MEDIUM);
  EXPECT_EQ(GameSettings::next_quality(Q::MEDIUM), Q::HIGH);
  EXPECT_EQ(GameSettings::next_quality(Q::HIGH), Q::AUTO);
}

}  // namespace
