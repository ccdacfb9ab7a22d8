#include "game/sound_output.h"

#include <chrono>
#include <thread>
#include <utility>

#include "audio/mixer.h"
#include "game/sound_settings.h"
#include "platform/platform.h"

SoundOutput::SoundOutput(std::function<void(const std::string&)> report) : _report(std::move(report)) {}

SoundOutput::~SoundOutput() {
  if (!_open || _platform == nullptr) return;
  // The unattended checks end just after their crash: it rings out first. Then a short fade
  // instead of a click.
  using namespace std::chrono_literals;
  const int ring = _closed_by_player ? 0 : static_cast<int>(CLOSE_RING_SECONDS * 100);
  for (int waited = 0; waited < ring && _mixer->sounding(audio::Bus::EVENTS) > 0; ++waited) {
    std::this_thread::sleep_for(10ms);
  }
  _mixer->set_muted(true);
  std::this_thread::sleep_for(80ms);
  // The audio thread stops pulling from the mixer before the mixer goes.
  _platform->close_audio();
}

void SoundOutput::load_muted(const Options::OptionTable& args) {
  _muted = Options::has(args, "mute") || SoundSettings::load_muted();
}

audio::Mixer* SoundOutput::open(Platform* platform) {
  if (platform == nullptr || !platform->has_window() || _open) return nullptr;
  auto mixer = std::make_unique<audio::Mixer>(audio::Mixer::DEFAULT_SAMPLE_RATE);
  audio::Mixer* pulled = mixer.get();
  AudioFormat wanted;
  wanted.sample_rate = pulled->sample_rate();
  // Without a device the platform says so itself, and the game plays silently.
  if (!platform->open_audio(wanted, [pulled](float* out, int frames) { pulled->render(frames, out); }, nullptr)) {
    return nullptr;
  }
  _platform = platform;
  _mixer = std::move(mixer);
  _open = true;
  return _mixer.get();
}

void SoundOutput::pause(bool paused) {
  if (_open) _platform->pause_audio(paused);
}

void SoundOutput::toggle_muted() {
  _muted = !_muted;
  if (std::string why; !SoundSettings::save_muted(_muted, SoundSettings::file_path(), &why)) {
    if (_report) {
      _report("hobrane: could not save the sound setting to " + SoundSettings::file_path().string() + ": " + why +
              "; it lasts for this run only");
    }
  }
}
