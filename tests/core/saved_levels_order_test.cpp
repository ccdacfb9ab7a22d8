// The order of a save's system calls, as strace sees them in a real process: the text goes to
// a temporary file created afresh beside levels.cfg, is written and synced, the file is
// closed, then renamed over levels.cfg, and the directory is synced after the rename, all
// under a lock on the directory taken before the store is read; levels.cfg itself is never
// opened for writing. Skipped where strace is missing.
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "support/temp_files.h"

namespace {

constexpr const char* WRITER_DIR_ENV = "HOBRANE_ORDER_TEST_DIR";

// The traced program: two plays recorded into the directory named by WRITER_DIR_ENV.
TEST(SavedLevelsOrder, Writer) {
  const char* dir = std::getenv(WRITER_DIR_ENV);
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "run by SavedLevelsOrder.WriteSyncCloseRenameSyncDirectory";
  ::unsetenv(SavedLevels::DATA_DIR_ENV);
  SavedLevels::set_data_dir(dir);
  SavedLevels::record_play(1);
  SavedLevels::record_play(2);
  SavedLevels::set_data_dir({});
}

TEST(SavedLevelsOrder, WriteSyncCloseRenameSyncDirectory) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is missing";
  test_support::TempDir dir("hobrane_order");
  ASSERT_FALSE(dir.path().empty());
  const std::string log = (dir.path() / "trace.log").string();
  const std::string data = (dir.path() / "data").string();
  std::filesystem::create_directory(data);
  // This very program, by its path (inside the shell, /proc/self/exe would be the shell).
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // (LeakSanitizer cannot run under ptrace: the traced run leaves leak checking to the rest.)
  const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + std::string(WRITER_DIR_ENV) +
                              "='" + data + "' strace -f -qq -o '" + log +
                              "' -e trace=openat,open,creat,write,fsync,fdatasync,flock,close,rename,renameat,renameat2 "
                              "'" + self + "' --gtest_filter=SavedLevelsOrder.Writer > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string file = data + "/levels.cfg";
  const std::string tmp = file + ".tmp";
  std::ifstream in(log);
  std::vector<std::string> steps;  // what happened to the store's files, in order
  std::string tmp_fd;
  std::set<std::string> dir_fds;
  const std::regex open_re(R"re(open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+)[^)]*\) = (\d+))re");
  const std::regex fd_call_re(R"re(^(?:\d+ +)?(write|fsync|fdatasync|flock|close)\((\d+)[,)].*= (-?\d+))re");
  const std::regex rename_re(R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*= (-?\d+))re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, open_re)) {
      const std::string path = m[1];
      const std::string flags = m[2];
      if (path == tmp) {
        tmp_fd = m[3];
        EXPECT_NE(flags.find("O_CREAT"), std::string::npos) << line;
        EXPECT_NE(flags.find("O_EXCL"), std::string::npos) << line;  // never through something planted there
        steps.push_back("open tmp");
      } else if (path == data) {
        dir_fds.insert(m[3]);
        steps.push_back("open dir");
      } else if (path == file) {
        EXPECT_EQ(flags.find("O_WRONLY"), std::string::npos) << "levels.cfg opened for writing: " << line;
        EXPECT_EQ(flags.find("O_RDWR"), std::string::npos) << "levels.cfg opened for writing: " << line;
      }
    } else if (std::regex_search(line, m, fd_call_re)) {
      const std::string call = m[1];
      const std::string fd = m[2];
      if (!tmp_fd.empty() && fd == tmp_fd) {
        if (call != "write" || steps.back() != "write tmp") steps.push_back(call + " tmp");
        if (call == "close") tmp_fd.clear();
      } else if (dir_fds.count(fd) != 0) {
        steps.push_back(call + " dir");
        if (call == "close") dir_fds.erase(fd);
      }
    } else if (std::regex_search(line, m, rename_re)) {
      if (m[1] == tmp && m[2] == file) steps.push_back("rename");
    }
  }
  // The directory is locked from before the read to after the write (several instances).
  const std::vector<std::string> one_save = {"open dir", "flock dir", "open tmp", "write tmp", "fsync tmp", "close tmp",
                                             "rename",   "open dir",  "fsync dir", "close dir", "close dir"};
  std::vector<std::string> two_saves = one_save;
  two_saves.insert(two_saves.end(), one_save.begin(), one_save.end());
  EXPECT_EQ(steps, two_saves);
}

}  // namespace
