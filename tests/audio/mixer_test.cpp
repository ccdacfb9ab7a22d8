// The mixer: the limiter under a pile of crashes, the voice limit, pan, bus levels, pause,
// the scene level and mute, bad gains, and the lock-free request queue between two threads.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "audio/limiter.h"
#include "audio/mixer.h"
#include "audio/spsc_queue.h"
#include "audio_fixtures.h"

namespace {

using audio::Bus;
using audio::Mixer;
using audio::Sound;
using audio::SoundKind;
using audio_test::peak;
using audio_test::render_seconds;
using audio_test::rms;
using audio_test::slice;

constexpr int RATE = 48000;

TEST(Mixer, FortyCrashesAtOnceStayInsideFullScale) {
  Mixer mixer(RATE);
  for (int i = 0; i < 40; ++i) {
    mixer.play(Sound{SoundKind::CRASH, 1.0F, -1.0F + 0.05F * static_cast<float>(i), 0.0F, 0.0F,
                     static_cast<std::uint32_t>(i + 1)});
  }
  // And a hundred more a moment later, on top of the first ones' tails.
  std::vector<float> out = render_seconds(mixer, 0.05);
  for (int i = 0; i < 100; ++i) mixer.play(Sound{SoundKind::CRASH, 1.0F, 0.0F, 0.0F, 0.0F, 100U + i});
  const std::vector<float> more = render_seconds(mixer, 1.0);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_LE(peak(out), 1.0);
  // Limited, not silenced: the pile is as loud as the output allows.
  EXPECT_GT(peak(out), 0.85);
  EXPECT_EQ(mixer.active_count(), Mixer::MAX_VOICES);
}

TEST(Limiter, PassesQuietSoundsUntouchedAndBendsLoudOnes) {
  audio::SoftLimiter limiter(RATE);
  std::vector<float> quiet(2 * 4800), loud(2 * 4800);
  for (int i = 0; i < 4800; ++i) {
    const float s = std::sin(6.2831853F * 440.0F * static_cast<float>(i) / RATE);
    quiet[2 * i] = quiet[2 * i + 1] = 0.5F * s;
    loud[2 * i] = loud[2 * i + 1] = 6.0F * s;
  }
  std::vector<float> q = quiet;
  limiter.process(q.data(), 4800);
  EXPECT_EQ(q, quiet);
  limiter.process(loud.data(), 4800);
  EXPECT_LE(peak(loud), 1.0);
  EXPECT_GT(peak(loud), 0.85);
  std::vector<float> bad{NAN, INFINITY, -INFINITY, 0.25F};
  limiter.process(bad.data(), 2);
  EXPECT_EQ(bad[0], 0.0F);
  EXPECT_EQ(bad[1], 0.0F);
  EXPECT_EQ(bad[2], 0.0F);
  EXPECT_TRUE(std::isfinite(bad[3]));
}

TEST(Mixer, AFullMixerDropsItsQuietestVoice) {
  Mixer mixer(RATE);
  std::vector<audio::VoiceId> ids;
  for (int i = 0; i < Mixer::MAX_VOICES; ++i) {
    // Voice 13 is the quietest of all.
    const float gain = i == 13 ? 0.02F : 0.05F + 0.01F * static_cast<float>(i);
    ids.push_back(mixer.play(Sound{SoundKind::WIND, gain, 0.0F, 0.0F, 0.0F, static_cast<std::uint32_t>(i + 1)}));
  }
  render_seconds(mixer, 0.01);
  ASSERT_EQ(mixer.active_count(), Mixer::MAX_VOICES);

  const audio::VoiceId loud = mixer.play(Sound{SoundKind::WIND, 0.3F, 0.0F, 0.0F, 0.0F, 99});
  render_seconds(mixer, 0.01);
  EXPECT_TRUE(mixer.playing(loud));
  EXPECT_FALSE(mixer.playing(ids[13]));
  for (int i = 0; i < Mixer::MAX_VOICES; ++i) {
    if (i != 13) {
      EXPECT_TRUE(mixer.playing(ids[static_cast<std::size_t>(i)])) << i;
    }
  }

  // A newcomer quieter than everything left is the one that does not sound.
  const audio::VoiceId faint = mixer.play(Sound{SoundKind::WIND, 0.01F, 0.0F, 0.0F, 0.0F, 100});
  render_seconds(mixer, 0.01);
  EXPECT_FALSE(mixer.playing(faint));
  EXPECT_EQ(mixer.active_count(), Mixer::MAX_VOICES);
  for (int i = 0; i < Mixer::MAX_VOICES; ++i) {
    if (i != 13) {
      EXPECT_TRUE(mixer.playing(ids[static_cast<std::size_t>(i)])) << i;
    }
  }
}

TEST(Mixer, AFadingOneShotGivesWayBeforeALoudLoop) {
  // A one-shot is as loud as its envelope now, not as its request: a crash's tail two
  // seconds on is quieter than a steady wind at a tenth of the gain.
  Mixer mixer(RATE);
  const audio::VoiceId crash = mixer.play(Sound{SoundKind::CRASH, 1.0F, 0.0F, 0.0F, 0.0F, 1});
  std::vector<audio::VoiceId> winds;
  for (int i = 1; i < Mixer::MAX_VOICES; ++i) {
    winds.push_back(mixer.play(Sound{SoundKind::WIND, 0.1F, 0.0F, 0.0F, 0.0F, static_cast<std::uint32_t>(i + 1)}));
  }
  render_seconds(mixer, 1.9);
  ASSERT_TRUE(mixer.playing(crash));
  mixer.play(Sound{SoundKind::WIND, 0.1F, 0.0F, 0.0F, 0.0F, 77});
  render_seconds(mixer, 0.01);
  EXPECT_FALSE(mixer.playing(crash));
  for (audio::VoiceId id : winds) EXPECT_TRUE(mixer.playing(id));
}

TEST(Mixer, PanLawKeepsThePowerAndPlacesTheSides) {
  struct Case {
    float pan, left, right;
  };
  const Case cases[] = {{-1.0F, 1.0F, 0.0F}, {0.0F, 0.70711F, 0.70711F}, {1.0F, 0.0F, 1.0F},
                        {0.5F, 0.38268F, 0.92388F}, {-0.5F, 0.92388F, 0.38268F}, {7.0F, 0.0F, 1.0F}};
  for (const Case& c : cases) {
    float l = 0.0F, r = 0.0F;
    Mixer::pan_gains(c.pan, l, r);
    EXPECT_NEAR(l, c.left, 1e-3) << c.pan;
    EXPECT_NEAR(r, c.right, 1e-3) << c.pan;
    EXPECT_NEAR(l * l + r * r, 1.0, 2e-3) << c.pan;
  }
  // Rendered: a horn hard left leaves the right channel silent, and half right is louder right.
  Mixer left(RATE);
  left.play(Sound{SoundKind::HORN, 0.5F, -1.0F, 400.0F, 0.5F, 3});
  const std::vector<float> l_out = render_seconds(left, 0.4);
  EXPECT_GT(rms(l_out, 0), 0.01);
  EXPECT_LT(rms(l_out, 1), 1e-4);
  Mixer half(RATE);
  half.play(Sound{SoundKind::HORN, 0.5F, 0.5F, 400.0F, 0.5F, 3});
  const std::vector<float> h_out = render_seconds(half, 0.4);
  EXPECT_NEAR(rms(h_out, 1) / rms(h_out, 0), 0.92388 / 0.38268, 0.05);
}

TEST(Mixer, BusLevelsScaleOnlyTheirOwnBus) {
  auto horn_and_wind = [](float traffic, float ambience) {
    Mixer mixer(RATE);
    mixer.set_bus_level(Bus::TRAFFIC, traffic);
    mixer.set_bus_level(Bus::AMBIENCE, ambience);
    mixer.play(Sound{SoundKind::HORN, 0.3F, -1.0F, 400.0F, 0.5F, 3});  // left
    mixer.play(Sound{SoundKind::WIND, 0.3F, 1.0F, 0.0F, 0.0F, 4});     // right
    // The levels glide in over the first block; measured from 10 ms on.
    const std::vector<float> out = slice(render_seconds(mixer, 0.4), RATE, 0.01, 0.4);
    return std::pair<double, double>(rms(out, 0), rms(out, 1));
  };
  const auto full = horn_and_wind(1.0F, 1.0F);
  const auto half_traffic = horn_and_wind(0.5F, 1.0F);
  const auto no_ambience = horn_and_wind(1.0F, 0.0F);
  EXPECT_NEAR(half_traffic.first / full.first, 0.5, 0.01);
  EXPECT_NEAR(half_traffic.second / full.second, 1.0, 0.01);
  EXPECT_NEAR(no_ambience.first / full.first, 1.0, 0.01);
  EXPECT_LT(no_ambience.second, 1e-6);
}

TEST(Mixer, PauseSilencesTheSceneWithinAFewTenthsWhileClicksStillSound) {
  Mixer mixer(RATE);
  mixer.play(Sound{SoundKind::ENGINE, 0.5F, 0.0F, 45.0F, 4.0F, 1});
  mixer.play(Sound{SoundKind::DIESEL, 0.5F, 0.0F, 0.0F, 0.5F, 2});
  mixer.play(Sound{SoundKind::WIND, 0.5F, 0.0F, 0.0F, 0.0F, 3});
  mixer.play(Sound{SoundKind::CRASH, 0.5F, 0.0F, 0.0F, 0.0F, 4});
  const std::vector<float> before = render_seconds(mixer, 0.5);
  ASSERT_GT(rms(slice(before, RATE, 0.4, 0.5)), 0.01);

  mixer.set_paused(true);
  const std::vector<float> fading = render_seconds(mixer, 0.3);
  // Quieter all the way down, and nothing at all from 0.3 s on.
  EXPECT_LT(rms(slice(fading, RATE, 0.15, 0.2)), rms(slice(fading, RATE, 0.0, 0.05)));
  const std::vector<float> paused = render_seconds(mixer, 0.5);
  EXPECT_EQ(peak(paused), 0.0);

  mixer.play(Sound{SoundKind::CLICK, 0.8F, 0.0F, 0.0F, 0.0F, 5});
  const std::vector<float> click = render_seconds(mixer, 0.05);
  EXPECT_GT(peak(click), 0.05);

  mixer.set_paused(false);
  const std::vector<float> resumed = render_seconds(mixer, 0.6);
  EXPECT_GT(rms(slice(resumed, RATE, 0.4, 0.6)), 0.01);
}

TEST(Mixer, SceneLevelHalvesTheDioramaButNotTheInterface) {
  auto levels = [](float scene) {
    Mixer mixer(RATE);
    mixer.set_scene_level(scene);
    mixer.play(Sound{SoundKind::WIND, 0.3F, -1.0F, 0.0F, 0.0F, 4});   // left: the scene
    mixer.play(Sound{SoundKind::CHIME, 0.3F, 1.0F, 0.0F, 0.0F, 5});   // right: the interface
    const std::vector<float> out = render_seconds(mixer, 0.5);
    return std::pair<double, double>(rms(slice(out, RATE, 0.2, 0.5), 0), rms(slice(out, RATE, 0.2, 0.5), 1));
  };
  const auto play = levels(1.0F);
  const auto attract = levels(0.5F);
  EXPECT_NEAR(attract.first / play.first, 0.5, 0.02);
  EXPECT_NEAR(attract.second / play.second, 1.0, 0.01);
}

TEST(Mixer, MuteFadesEverythingOutAndBackIn) {
  Mixer mixer(RATE);
  mixer.play(Sound{SoundKind::WIND, 0.5F, 0.0F, 0.0F, 0.0F, 3});
  render_seconds(mixer, 0.2);
  mixer.set_muted(true);
  mixer.play(Sound{SoundKind::CLICK, 0.8F, 0.0F, 0.0F, 0.0F, 5});
  render_seconds(mixer, 0.06);
  EXPECT_EQ(peak(render_seconds(mixer, 0.3)), 0.0);
  mixer.set_muted(false);
  EXPECT_GT(rms(render_seconds(mixer, 0.3)), 0.01);
}

TEST(Mixer, OneShotsEndAndStoppedLoopsFadeOut) {
  Mixer mixer(RATE);
  const audio::VoiceId click = mixer.play(Sound{SoundKind::CLICK, 0.5F, 0.0F, 0.0F, 0.0F, 1});
  const audio::VoiceId wind = mixer.play(Sound{SoundKind::WIND, 0.5F, 0.0F, 0.0F, 0.0F, 2});
  EXPECT_TRUE(mixer.playing(click));  // asked for, not rendered yet
  render_seconds(mixer, 0.1);
  EXPECT_FALSE(mixer.playing(click));
  EXPECT_TRUE(mixer.playing(wind));
  mixer.stop(wind, 0.2F);
  render_seconds(mixer, 0.1);
  EXPECT_TRUE(mixer.playing(wind));
  render_seconds(mixer, 0.15);
  EXPECT_FALSE(mixer.playing(wind));
  EXPECT_EQ(mixer.active_count(), 0);
  EXPECT_EQ(peak(render_seconds(mixer, 0.1)), 0.0);
  EXPECT_FALSE(mixer.playing(0));
  EXPECT_FALSE(mixer.playing(12345));  // never handed out
}

TEST(Mixer, UpdatesGlideWithoutJumps) {
  // A gain change from full to nothing is spread over blocks: no sample-to-sample step larger
  // than the wind itself makes.
  Mixer mixer(RATE);
  const audio::VoiceId wind = mixer.play(Sound{SoundKind::WIND, 0.8F, 0.0F, 0.0F, 0.0F, 2});
  const std::vector<float> steady = render_seconds(mixer, 0.3);
  double steady_step = 0.0;
  for (std::size_t i = 2; i < steady.size(); i += 2) steady_step = std::max(steady_step, static_cast<double>(std::fabs(steady[i] - steady[i - 2])));
  mixer.update(wind, 0.0F, 1.0F);
  const std::vector<float> glide = render_seconds(mixer, 0.3);
  double glide_step = 0.0;
  for (std::size_t i = 2; i < glide.size(); i += 2) glide_step = std::max(glide_step, static_cast<double>(std::fabs(glide[i] - glide[i - 2])));
  EXPECT_LE(glide_step, steady_step * 1.2);
  EXPECT_LT(rms(slice(glide, RATE, 0.25, 0.3)), 0.002);
}

// Bad gains, as a caller's arithmetic might produce them (a negative distance law, a division
// by zero): a negative gain is silence, never a signal turned upside down; a new voice that is
// not a number or infinite starts silent, and an update, a bus level or the scene level that is
// not a finite number is ignored. Levels above 4 are cut to 4.
TEST(Mixer, BadGainsAreSilenceOrIgnored) {
  enum class Where { PLAY, UPDATE, BUS, SCENE };
  struct Case {
    Where where;
    float value;
    float expected;  // the voice's gain (PLAY, UPDATE) or the ambience bus's gain
    const char* what;
  };
  constexpr float GOOD = 0.5F;  // the voice's gain before an update, and the bus levels before a bad one
  const Case cases[] = {
      {Where::PLAY, -0.5F, 0.0F, "play, negative"},
      {Where::PLAY, -INFINITY, 0.0F, "play, minus infinity"},
      {Where::PLAY, NAN, 0.0F, "play, not a number"},
      {Where::PLAY, INFINITY, 0.0F, "play, infinity"},
      {Where::UPDATE, -0.5F, 0.0F, "update, negative"},
      {Where::UPDATE, -INFINITY, GOOD, "update, minus infinity"},
      {Where::UPDATE, NAN, GOOD, "update, not a number"},
      {Where::UPDATE, INFINITY, GOOD, "update, infinity"},
      {Where::BUS, -0.5F, 0.0F, "bus level, negative"},
      {Where::BUS, -INFINITY, GOOD, "bus level, minus infinity"},
      {Where::BUS, NAN, GOOD, "bus level, not a number"},
      {Where::BUS, INFINITY, GOOD, "bus level, infinity"},
      {Where::BUS, 9.0F, 4.0F, "bus level, above 4"},
      {Where::SCENE, -0.5F, 0.0F, "scene level, negative"},
      {Where::SCENE, NAN, GOOD, "scene level, not a number"},
      {Where::SCENE, INFINITY, GOOD, "scene level, infinity"},
  };
  for (const Case& c : cases) {
    Mixer mixer(RATE);
    // Every level at GOOD, then the bad value where the case puts it; the ambience bus gain
    // multiplies the bus and scene levels.
    mixer.set_bus_level(Bus::AMBIENCE, c.where == Where::BUS ? GOOD : 1.0F);
    mixer.set_scene_level(c.where == Where::SCENE ? GOOD : 1.0F);
    const audio::VoiceId wind =
        mixer.play(Sound{SoundKind::WIND, c.where == Where::PLAY ? c.value : GOOD, 0.0F, 0.0F, 0.0F, 7});
    render_seconds(mixer, 0.05);
    switch (c.where) {
      case Where::PLAY: break;
      case Where::UPDATE: mixer.update(wind, c.value, 0.0F); break;
      case Where::BUS: mixer.set_bus_level(Bus::AMBIENCE, c.value); break;
      case Where::SCENE: mixer.set_scene_level(c.value); break;
    }
    render_seconds(mixer, 0.3);  // past every glide
    const std::vector<float> out = render_seconds(mixer, 0.1);

    const std::vector<Mixer::VoiceInfo> voices = mixer.voices();
    ASSERT_EQ(voices.size(), 1U) << c.what;
    const bool on_voice = c.where == Where::PLAY || c.where == Where::UPDATE;
    // The bus gain also carries the master level, which stays at its default.
    const float gain = on_voice ? voices[0].gain : mixer.bus_gain(Bus::AMBIENCE) / Mixer::DEFAULT_MASTER;
    EXPECT_NEAR(gain, c.expected, 1e-4F) << c.what;
    for (const float x : out) ASSERT_TRUE(std::isfinite(x)) << c.what;
    if (c.expected == 0.0F) {
      // Silent once the glide is over (a gain turned upside down would be as loud as ever).
      EXPECT_LT(peak(out), 1e-4) << c.what << ": silent";
    } else {
      EXPECT_GT(rms(out), 0.005) << c.what << ": still sounding";
    }
  }
}

TEST(SpscQueue, HandsEveryItemOverInOrderBetweenTwoThreads) {
  audio::SpscQueue<int, 64> queue;
  constexpr int COUNT = 200000;
  std::thread producer([&queue] {
    for (int i = 0; i < COUNT;) {
      if (queue.push(i)) ++i;
    }
  });
  int expected = 0;
  bool in_order = true;
  while (expected < COUNT) {
    int x = -1;
    if (queue.pop(x)) {
      in_order = in_order && x == expected;
      ++expected;
    }
  }
  producer.join();
  EXPECT_TRUE(in_order);
  int rest = 0;
  EXPECT_FALSE(queue.pop(rest));
}

TEST(SpscQueue, RefusesWhenFull) {
  audio::SpscQueue<int, 4> queue;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(i));
  EXPECT_FALSE(queue.push(4));
  int x = 0;
  ASSERT_TRUE(queue.pop(x));
  EXPECT_EQ(x, 0);
  EXPECT_TRUE(queue.push(5));
}

}  // namespace
