// The platform's pure parts: finger indices, the PNG read-back, the headless platform, the
// desktop's blocking frame loop.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "platform/blocking_loop.h"
#include "platform/frame_png.h"
#include "platform/null_platform.h"
#include "platform/pointer_slots.h"

namespace {

TEST(PlatformPointerSlots, FingersGetTheLowestFreeIndex) {
  PointerSlots s;
  EXPECT_EQ(s.press(InputEvent::MOUSE_POINTER), 0);  // the mouse alone is finger 0
  EXPECT_EQ(s.release(InputEvent::MOUSE_POINTER), 0);
  EXPECT_EQ(s.press(9001), 0);  // system finger ids are large and arbitrary
  EXPECT_EQ(s.press(42), 1);
  EXPECT_EQ(s.press(9001), 0);  // pressed again: keeps its index
  EXPECT_EQ(s.release(9001), 0);
  EXPECT_EQ(s.index_of(42), 1);  // the second finger keeps index 1 after the first lifts
  EXPECT_EQ(s.press(7), 0);      // a new finger takes the freed index
  EXPECT_EQ(s.release(12345), -1);  // never pressed
  EXPECT_EQ(s.index_of(9001), -1);
}

TEST(PlatformFramePng, RowsAreFlippedToTopFirstAndAlphaDropped) {
  // 2 × 2 bottom-up: bottom row red, green; top row blue, white (alpha 0 must not leak).
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
  const std::vector<std::uint8_t> rgb = FramePng::top_down_rgb(2, 2, rgba);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
  EXPECT_TRUE(FramePng::top_down_rgb(3, 2, rgba).empty());  // sizes that do not match

  const std::string path = (std::filesystem::temp_directory_path() / "hobrane_frame_png_test.png").string();
  ASSERT_TRUE(FramePng::write_bottom_up_rgba(path, 2, 2, rgba));
  int w = 0;
  int h = 0;
  int n = 0;
  unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 12), rgb);
  stbi_image_free(back);
  std::remove(path.c_str());
  EXPECT_FALSE(FramePng::write_bottom_up_rgba("/nonexistent-dir/x.png", 2, 2, rgba));
}

// Every way the file can fail to be written is reported with its reason, and no file that
// could pass for the picture is left behind.
TEST(PlatformFramePng, AFailedWriteSaysWhyAndLeavesNoFile) {
  const std::vector<std::uint8_t> rgba(64U * 64U * 4U, 200);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string cut = (dir / "hobrane_frame_png_cut.png").string();
  std::filesystem::remove(cut);
  struct Case {
    std::string path;
    rlim_t size_limit;  // RLIM_INFINITY: none
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/full", RLIM_INFINITY, std::strerror(ENOSPC)},  // a full disk
      {cut, 40, std::strerror(EFBIG)},                    // cut off after 40 bytes
      {(dir / "hobrane-no-such-folder" / "x.png").string(), RLIM_INFINITY, std::strerror(ENOENT)},
      {"", RLIM_INFINITY, "no file name given"},
  };
  for (const Case& c : cases) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*const old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    if (c.size_limit != RLIM_INFINITY) {
      rlimit lowered = saved;
      lowered.rlim_cur = c.size_limit;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    std::string why;
    const bool written = FramePng::write_bottom_up_rgba(c.path, 64, 64, rgba, &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written) << c.path;
    EXPECT_EQ(why, c.reason) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
  EXPECT_TRUE(FramePng::write_bottom_up_rgba(cut, 64, 64, rgba));
  EXPECT_GT(std::filesystem::file_size(cut), 40U);
  std::filesystem::remove(cut);
}

TEST(PlatformNull, ReportsLogicalAndDrawableSizesAndQueuesEvents) {
  NullPlatform p({390, 844}, 3.0F, "/tmp/hobrane-null/");
  EXPECT_FALSE(p.has_window());
  EXPECT_EQ(p.window_size(), glm::ivec2(390, 844));
  EXPECT_EQ(p.drawable_size(), glm::ivec2(1170, 2532));
  EXPECT_EQ(p.view_size(), glm::vec2(390.0F, 844.0F));
  EXPECT_EQ(p.user_data_dir(), "/tmp/hobrane-null/");
  EXPECT_FALSE(p.save_frame_png("/tmp/never.png", nullptr));

  InputEvent key;
  key.type = InputEvent::Type::KEY;
  key.key = Key::W;
  key.pressed = true;
  p.push(key);
  p.push(InputEvent::touch(0, true, {100.0F, 200.0F}));
  p.push(AppNotification::BACK);
  EXPECT_TRUE(p.is_key_down(Key::W));
  PlatformEvents events;
  p.poll_events(events);
  ASSERT_EQ(events.input.size(), 2U);
  EXPECT_EQ(events.input[1].position, glm::vec2(100.0F, 200.0F));
  ASSERT_EQ(events.app.size(), 1U);
  events.clear();
  p.poll_events(events);
  EXPECT_TRUE(events.input.empty());

  p.minimize();
  EXPECT_TRUE(p.is_minimized());
  EXPECT_EQ(p.drawable_size(), glm::ivec2(0, 0));
  EXPECT_EQ(p.view_size(), glm::vec2(1.0F, 1.0F));  // layouts never divide by zero
  p.restore();
  p.set_window_size({0, -5});
  EXPECT_EQ(p.window_size(), glm::ivec2(1, 1));
  p.vibrate(250);
  p.vibrate(-3);
  EXPECT_EQ(p.vibrated_ms(), 250);
  p.set_clipboard_text("12345");
  EXPECT_EQ(p.clipboard_text(), "12345");

  // It asks the system for nothing: without a directory given there is none.
  EXPECT_EQ(NullPlatform().user_data_dir(), "");
  int frames = 0;
  p.run([&] { return ++frames < 3; });
  EXPECT_EQ(frames, 3);
}

// The headless platform shares nowhere, unless a test says how a share went: the text is kept
// for the test either way, and only a copy reaches its clipboard.
TEST(PlatformNull, SharesAsTheTestChoseAndCopiesOnlyWhenCopying) {
  struct Case {
    std::optional<ShareResult> set;  // none: as it starts
    ShareResult answer;
    const char* clipboard_after;
  };
  const Case cases[] = {
      {std::nullopt, ShareResult::FAILED, "before"},
      {ShareResult::COPIED, ShareResult::COPIED, "HOBRANE 2027-01-04 \u2605\u2605\u2606 41 cars"},
      {ShareResult::SHARED, ShareResult::SHARED, "before"},
      {ShareResult::FAILED, ShareResult::FAILED, "before"},
  };
  for (const Case& c : cases) {
    NullPlatform p;
    p.set_clipboard_text("before");
    if (c.set) p.set_share_result(*c.set);
    const std::string line = "HOBRANE 2027-01-04 \u2605\u2605\u2606 41 cars";
    EXPECT_EQ(p.share(line), c.answer);
    EXPECT_EQ(p.shared_text(), line);
    EXPECT_EQ(p.clipboard_text(), c.clipboard_after);
    EXPECT_EQ(p.page_address(), "");  // no page
  }
}

TEST(PlatformBlockingLoop, RestsOnlyAfterAFrameThatShowedNothingAndStopsAtFalse) {
  // Frames in order, 's' showing a picture and '-' showing none, the last one ending the
  // loop; the trace is every frame run plus 'r' for every rest.
  struct Case {
    std::string frames;
    std::string trace;
  };
  const Case cases[] = {
      {"s", "s"},            // the first frame may end the game
      {"-", "-"},            // no rest after the last frame, shown or not
      {"ss-s", "ss-rs"},
      {"--s-", "-r-rs-"},    // a minimised window rests on every frame
      {"s--ss-s", "s-r-rss-rs"},
  };
  for (const Case& c : cases) {
    std::string trace;
    std::uint64_t shown = 0;
    std::size_t next = 0;
    BlockingLoop::run(
        [&] {
          if (next >= c.frames.size()) {
            trace += '!';  // called again after answering false
            return false;
          }
          const char f = c.frames[next++];
          trace += f;
          if (f == 's') ++shown;
          return next < c.frames.size();
        },
        [&] { return shown; }, [&] { trace += 'r'; });
    EXPECT_EQ(trace, c.trace) << c.frames;
  }
}

}  // namespace
