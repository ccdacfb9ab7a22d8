// The frame loop drives whatever FrameClient it is given — not only the game shell: a frame
// hands the platform's notifications over before its input, and a client that asks to quit
// during the notifications gets no input and no tree frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/fake_window.h"
#include "game/frame_loop.h"
#include "scene/scene_tree.h"

namespace {

// A client that records and decides nothing else: notifications and input events go into one list
// in arrival order, so a single vector comparison proves both which calls came and how the two
// kinds were ordered.
struct RecordingClient final : FrameClient {
  std::vector<std::string> heard;
  bool quit = false;
  int code = 0;
  Environment env;

  bool quit_requested() const override { return quit; }
  int exit_code() const override { return code; }
  void handle_app_notification(AppNotification note) override {
    heard.push_back("note " + std::to_string(static_cast<int>(note)));
    // The quit appears in the middle of the hand-over, not before the frame. The handler goes on
    // recording afterwards, which is how a note queued behind CLOSE can still show up in the list.
    if (note == AppNotification::CLOSE) {
      quit = true;
      code = 7;
    }
  }
  void handle_input(const InputEvent& event) override {
    heard.push_back("input " + std::to_string(event.index));
  }
  const Environment& environment() const override { return env; }
};

// Built anew for each case, so the record starts empty. The loop is given references to these
// members and must be declared after this object, so that it is destroyed first.
struct Loop {
  SceneTree tree;
  test_support::FakePlatform platform;
  test_support::FakeRenderer renderer;
  RecordingClient client;
};

// Spells a note exactly as the client's handler does, which keeps the enum's numeric values out of
// the expected lists.
std::string note_line(AppNotification note) { return "note " + std::to_string(static_cast<int>(note)); }

TEST(FrameLoop, NotificationsComeBeforeInputAndAQuitAmongThemEndsTheFrame) {
  struct Case {
    const char* what;
    std::vector<AppNotification> notes;
    std::vector<std::string> heard;
    bool goes_on;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {"no quit: both notes, then both touches, then the frame",
       {AppNotification::BACKGROUND, AppNotification::FOREGROUND},
       {note_line(AppNotification::BACKGROUND), note_line(AppNotification::FOREGROUND), "input 0", "input 1"},
       true,
       1},
      {"a close among the notes: every note, no touch, no frame",
       {AppNotification::BACKGROUND, AppNotification::CLOSE, AppNotification::FOREGROUND},
       {note_line(AppNotification::BACKGROUND), note_line(AppNotification::CLOSE), note_line(AppNotification::FOREGROUND)},
       false,
       0},
  };
  for (const Case& c : cases) {
    Loop l;
    FrameLoop loop(l.tree, l.client, l.platform, l.renderer);
    l.platform.pending.app = c.notes;
    // Both cases queue the same two touches, so their absence after a close comes from the frame
    // ending early and not from a lack of input.
    l.platform.pending.input = {InputEvent::touch(0, true, {10.0F, 10.0F}), InputEvent::touch(1, true, {20.0F, 20.0F})};
    EXPECT_EQ(loop.run_frame(), c.goes_on) << c.what;
    EXPECT_EQ(l.client.heard, c.heard) << c.what;
    EXPECT_EQ(loop.frames(), c.frames) << c.what;
  }
}

}  // namespace
