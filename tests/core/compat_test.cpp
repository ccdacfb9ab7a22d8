// The web build's stand-ins for missing library parts, checked here against the standard ones
// they replace: the same bits, the same numbers read from the same text (and the same end and
// error), and threads that stop and join as std::jthread's do.
#define HOBRANE_COMPAT_TEST_FALLBACK 1
#include "core/compat.h"

#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

namespace fb = compat::fallback;

// Usable where the deterministic maths needs it: in constant expressions.
static_assert(fb::bit_cast<std::uint64_t>(1.0) == 0x3FF0000000000000ULL);
static_assert(fb::bit_cast<double>(0xC000000000000000ULL) == -2.0);

TEST(CompatFallback, BitCastKeepsEveryBit) {
  const double values[] = {0.0, -0.0, 1.0, -1.5, 0.1, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 6.02214076e23};
  for (const double v : values) {
    EXPECT_EQ(fb::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(v)) << v;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fb::bit_cast<double>(bits)), bits) << v;
  }
  EXPECT_EQ(fb::bit_cast<std::uint32_t>(1.0F), 0x3F800000U);
}

TEST(CompatFallback, FromCharsReadsWhatTheStandardOneReads) {
  const char* const texts[] = {
      "0", "1.5", "-2.25", "12345", ".5", "5.", "007.25", "1e3", "1E-2x", "2.5e+3", "1e", "1e+", "3e-",
      "4.e1", "+1", " 1", "", "-", ".", "-.", "e5", "abc", "1.2.3", "1,5", "--1", "0x1p3", "0x10",
      "inf", "-Infinity", "INFINIT", "nan", "-nan", "NaN(123_abc)", "nan(", "nan(1 2)", "1e400", "-1e400",
      "1e-400", "4.9e-324", "2.2250738585072014e-308", "1.7976931348623157e308", "0.1", "0.30000000000000004",
      "123456789012345678901234567890", "0.000000000000000000000000000001", "9.999e-5junk", "3.25 seconds",
      "1.0000000000000002", "8.98846567431158e307", "2.4703282292062328e-324"};
  for (const char* const text : texts) {
    const std::string s(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    double expected = 42.0;
    double got = 42.0;
    const std::from_chars_result want = std::from_chars(first, last, expected, std::chars_format::general);
    const std::from_chars_result have = fb::from_chars(first, last, got);
    EXPECT_EQ(have.ptr - first, want.ptr - first) << '"' << s << '"';
    EXPECT_EQ(have.ec, want.ec) << '"' << s << '"';
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << '"' << s << '"';
      EXPECT_EQ(std::signbit(got), std::signbit(expected)) << '"' << s << '"';
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
          << '"' << s << "\" read as " << got << " instead of " << expected;
    }
  }
}

TEST(CompatFallback, ThreadGetsItsStopTokenAndIsStoppedAndJoinedWhenDestroyed) {
  std::atomic<int> loops{0};
  std::atomic<bool> left{false};
  {
    fb::jthread t([&](fb::stop_token stop) {
      while (!stop.stop_requested()) {
        ++loops;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      left = true;
    });
    EXPECT_TRUE(t.joinable());
    EXPECT_FALSE(t.get_stop_token().stop_requested());
    while (loops.load() == 0) std::this_thread::yield();
  }
  EXPECT_TRUE(left.load());  // asked to stop, and joined before the destructor returned

  // Without a stop token the callable simply runs; one request counts, the next does not.
  std::atomic<bool> ran{false};
  fb::jthread plain([&] { ran = true; });
  EXPECT_TRUE(plain.request_stop());
  EXPECT_FALSE(plain.request_stop());
  EXPECT_TRUE(plain.get_stop_token().stop_requested());
  plain.join();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(fb::jthread().request_stop());  // no thread, nothing to stop

  // Moving one thread over another stops and joins the one replaced.
  std::atomic<bool> replaced_left{false};
  fb::jthread a([&](fb::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    replaced_left = true;
  });
  a = fb::jthread([] {});
  EXPECT_TRUE(replaced_left.load());
}

TEST(CompatFallback, WaitEndsWhenItsConditionHoldsOrAStopIsAskedEvenUnannounced) {
  struct Case {
    bool make_ready;   // the condition comes true (announced under the mutex)
    bool notify_stop;  // the stop request is followed by a notification
    bool answer;
  };
  const Case cases[] = {{true, false, true}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    std::mutex mutex;
    std::condition_variable_any cv;
    bool ready = false;
    std::atomic<int> answer{-1};
    std::atomic<bool> waiting{false};
    fb::jthread t([&](fb::stop_token stop) {
      std::unique_lock<std::mutex> lock(mutex);
      waiting = true;
      answer = fb::wait(cv, lock, stop, [&] { return ready; }) ? 1 : 0;
    });
    while (!waiting.load()) std::this_thread::yield();
    if (c.make_ready) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ready = true;
      }
      cv.notify_all();
    } else {
      t.request_stop();
      if (c.notify_stop) cv.notify_all();
    }
    // A request nobody announces is seen within the poll; the standard one is woken at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answer.load() < 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(answer.load(), c.answer ? 1 : 0) << c.make_ready << c.notify_stop;
    t.request_stop();
    cv.notify_all();
  }
}

}  // namespace
