// SdlAudio: the desktop's sound output on SDL2's default audio device — float32 stereo at the
// wanted rate with a buffer of about 10 ms. SDL calls back on its own audio thread, which
// pulls the frames from the game; SDL converts whatever the device really takes, so the game
// always renders the format it asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

class SdlAudio {
 public:
  // Opens the device (initialising SDL's audio part) and starts pulling. nullptr with the
  // reason in error when there is no device (no sound card, no sound server).
  static std::unique_ptr<SdlAudio> open(const AudioFormat& wanted, AudioPull pull, AudioFormat* got, std::string* error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void pause(bool paused);

 private:
  SdlAudio() = default;
  static void _callback(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t _device = 0;
  AudioPull _pull;
  int _channels = 2;
};
