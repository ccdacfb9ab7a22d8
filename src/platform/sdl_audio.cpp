#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace {

#if defined(__linux__)
extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA, which SDL loads on Linux, writes every missing card and device to standard error
// itself (eight lines on a machine without sound); the game says it in one line of its own.
void quiet_alsa() {
#if defined(__linux__)
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  // The library stays loaded: SDL opens the same one.
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(&ignore_alsa_error);
#endif
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(const AudioFormat& wanted, AudioPull pull, AudioFormat* got,
                                         std::string* error) {
  quiet_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  audio->_pull = std::move(pull);
  audio->_channels = std::clamp(wanted.channels, 1, 8);

  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = wanted.sample_rate > 0 ? wanted.sample_rate : 48000;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(audio->_channels);
  // SDL2 wants a power of two: 512 frames are 10.7 ms at 48 kHz.
  int frames = 1;
  while (frames < std::max(64, wanted.buffer_frames)) frames *= 2;
  if (frames > wanted.buffer_frames * 3 / 2 && frames > 64) frames /= 2;
  want.samples = static_cast<Uint16>(frames);
  want.callback = &SdlAudio::_callback;
  want.userdata = audio.get();
  SDL_AudioSpec have;
  SDL_zero(have);
  // No changes allowed: SDL converts to the device, so the game renders what it asked for.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    if (error != nullptr) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  audio->_device = device;
  if (got != nullptr) {
    got->sample_rate = want.freq;
    got->channels = audio->_channels;
    got->buffer_frames = have.samples > 0 ? have.samples : want.samples;
  }
  SDL_PauseAudioDevice(device, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
  if (_device != 0) {
    // Closing waits for a callback in progress, so pull is never called afterwards.
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::pause(bool paused) {
  if (_device != 0) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
}

void SdlAudio::_callback(void* self, std::uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  const int frame_bytes = static_cast<int>(sizeof(float)) * audio->_channels;
  const int frames = bytes / frame_bytes;
  if (audio->_pull && frames > 0) {
    audio->_pull(reinterpret_cast<float*>(stream), frames);
  } else {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
  }
}
