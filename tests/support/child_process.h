// Running part of a test in a forked child process, for what a test cannot do to itself:
// taking root's privileges away (root ignores file modes, so a permission case run as root
// proves nothing), a file size limit (a full disk without filling one), or a step that might
// hang (reading a FIFO), which the child's deadline turns into a failure.
//
// The body runs in the child with GoogleTest's checks as usual: a failed check is printed
// there as it happens (to the standard output both processes share) and makes the child exit
// with 1, which the parent reports as one failure. Only the body's own failures count.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace test_support {

// The unprivileged user and group a root test run hands its permission cases to.
inline constexpr uid_t NOBODY_UID = 65534;
inline constexpr gid_t NOBODY_GID = 65534;

// Exit statuses of the child beyond the body's 0 and 1.
inline constexpr int CHILD_SETUP_FAILED = 3;
inline constexpr int CHILD_THREW = 4;

inline int failed_parts() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return 0;
  int failed = 0;
  for (int i = 0; i < info->result()->total_part_count(); ++i) {
    if (info->result()->GetTestPartResult(i).failed()) ++failed;
  }
  return failed;
}

// Forks; the child runs `setup` (false: it could not, and exits with CHILD_SETUP_FAILED), then
// `body`. Waits at most `deadline` for the child, then kills it and fails.
inline ::testing::AssertionResult in_child(const std::function<bool()>& setup, const std::function<void()>& body,
                                           std::chrono::seconds deadline = std::chrono::seconds(60)) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    int status = CHILD_SETUP_FAILED;
    try {
      if (setup()) {
        const int before = failed_parts();
        body();
        status = failed_parts() > before ? 1 : 0;
      }
    } catch (const std::exception& e) {
      std::printf("the child threw: %s\n", e.what());
      status = CHILD_THREW;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return ::testing::AssertionFailure() << "waitpid failed";
    if (std::chrono::steady_clock::now() >= give_up) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return ::testing::AssertionFailure() << "the child did not finish in " << deadline.count() << " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child died of signal " << WTERMSIG(status);
  const int code = WEXITSTATUS(status);
  if (code == 0) return ::testing::AssertionSuccess();
  if (code == CHILD_SETUP_FAILED) return ::testing::AssertionFailure() << "the child could not set itself up";
  return ::testing::AssertionFailure() << "the child's checks failed (exit status " << code << ", see above)";
}

inline ::testing::AssertionResult in_child(const std::function<void()>& body,
                                           std::chrono::seconds deadline = std::chrono::seconds(60)) {
  return in_child([] { return true; }, body, deadline);
}

// Whether file modes bind this process (root's do not).
inline bool modes_bind() { return ::geteuid() != 0; }

// Runs `body` where file modes bind: directly when the tests do not run as root; as root, in a
// child that has become the user nobody, with `owned` (a folder the body works in, and all in
// it) handed over to nobody first.
inline ::testing::AssertionResult where_modes_bind(const std::filesystem::path& owned,
                                                   const std::function<void()>& body) {
  if (modes_bind()) {
    body();
    return ::testing::AssertionSuccess();
  }
  std::error_code ec;
  if (::lchown(owned.c_str(), NOBODY_UID, NOBODY_GID) != 0) return ::testing::AssertionFailure() << "chown failed";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(owned, ec)) {
    if (::lchown(entry.path().c_str(), NOBODY_UID, NOBODY_GID) != 0) {
      return ::testing::AssertionFailure() << "chown failed: " << entry.path();
    }
  }
  const auto drop_privileges = [&owned] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_GID) != 0 || ::setuid(NOBODY_UID) != 0) {
      std::printf("could not become nobody\n");
      return false;
    }
    if (::access(owned.c_str(), R_OK | W_OK | X_OK) != 0) {
      std::printf("nobody cannot reach %s (a private temporary folder on the way?)\n", owned.c_str());
      return false;
    }
    return true;
  };
  return in_child(drop_privileges, body);
}

// Runs `body` in a child whose writes past `bytes` fail with EFBIG (SIGXFSZ ignored), as on a
// full disk.
inline ::testing::AssertionResult with_file_size_limit(rlim_t bytes, const std::function<void()>& body) {
  const auto limit = [bytes] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered{};
    if (::getrlimit(RLIMIT_FSIZE, &lowered) != 0) return false;
    lowered.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  };
  return in_child(limit, body);
}

}  // namespace test_support
