/*
 * Runs the replay store against a real folder on disk and checks the names it gives, the order it
 * lists, what it prunes and what it does with files it cannot load. A fixture points the store at
 * a temporary data folder through an environment variable and gives it a clock that reads a plain
 * field, so a test picks the second of a save by setting that field first. Environment and clock
 * belong to the whole process, which is why both are put back after each test.
 */
#include "game/replay_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/saved_levels.h"
#include "game/replay.h"
#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::write_bytes;

// Ten digits, so a file name pads it with two zeros to the twelve of the store's pattern:
// 001700000000.
constexpr std::int64_t CLOCK = 1'700'000'000;

Replay shift(std::int64_t seed, int taps = 2) {
  Replay r;
  r.build = "0.1-test";
  r.seed = seed;
  r.shift_seconds = 300.0;
  r.result_line = "SIMTEST result: seconds=300 passed=41 crashes=0 anger=0.0 score=410 max_cars=12";
  r.rogues_line = "SIMTEST rogues: jumpers=0 stuck=0 landslides=0 recovered=0 waiting_for_tow=0";
  r.stars = 3;
  for (int i = 0; i < taps; ++i) r.taps.push_back({30 * i, Replay::Tap::Target::WEST_LIGHT, -1});
  return r;
}

// The store in a data folder of its own (through HOBRANE_DATA_DIR, as a portable install),
// with its clock at `seconds`; everything put back afterwards.
class ReplayStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(_dir.path().empty());
    // Copied into a string at once, because the setenv below may invalidate what getenv points to.
    // A variable that was not set stays apart from an empty one, so TearDown knows whether to set
    // or unset.
    if (const char* old = std::getenv(SavedLevels::DATA_DIR_ENV)) _old_env = old;
    ::setenv(SavedLevels::DATA_DIR_ENV, _dir.path().c_str(), 1);
    // The lambda reads the field at each call, so changing `seconds` in a test moves the store's
    // clock without setting it again.
    ReplayStore::set_clock([this] { return seconds; });
  }
  void TearDown() override {
    // The clock holds a pointer to this fixture, so it must go before the fixture does.
    ReplayStore::set_clock({});
    if (_old_env) {
      ::setenv(SavedLevels::DATA_DIR_ENV, _old_env->c_str(), 1);
    } else {
      ::unsetenv(SavedLevels::DATA_DIR_ENV);
    }
  }

  // A refused save fails the test with the store's reason but does not stop it; the caller then
  // goes on with an empty path.
  fs::path save(const Replay& r) {
    std::string why;
    const std::optional<fs::path> path = ReplayStore::save(r, &why);
    EXPECT_TRUE(path) << why;
    return path.value_or(fs::path());
  }
  const fs::path& data() const { return _dir.path(); }
  fs::path store() const { return _dir.path() / "replays"; }
  std::vector<std::string> listed_names() const {
    std::vector<std::string> names;
    for (const fs::path& p : ReplayStore::list()) names.push_back(p.filename().string());
    return names;
  }

  std::int64_t seconds = CLOCK;

 private:
  test_support::TempDir _dir{"hobrane_replays"};
  std::optional<std::string> _old_env;
};

TEST_F(ReplayStoreTest, SavedReplayIsNamedByTimeAndSeedAndLoadsBack) {
  EXPECT_EQ(ReplayStore::folder(), data() / "replays");
  const Replay r = shift(12345);
  const fs::path path = save(r);
  EXPECT_EQ(path, store() / "shift-001700000000-12345.replay");
  std::string why;
  const std::optional<Replay> back = ReplayStore::load(path, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, r);
  EXPECT_EQ(read_bytes(path), r.to_text());
  // Nothing but the file itself is left in the folder (no temporary file).
  EXPECT_EQ(directory_listing(store()), std::vector<std::string>{"shift-001700000000-12345.replay"});

  // Negative seeds and a clock before 1970 still give names of the store's pattern.
  seconds = -5;
  // A time below zero is written as twelve zeros, and the seed keeps its own minus sign after the
  // dash, hence two dashes in a row.
  EXPECT_EQ(save(shift(-3)).filename(), "shift-000000000000--3.replay");
  EXPECT_EQ(ReplayStore::list().size(), 2U);
}

TEST_F(ReplayStoreTest, ClashesTakeTheNextFreeNameAndListNewestFirst) {
  // Same seed in the same second: the first save takes the plain name, the next ones append -1 and
  // -2, so none overwrites another.
  const fs::path first = save(shift(7));
  const fs::path second = save(shift(7));
  const fs::path third = save(shift(7));
  EXPECT_EQ(first.filename(), "shift-001700000000-7.replay");
  EXPECT_EQ(second.filename(), "shift-001700000000-7-1.replay");
  EXPECT_EQ(third.filename(), "shift-001700000000-7-2.replay");
  seconds = CLOCK + 1;
  save(shift(99));
  seconds = CLOCK + 100'000;  // a second of more digits' worth still sorts by its value
  save(shift(5));
  // The time decides first, whatever the seed: 5 at 1700100000 comes before 99 at 1700000001.
  // Within one second the higher suffix is the newer save, and the name without a suffix is the
  // oldest.
  const std::vector<std::string> expected = {"shift-001700100000-5.replay", "shift-001700000001-99.replay",
                                             "shift-001700000000-7-2.replay", "shift-001700000000-7-1.replay",
                                             "shift-001700000000-7.replay"};
  EXPECT_EQ(listed_names(), expected);
  // Each file holds what was saved under its name.
  for (const fs::path& p : {first, second, third}) {
    std::string why;
    ASSERT_TRUE(ReplayStore::load(p, &why)) << why;
  }
}

TEST_F(ReplayStoreTest, SaveKeepsTheNewestTenAndDeletesNothingElse) {
  // What the store must never delete: files of other names, a damaged file set aside, a
  // folder under a store file's name, a file waiting to be renamed.
  fs::create_directories(store());
  // The shift names each miss the pattern by a little: a time of four digits, a seed that is no
  // number, a suffix with a leading zero, an ending after .replay. Their times lie before CLOCK,
  // so a store that took them for its own would delete them first.
  const std::vector<std::string> foreign = {"mine.replay",
                                            "notes.txt",
                                            "shift-1700-1.replay",
                                            "shift-001600000000-x.replay",
                                            "shift-001600000000-1-01.replay",
                                            "shift-001600000000-1.replay.bad",
                                            "shift-001600000000-2.replay.tmp"};
  for (const std::string& name : foreign) write_bytes(store() / name, "kept");
  fs::create_directory(store() / "shift-001600000000-3.replay");

  std::vector<std::string> saved;
  for (int i = 0; i < 13; ++i) {
    seconds = CLOCK + i * 60;
    saved.push_back(save(shift(100 + i)).filename().string());
  }
  // The newest ten, newest first.
  const std::vector<std::string> newest(saved.rbegin(), saved.rbegin() + ReplayStore::KEEP);
  // Thirteen saves with ten kept: indexes 12 down to 3 remain, in that order, and 0 to 2 are gone.
  EXPECT_EQ(listed_names(), newest);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(store() / saved[i])) << saved[i];
  for (const std::string& name : foreign) EXPECT_EQ(read_bytes(store() / name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(store() / "shift-001600000000-3.replay"));
}

TEST_F(ReplayStoreTest, ASaveWithTheClockSetBackIsKept) {
  for (int i = 0; i < ReplayStore::KEEP; ++i) {
    seconds = CLOCK + i;
    save(shift(i));
  }
  seconds = CLOCK - 3600;  // older by name than all ten
  const fs::path late = save(shift(77));
  std::string why;
  EXPECT_TRUE(ReplayStore::load(late, &why)) << why;
  const std::vector<fs::path> listed = ReplayStore::list();
  // Pruning by name alone would pick the file just written, the lowest of all at 1699996400. The
  // count stays at ten because the lowest of the others, seed 0 at CLOCK, goes instead.
  EXPECT_EQ(listed.size(), std::size_t(ReplayStore::KEEP));
  EXPECT_EQ(listed.back(), late);
  // The oldest of the ten made room for it.
  EXPECT_FALSE(fs::exists(store() / "shift-001700000000-0.replay"));
}

TEST_F(ReplayStoreTest, ADamagedFileInTheStoreIsSetAsideNeverOverAnother) {
  fs::create_directories(store());
  const fs::path file = store() / "shift-001700000000-5.replay";
  // The last text is one byte over the largest allowed. All four rounds use the same file name,
  // since each load moves the file out of the way.
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"cut_short", shift(5).to_text().substr(0, 20)},
      {"not_a_replay", "[seed_5]\nseed=5\n"},
      {"empty", ""},
      {"too_large", std::string(Replay::MAX_TEXT_BYTES + 1, 'x')},
  };
  std::vector<std::string> expected_names;
  for (std::size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(damages[i].first);
    write_bytes(file, damages[i].second);
    // Listing goes by the name, so a damaged file still shows until a load looks inside it.
    ASSERT_EQ(listed_names(), std::vector<std::string>{file.filename().string()});
    std::string why;
    EXPECT_FALSE(ReplayStore::load(file, &why));
    // The first round gives .bad, the following ones .bad.1, .bad.2 and .bad.3.
    const std::string kept_as = file.filename().string() + (i == 0 ? ".bad" : ".bad." + std::to_string(i));
    EXPECT_NE(why.find("set aside as " + (store() / kept_as).string()), std::string::npos) << why;
    // Kept whole under the next free name; the earlier ones are untouched.
    EXPECT_EQ(read_bytes(store() / kept_as), damages[i].second);
    for (std::size_t j = 0; j < i; ++j) {
      const std::string earlier = file.filename().string() + (j == 0 ? ".bad" : ".bad." + std::to_string(j));
      EXPECT_EQ(read_bytes(store() / earlier), damages[j].second) << earlier;
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(listed_names().empty());
  }
}

TEST_F(ReplayStoreTest, WithEveryDamagedNameTakenTheFileStays) {
  fs::create_directories(store());
  const fs::path file = store() / "shift-001700000000-5.replay";
  write_bytes(file, "damaged");
  write_bytes(store() / (file.filename().string() + ".bad"), "old");
  // Together with the plain .bad this takes a hundred names, up to .bad.99, where the search for a
  // free one ends.
  for (int i = 1; i < 100; ++i) write_bytes(store() / (file.filename().string() + ".bad." + std::to_string(i)), "old");
  std::string why;
  EXPECT_FALSE(ReplayStore::load(file, &why));
  EXPECT_NE(why.find("no free name"), std::string::npos) << why;
  EXPECT_EQ(read_bytes(file), "damaged");
  EXPECT_EQ(read_bytes(store() / (file.filename().string() + ".bad.99")), "old");
}

TEST_F(ReplayStoreTest, ADamagedFileThePlayerNamedIsLeftAlone) {
  // Outside the store, and inside it under a path spelt another way.
  const fs::path outside = data() / "shared.replay";
  write_bytes(outside, "HOBRANE replay 1\nseed=5\n");
  std::string why;
  EXPECT_FALSE(ReplayStore::load(outside, &why));
  EXPECT_NE(why.find("no shift"), std::string::npos) << why;
  EXPECT_NE(why.find("left as it is"), std::string::npos) << why;
  EXPECT_EQ(directory_listing(data()), std::vector<std::string>{"shared.replay"});

  // The sub folder must exist, or the system could not walk through it and back by `..`.
  fs::create_directories(store() / "sub");
  const fs::path roundabout = store() / "sub" / ".." / "shift-001700000000-5.replay";
  write_bytes(roundabout, "garbage");
  // Whether a file belongs to the store is judged by where the path leads, not by how it is spelt.
  EXPECT_FALSE(ReplayStore::load(roundabout, &why));
  EXPECT_NE(why.find("set aside"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(store() / "shift-001700000000-5.replay.bad"));
}

TEST_F(ReplayStoreTest, WhatCannotBeReadIsNeitherLoadedNorSetAside) {
  std::string why;
  EXPECT_FALSE(ReplayStore::load(store() / "shift-001700000000-1.replay", &why));
  EXPECT_NE(why.find("no such file"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(store()));  // a load makes nothing

  // A folder under a replay's name exists but has no bytes to read. That does not count as damage,
  // so it keeps its name.
  const fs::path folder = store() / "shift-001700000000-2.replay";
  fs::create_directories(folder);
  EXPECT_FALSE(ReplayStore::load(folder, &why));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(store() / "shift-001700000000-2.replay.bad"));
}

TEST_F(ReplayStoreTest, SaveRefusesARecordThatWouldNotReadBack) {
  Replay out_of_order = shift(5);
  out_of_order.taps = {{10, Replay::Tap::Target::EAST_LIGHT, -1}, {9, Replay::Tap::Target::EAST_LIGHT, -1}};
  Replay control = shift(5);
  control.seed_text = "a\nshift=1";  // a line break would make a line of its own
  // Both records can be put into text, but not read back from it: the taps go from step 10 back to
  // 9, and the words after the line break would give the shift twice.
  for (const Replay& r : {out_of_order, control}) {
    std::string why;
    EXPECT_FALSE(ReplayStore::save(r, &why));
    EXPECT_NE(why.find("would not read back"), std::string::npos) << why;
  }
  EXPECT_TRUE(directory_listing(store()).empty());
}

TEST_F(ReplayStoreTest, SaveWhereNoFolderCanBeMadeSaysWhy) {
  // A plain file by the folder's name makes creating the folder fail; the save must name that path
  // and leave the file's bytes alone.
  write_bytes(store(), "a file where the folder would be");
  std::string why;
  EXPECT_FALSE(ReplayStore::save(shift(5), &why));
  EXPECT_NE(why.find(store().string()), std::string::npos) << why;
  EXPECT_EQ(read_bytes(store()), "a file where the folder would be");
}

}  // namespace
