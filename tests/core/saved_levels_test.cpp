#include "core/saved_levels.h"

#include "support/child_process.h"
#include "support/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "core/config_file.h"
#include "core/daily_shift.h"
#include "core/saved_levels_seam.h"
#include "core/seed_util.h"

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::write_bytes;

// seed, best score, plays, last played
using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
std::vector<Row> rows(const std::vector<SavedLevels::Entry>& entries) {
  std::vector<Row> result;
  for (const auto& e : entries) {
    result.emplace_back(e.seed_value, e.best_score, e.plays, e.last_played_unix);
  }
  return result;
}

ConfigFile load_store(const fs::path& path) {
  ConfigFile store;
  EXPECT_EQ(store.load(path), ConfigFile::LoadResult::Loaded) << path;
  return store;
}

// Puts an environment variable back the way it was when the guard was made.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : _name(name) {
    if (const char* value = std::getenv(name)) _saved = value;
  }
  ~EnvGuard() {
    if (_saved) {
      ::setenv(_name, _saved->c_str(), 1);
    } else {
      ::unsetenv(_name);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* _name;
  std::optional<std::string> _saved;
};

class SavedLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A developer's own HOBRANE_DATA_DIR must not send the tests to their real file.
    ::unsetenv(SavedLevels::DATA_DIR_ENV);
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "hobrane_levels_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    SavedLevels::set_data_dir(dir);
    SavedLevels::set_clock([this] { return now; });
    SavedLevels::set_reporter([this](std::string_view line) { reports.emplace_back(line); });
  }
  void TearDown() override {
    EXPECT_TRUE(SavedLevels::save_pending(std::chrono::milliseconds(0))) << "records left kept back";
    SavedLevels::set_reporter({});
    SavedLevels::set_clock({});
    SavedLevels::set_data_dir({});
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  fs::path file() const { return dir / "levels.cfg"; }
  fs::path bad_file() const { return dir / "levels.cfg.bad"; }
  fs::path tmp_file() const { return dir / "levels.cfg.tmp"; }
  // The line of a save that failed, for the reason given.
  std::string failed_line(const fs::path& store, const std::string& reason) const {
    return "hobrane: could not save the played levels to " + store.string() + ": " + reason +
           "; the game goes on without saving them";
  }
  // Starts the run's reports afresh.
  void new_run() {
    reports.clear();
    SavedLevels::set_reporter([this](std::string_view line) { reports.emplace_back(line); });
  }

  EnvGuard env_guard{SavedLevels::DATA_DIR_ENV};
  fs::path dir;
  std::vector<std::string> reports;  // the store's lines for the player
  std::int64_t now = 1'700'000'000;
};

TEST_F(SavedLevelsTest, FirstPlayCreatesTheFileWithTheLevelsSection) {
  EXPECT_EQ(SavedLevels::file_path(), file());
  EXPECT_TRUE(SavedLevels::load_all().empty());
  EXPECT_FALSE(fs::exists(file()));  // listing never writes

  SavedLevels::record_play(12345);

  const ConfigFile store = load_store(file());
  EXPECT_EQ(store.sections(), (std::vector<std::string>{"seed_12345"}));
  EXPECT_EQ(store.get_value("seed_12345", "seed"), "12345");
  EXPECT_EQ(store.get_value("seed_12345", "plays"), "1");
  EXPECT_EQ(store.get_value("seed_12345", "last_played"), "1700000000");
  EXPECT_FALSE(store.has_key("seed_12345", "best_score"));
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{12345, 0, 1, 1'700'000'000}}));
  EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"levels.cfg"}));
}

TEST_F(SavedLevelsTest, CreatesAMissingDataDirectory) {
  const fs::path nested = dir / "a" / "b";
  SavedLevels::set_data_dir(nested);
  SavedLevels::record_play(3);
  EXPECT_TRUE(fs::is_regular_file(nested / "levels.cfg"));
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{3, 0, 1, now}}));
}

TEST_F(SavedLevelsTest, PlayingAgainCountsAndRestamps) {
  now = 100;
  SavedLevels::record_play(9);
  now = 250;
  SavedLevels::record_play(9);
  SavedLevels::record_play(10);
  now = 300;
  SavedLevels::record_play(9);

  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{9, 0, 3, 300}, {10, 0, 1, 250}}));
}

TEST_F(SavedLevelsTest, BestScoreKeepsTheFirstThenOnlyStrictlyGreater) {
  struct Step {
    std::int64_t score, best_after;
  };
  const std::vector<Step> steps = {{-50, -50}, {-80, -50}, {-50, -50}, {20, 20}, {19, 20}, {0, 20},
                                   {21, 21}};
  for (const Step& step : steps) {
    SavedLevels::record_score(77, step.score);
    const ConfigFile store = load_store(file());
    EXPECT_EQ(store.get_int("seed_77", "best_score", 12345), step.best_after) << step.score;
    EXPECT_EQ(store.get_int("seed_77", "seed", 12345), 77);
  }
  // Scores do not count as plays and do not stamp the time.
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{77, 21, 0, 0}}));
}

TEST_F(SavedLevelsTest, StoredZeroBestIsARealBestNotAnAbsentOne) {
  write_bytes(file(), "[seed_5]\nseed=5\nbest_score=0\n");
  SavedLevels::record_score(5, -5);
  EXPECT_EQ(load_store(file()).get_value("seed_5", "best_score"), "0");
}

TEST_F(SavedLevelsTest, EntriesComeFromKeysWithMissingOrBadValuesAsZero) {
  write_bytes(file(),
              "[seed_7]\nplays=4\nlast_played=10\n"           // no seed key
              "[seed_8]\nseed=abc\nplays=2x\nbest_score=-3\n"  // not integers
              "[seed_9]\nseed=10\n");                        // the key wins over the name
  EXPECT_EQ(rows(SavedLevels::load_all()),
            (std::vector<Row>{{0, 0, 4, 10}, {0, -3, 0, 0}, {10, 0, 0, 0}}));
}

TEST_F(SavedLevelsTest, NegativeSeedsHaveTheirOwnSection) {
  SavedLevels::record_play(-3);
  SavedLevels::record_play(3);
  EXPECT_EQ(SavedLevels::section_name(-3), "seed_-3");
  EXPECT_TRUE(load_store(file()).has_section("seed_-3"));
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{-3, 0, 1, now}, {3, 0, 1, now}}));
}

TEST_F(SavedLevelsTest, OtherSectionsAndKeysAreNotListedButSurviveRewrites) {
  write_bytes(file(),
              "; written by hand\n"
              "[settings]\nvolume=3\nname= a = b \n\n"
              "[seed_5]\nseed=5\nplays=1\ncolour=red\n"
              "[Seed_6]\nseed=6\n"
              "[seedling]\nseed=7\n");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{5, 0, 1, 0}}));

  SavedLevels::record_play(8);
  SavedLevels::record_score(5, 40);

  const ConfigFile store = load_store(file());
  EXPECT_EQ(store.sections(),
            (std::vector<std::string>{"settings", "seed_5", "Seed_6", "seedling", "seed_8"}));
  EXPECT_EQ(store.keys("settings"), (std::vector<std::string>{"volume", "name"}));
  EXPECT_EQ(store.get_value("settings", "volume"), "3");
  EXPECT_EQ(store.get_value("settings", "name"), " a = b ");
  EXPECT_EQ(store.keys("seed_5"),
            (std::vector<std::string>{"seed", "plays", "colour", "best_score"}));
  EXPECT_EQ(store.get_value("seed_5", "colour"), "red");
  EXPECT_EQ(store.get_value("Seed_6", "seed"), "6");
  EXPECT_EQ(store.get_value("seedling", "seed"), "7");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{8, 0, 1, now}, {5, 40, 1, 0}}));
}

TEST_F(SavedLevelsTest, NewestFirstWithTiesInFileOrder) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> plays = {
      {1, 100}, {2, 300}, {3, 200}, {4, 50}, {5, 50}, {6, 400}};
  for (const auto& [seed, time] : plays) {
    now = time;
    SavedLevels::record_play(seed);
  }
  std::vector<std::int64_t> seeds;
  for (const auto& entry : SavedLevels::load_all()) seeds.push_back(entry.seed_value);
  EXPECT_EQ(seeds, (std::vector<std::int64_t>{6, 2, 3, 1, 4, 5}));
}

// --- shifts, seed texts and today's streak ------------------------------------------------

// seed, shifts played, best stars, best shift score, seed text
using ShiftRow = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::optional<std::int64_t>, std::string>;
std::vector<ShiftRow> shift_rows(const std::vector<SavedLevels::Entry>& entries) {
  std::vector<ShiftRow> result;
  for (const auto& e : entries) {
    result.emplace_back(e.seed_value, e.shifts_played, e.best_stars, e.best_shift_score, e.seed_text);
  }
  return result;
}

DailyShift::Date date(const char* text) {
  const std::optional<DailyShift::Date> parsed = DailyShift::parse_date(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(DailyShift::Date{});
}
std::int64_t day(const char* text) { return DailyShift::day_number(date(text)); }

// A store written before shifts existed reads as it always did, as no shift yet, and plays and
// scores recorded into it add none of the new keys.
TEST_F(SavedLevelsTest, AStoreOfTheFourKeysLoadsAsBeforeWithNoShiftYet) {
  const std::string text =
      "[seed_5]\nseed=5\nplays=3\nlast_played=200\nbest_score=-40\n\n"
      "[seed_6]\nseed=6\nplays=1\nlast_played=100\n";
  write_bytes(file(), text);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{5, -40, 3, 200}, {6, 0, 1, 100}}));
  EXPECT_EQ(shift_rows(SavedLevels::load_all()),
            (std::vector<ShiftRow>{{5, 0, 0, std::nullopt, ""}, {6, 0, 0, std::nullopt, ""}}));
  EXPECT_EQ(SavedLevels::load_streak(), DailyShift::Streak{});
  EXPECT_EQ(read_bytes(file()), text);

  now = 300;
  SavedLevels::record_play(5);
  SavedLevels::record_play(6, "17");
  SavedLevels::record_score(6, 30);
  EXPECT_EQ(read_bytes(file()),
            "[seed_5]\nseed=5\nplays=4\nlast_played=300\nbest_score=-40\n\n"
            "[seed_6]\nseed=6\nplays=2\nlast_played=300\nbest_score=30\n");
}

// Each finished shift counts; the best stars are the greatest; the best shift score is the
// first one, afterwards only a strictly greater one. Neither counts a play nor stamps the time.
TEST_F(SavedLevelsTest, ShiftsCountAndKeepTheirBests) {
  struct Step {
    int stars;
    std::int64_t score;
    std::int64_t shifts_after, best_stars_after, best_score_after;
  };
  const std::vector<Step> steps = {{1, -50, 1, 1, -50}, {0, -80, 2, 1, -50}, {3, -50, 3, 3, -50},
                                   {2, 120, 4, 3, 120}, {1, 119, 5, 3, 120}, {3, 121, 6, 3, 121}};
  for (const Step& step : steps) {
    SavedLevels::record_shift(9, step.stars, step.score);
    const ConfigFile store = load_store(file());
    EXPECT_EQ(store.get_int("seed_9", "shifts_played", -1), step.shifts_after) << step.score;
    EXPECT_EQ(store.get_int("seed_9", "best_stars", -1), step.best_stars_after) << step.score;
    EXPECT_EQ(store.get_int("seed_9", "best_shift_score", -1), step.best_score_after) << step.score;
  }
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{9, 0, 0, 0}}));
  EXPECT_EQ(shift_rows(SavedLevels::load_all()), (std::vector<ShiftRow>{{9, 6, 3, 121, ""}}));
  EXPECT_EQ(load_store(file()).keys("seed_9"),
            (std::vector<std::string>{"seed", "shifts_played", "best_stars", "best_shift_score"}));

  // A stored best of 0 is a real best; keys that are not numbers read as none yet.
  write_bytes(file(),
              "[seed_1]\nseed=1\nbest_shift_score=0\nshifts_played=2\n"
              "[seed_2]\nseed=2\nbest_shift_score=lots\nbest_stars=x\n");
  EXPECT_EQ(shift_rows(SavedLevels::load_all()),
            (std::vector<ShiftRow>{{1, 2, 0, 0, ""}, {2, 0, 0, std::nullopt, ""}}));
  SavedLevels::record_shift(1, 2, -5);
  SavedLevels::record_shift(2, 1, -5);
  EXPECT_EQ(shift_rows(SavedLevels::load_all()),
            (std::vector<ShiftRow>{{1, 3, 2, 0, ""}, {2, 1, 1, -5, ""}}));
}

// What the player typed is kept for the menu's row when it says more than the seed: trimmed as
// the seed's own reading trims it, without controls and line breaks, at most 64 bytes of whole
// characters. Retyped, an ordinary kept text gives the very same level.
TEST_F(SavedLevelsTest, SeedTextIsKeptCleanAndShort) {
  struct Case {
    std::string typed;
    std::string kept;
    bool same_level;  // the kept text, typed, gives the level of what was typed
  };
  const std::string x64(64, 'x');
  const std::vector<Case> cases = {
      {"Main Street", "Main Street", true},
      {"  Main Street \r\n", "Main Street", true},
      {"Straße nach Köln", "Straße nach Köln", true},
      {"", "", false},
      {" \t\n ", "", false},
      {"12345", "", false},  // a number says no more than the seed
      {"-12345", "", false},
      {" +0012 ", "", false},
      {"+", "+", true},
      {"12a", "12a", true},
      {"1 2", "1 2", true},
      {"a\tb", "ab", false},
      {"line\nbreak", "linebreak", false},
      {"a\x7f" "b", "ab", false},
      {"a\u0085b\u2028c\u2029d", "abcd", false},
      {"\u0085 x", "x", false},
      {"12\t34", "", false},  // not a number, but it would look like one
      {"\x1b[31mred", "[31mred", false},
      {"a\xff" "b", "a\uFFFD" "b", true},  // a bad byte reads as U+FFFD, so it is kept as one
      {x64, x64, true},
      {x64 + "y", x64, false},
      {std::string(63, 'x') + "é", std::string(63, 'x'), false},  // never half a character
      {std::string(62, 'x') + "é", std::string(62, 'x') + "é", true},
      {std::string(60, 'x') + "€€", std::string(60, 'x') + "€", false},
      {std::string(63, 'x') + " y", std::string(63, 'x'), false},
      {std::string(70, '1') + "a", "", false},  // cut to digits alone, it would look like a number
  };
  for (const Case& c : cases) {
    const std::string kept = SavedLevelsSeam::seed_text_to_keep(c.typed);
    EXPECT_EQ(kept, c.kept) << '"' << c.typed << '"';
    EXPECT_LE(kept.size(), SavedLevels::SEED_TEXT_BYTES);
    if (c.same_level) {
      EXPECT_EQ(SeedUtil::parse(kept), SeedUtil::parse(c.typed)) << c.typed;
    }
  }

  // Through the store: the latest text typed stays, a number or nothing keeps it.
  struct Play {
    std::string typed;
    std::string listed;
  };
  const std::vector<Play> plays = {{"", ""}, {"  Main Street\n", "Main Street"}, {"4242", "Main Street"},
                                   {"", "Main Street"}, {"Harbour", "Harbour"}};
  for (const Play& play : plays) {
    SavedLevels::record_play(4242, play.typed);
    EXPECT_EQ(shift_rows(SavedLevels::load_all()), (std::vector<ShiftRow>{{4242, 0, 0, std::nullopt, play.listed}}))
        << play.typed;
  }
  EXPECT_EQ(load_store(file()).get_value("seed_4242", "seed_text"), "Harbour");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{4242, 0, 5, now}}));

  // A text edited by hand is held to the same rules when listed.
  write_bytes(file(), "[seed_1]\nseed=1\nseed_text= " + std::string(100, 'y') + "\x01\n[seed_2]\nseed=2\nseed_text=12\n");
  EXPECT_EQ(shift_rows(SavedLevels::load_all()),
            (std::vector<ShiftRow>{{1, 0, 0, std::nullopt, std::string(64, 'y')}, {2, 0, 0, std::nullopt, ""}}));
}

// Today's streak lives in its own section, beside the levels and not among them.
TEST_F(SavedLevelsTest, TodaysStreakIsKeptInItsOwnSection) {
  write_bytes(file(), "[seed_5]\nseed=5\nplays=1\n");
  EXPECT_EQ(SavedLevels::load_streak(), DailyShift::Streak{});
  struct Step {
    const char* date;
    int stars;
    DailyShift::Streak after;
  };
  const std::vector<Step> steps = {
      {"2027-01-04", 0, {}},
      {"2027-01-04", 1, {1, 1, day("2027-01-04")}},
      {"2027-01-05", 3, {2, 2, day("2027-01-05")}},
      {"2027-01-05", 2, {2, 2, day("2027-01-05")}},
      {"2027-01-07", 1, {1, 2, day("2027-01-07")}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(SavedLevels::record_daily(date(step.date), step.stars), step.after) << step.date;
    EXPECT_EQ(SavedLevels::load_streak(), step.after) << step.date;
  }
  const ConfigFile store = load_store(file());
  EXPECT_EQ(store.sections(), (std::vector<std::string>{"seed_5", "daily"}));
  EXPECT_EQ(store.keys("daily"), (std::vector<std::string>{"streak_days", "streak_best", "streak_last_day"}));
  EXPECT_EQ(store.get_int("daily", "streak_last_day", -1), day("2027-01-07"));
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{5, 0, 1, 0}}));

  // A streak the file already holds goes on from there.
  write_bytes(file(), "[daily]\nstreak_days=6\nstreak_best=8\nstreak_last_day=" + std::to_string(day("2027-02-01")) + "\n");
  EXPECT_EQ(SavedLevels::record_daily(date("2027-02-02"), 1), (DailyShift::Streak{7, 8, day("2027-02-02")}));
}

TEST_F(SavedLevelsTest, DamagedFileIsKeptAsideBeforeTheNextWrite) {
  const std::string first_damage = std::string("\x00\x01garbage [oops\n", 15);
  write_bytes(file(), first_damage);
  EXPECT_TRUE(SavedLevels::load_all().empty());
  EXPECT_EQ(read_bytes(file()), first_damage);  // listing leaves it alone
  EXPECT_FALSE(fs::exists(bad_file()));

  SavedLevels::record_play(42);
  EXPECT_EQ(read_bytes(bad_file()), first_damage);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{42, 0, 1, now}}));
  EXPECT_EQ(load_store(file()).sections(), (std::vector<std::string>{"seed_42"}));

  // A later damage goes to the next free name: the first evidence stays. What the damaged
  // file still holds is kept (the level under the stray key line).
  const std::string second_damage = "plays=1\n[seed_1]\nseed=1\n";  // key before any section
  write_bytes(file(), second_damage);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{1, 0, 0, 0}}));
  SavedLevels::record_score(43, 7);
  EXPECT_EQ(read_bytes(bad_file()), first_damage);
  EXPECT_EQ(read_bytes(dir / "levels.cfg.bad.1"), second_damage);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{1, 0, 0, 0}, {43, 7, 0, 0}}));

  // A healthy file is never moved aside.
  SavedLevels::record_play(44);
  EXPECT_EQ(directory_listing(dir),
            (std::vector<std::string>{"levels.cfg", "levels.cfg.bad", "levels.cfg.bad.1"}));
  // One line for each damaged file set aside, naming where it went and whether anything of it
  // could be read.
  const std::string said = "hobrane: " + file().string() + " was damaged; it is kept as ";
  EXPECT_EQ(reports, (std::vector<std::string>{
                         said + bad_file().string() + " and no level could be read from it",
                         said + bad_file().string() + ".1" + " and the levels that could still be read are saved again"}));
}

// Damage in the middle of a file costs only the lines it hit: every other level is listed,
// and survives the next write.
TEST_F(SavedLevelsTest, DamagedFileLosesNoLevelItStillHolds) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Row> listed;  // newest first
  };
  const std::string a = "[seed_1]\nseed=1\nplays=2\nlast_played=100\nbest_score=30\n";
  const std::string b = "[seed_2]\nseed=2\nplays=1\nlast_played=200\n";
  const Case cases[] = {
      {"a garbage line between two levels", a + "%%%garbage\n" + b, {{2, 0, 1, 200}, {1, 30, 2, 100}}},
      {"NUL bytes inside one level's line", a + std::string("pla\0ys=9\n", 9) + b,
       {{2, 0, 1, 200}, {1, 30, 2, 100}}},
      {"a header hit by a NUL: its keys do not overwrite the level above",
       a + std::string("\0[seed_2]\nseed=2\nplays=1\n", 25), {{1, 30, 2, 100}}},
      {"a stray carriage return", a + "plays=\r7\n" + b, {{2, 0, 1, 200}, {1, 30, 2, 100}}},
      {"a broken header: its lines have no level to go to", a + "[seed_3\nseed=3\nplays=5\n" + b,
       {{2, 0, 1, 200}, {1, 30, 2, 100}}},
      {"cut off in the middle of a line", a + b.substr(0, b.size() - 8), {{1, 30, 2, 100}, {2, 0, 1, 0}}},
      {"a key with no name", "=5\n" + a, {{1, 30, 2, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(file(), c.text);
    fs::remove(bad_file());
    EXPECT_EQ(rows(SavedLevels::load_all()), c.listed);

    now = 1000;
    SavedLevels::record_play(7);
    EXPECT_EQ(read_bytes(bad_file()), c.text);
    std::vector<Row> after = {{7, 0, 1, 1000}};
    after.insert(after.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(rows(SavedLevels::load_all()), after);
    EXPECT_EQ(load_store(file()).to_text(), read_bytes(file()));  // well formed again
  }
}

TEST_F(SavedLevelsTest, UnreadableFileIsMovedAsideToo) {
  // Something that cannot be read as a file at all: a directory in its place.
  fs::create_directory(file());
  write_bytes(file() / "inside", "precious");
  EXPECT_TRUE(SavedLevels::load_all().empty());

  SavedLevels::record_play(1);
  EXPECT_EQ(read_bytes(bad_file() / "inside"), "precious");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{1, 0, 1, now}}));
}

// A ".bad" name already taken by something that cannot be replaced (a directory): the next
// free name takes the damaged bytes, and later saves go on.
TEST_F(SavedLevelsTest, DamagedFileGoesToTheNextFreeName) {
  const std::string damage = "not a store\n";
  write_bytes(file(), damage);
  fs::create_directory(bad_file());
  write_bytes(bad_file() / "inside", "x");

  SavedLevels::record_play(1);
  SavedLevels::record_score(1, 5);
  EXPECT_EQ(read_bytes(dir / "levels.cfg.bad.1"), damage);
  EXPECT_EQ(read_bytes(bad_file() / "inside"), "x");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{1, 5, 1, now}}));
  EXPECT_EQ(directory_listing(dir),
            (std::vector<std::string>{"levels.cfg", "levels.cfg.bad", "levels.cfg.bad.1"}));
}

TEST_F(SavedLevelsTest, DamagedFileWithNoFreeNameIsNotOverwritten) {
  const std::string damage = "not a store\n";
  write_bytes(file(), damage);
  write_bytes(bad_file(), "first");
  for (int i = 1; i < SavedLevels::DAMAGED_NAMES; ++i) write_bytes(dir / ("levels.cfg.bad." + std::to_string(i)), "older");

  SavedLevels::record_play(1);
  EXPECT_EQ(read_bytes(file()), damage);
  EXPECT_EQ(read_bytes(bad_file()), "first");
  EXPECT_EQ(reports, (std::vector<std::string>{"hobrane: could not save the played levels to " + file().string() +
                                               ": it is damaged and no free name was left to keep it under; the game "
                                               "goes on without saving them"}));
  EXPECT_EQ(directory_listing(dir).size(), static_cast<std::size_t>(SavedLevels::DAMAGED_NAMES) + 1);
}

TEST_F(SavedLevelsTest, SaveInterruptedBeforeTheRenameLosesNothing) {
  now = 10;
  SavedLevels::record_play(1);
  now = 20;
  SavedLevels::record_play(2);
  const std::string good_bytes = read_bytes(file());
  const std::vector<Row> good_rows = {{2, 0, 1, 20}, {1, 0, 1, 10}};

  // What a crash after writing "levels.cfg.tmp" but before renaming it could leave.
  const std::vector<std::string> leftovers = {
      "",
      good_bytes.substr(0, good_bytes.size() / 2),
      std::string("\0\0\0garbage", 10),
      good_bytes + "[seed_99]\nseed=99\nplays=1\n",  // complete but never renamed
  };
  std::int64_t next_seed = 3;
  for (const std::string& leftover : leftovers) {
    const std::string before = read_bytes(file());
    write_bytes(tmp_file(), leftover);
    const std::vector<SavedLevels::Entry> listed = SavedLevels::load_all();
    EXPECT_EQ(rows(listed).size(), static_cast<std::size_t>(next_seed - 1));
    EXPECT_EQ(read_bytes(file()), before);

    now += 100;
    SavedLevels::record_play(next_seed);
    EXPECT_FALSE(fs::exists(tmp_file()));
    const ConfigFile store = load_store(file());
    EXPECT_TRUE(store.has_section("seed_" + std::to_string(next_seed)));
    EXPECT_FALSE(store.has_section("seed_99"));
    ++next_seed;
  }
  // The two first levels are still there, untouched, after all that.
  std::vector<Row> all = rows(SavedLevels::load_all());
  ASSERT_EQ(all.size(), 6U);
  EXPECT_EQ(std::vector<Row>(all.end() - 2, all.end()), good_rows);
  EXPECT_FALSE(fs::exists(bad_file()));
}

TEST_F(SavedLevelsTest, FullDiskDuringSaveKeepsTheOldFile) {
  for (std::int64_t seed = 1; seed <= 3; ++seed) SavedLevels::record_play(seed);
  const std::string good_bytes = read_bytes(file());
  ASSERT_GT(good_bytes.size(), 32U);

  {
    // Writes past 32 bytes now fail with EFBIG, as on a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = 32;
    void (*const old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    SavedLevels::record_play(4);
    SavedLevels::record_score(1, 10);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
  }

  EXPECT_EQ(read_bytes(file()), good_bytes);
  EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"levels.cfg"}));
  EXPECT_EQ(SavedLevels::load_all().size(), 3U);
  // Two failed saves, one line, with the reason.
  EXPECT_EQ(reports, (std::vector<std::string>{"hobrane: could not save the played levels to " + file().string() +
                                               ": File too large; the game goes on without saving them"}));

  SavedLevels::record_play(4);
  EXPECT_EQ(SavedLevels::load_all().size(), 4U);
}

TEST_F(SavedLevelsTest, EnvironmentVariableOverridesTheDataDirectory) {
  const fs::path from_platform = dir / "platform";
  const fs::path from_env = dir / "env";
  SavedLevels::set_data_dir(from_platform);

  ASSERT_EQ(::setenv(SavedLevels::DATA_DIR_ENV, from_env.c_str(), 1), 0);
  EXPECT_EQ(SavedLevels::file_path(), from_env / "levels.cfg");
  SavedLevels::record_play(1);
  EXPECT_TRUE(fs::exists(from_env / "levels.cfg"));
  EXPECT_FALSE(fs::exists(from_platform));
  EXPECT_EQ(SavedLevels::load_all().size(), 1U);

  // Set but empty counts as unset.
  ASSERT_EQ(::setenv(SavedLevels::DATA_DIR_ENV, "", 1), 0);
  EXPECT_EQ(SavedLevels::file_path(), from_platform / "levels.cfg");
  EXPECT_TRUE(SavedLevels::load_all().empty());

  ASSERT_EQ(::unsetenv(SavedLevels::DATA_DIR_ENV), 0);
  EXPECT_EQ(SavedLevels::file_path(), from_platform / "levels.cfg");

  // No directory at all: the bare file name, i.e. the current directory.
  SavedLevels::set_data_dir({});
  EXPECT_EQ(SavedLevels::file_path(), fs::path("levels.cfg"));
}

// A save that cannot be made does not stop the game, and says so once a run: the player
// learns their records are not kept, without a line at every level.
TEST_F(SavedLevelsTest, UnwritableDataDirectoryIsReportedOnceARun) {
  write_bytes(dir / "blocker", "not a directory");
  const std::vector<fs::path> data_dirs = {dir / "blocker", dir / "blocker" / "data"};
  for (const fs::path& data_dir : data_dirs) {
    SavedLevels::set_data_dir(data_dir);
    SavedLevels::record_play(1);
    SavedLevels::record_score(1, 5);
    EXPECT_TRUE(SavedLevels::load_all().empty()) << data_dir;
  }
  EXPECT_EQ(read_bytes(dir / "blocker"), "not a directory");
  EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"blocker"}));
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].rfind("hobrane: could not save the played levels to " + (dir / "blocker" / "levels.cfg").string() + ": ", 0), 0U)
      << reports[0];
  EXPECT_NE(reports[0].find("; the game goes on without saving them"), std::string::npos) << reports[0];
}

TEST_F(SavedLevelsTest, OpenLoadsTheStoreAndSetsTheSeedWithoutWriting) {
  const std::string text = "[settings]\nvolume=3\n\n[seed_5]\nseed=5\nplays=2\n";
  write_bytes(file(), text);

  const ConfigFile opened = SavedLevelsSeam::open(6);
  EXPECT_EQ(opened.sections(), (std::vector<std::string>{"settings", "seed_5", "seed_6"}));
  EXPECT_EQ(opened.get_value("seed_6", "seed"), "6");
  EXPECT_EQ(opened.keys("seed_6"), (std::vector<std::string>{"seed"}));
  EXPECT_EQ(opened.get_value("seed_5", "plays"), "2");

  const ConfigFile existing = SavedLevelsSeam::open(5);
  EXPECT_EQ(existing.keys("seed_5"), (std::vector<std::string>{"seed", "plays"}));
  EXPECT_EQ(read_bytes(file()), text);

  write_bytes(file(), "[broken\n");
  const ConfigFile from_damaged = SavedLevelsSeam::open(5);
  EXPECT_EQ(from_damaged.sections(), (std::vector<std::string>{"seed_5"}));
  EXPECT_EQ(read_bytes(file()), "[broken\n");
  EXPECT_FALSE(fs::exists(bad_file()));
}

TEST_F(SavedLevelsTest, PlayCountAtTheTopOfTheRangeDoesNotOverflow) {
  write_bytes(file(), "[seed_1]\nseed=1\nplays=9223372036854775807\n");
  SavedLevels::record_play(1);
  EXPECT_EQ(rows(SavedLevels::load_all()),
            (std::vector<Row>{{1, 0, std::numeric_limits<std::int64_t>::max(), now}}));
}

TEST_F(SavedLevelsTest, EmptyClockRestoresTheRealClock) {
  SavedLevels::set_clock({});
  const auto unix_now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = unix_now();
  SavedLevels::record_play(1);
  const std::int64_t after = unix_now();

  const std::vector<SavedLevels::Entry> entries = SavedLevels::load_all();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_GE(entries[0].last_played_unix, before);
  EXPECT_LE(entries[0].last_played_unix, after);
  EXPECT_GT(entries[0].last_played_unix, 1'600'000'000);  // seconds, not ms or ns or zero
  EXPECT_LT(entries[0].last_played_unix, 100'000'000'000);
}

// --- files the player (or something else) left in an unusual state ------------------------

// An unreadable file is set aside once: the file written in its place can be read (it does not
// take over the mode 000, which would set aside one more copy at every save and lose the plays).
TEST_F(SavedLevelsTest, UnreadableFileIsSetAsideOnceAndItsReplacementCanBeRead) {
  ASSERT_TRUE(test_support::where_modes_bind(dir, [&] {
    write_bytes(file(), "[seed_1]\nseed=1\nplays=5\n");
    fs::permissions(file(), fs::perms::none);
    EXPECT_TRUE(SavedLevels::load_all().empty());

    for (int i = 0; i < 3; ++i) SavedLevels::record_play(2);
    SavedLevels::record_score(2, 40);

    EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"levels.cfg", "levels.cfg.bad"}));
    EXPECT_EQ(fs::status(bad_file()).permissions(), fs::perms::none);  // kept as it was found
    EXPECT_EQ(fs::file_size(bad_file()), 24U);
    EXPECT_EQ(load_store(file()).get_value("seed_2", "plays"), "3");
    EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{2, 40, 3, now}}));
    EXPECT_EQ(reports, (std::vector<std::string>{"hobrane: " + file().string() +
                                                 " could not be read (Permission denied); it is kept as " +
                                                 bad_file().string() + " and no level could be read from it"}));
  }));
}

// A file its owner may read but not write is the player's: it stays as it is, damaged or
// not, and the game says once that it cannot save.
TEST_F(SavedLevelsTest, ReadOnlyFileIsLeftAsItIs) {
  ASSERT_TRUE(test_support::where_modes_bind(dir, [&] {
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const std::string text : {"[seed_1]\nseed=1\nplays=5\n", "not a store\n"}) {
      SCOPED_TRACE(text);
      new_run();
      if (fs::exists(file())) fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
      write_bytes(file(), text);
      fs::permissions(file(), read_only);

      SavedLevels::record_play(1);
      SavedLevels::record_play(2);
      SavedLevels::record_score(1, 9);

      EXPECT_EQ(read_bytes(file()), text);
      EXPECT_EQ(fs::status(file()).permissions(), read_only);
      EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"levels.cfg"});
      EXPECT_EQ(reports, std::vector<std::string>{failed_line(file(), "the file is read-only")});
    }
  }));
}

// A folder the game may not write: the system's reason, whatever the file there (never "no
// free name was left" for a damaged one, when every name is free).
TEST_F(SavedLevelsTest, ReadOnlyFolderSaysTheSystemsReason) {
  ASSERT_TRUE(test_support::where_modes_bind(dir, [&] {
    const fs::path folder = dir / "folder";
    const fs::path store = folder / "levels.cfg";
    const std::string denied = std::strerror(EACCES);
    struct Case {
      const char* what;
      std::optional<std::string> text;
      std::string reason;
    };
    const Case cases[] = {
        {"no file yet", std::nullopt, denied},
        {"a good file", "[seed_1]\nseed=1\n", denied},
        {"a damaged file", "not a store\n",
         "it is damaged and could not be kept as " + (folder / "levels.cfg.bad").string() + ": " + denied},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      new_run();
      fs::create_directory(folder);
      if (c.text) write_bytes(store, *c.text);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      SavedLevels::set_data_dir(folder);

      SavedLevels::record_play(7);
      SavedLevels::record_score(7, 3);

      EXPECT_EQ(reports, std::vector<std::string>{failed_line(store, c.reason)});
      EXPECT_EQ(directory_listing(folder), c.text ? std::vector<std::string>{"levels.cfg"} : std::vector<std::string>{});
      if (c.text) {
        EXPECT_EQ(read_bytes(store), *c.text);
      }
      fs::permissions(folder, fs::perms::owner_all);
      fs::remove_all(folder);
    }
  }));
}

// A file too large to read whole keeps the levels in its first MAX_FILE_BYTES (not none of
// them), is set aside once, and the line says what was kept.
TEST_F(SavedLevelsTest, OversizedFileKeepsTheLevelsInItsFirstBytes) {
  // Two hundred levels, then a runaway line in the last one that runs past the cap, and more
  // levels after it, beyond what is read.
  std::string text;
  std::vector<Row> listed;
  for (std::int64_t seed = 1; seed <= 200; ++seed) {
    text += "[seed_" + std::to_string(seed) + "]\nseed=" + std::to_string(seed) + "\nplays=2\nnote=" +
            std::string(1000, 'n') + "\n";
    listed.emplace_back(seed, 0, 2, 0);
  }
  text += "runaway=" + std::string(ConfigFile::MAX_FILE_BYTES, 'r') + "\n[seed_201]\nseed=201\nplays=1\n";
  write_bytes(file(), text);
  EXPECT_EQ(rows(SavedLevels::load_all()), listed);

  SavedLevels::record_play(999999);
  SavedLevels::record_play(999999);

  EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"levels.cfg", "levels.cfg.bad"}));
  EXPECT_TRUE(read_bytes(bad_file()) == text) << "the oversized file is not kept as it was";
  std::vector<Row> after = {{999999, 0, 2, now}};
  after.insert(after.end(), listed.begin(), listed.end());
  EXPECT_EQ(rows(SavedLevels::load_all()), after);
  const ConfigFile store = load_store(file());
  EXPECT_EQ(store.keys("seed_200"), (std::vector<std::string>{"seed", "plays", "note"}));
  const std::string cap = std::to_string(ConfigFile::MAX_FILE_BYTES);
  EXPECT_EQ(reports, std::vector<std::string>{"hobrane: " + file().string() + " is larger than the " + cap +
                                              " bytes the game reads; it is kept as " + bad_file().string() +
                                              " and the levels in its first " + cap + " bytes are saved again"});
}

TEST_F(SavedLevelsTest, OversizedFileWithNothingReadableSaysSo) {
  write_bytes(file(), "x");
  fs::resize_file(file(), ConfigFile::MAX_FILE_BYTES + 1);  // NUL bytes, no line end
  SavedLevels::record_play(5);
  EXPECT_EQ(fs::file_size(bad_file()), ConfigFile::MAX_FILE_BYTES + 1);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{5, 0, 1, now}}));
  const std::string cap = std::to_string(ConfigFile::MAX_FILE_BYTES);
  EXPECT_EQ(reports, std::vector<std::string>{"hobrane: " + file().string() + " is larger than the " + cap +
                                              " bytes the game reads; it is kept as " + bad_file().string() +
                                              " and no level could be read from its first " + cap + " bytes"});
}

// The game never writes a file bigger than it reads back: a record that would take the store
// past the cap is refused, saying so, and the file stays good (were it written, the next
// recording would call it damaged and set it aside).
TEST_F(SavedLevelsTest, RecordThatWouldOutgrowTheCapIsNotWritten) {
  const std::string head = "[pad]\nv=";
  const std::string tail = "\n\n[seed_5]\nseed=5\n";
  const std::size_t size = 16'777'187;  // 29 bytes short of the cap
  const std::string text = head + std::string(size - head.size() - tail.size(), 'x') + tail;
  write_bytes(file(), text);
  const std::string added = "\n[seed_12345]\nseed=12345\nplays=1\nlast_played=" + std::to_string(now) + "\n";

  SavedLevels::record_play(12345);

  EXPECT_TRUE(read_bytes(file()) == text) << "the store was changed";
  EXPECT_EQ(reports, std::vector<std::string>{failed_line(
                         file(), "it would be " + std::to_string(size + added.size()) + " bytes, more than the " +
                                     std::to_string(ConfigFile::MAX_FILE_BYTES) + " bytes the game reads back")});
  // A record that still fits is saved; the store is never taken for damaged.
  SavedLevels::record_score(5, 7);
  EXPECT_EQ(load_store(file()).get_value("seed_5", "best_score"), "7");
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"levels.cfg"});
  EXPECT_EQ(reports.size(), 1U);
}

// A store linked into another folder (a synced one) stays linked: the records land in the file
// the link points to (no save puts a plain file in the link's place).
TEST_F(SavedLevelsTest, LinkedStoreKeepsPointingAtItsFile) {
  const fs::path synced = dir / "synced";
  const fs::path real = synced / "my_levels.cfg";
  fs::create_directory(synced);
  write_bytes(real, "[seed_1]\nseed=1\nplays=2\n");
  fs::create_symlink(real, file());

  SavedLevels::record_play(1);
  SavedLevels::record_score(1, 30);

  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(fs::read_symlink(file()), real);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{1, 30, 3, now}}));
  EXPECT_EQ(load_store(real).get_value("seed_1", "plays"), "3");
  EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"levels.cfg", "synced"}));
  EXPECT_EQ(directory_listing(synced), std::vector<std::string>{"my_levels.cfg"});

  // A damaged file behind the link is kept beside it.
  write_bytes(real, "not a store\n");
  SavedLevels::record_play(2);
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_bytes(synced / "my_levels.cfg.bad"), "not a store\n");
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{2, 0, 1, now}}));
  EXPECT_EQ(reports, std::vector<std::string>{"hobrane: " + file().string() + " was damaged; it is kept as " +
                                              (synced / "my_levels.cfg.bad").string() +
                                              " and no level could be read from it"});
}

TEST_F(SavedLevelsTest, LinkToAnythingButAFileIsNeverWrittenThrough) {
  const fs::path fifo = dir / "fifo";
  const fs::path folder = dir / "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  struct Case {
    fs::path to;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, "it is a link to " + fifo.string() + ", which is not a regular file"},
      {folder, "it is a link to " + folder.string() + ", which is not a regular file"},
      {dir / "nowhere", "it is a link to " + (dir / "nowhere").string() + ", which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    new_run();
    fs::create_symlink(c.to, file());
    SavedLevels::record_play(1);
    EXPECT_TRUE(SavedLevels::load_all().empty());
    EXPECT_EQ(fs::read_symlink(file()), c.to);
    EXPECT_EQ(reports, std::vector<std::string>{failed_line(file(), c.reason)});
    fs::remove(file());
    EXPECT_EQ(directory_listing(dir), (std::vector<std::string>{"fifo", "folder"}));
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(folder));
}

// --- another instance holding the lock -------------------------------------------------------

// Another instance of the game in the middle of a save, stopped there (as in a debugger): a
// forked child takes the data directory's lock, saves what `while_held` writes, and stops.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& dir, const std::function<void()>& while_held = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    _pid = ::fork();
    if (_pid == 0) {
      ::close(ready[0]);
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (while_held) while_held();
      const char held = 1;
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    _held = _pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return _held; }
  // The other instance ends (killed, which releases its lock).
  void release() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
    _pid = -1;
  }

 private:
  pid_t _pid = -1;
  bool _held = false;
};

using Clock = std::chrono::steady_clock;

// A recording waits a bounded time for the lock (never for ever: a stopped instance must not
// freeze the game), keeps its record, lists it as saved, and saves it once the lock is free,
// merged with what the other instance saved meanwhile as the records mean.
TEST_F(SavedLevelsTest, RecordsWaitABoundedTimeForTheLockAndLandAfterIt) {
  write_bytes(file(), "[seed_5]\nseed=5\nplays=3\nlast_played=100\nbest_score=50\n");
  const std::string others = "[seed_5]\nseed=5\nplays=10\nlast_played=500\nbest_score=70\n";
  LockHolder other(dir, [&] { write_bytes(file(), others); });
  ASSERT_TRUE(other.held());

  now = 300;
  const Clock::time_point start = Clock::now();
  SavedLevels::record_play(5);
  SavedLevels::record_score(5, 60);
  SavedLevels::record_play(5);
  SavedLevels::record_score(5, 90);
  SavedLevels::record_play(6);
  // Five recordings, each waiting LOCK_WAIT at most (with a margin for a loaded machine).
  EXPECT_LT(Clock::now() - start, 5 * SavedLevels::LOCK_WAIT + std::chrono::seconds(1));
  EXPECT_TRUE(read_bytes(file()) == others) << "written while another instance held the lock";
  // Plays add up, the latest stamp and the best score win.
  const std::vector<Row> merged = {{5, 90, 12, 500}, {6, 0, 1, 300}};
  EXPECT_EQ(rows(SavedLevels::load_all()), merged);

  // The frame's retry and a try without waiting both come back at once.
  const Clock::time_point retried = Clock::now();
  SavedLevels::retry_pending();
  EXPECT_FALSE(SavedLevels::save_pending(std::chrono::milliseconds(0)));
  EXPECT_LT(Clock::now() - retried, SavedLevels::LOCK_WAIT);
  EXPECT_EQ(reports, std::vector<std::string>{"hobrane: another HOBRANE is saving the played levels to " +
                                              file().string() +
                                              " (it holds the folder's lock); this game keeps its records and "
                                              "saves them when it is done"});

  other.release();
  EXPECT_TRUE(SavedLevels::save_pending(std::chrono::milliseconds(0)));
  EXPECT_EQ(read_bytes(file()),
            "[seed_5]\nseed=5\nplays=12\nlast_played=500\nbest_score=90\n\n[seed_6]\nseed=6\nplays=1\nlast_played=300\n");
  EXPECT_EQ(rows(SavedLevels::load_all()), merged);
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"levels.cfg"});
  EXPECT_EQ(reports.size(), 1U);
}

TEST_F(SavedLevelsTest, TheNextRecordingSavesWhatWasKeptBack) {
  {
    LockHolder other(dir);
    ASSERT_TRUE(other.held());
    SavedLevels::record_play(1);
    EXPECT_FALSE(fs::exists(file()));
  }
  now += 10;
  SavedLevels::record_play(2);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{2, 0, 1, now}, {1, 0, 1, now - 10}}));
  EXPECT_EQ(load_store(file()).sections(), (std::vector<std::string>{"seed_1", "seed_2"}));
}

// From the game's frame: at most one try every RETRY_INTERVAL, so a held lock costs a frame
// nothing.
TEST_F(SavedLevelsTest, TheFramesRetrySavesWhatWasKeptBackEveryFewSeconds) {
  LockHolder other(dir);
  ASSERT_TRUE(other.held());
  SavedLevels::record_play(1);
  other.release();
  SavedLevels::retry_pending();  // just after the recording's own try
  EXPECT_FALSE(fs::exists(file()));
  std::this_thread::sleep_for(SavedLevels::RETRY_INTERVAL);
  SavedLevels::retry_pending();
  EXPECT_EQ(load_store(file()).get_value("seed_1", "plays"), "1");
}


// Shifts, seed texts and today's results kept back while another instance holds the lock are
// listed as saved and land merged as they mean: shifts add up, the bests are the greatest,
// the latest seed text given wins, and the day's results are applied in the order played to
// the streak the file holds when they are saved (which another instance may have moved on).
TEST_F(SavedLevelsTest, ShiftRecordsKeptBackMergeAsTheyMean) {
  const std::string others = "[seed_5]\nseed=5\nplays=4\nlast_played=500\nshifts_played=3\nbest_stars=1\n"
                             "best_shift_score=100\nseed_text=Theirs\n\n[daily]\nstreak_days=3\nstreak_best=5\n"
                             "streak_last_day=" + std::to_string(day("2027-01-04")) + "\n";
  LockHolder other(dir, [&] { write_bytes(file(), others); });
  ASSERT_TRUE(other.held());

  now = 300;
  SavedLevels::record_play(5, "Mine");
  SavedLevels::record_shift(5, 3, 120);
  SavedLevels::record_shift(5, 2, 90);
  SavedLevels::record_play(5, "777");
  SavedLevels::record_shift(6, 0, -40);
  EXPECT_EQ(SavedLevels::record_daily(date("2027-01-05"), 1), (DailyShift::Streak{4, 5, day("2027-01-05")}));
  EXPECT_EQ(SavedLevels::record_daily(date("2027-01-05"), 3), (DailyShift::Streak{4, 5, day("2027-01-05")}));
  EXPECT_EQ(SavedLevels::record_daily(date("2027-01-06"), 2), (DailyShift::Streak{5, 5, day("2027-01-06")}));
  EXPECT_EQ(SavedLevels::record_daily(date("2027-01-07"), 1), (DailyShift::Streak{6, 6, day("2027-01-07")}));
  EXPECT_TRUE(read_bytes(file()) == others) << "written while another instance held the lock";
  const std::vector<ShiftRow> merged = {{5, 5, 3, 120, "Mine"}, {6, 1, 0, -40, ""}};
  EXPECT_EQ(shift_rows(SavedLevels::load_all()), merged);
  EXPECT_EQ(rows(SavedLevels::load_all()), (std::vector<Row>{{5, 0, 6, 500}, {6, 0, 0, 0}}));

  // The other instance saves again before it lets go: its streak began afresh on the 5th.
  const std::string later = "[seed_5]\nseed=5\nshifts_played=10\nbest_shift_score=200\n\n[daily]\nstreak_days=1\n"
                            "streak_best=5\nstreak_last_day=" + std::to_string(day("2027-01-05")) + "\n";
  write_bytes(file(), later);
  const DailyShift::Streak on_later{3, 5, day("2027-01-07")};
  EXPECT_EQ(SavedLevels::load_streak(), on_later);

  other.release();
  EXPECT_TRUE(SavedLevels::save_pending(std::chrono::milliseconds(0)));
  EXPECT_EQ(SavedLevels::load_streak(), on_later);
  EXPECT_EQ(shift_rows(SavedLevels::load_all()),
            (std::vector<ShiftRow>{{5, 12, 3, 200, "Mine"}, {6, 1, 0, -40, ""}}));
  const ConfigFile store = load_store(file());
  EXPECT_EQ(store.sections(), (std::vector<std::string>{"seed_5", "daily", "seed_6"}));
  EXPECT_EQ(store.get_value("seed_5", "seed_text"), "Mine");
  EXPECT_EQ(store.get_value("seed_5", "plays"), "2");
  EXPECT_EQ(store.get_value("daily", "streak_days"), "3");
}

}  // namespace
