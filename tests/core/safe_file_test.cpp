// The one way the game reads and writes its files: what a read takes (a regular file, up to
// its cap, without waiting on a FIFO) and what a write replaces, keeps or refuses.
#include "core/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::TempDir;
using test_support::write_bytes;

fs::perms mode_of(const fs::path& path) { return fs::symlink_status(path).permissions(); }

// GoogleTest builds a new fixture object for each test, so each has its own TempDir. The fatal
// assertion in SetUp keeps the test body from running without a folder, when at() would give names
// relative to the working directory.
class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()) << "could not make a temp dir"; }
  fs::path at(const char* name) const { return dir.path() / name; }
  TempDir dir{"hobrane_safe_file"};
};

TEST_F(SafeFileTest, ReadTakesARegularFileUpToItsCapAndNothingElse) {
  write_bytes(at("exact"), "0123456789");
  write_bytes(at("longer"), "0123456789AB");
  write_bytes(at("empty"), "");
  write_bytes(at("plain_file"), "x");
  fs::create_directory(at("a_directory"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink(at("exact"), at("link_to_file"));
  fs::create_symlink(at("nowhere"), at("dangling"));
  fs::create_symlink("/dev/zero", at("link_to_zero"));
  struct Case {
    fs::path path;
    SafeFile::ReadStatus status;
    std::string bytes;
    std::string reason;
    bool too_large;
  };
  using SafeFile::ReadStatus;
  // The cap is 10 bytes: ten fit exactly, while the twelve of "longer" fail, yet hand back the
  // first ten and set too_large. Missing covers an absent name, a path that runs through a plain
  // file, and a dangling link, and carries no reason. Links are followed, so a link is judged by
  // its target.
  const Case cases[] = {
      {at("exact"), ReadStatus::Read, "0123456789", "", false},
      {at("link_to_file"), ReadStatus::Read, "0123456789", "", false},
      {at("empty"), ReadStatus::Read, "", "", false},
      {at("longer"), ReadStatus::Failed, "0123456789", "it is larger than the 10 bytes the game reads", true},
      {at("missing"), ReadStatus::Missing, "", "", false},
      {at("plain_file") / "under_a_file", ReadStatus::Missing, "", "", false},
      {at("dangling"), ReadStatus::Missing, "", "", false},
      {at("a_directory"), ReadStatus::Failed, "", "it is a directory", false},
      // Neither waited on (no writer will come) nor read.
      {at("fifo"), ReadStatus::Failed, "", "it is not a regular file", false},
      {at("link_to_zero"), ReadStatus::Failed, "", "it is not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand so that a read which leaves the buffer alone is caught: even the missing
    // cases expect it emptied.
    std::string bytes = "stale";
    SafeFile::ReadResult result;
    // In a child with a deadline: a read that waits on the FIFO fails instead of hanging.
    ASSERT_TRUE(test_support::in_child([&] {
      // The checks belong inside the lambda: what a child process stores in result and bytes does
      // not reach its parent.
      result = SafeFile::read(c.path, 10, bytes);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(result.too_large, c.too_large);
    }, std::chrono::seconds(10)));
  }
}

TEST_F(SafeFileTest, UnreadableFileFailsWithTheSystemsReason) {
  // Mode bits do not hold back a privileged user, so the check means something only where they are
  // enforced. The file exists, hence Failed and not Missing.
  ASSERT_TRUE(test_support::where_modes_bind(dir.path(), [&] {
    write_bytes(at("locked"), "secret");
    fs::permissions(at("locked"), fs::perms::none);
    std::string bytes;
    const SafeFile::ReadResult result = SafeFile::read(at("locked"), 100, bytes);
    EXPECT_EQ(result.status, SafeFile::ReadStatus::Failed);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_TRUE(bytes.empty());
  }));
}

TEST_F(SafeFileTest, WriteRefusesTextLargerThanItsCapAndTouchesNothing) {
  write_bytes(at("file"), "old");
  SafeFile::WriteOptions options;
  // Five bytes against a cap of four are refused; four, exactly the cap, are written. The listing
  // shows that a refusal leaves no temporary file behind.
  options.max_bytes = 4;
  const SafeFile::WriteResult result = SafeFile::write(at("file"), "12345", options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "it would be 5 bytes, more than the 4 bytes the game reads back");
  EXPECT_EQ(read_bytes(at("file")), "old");
  EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"file"});
  EXPECT_TRUE(SafeFile::write(at("file"), "1234", options).ok);
  EXPECT_EQ(read_bytes(at("file")), "1234");
}

// The new file gets its owner's read and write whatever the old mode (a file made unreadable
// must not come back unreadable) and keeps the old file's other bits; a file its owner may
// read but not write stays as it is.
TEST_F(SafeFileTest, WriteKeepsTheOldModeWithTheOwnersReadAndWriteAndLeavesAReadOnlyFile) {
  ASSERT_TRUE(test_support::where_modes_bind(dir.path(), [&] {
    using fs::perms;
    struct Case {
      perms old_mode;
      bool written;
      perms new_mode;
    };
    const perms owner_rw = perms::owner_read | perms::owner_write;
    // A file is refused when its owner may read but not write it; otherwise the new mode is the
    // old one with 0600 added, so 0040 becomes 0640 and 0200 becomes 0600. The 0606 row shows that
    // the mode cannot be left to the umask: one of 022 would make it 0604.
    const Case cases[] = {
        {owner_rw | perms::group_read, true, owner_rw | perms::group_read},
        {owner_rw | perms::others_read | perms::others_write, true,
         owner_rw | perms::others_read | perms::others_write},
        {perms::none, true, owner_rw},
        {perms::owner_write, true, owner_rw},
        {perms::group_read, true, owner_rw | perms::group_read},
        {perms::owner_read, false, perms::owner_read},
        {perms::owner_read | perms::group_read | perms::others_read, false,
         perms::owner_read | perms::group_read | perms::others_read},
    };
    for (const Case& c : cases) {
      // The trace prints the mode in decimal: 0640 shows as 416.
      SCOPED_TRACE(static_cast<int>(c.old_mode));
      // A round may leave a read-only file, which could not be opened for writing, but removing it
      // depends on the folder's permissions. The mode is set after the contents, since several of
      // these modes would shut out the writer.
      fs::remove(at("file"));
      write_bytes(at("file"), "old");
      fs::permissions(at("file"), c.old_mode);
      const SafeFile::WriteResult result = SafeFile::write(at("file"), "new");
      EXPECT_EQ(result.ok, c.written);
      if (!c.written) {
        EXPECT_EQ(result.reason, "it is read-only");
        EXPECT_EQ(read_bytes(at("file")), "old");
      } else {
        EXPECT_EQ(read_bytes(at("file")), "new");
      }
      EXPECT_EQ(mode_of(at("file")), c.new_mode);
      EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"file"});
    }
  }));
}

TEST_F(SafeFileTest, WriteNeverGoesThroughWhatIsPlantedAtTheTemporaryName) {
  write_bytes(at("elsewhere"), "untouched");
  fs::create_symlink(at("elsewhere"), at("file.tmp"));
  ASSERT_TRUE(SafeFile::write(at("file"), "mine").ok);
  EXPECT_EQ(read_bytes(at("file")), "mine");
  EXPECT_EQ(read_bytes(at("elsewhere")), "untouched");
  // symlink_status looks at the name itself, so even a link left dangling would count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("file.tmp"))));

  // A FIFO there would block an open for writing; it is removed, not opened.
  ASSERT_EQ(::mkfifo(at("file.tmp").c_str(), 0600), 0);
  ASSERT_TRUE(test_support::in_child([&] { EXPECT_TRUE(SafeFile::write(at("file"), "again").ok); },
                                     std::chrono::seconds(10)));
  EXPECT_EQ(read_bytes(at("file")), "again");
  EXPECT_EQ(directory_listing(dir.path()), (std::vector<std::string>{"elsewhere", "file"}));
}

// A link keeps pointing at its file: the file behind it is replaced in its own folder. A link
// to anything else, or to nothing, is refused and left as it is.
TEST_F(SafeFileTest, WriteReplacesTheRegularFileALinkPointsToAndRefusesAnyOtherLink) {
  fs::create_directory(at("real"));
  write_bytes(at("real") / "store.cfg", "old");
  fs::create_symlink(at("real") / "store.cfg", at("link"));
  ASSERT_TRUE(SafeFile::write(at("link"), "new").ok);
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_EQ(fs::read_symlink(at("link")), at("real") / "store.cfg");
  EXPECT_EQ(read_bytes(at("real") / "store.cfg"), "new");
  EXPECT_EQ(directory_listing(at("real")), std::vector<std::string>{"store.cfg"});

  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  struct Case {
    const char* link;
    fs::path to;
    std::string reason;
  };
  const Case cases[] = {
      {"to_fifo", at("fifo"), "it is a link to " + at("fifo").string() + ", which is not a regular file"},
      {"to_folder", at("folder"), "it is a link to " + at("folder").string() + ", which is not a regular file"},
      {"dangling", at("nowhere"), "it is a link to " + at("nowhere").string() + ", which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.to, at(c.link));
    const SafeFile::WriteResult result = SafeFile::write(at(c.link), "new");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_TRUE(fs::is_symlink(at(c.link)));
    EXPECT_EQ(fs::read_symlink(at(c.link)), c.to);
  }
  // The targets are checked too: a write through the dangling link would have created "nowhere",
  // and one into the folder would have left an entry there.
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
  EXPECT_TRUE(fs::is_empty(at("folder")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("nowhere"))));
}

TEST_F(SafeFileTest, WriteReplacesOnlyAFileAndADeviceOnlyWhenAskedTo) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  const SafeFile::WriteResult on_fifo = SafeFile::write(at("fifo"), "x");
  EXPECT_FALSE(on_fifo.ok);
  EXPECT_EQ(on_fifo.reason, "it is not a regular file");
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
  const SafeFile::WriteResult on_folder = SafeFile::write(at("folder"), "x");
  EXPECT_FALSE(on_folder.ok);
  EXPECT_EQ(on_folder.reason, "it is a directory");
  EXPECT_EQ(directory_listing(dir.path()), (std::vector<std::string>{"fifo", "folder"}));

  // Asked to, a device is written straight to, with the device's own answer.
  SafeFile::WriteOptions to_device;
  to_device.to_device = true;
  // On Linux /dev/full fails writes with ENOSPC and /dev/null accepts them, so the pair covers
  // both answers. The last check shows that the device was not replaced by a regular file.
  const SafeFile::WriteResult on_full = SafeFile::write("/dev/full", "x", to_device);
  EXPECT_FALSE(on_full.ok);
  EXPECT_EQ(on_full.reason, std::strerror(ENOSPC));
  EXPECT_TRUE(SafeFile::write("/dev/null", "x", to_device).ok);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Every failure gives the system's reason for the step that failed.
TEST_F(SafeFileTest, FailedWriteGivesTheRealReasonAndKeepsTheOldFile) {
  write_bytes(at("file"), "old");
  // The new text has 21 bytes against a limit of 2, so the write itself fails. The old file must
  // survive, and the listing shows that no partial temporary file stays.
  ASSERT_TRUE(test_support::with_file_size_limit(2, [&] {
    const SafeFile::WriteResult result = SafeFile::write(at("file"), "longer than two bytes");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(EFBIG));
  }));
  EXPECT_EQ(read_bytes(at("file")), "old");
  EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"file"});

  const SafeFile::WriteResult no_folder = SafeFile::write(at("missing") / "file", "x");
  EXPECT_EQ(no_folder.reason, std::strerror(ENOENT));
  EXPECT_EQ(SafeFile::write("", "x").reason, "no file name given");

  fs::create_directory(at("read_only"));
  write_bytes(at("read_only") / "file", "old");
  ASSERT_TRUE(test_support::where_modes_bind(dir.path(), [&] {
    // Without write permission on the folder no entry can be created or replaced in it, whatever
    // the mode of the file. The file is made beforehand because it could not be created now.
    fs::permissions(at("read_only"), fs::perms::owner_read | fs::perms::owner_exec);
    const SafeFile::WriteResult result = SafeFile::write(at("read_only") / "file", "new");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_EQ(read_bytes(at("read_only") / "file"), "old");
    // Write permission is given back so that the folder's contents can be deleted again. The
    // checks above are EXPECT, which do not return early, so this line is reached even when they
    // fail.
    fs::permissions(at("read_only"), fs::perms::owner_all);
  }));
}

}  // namespace

namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A damaged file is kept under the first free ".bad" name, never over one already taken; a
// writer about to replace it keeps it at its own name too, the others move it.
TEST_F(SafeFileTest, ADamagedFileIsKeptUnderTheFirstFreeNameNeverOverAnother) {
  const std::filesystem::path file = dir.path() / "store.cfg";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before set_aside looks at it. This name is now taken, so the rounds below get numbers 1 and 2.
  std::ofstream(dir.path() / "store.cfg.bad") << "older evidence";
  for (const bool stay : {true, false}) {
    std::ofstream(file) << (stay ? "damaged once" : "damaged twice");
    const SafeFile::SetAside kept = SafeFile::set_aside(file, stay);
    ASSERT_FALSE(kept.kept_as.empty()) << kept.why;
    EXPECT_EQ(kept.kept_as, SafeFile::damaged_name(file, stay ? 1 : 2));
    EXPECT_EQ(kept.linked, stay);
    EXPECT_EQ(std::filesystem::exists(file), stay);
    EXPECT_EQ(file_text(kept.kept_as), stay ? "damaged once" : "damaged twice");
    // Opening an ofstream truncates a file in place. Where the kept name leads to the same file,
    // the next round's text would overwrite the kept copy, so the file's own name is removed
    // first.
    if (stay) std::filesystem::remove(file);
  }
  EXPECT_EQ(file_text(dir.path() / "store.cfg.bad"), "older evidence");

  // Every name taken: nothing is kept and nothing replaced.
  for (int i = 3; i < SafeFile::DAMAGED_NAMES; ++i) std::ofstream(SafeFile::damaged_name(file, i)) << "taken";
  std::ofstream(file) << "damaged again";
  // With stay false a successful call would move the file away, so finding its text still at its
  // own name shows that it was left alone.
  const SafeFile::SetAside none = SafeFile::set_aside(file, false);
  EXPECT_TRUE(none.kept_as.empty());
  EXPECT_EQ(none.why, "no free name was left to keep it under");
  EXPECT_EQ(file_text(file), "damaged again");
}
