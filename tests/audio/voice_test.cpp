// The synthesised voices on their own: one request renders the same samples every time,
// every kind makes a sound of sane size, one-shots end and loops go on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/voice.h"

namespace {

using audio::Sound;
using audio::SoundKind;
using audio::Voice;

constexpr float RATE = 48000.0F;

std::vector<float> render_voice(const Sound& sound, double seconds, bool* ended = nullptr) {
  Voice v;
  v.start(sound, RATE);
  const int total = static_cast<int>(seconds * RATE);
  std::vector<float> out(static_cast<std::size_t>(total), 0.0F);
  bool alive = true;
  for (int done = 0; done < total && alive; done += Voice::BLOCK) {
    alive = v.render(out.data() + done, std::min(Voice::BLOCK, total - done));
  }
  if (ended != nullptr) *ended = !alive;
  return out;
}

std::vector<SoundKind> all_kinds() {
  std::vector<SoundKind> kinds;
  for (int k = 0; k < audio::SOUND_KIND_COUNT; ++k) kinds.push_back(static_cast<SoundKind>(k));
  return kinds;
}

TEST(Voice, SameRequestRendersTheSameSamplesBitForBit) {
  for (SoundKind kind : all_kinds()) {
    const Sound sound{kind, 1.0F, 0.0F, 0.0F, 0.0F, 12345};
    const std::vector<float> a = render_voice(sound, 1.5);
    const std::vector<float> b = render_voice(sound, 1.5);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << audio::kind_name(kind);
  }
}

TEST(Voice, AnotherSeedRendersOtherSamples) {
  // Every kind draws noise or its timing from the seed, so two seeds never coincide.
  for (SoundKind kind : all_kinds()) {
    const std::vector<float> a = render_voice(Sound{kind, 1.0F, 0.0F, 0.0F, 0.0F, 1}, 2.0);
    const std::vector<float> b = render_voice(Sound{kind, 1.0F, 0.0F, 0.0F, 0.0F, 2}, 2.0);
    EXPECT_NE(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << audio::kind_name(kind);
  }
}

TEST(Voice, EveryKindSoundsWithinBounds) {
  for (SoundKind kind : all_kinds()) {
    const std::vector<float> out = render_voice(Sound{kind, 1.0F, 0.0F, 0.0F, 0.0F, 7}, 3.0);
    double peak = 0.0;
    bool finite = true;
    for (float x : out) {
      finite = finite && std::isfinite(x);
      peak = std::max(peak, static_cast<double>(std::fabs(x)));
    }
    EXPECT_TRUE(finite) << audio::kind_name(kind);
    // Audible, and no single voice anywhere near clipping the mix on its own.
    EXPECT_GT(peak, 0.02) << audio::kind_name(kind);
    EXPECT_LT(peak, 1.6) << audio::kind_name(kind);
  }
}

TEST(Voice, OneShotsEndByThemselvesAndLoopsGoOn) {
  for (SoundKind kind : all_kinds()) {
    bool ended = false;
    render_voice(Sound{kind, 1.0F, 0.0F, 0.0F, 0.0F, 3}, 6.0, &ended);
    EXPECT_EQ(ended, !audio::is_loop(kind)) << audio::kind_name(kind);
  }
}

TEST(Voice, ReleaseFadesALoopOutAndEndsIt) {
  Voice v;
  v.start(Sound{SoundKind::WIND, 1.0F, 0.0F, 0.0F, 0.0F, 5}, RATE);
  std::vector<float> block(Voice::BLOCK);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(v.render(block.data(), Voice::BLOCK));
  v.release(0.1F);
  int blocks = 0;
  float last_peak = 1.0F;
  while (v.render(block.data(), Voice::BLOCK) && blocks < 1000) {
    ++blocks;
    float peak = 0.0F;
    for (float x : block) peak = std::max(peak, std::fabs(x));
    last_peak = peak;
  }
  // 0.1 s is 75 blocks of 64 samples; it ends in the block where the fade reaches zero.
  EXPECT_NEAR(blocks, 75, 1);
  EXPECT_LT(last_peak, 0.05F);
}

TEST(Voice, HornPitchFollowsItsRequest) {
  // Count upward zero crossings of two horns an octave apart: the higher one has twice as many.
  auto crossings = [](float pitch) {
    const std::vector<float> out = render_voice(Sound{SoundKind::HORN, 1.0F, 0.0F, pitch, 0.5F, 9}, 0.4);
    int n = 0;
    for (std::size_t i = 4800; i + 1 < 19200; ++i) n += (out[i] <= 0.0F && out[i + 1] > 0.0F) ? 1 : 0;
    return n;
  };
  const int low = crossings(300.0F);
  const int high = crossings(600.0F);
  EXPECT_NEAR(static_cast<double>(high) / low, 2.0, 0.15);
}

}  // namespace
