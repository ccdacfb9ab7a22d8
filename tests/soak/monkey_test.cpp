// A monkey player: the whole shell on the made-up platform, driven through the platform's
// event queue and the real frame loop by seeded random input between frames of random length
// (none, a few milliseconds, a quarter of a second, minutes): taps, drags and pinches with up
// to ten fingers (presses and releases that do not pair up included), the wheel, trackpad
// pinches and pans, hovering, keys with and without repeat, typed text (digits, letters,
// other scripts, broken UTF-8, long runs), Enter and Escape, back, background and foreground
// requests, resizes down to 1 x 1 and up to 8K, minimising, and presses of whatever button is
// on screen, through level starts (events during the Starting frames too), briefings, pauses
// and restarts. After every frame the game-flow states hold (shell_harness.h) and the game has
// not quit; at the end the saved levels file is well formed.
//
// A failure names its monkey seed; HOBRANE_MONKEY_SEED=N and HOBRANE_MONKEY_FRAMES=F replay
// one run (see the message).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config_file.h"
#include "core/rng.h"
#include "gui/widgets.h"
#include "soak/shell_harness.h"

namespace {

constexpr int CI_FRAMES = 2000;

int frames_per_run() {
  if (const char* f = std::getenv("HOBRANE_MONKEY_FRAMES"); f != nullptr && *f != '\0') return std::atoi(f);
  return CI_FRAMES;
}

std::vector<Button*> visible_buttons(Node& node, std::vector<Button*> out = {}) {
  if (auto* b = dynamic_cast<Button*>(&node); b != nullptr && b->is_visible_in_tree()) out.push_back(b);
  for (std::size_t i = 0; i < node.child_count(); ++i) out = visible_buttons(*node.child(i), std::move(out));
  return out;
}

class Monkey {
 public:
  Monkey(std::uint64_t seed, soak::ShellRun& run) : _rng(seed), _run(run) {}

  // Queues this frame's events on the platform.
  void act() {
    const int events = static_cast<int>(_rng.randi_range(0, 6));
    for (int i = 0; i < events; ++i) _one();
  }
  // The length of the next frame, in milliseconds.
  std::uint64_t frame_ms() {
    const int r = static_cast<int>(_rng.randi_range(0, 99));
    if (r < 8) return 0;
    if (r < 80) return static_cast<std::uint64_t>(_rng.randi_range(1, 50));
    if (r < 97) return static_cast<std::uint64_t>(_rng.randi_range(51, 250));
    return static_cast<std::uint64_t>(_rng.randi_range(251, 600000));  // a stall, up to ten minutes
  }

 private:
  glm::vec2 _anywhere() {
    const glm::ivec2 size = _run.platform.size;
    if (_rng.randi_range(0, 19) == 0) {  // off the window, or far off
      return {static_cast<float>(_rng.randf_range(-5000.0, 5000.0)), static_cast<float>(_rng.randf_range(-5000.0, 5000.0))};
    }
    return {static_cast<float>(_rng.randf_range(0.0, size.x)), static_cast<float>(_rng.randf_range(0.0, size.y))};
  }
  void _push(InputEvent e) {
    e.time_ms = _run.platform.now_ms;
    _run.platform.pending.input.push_back(std::move(e));
  }
  void _touch(int finger, bool down, glm::vec2 at) {
    _push(InputEvent::touch(finger, down, at));
    _down[static_cast<std::size_t>(finger)] = down;
    _at[static_cast<std::size_t>(finger)] = at;
  }
  void _drag(int finger, glm::vec2 by) {
    InputEvent e;
    e.type = InputEvent::Type::DRAG;
    e.index = finger;
    e.pointer = finger;
    e.relative = by;
    _at[static_cast<std::size_t>(finger)] += by;
    e.position = _at[static_cast<std::size_t>(finger)];
    _push(e);
  }
  void _key(Key key, bool down, bool echo = false) {
    InputEvent e;
    e.type = InputEvent::Type::KEY;
    e.key = key;
    e.pressed = down;
    e.echo = echo;
    _push(e);
    if (down) {
      _run.platform.keys_down.insert(key);
    } else {
      _run.platform.keys_down.erase(key);
    }
  }
  std::string _text() {
    static const char* const PIECES[] = {"7", "12345", "-3", "abc", " ", "Straße", "日本", "🚧", "\xff\xfe", "\xe2\x82",
                                         "\r\n", "\t", "0000000000000000000000000000", "=", "[seed]"};
    std::string text;
    const int n = static_cast<int>(_rng.randi_range(1, 4));
    for (int i = 0; i < n; ++i) text += PIECES[_rng.randi_range(0, std::size(PIECES) - 1)];
    if (_rng.randi_range(0, 49) == 0) text.append(static_cast<std::size_t>(_rng.randi_range(100, 5000)), '9');
    return text;
  }

  void _one() {
    const int r = static_cast<int>(_rng.randi_range(0, 99));
    if (r < 22) {  // a finger down or up, paired or not
      const int finger = static_cast<int>(_rng.randi_range(0, 9));
      _touch(finger, _rng.randi_range(0, 3) != 0 ? !_down[static_cast<std::size_t>(finger)] : _rng.randi_range(0, 1) == 1,
             _anywhere());
    } else if (r < 40) {  // fingers that are down move
      for (int f = 0; f < 10; ++f) {
        if (_down[static_cast<std::size_t>(f)] && _rng.randi_range(0, 1) == 1) {
          _drag(f, {static_cast<float>(_rng.randf_range(-80.0, 80.0)), static_cast<float>(_rng.randf_range(-80.0, 80.0))});
        }
      }
    } else if (r < 46) {  // a pinch with two to ten fingers
      const int fingers = static_cast<int>(_rng.randi_range(2, 10));
      const glm::vec2 centre = _anywhere();
      const float spread = static_cast<float>(_rng.randf_range(-40.0, 40.0));
      for (int f = 0; f < fingers; ++f) {
        const float angle = 6.2831853F * static_cast<float>(f) / static_cast<float>(fingers);
        const glm::vec2 out(std::cos(angle), std::sin(angle));
        if (!_down[static_cast<std::size_t>(f)]) _touch(f, true, centre + out * 60.0F);
        _drag(f, out * spread);
      }
    } else if (r < 50) {
      InputEvent e;
      e.type = InputEvent::Type::WHEEL;
      e.position = _anywhere();
      e.delta = {0.0F, static_cast<float>(_rng.randi_range(0, 9) == 0 ? _rng.randf_range(-1e6, 1e6) : _rng.randf_range(-3.0, 3.0))};
      _push(e);
    } else if (r < 53) {
      InputEvent e;
      e.type = _rng.randi_range(0, 1) == 0 ? InputEvent::Type::MAGNIFY : InputEvent::Type::PAN;
      e.position = _anywhere();
      const double f[] = {0.0, 0.001, 0.5, 0.98, 1.02, 2.0, 1000.0};
      e.factor = static_cast<float>(f[_rng.randi_range(0, std::size(f) - 1)]);
      e.delta = {static_cast<float>(_rng.randf_range(-500.0, 500.0)), static_cast<float>(_rng.randf_range(-500.0, 500.0))};
      _push(e);
    } else if (r < 56) {
      InputEvent e;
      e.type = _rng.randi_range(0, 3) == 0 ? InputEvent::Type::POINTER_LEFT : InputEvent::Type::HOVER;
      e.position = _anywhere();
      _push(e);
    } else if (r < 68) {  // a key, now and then held with repeats
      const Key common[] = {Key::RETURN, Key::ESCAPE, Key::BACKSPACE, Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN,
                            Key::W, Key::A, Key::S, Key::D, Key::HOME, Key::END, Key::DELETE, Key::F11, Key::TAB,
                            Key::SPACE, Key::CTRL, Key::V, Key::C};
      const Key key = _rng.randi_range(0, 2) == 0
                          ? static_cast<Key>(_rng.randi_range(0, static_cast<int>(Key::COUNT) - 1))
                          : common[_rng.randi_range(0, std::size(common) - 1)];
      const bool down = _rng.randi_range(0, 2) != 0;
      _key(key, down, down && _rng.randi_range(0, 4) == 0);
    } else if (r < 74) {
      InputEvent e;
      e.type = InputEvent::Type::TEXT;
      e.text = _text();
      _push(e);
    } else if (r < 80) {
      const AppNotification notes[] = {AppNotification::BACK, AppNotification::BACK, AppNotification::BACKGROUND,
                                       AppNotification::FOREGROUND};
      _run.platform.pending.app.push_back(notes[_rng.randi_range(0, std::size(notes) - 1)]);
    } else if (r < 84) {  // the window changes
      const int what = static_cast<int>(_rng.randi_range(0, 5));
      if (what == 0) {
        _run.platform.size = {1, 1};
      } else if (what == 1) {
        _run.platform.minimized = !_run.platform.minimized;
      } else if (what == 2) {
        _run.platform.size = {7680, 4320};
      } else {
        _run.platform.size = {static_cast<int>(_rng.randi_range(1, 2560)), static_cast<int>(_rng.randi_range(1, 1600))};
      }
    } else {  // press a button on screen, as a finger would, or only half of it
      std::vector<Button*> buttons = visible_buttons(_run.tree.root());
      if (buttons.empty()) return;
      Button& b = *buttons[static_cast<std::size_t>(_rng.randi_range(0, static_cast<std::int64_t>(buttons.size()) - 1))];
      if (b.layer() != nullptr) b.layer()->ensure_layout();
      const glm::vec2 at = b.screen_rect().center();
      const int finger = _first_up();
      if (finger < 0) return;
      _touch(finger, true, at);
      if (_rng.randi_range(0, 3) != 0) _touch(finger, false, at);
    }
  }
  int _first_up() const {
    for (int f = 0; f < 10; ++f) {
      if (!_down[static_cast<std::size_t>(f)]) return f;
    }
    return -1;
  }

  Rng _rng;
  soak::ShellRun& _run;
  bool _down[10] = {};
  glm::vec2 _at[10] = {};
};

std::vector<std::string> arguments_for(std::uint64_t seed) {
  const std::string level = "--seed=" + std::to_string(seed % 5 == 0 ? 12345 : seed);
  switch (seed % 5) {
    case 0:
      return {};  // the title menu over an attract level
    case 1:
      return {level};  // the briefing first
    case 2:
      return {level, "--skip-briefing", "--impatient", "--shift=20"};  // shifts end behind the report
    case 3:
      return {level, "--brief=3", "--auto"};
    default:
      return {level, "--brief=5", "--impatient", "--speed=3"};
  }
}

void run_monkey(std::uint64_t seed, int frames) {
  const std::string replay = "replay: HOBRANE_MONKEY_SEED=" + std::to_string(seed) + " HOBRANE_MONKEY_FRAMES=" +
                             std::to_string(frames) + " hobrane_tests --gtest_filter='Monkey.Replay'";
  const std::vector<std::string> args = arguments_for(seed);
  soak::ShellRun run(args);
  Monkey monkey(seed, run);
  int frame = 0;
  int starts = 0;
  bool was_starting = true;
  for (; frame < frames && !run.ended; ++frame) {
    monkey.act();
    run.frame(monkey.frame_ms());
    const std::string fault = soak::flow_fault(*run.shell, run.tree);
    ASSERT_TRUE(fault.empty()) << fault << " after frame " << frame + 1 << "; " << replay;
    if (was_starting && !run.shell->level_starting() && run.shell->first_level_started()) ++starts;
    was_starting = run.shell->level_starting();
  }
  // Nothing the monkey does asks the game to close.
  EXPECT_FALSE(run.ended) << "the game quit after frame " << frame << "; " << replay;
  ConfigFile saved;
  EXPECT_NE(saved.load(SavedLevels::file_path()), ConfigFile::LoadResult::Damaged) << replay;
  std::printf("monkey %llu: %d frames, %d level starts, %zu errors reported\n", static_cast<unsigned long long>(seed),
              frame, starts, run.errors.size());
}

class MonkeySeeds : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MonkeySeeds, NeverBreaksTheGame) { run_monkey(GetParam(), frames_per_run()); }

INSTANTIATE_TEST_SUITE_P(Monkey, MonkeySeeds, ::testing::Range<std::uint64_t>(1, 21));

// One run chosen by HOBRANE_MONKEY_SEED, to replay a failure; skipped without it.
TEST(Monkey, Replay) {
  const char* seed = std::getenv("HOBRANE_MONKEY_SEED");
  if (seed == nullptr || *seed == '\0') GTEST_SKIP() << "HOBRANE_MONKEY_SEED is not set";
  run_monkey(std::strtoull(seed, nullptr, 10), frames_per_run());
}

}  // namespace
