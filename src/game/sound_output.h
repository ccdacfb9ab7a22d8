// SoundOutput: the game's sound device — opening the platform's output with a mixer of its
// own (a window's platform only; without a device the platform says so and the game plays
// silently), pausing it while the game is in the background, the mute switch (--mute, or M,
// remembered in sound.cfg beside the saved levels), and the ring-out at the end: when the
// program ends itself, an event still sounding rings out for at most CLOSE_RING_SECONDS
// before the output closes; a player closing the window is not kept waiting.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/options.h"

class Platform;
namespace audio {
class Mixer;
}

class SoundOutput {
 public:
  // A crash lasts 2.2 s.
  static constexpr double CLOSE_RING_SECONDS = 2.5;

  // report says a mute choice that could not be saved.
  explicit SoundOutput(std::function<void(const std::string&)> report);
  // Rings out and closes the output it opened.
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Reads the start's mute choice: --mute, else the one remembered.
  void load_muted(const Options::OptionTable& args);
  // Opens the platform's output with a mixer of its own; answers it, or none (no window, no
  // device, or already open).
  audio::Mixer* open(Platform* platform);
  bool is_open() const { return _open; }
  // The game going to the background (true) or coming back.
  void pause(bool paused);
  // The player closed the window: no ring-out at the end.
  void closed_by_player() { _closed_by_player = true; }

  bool muted() const { return _muted; }
  // Switches the sound off or on and remembers the choice (saying so when it cannot).
  void toggle_muted();

 private:
  std::function<void(const std::string&)> _report;
  Platform* _platform = nullptr;
  std::unique_ptr<audio::Mixer> _mixer;
  bool _open = false;
  bool _muted = false;
  bool _closed_by_player = false;
};
