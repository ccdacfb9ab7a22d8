// The mixer's cost per device pull: 10 ms of 48 kHz stereo with every voice sounding, a mix
// of the game's kinds (engines, horns, the site, ambience, events), and the same with a pile
// of crashes on the limiter.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/mixer.h"

namespace {

constexpr int RATE = 48000;
constexpr int PULL = RATE / 100;  // 10 ms

void fill(audio::Mixer& mixer) {
  using audio::SoundKind;
  // Loops, so every voice keeps sounding for the whole benchmark.
  static constexpr SoundKind LOOPS[] = {SoundKind::ENGINE, SoundKind::ENGINE,    SoundKind::ENGINE,
                                        SoundKind::ENGINE, SoundKind::DIESEL,    SoundKind::HYDRAULIC,
                                        SoundKind::WINCH,  SoundKind::WIND,      SoundKind::WIND,
                                        SoundKind::BIRDS,  SoundKind::BIRDS,     SoundKind::CRICKETS};
  for (int i = 0; i < audio::Mixer::MAX_VOICES; ++i) {
    const SoundKind kind = LOOPS[i % (sizeof LOOPS / sizeof LOOPS[0])];
    mixer.play(audio::Sound{kind, 0.3F, -1.0F + 0.06F * static_cast<float>(i), 40.0F, 3.0F, static_cast<std::uint32_t>(i + 1)});
  }
}

void BM_MixTenMilliseconds32Voices(benchmark::State& state) {
  audio::Mixer mixer(RATE);
  fill(mixer);
  std::vector<float> out(2 * PULL);
  mixer.render(PULL, out.data());
  for (auto _ : state) {
    mixer.render(PULL, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.active_count();
}
BENCHMARK(BM_MixTenMilliseconds32Voices)->Unit(benchmark::kMicrosecond);

void BM_MixTenMilliseconds32Crashes(benchmark::State& state) {
  // Crashes end after 2.2 s: a fresh pile every 200 pulls keeps 32 of them sounding.
  audio::Mixer mixer(RATE);
  std::vector<float> out(2 * PULL);
  int pulls = 0;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    if (pulls++ % 200 == 0) {
      state.PauseTiming();
      for (int i = 0; i < audio::Mixer::MAX_VOICES; ++i) mixer.play(audio::Sound{audio::SoundKind::CRASH, 1.0F, 0.0F, 0.0F, 0.0F, seed++});
      state.ResumeTiming();
    }
    mixer.render(PULL, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.active_count();
}
BENCHMARK(BM_MixTenMilliseconds32Crashes)->Unit(benchmark::kMicrosecond);

}  // namespace
