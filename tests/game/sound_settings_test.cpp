// The remembered sound setting on disk: its one-line text, and sound.cfg read and written as
// carefully as the saved levels (a FIFO, a link to a device or a link planted at the
// temporary name, a full disk, a folder the game may not write), with a failed save told.
#include "game/sound_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "scene/scene_tree.h"
#include "support/child_process.h"
#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::write_bytes;

TEST(SoundSettingsText, TheLastMutedLineDecidesAndAnythingElseIsSoundOn) {
  struct Case {
    std::string_view text;
    bool muted;
  };
  const Case cases[] = {
      {"muted=true\n", true},
      {"muted=true", true},                       // no final newline
      {"muted=true\r\n", true},                   // written on Windows
      {"muted=false\n", false},
      {"muted=true\nmuted=false\n", false},       // the last one decides
      {"muted=false\nmuted=true\n", true},
      {"muted=true\ngarbage\nmuted=maybe\n", true},
      {"", false},
      {"muted=TRUE\n", false},
      {" muted=true\n", false},
      {"muted=true \n", false},
      {"muted=true\r\r\n", false},
      {std::string_view("muted=true\0\n", 12), false},
      {"muted=truemuted=false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SoundSettings::parse(c.text), c.muted) << c.text;
  }
  for (const bool muted : {false, true}) EXPECT_EQ(SoundSettings::parse(SoundSettings::to_text(muted)), muted);
  // The format saved files rely on.
  EXPECT_EQ(SoundSettings::to_text(true), "muted=true\n");
  EXPECT_EQ(SoundSettings::to_text(false), "muted=false\n");
}

class SoundSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  fs::path file() const { return dir.path() / SoundSettings::FILE_NAME; }
  test_support::TempDir dir{"hobrane_sound"};
};

// A FIFO at sound.cfg used to hang the game before its first frame, and a link to /dev/zero
// to grow it by gigabytes: neither is read now, and the setting is sound on. Each read runs in
// a child with a deadline, so a read that hangs fails instead.
TEST_F(SoundSettingsFileTest, AFifoOrADeviceAtTheNameIsNotReadAndMeansSoundOn) {
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::string too_long(SoundSettings::MAX_FILE_BYTES, '\n');
  too_long += "muted=true\n";
  write_bytes(dir.path() / "long", too_long);
  for (const fs::path& to : {dir.path() / "fifo", fs::path("/dev/zero"), dir.path() / "long"}) {
    SCOPED_TRACE(to);
    fs::remove(file());
    fs::create_symlink(to, file());
    ASSERT_TRUE(test_support::in_child([&] { EXPECT_FALSE(SoundSettings::load_muted(file())); },
                                       std::chrono::seconds(10)));
  }
  // Nor is a FIFO at the name itself, nor is it written through or replaced.
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  ASSERT_TRUE(test_support::in_child(
      [&] {
        EXPECT_FALSE(SoundSettings::load_muted(file()));
        std::string why;
        EXPECT_FALSE(SoundSettings::save_muted(true, file(), &why));
        EXPECT_EQ(why, "it is not a regular file");
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(fs::is_fifo(file()));
}

// A link planted at the temporary name used to take the setting into the link's target (as
// root, any file): the save now replaces whatever is there and writes its own file.
TEST_F(SoundSettingsFileTest, ALinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
  const fs::path target = dir.path() / "someone_elses_file";
  write_bytes(target, "precious\n");
  fs::create_symlink(target, dir.path() / "sound.cfg.tmp");
  ASSERT_TRUE(SoundSettings::save_muted(true, file()));
  EXPECT_EQ(read_bytes(target), "precious\n");
  EXPECT_EQ(read_bytes(file()), "muted=true\n");
  EXPECT_TRUE(SoundSettings::load_muted(file()));
  EXPECT_EQ(directory_listing(dir.path()), (std::vector<std::string>{"someone_elses_file", "sound.cfg"}));
}

// A failed save keeps the old setting, leaves no temporary file (a full disk used to leave an
// empty one) and says why.
TEST_F(SoundSettingsFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  ASSERT_TRUE(SoundSettings::save_muted(false, file()));
  ASSERT_TRUE(test_support::with_file_size_limit(4, [&] {
    std::string why;
    EXPECT_FALSE(SoundSettings::save_muted(true, file(), &why));
    EXPECT_EQ(why, std::strerror(EFBIG));
  }));
  EXPECT_EQ(read_bytes(file()), "muted=false\n");
  EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"sound.cfg"});

  ASSERT_TRUE(test_support::where_modes_bind(dir.path(), [&] {
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string why;
    EXPECT_FALSE(SoundSettings::save_muted(true, file(), &why));
    EXPECT_EQ(why, std::strerror(EACCES));
    fs::permissions(dir.path(), fs::perms::owner_all);
  }));
  EXPECT_EQ(read_bytes(file()), "muted=false\n");
  EXPECT_FALSE(SoundSettings::load_muted(file()));
}

// The M key's save that fails is told in one line (it used to be silent), and the choice holds
// for the run.
TEST_F(SoundSettingsFileTest, TheGameSaysWhenTheMKeysChoiceCannotBeSaved) {
  fs::create_directory(file());  // nothing can replace a folder at the name
  SavedLevels::set_data_dir(dir.path());
  SceneTree tree;
  Main* shell = tree.root().make_child<Main>(
      Options::parse_args(std::vector<std::string>{"--seed=5", "--skip-briefing"}));
  std::vector<std::string> errors;
  shell->set_print_error([&](std::string_view line) { errors.emplace_back(line); });
  shell->set_print_line([](std::string_view) {});
  shell->start();
  for (int i = 0; i < 4; ++i) tree.frame(0.1);
  InputEvent m;
  m.type = InputEvent::Type::KEY;
  m.key = Key::M;
  m.pressed = true;
  shell->handle_input(m);
  SavedLevels::set_data_dir({});
  EXPECT_TRUE(shell->muted());
  EXPECT_EQ(errors, std::vector<std::string>{"hobrane: could not save the sound setting to " + file().string() +
                                             ": it is a directory; it lasts for this run only"});
}

}  // namespace
