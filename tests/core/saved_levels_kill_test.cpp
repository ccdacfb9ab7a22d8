// Saves that survive a killed process: a child of the test records plays in a loop and is
// killed with SIGKILL at a random moment of a save (after up to three saves it reports done),
// hundreds of times; after every kill the file must
// still be a complete store (an old or a new one, never a mix, never missing) that lost no
// play it already held or was told was saved, and the next writer must carry on from it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/config_file.h"
#include "core/rng.h"
#include "core/saved_levels.h"
#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int SEEDS = 5;

struct Tally {
  std::int64_t plays = 0;  // over every level
  int levels = 0;
};

// The store as it is on disk: strictly well formed, every level's section named after its
// seed. Fails the test otherwise.
Tally check_store(const fs::path& file, const std::string& when) {
  ConfigFile store;
  const ConfigFile::LoadResult result = store.load(file);
  EXPECT_EQ(result, ConfigFile::LoadResult::Loaded) << when << ": levels.cfg is missing or damaged";
  Tally tally;
  for (const std::string& section : store.sections()) {
    const std::int64_t seed = store.get_int(section, "seed", -1);
    EXPECT_EQ(section, SavedLevels::section_name(seed)) << when;
    const std::int64_t plays = store.get_int(section, "plays", -1);
    EXPECT_GE(plays, 1) << when << ": " << section << " has no whole play count";
    EXPECT_TRUE(store.has_key(section, "last_played")) << when << ": " << section << " is cut short";
    tally.plays += plays;
    ++tally.levels;
  }
  return tally;
}

// Records plays of the levels 0..SEEDS-1 in turn until killed, writing a byte to `done` after
// each completed save.
[[noreturn]] void writer(std::uint64_t first, int done) {
  for (std::uint64_t i = first;; ++i) {
    SavedLevels::record_play(static_cast<std::int64_t>(i % SEEDS));
    if (::write(done, "s", 1) != 1) ::_exit(2);
  }
}

TEST(SavedLevelsKilled, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
  test_support::TempDir dir("hobrane_kill");
  ASSERT_FALSE(dir.path().empty());
  ::unsetenv(SavedLevels::DATA_DIR_ENV);
  SavedLevels::set_data_dir(dir.path());
  const fs::path file = dir.path() / SavedLevels::FILE_NAME;
  for (int seed = 0; seed < SEEDS; ++seed) SavedLevels::record_play(seed);
  Tally before = check_store(file, "at the start");
  ASSERT_EQ(before.plays, SEEDS);

  constexpr int KILLS = 300;
  Rng rng(20261230);
  int kills_mid_save = 0;  // a temporary file was left behind: the kill came inside a save
  double save_us = 2000.0;  // how long the writer's last save took, measured below
  for (int kill = 0; kill < KILLS; ++kill) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(done[0]);
      writer(static_cast<std::uint64_t>(kill), done[1]);
    }
    ::close(done[1]);
    // Wait for up to three completed saves (none: the kill may come before the first), then
    // kill anywhere in the save that follows.
    const int saves = static_cast<int>(rng.randi_range(0, 3));
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < saves; ++i) {
      char byte = 0;
      ASSERT_EQ(::read(done[0], &byte, 1), 1) << "the writer died by itself";
      const auto now = std::chrono::steady_clock::now();
      if (i > 0) save_us = std::chrono::duration<double, std::micro>(now - last).count();
      last = now;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng.randi_range(0, static_cast<std::int64_t>(save_us * 1.2))));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";

    const std::string when = "after kill " + std::to_string(kill + 1);
    std::error_code ec;
    if (fs::exists(dir.path() / "levels.cfg.tmp", ec)) ++kills_mid_save;
    const Tally after = check_store(file, when);
    ASSERT_FALSE(::testing::Test::HasFailure()) << when;
    // Plays are only ever added, one save at a time: nothing saved is lost, and every save the
    // writer finished is there.
    ASSERT_GE(after.plays, before.plays + saves) << when << ": saved plays were lost";
    ASSERT_EQ(after.levels, SEEDS) << when;
    EXPECT_FALSE(fs::exists(dir.path() / "levels.cfg.bad", ec)) << when << ": a healthy file was set aside";
    before = after;
  }
  // The kills really came in the middle of saves.
  EXPECT_GT(kills_mid_save, 0);
  std::printf("%d kills: %d inside a save (a temporary file left); a save took %.0f us; %lld plays kept\n", KILLS,
              kills_mid_save, save_us, static_cast<long long>(before.plays));

  // A writer that is left alone carries on from the last complete file.
  SavedLevels::record_play(0);
  EXPECT_EQ(check_store(file, "after a last save").plays, before.plays + 1);
  EXPECT_FALSE(fs::exists(dir.path() / "levels.cfg.tmp"));
  SavedLevels::set_data_dir({});
}

// Several instances of the game saving at once: each reads the store, adds its record and
// writes it back, and none may overwrite another's record with an older copy.
TEST(SavedLevelsConcurrent, SeveralProcessesSavingAtOnceLoseNoPlay) {
  test_support::TempDir dir("hobrane_many");
  ASSERT_FALSE(dir.path().empty());
  ::unsetenv(SavedLevels::DATA_DIR_ENV);
  SavedLevels::set_data_dir(dir.path());
  constexpr int PROCESSES = 4;
  constexpr int PLAYS = 100;
  std::vector<pid_t> children;
  for (int p = 0; p < PROCESSES; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < PLAYS; ++i) SavedLevels::record_play(p + (i % 2) * PROCESSES);
      // A record kept back while another writer held the lock longer than a recording waits
      // is saved before the end, as the game does at its exit (here until it is).
      while (!SavedLevels::save_pending(SavedLevels::EXIT_LOCK_WAIT)) {
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Tally all = check_store(dir.path() / SavedLevels::FILE_NAME, "after the writers");
  EXPECT_EQ(all.plays, PROCESSES * PLAYS);
  EXPECT_EQ(all.levels, 2 * PROCESSES);
  EXPECT_FALSE(fs::exists(dir.path() / "levels.cfg.bad"));
  SavedLevels::set_data_dir({});
}

}  // namespace
