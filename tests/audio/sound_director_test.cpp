// The game's sound from the game's own state, with no device: a shell playing a real level
// feeds a mixer that the test renders frame by frame, as the device would pull it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "audio/mixer.h"
#include "audio_fixtures.h"
#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "game/sound_director.h"
#include "game/sound_settings.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/main_menu.h"

namespace {

using audio::Bus;
using audio::Mixer;
using audio::SoundKind;
using audio_test::peak;
using audio_test::rms;

constexpr double DT = 1.0 / 30.0;

struct SoundGame {
  test_support::TempDir data_dir{"hobrane_sound"};
  SceneTree tree;
  Mixer mixer{Mixer::DEFAULT_SAMPLE_RATE};
  Main* shell = nullptr;
  std::vector<float> recording;  // every frame's sound, in order

  // dir: the saved levels' directory (a fresh one of its own when empty).
  explicit SoundGame(const std::vector<std::string>& args, const std::filesystem::path& dir = {}) {
    SavedLevels::set_data_dir(dir.empty() ? data_dir.path() : dir);
    tree.set_view_size({1280.0F, 720.0F});
    shell = tree.root().make_child<Main>(Options::parse_args(args));
    shell->set_print_line([](std::string_view) {});
    shell->set_print_error([](std::string_view) {});
    shell->set_audio(&mixer);
    shell->start();
    for (int i = 0; i < 5 && !shell->first_level_started(); ++i) frame();
  }
  ~SoundGame() { SavedLevels::set_data_dir({}); }

  // One frame of the game, then its share of sound.
  void frame(double dt = DT) {
    tree.frame(dt);
    const int frames = static_cast<int>(std::lround(dt * mixer.sample_rate()));
    const std::size_t at = recording.size();
    recording.resize(at + static_cast<std::size_t>(frames) * 2);
    mixer.render(frames, recording.data() + at);
  }
  void run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += DT) frame();
  }
  // The sound of the last seconds.
  std::vector<float> last(double seconds) const {
    const std::size_t n = std::min(recording.size(), static_cast<std::size_t>(seconds * mixer.sample_rate()) * 2);
    return std::vector<float>(recording.end() - static_cast<std::ptrdiff_t>(n), recording.end());
  }
  Car* first_car(double max_seconds = 120.0) {
    for (double t = 0.0; t < max_seconds && shell->traffic()->all_car_count() == 0; t += DT) frame();
    return shell->traffic()->all_car_count() > 0 ? shell->traffic()->all_cars().front() : nullptr;
  }
  int voices(SoundKind kind) const {
    const std::vector<Mixer::VoiceInfo> all = mixer.voices();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [kind](const Mixer::VoiceInfo& v) { return v.kind == kind; }));
  }
  float gain_of(SoundKind kind) const {
    float g = 0.0F;
    for (const Mixer::VoiceInfo& v : mixer.voices()) g = v.kind == kind ? std::max(g, v.gain) : g;
    return g;
  }
};

// The loudness of a crash of the first car seen from the given distance along the road.
struct CrashHeard {
  float gain = 0.0F;
  double rms = 0.0;
};
CrashHeard crash_from(double distance) {
  SoundGame game({"--seed=12345", "--skip-briefing"});
  Car* car = game.first_car();
  EXPECT_NE(car, nullptr);
  if (car == nullptr) return {};
  const glm::vec3 at = car->global_position();
  float x = at.x + static_cast<float>(distance);
  if (x > 160.0F) x = at.x - static_cast<float>(distance);
  EXPECT_GE(x, 0.0F);
  game.shell->rig()->focus(glm::vec3(x, 0.0F, at.z), 30.0);
  game.run(0.5);
  car->crash(1.0);
  game.frame();
  game.frame();
  CrashHeard heard;
  heard.gain = game.gain_of(SoundKind::CRASH);
  EXPECT_EQ(game.shell->sound()->crashes_heard(), 1) << distance;
  game.run(0.4);
  heard.rms = rms(game.last(0.45));
  return heard;
}

TEST(SoundDirector, ACrashInViewIsLouderThanOne150MetresAway) {
  const CrashHeard near = crash_from(0.0);
  const CrashHeard far = crash_from(150.0);
  EXPECT_GT(near.gain, 0.5F);
  // Barely heard: a thirtieth of the near one, or too quiet to be worth a voice at all.
  EXPECT_LT(far.gain, near.gain / 20.0F);
  EXPECT_GT(near.rms, 6.0 * far.rms);
}

TEST(SoundDirector, ACarWreckedInTheFrameItCameIsHeard) {
  // A car can come and crash within the steps of one frame, before the sound director has
  // seen it: that is still a crash, not an old wreck.
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  game.frame();
  for (int i = 0; i < 3600 && game.shell->traffic()->all_car_count() == 0; ++i) game.shell->simulation()->step();
  ASSERT_GT(game.shell->traffic()->all_car_count(), 0U);
  Car* car = game.shell->traffic()->all_cars().front();
  ASSERT_EQ(game.shell->sound()->car_number(car), 0U);
  game.shell->rig()->focus(car->global_position(), 30.0);
  car->crash(1.0);
  game.frame();
  EXPECT_EQ(game.shell->sound()->crashes_heard(), 1);
  EXPECT_EQ(game.voices(SoundKind::CRASH), 1);
}

TEST(SoundDirector, ACrashSoundsBehindTheTitleMenuAtHalfLoudness) {
  SoundGame attract({"--hour=12"});  // a random level under the title menu
  ASSERT_FALSE(attract.shell->playing());
  SoundGame play({"--seed=12345", "--skip-briefing", "--hour=12"});
  ASSERT_TRUE(play.shell->playing());
  for (SoundGame* game : {&attract, &play}) {
    Car* car = game->first_car();
    ASSERT_NE(car, nullptr);
    game->shell->rig()->focus(car->global_position(), 30.0);
    game->run(0.5);
    car->crash(1.0);
    game->frame();
    game->frame();
    EXPECT_EQ(game->voices(SoundKind::CRASH), 1);
  }
  for (Bus bus : {Bus::TRAFFIC, Bus::EVENTS, Bus::SITE, Bus::AMBIENCE}) {
    EXPECT_NEAR(attract.mixer.bus_gain(bus), 0.5F * play.mixer.bus_gain(bus), 1e-4) << static_cast<int>(bus);
  }
  EXPECT_NEAR(attract.mixer.bus_gain(Bus::INTERFACE), play.mixer.bus_gain(Bus::INTERFACE), 1e-6);
  EXPECT_GT(play.mixer.bus_gain(Bus::EVENTS), 0.5F);
}

TEST(SoundDirector, APausedGameGoesQuietWhileTheMenusClicksSound) {
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  game.run(2.0);
  ASSERT_GT(rms(game.last(0.5)), 1e-3);  // wind and birds at noon
  game.shell->pause();
  ASSERT_TRUE(game.tree.paused());
  game.run(0.3);
  EXPECT_EQ(peak(game.last(0.3 - 0.26)), 0.0);
  game.run(0.5);
  EXPECT_EQ(peak(game.last(0.5)), 0.0);

  // A press of the pause menu's roll button clicks, and the game stays paused and quiet.
  Button* roll = game.shell->menu()->roll_button();
  ASSERT_NE(roll, nullptr);
  game.shell->menu()->ensure_layout();
  const UiRect r = roll->screen_rect();
  ASSERT_GT(r.size.x, 0.0F);
  const glm::vec2 at = r.pos + 0.5F * r.size;
  game.shell->handle_input(InputEvent::touch(0, true, at, 1000));
  game.frame();
  game.shell->handle_input(InputEvent::touch(0, false, at, 1050));
  game.frame();
  EXPECT_EQ(game.voices(SoundKind::CLICK), 1);
  EXPECT_GT(peak(game.last(DT)), 0.02);
  EXPECT_TRUE(game.tree.paused());
  game.run(0.3);
  EXPECT_EQ(peak(game.last(0.2)), 0.0);
}

TEST(SoundDirector, HornsSoundOnlyWithTheHonkLabelAtEachCarsOwnPitch) {
  // Both lights stay red: the first cars queue, lose patience after 25 s and honk.
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  SoundDirector& sound = *game.shell->sound();
  game.shell->rig()->focus(game.shell->traffic()->lights[EAST]->global_position(), 40.0);
  std::set<audio::VoiceId> heard;
  int blasts_while_honking = 0;
  double honked_for = 0.0;
  for (double t = 0.0; t < 80.0; t += DT) {
    game.frame();
    std::set<float> honking_pitches;
    for (Car* car : game.shell->traffic()->all_cars()) {
      if (car->is_honking()) honking_pitches.insert(SoundDirector::horn_pitch(sound.car_number(car)));
    }
    honked_for += honking_pitches.empty() ? 0.0 : DT;
    for (const Mixer::VoiceInfo& v : game.mixer.voices()) {
      if (v.kind != SoundKind::HORN || !heard.insert(v.id).second) continue;
      // A new blast: some car shows "HONK!" now and the blast has its pitch.
      EXPECT_TRUE(honking_pitches.count(v.pitch) == 1) << "a horn at " << v.pitch << " Hz with no such car honking";
      ++blasts_while_honking;
    }
  }
  ASSERT_GT(honked_for, 10.0);
  // Short, irregular blasts, several a car and many in all, more than one pitch.
  EXPECT_GE(blasts_while_honking, static_cast<int>(honked_for / 3.0));
  std::set<float> pitches;
  for (Car* car : game.shell->traffic()->all_cars()) pitches.insert(SoundDirector::horn_pitch(sound.car_number(car)));
  EXPECT_GT(pitches.size(), 1U);

  // Calmed, nobody honks: no new blast.
  const int before = sound.horn_blasts();
  for (double t = 0.0; t < 3.0; t += DT) {
    for (Car* car : game.shell->traffic()->all_cars()) car->calm();
    game.frame();
  }
  EXPECT_EQ(sound.horn_blasts(), before);
}

TEST(SoundDirector, ManyCarsShareAFewEngineVoices) {
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  std::size_t most_cars = 0;
  int most_engines = 0;
  for (double t = 0.0; t < 150.0; t += DT) {
    game.frame();
    most_cars = std::max(most_cars, game.shell->traffic()->all_car_count());
    most_engines = std::max(most_engines, game.voices(SoundKind::ENGINE));
  }
  EXPECT_GE(most_cars, 12U);
  EXPECT_GE(most_engines, 1);
  EXPECT_LE(most_engines, SoundDirector::ENGINE_POOLS);
}

TEST(SoundDirector, EventsAndToastsHaveTheirOwnSounds) {
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  Car* car = game.first_car();
  ASSERT_NE(car, nullptr);
  game.shell->rig()->focus(car->global_position(), 30.0);
  game.run(0.2);
  struct Case {
    const char* reason;
    SoundKind kind;
  };
  const Case cases[] = {{"BEACHED!", SoundKind::SCRAPE}, {"SPLASH!", SoundKind::SPLASH},
                        {"BOGGED!", SoundKind::WHEELSPIN}, {"BANG!", SoundKind::BANG}};
  for (const Case& c : cases) {
    const int chimes = game.voices(SoundKind::CHIME);
    game.shell->traffic()->car_stuck.emit(car, c.reason);
    game.frame();
    EXPECT_EQ(game.voices(c.kind), 1) << c.reason;
    // Its toast chimes.
    EXPECT_EQ(game.voices(SoundKind::CHIME), chimes + 1) << c.reason;
    game.run(2.0);
  }
  game.shell->traffic()->landslide.emit(car->global_position());
  game.frame();
  EXPECT_EQ(game.voices(SoundKind::RUMBLE), 1);
}

TEST(SoundDirector, ALightClunksAtEveryChangeAndTicksThroughAmber) {
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  TrafficLight& light = *game.shell->traffic()->lights[EAST];
  game.shell->rig()->focus(light.global_position(), 30.0);
  game.run(0.5);
  std::set<audio::VoiceId> relays, ticks;
  const auto note = [&] {
    for (const Mixer::VoiceInfo& v : game.mixer.voices()) {
      if (v.kind == SoundKind::RELAY) relays.insert(v.id);
      if (v.kind == SoundKind::TICK) ticks.insert(v.id);
    }
  };
  ASSERT_TRUE(light.tap());  // red to green
  game.frame();
  note();
  EXPECT_EQ(relays.size(), 1U);
  light.force_state(TrafficLight::GREEN);  // set again, unchanged: no clunk
  game.frame();
  note();
  EXPECT_EQ(relays.size(), 1U);
  ASSERT_TRUE(light.tap());  // green to amber, then red by itself after 2 s
  for (double t = 0.0; t < 2.5; t += DT) {
    game.frame();
    note();
  }
  EXPECT_EQ(light.state, TrafficLight::RED);
  EXPECT_EQ(relays.size(), 3U);
  EXPECT_EQ(ticks.size(), 3U);  // at 1.5, 1.0 and 0.5 s left
}

TEST(SoundDirector, TheDiggerSoundsWhileItWorksAndNotAtHome) {
  SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12"});
  Car* car = game.first_car();
  ASSERT_NE(car, nullptr);
  game.run(3.0);
  EXPECT_EQ(game.voices(SoundKind::DIESEL), 0);
  car->crash(1.0);
  game.frame();
  ASSERT_TRUE(game.shell->traffic()->crew->request(car));
  std::set<int> states;
  bool winch = false, hydraulic = false;
  for (double t = 0.0; t < 90.0 && (states.empty() || game.shell->traffic()->crew->away()); t += DT) {
    game.frame();
    if (game.shell->traffic()->crew->away()) {
      states.insert(game.shell->traffic()->crew->state);
      game.shell->rig()->focus(game.shell->traffic()->crew->digger->global_position(), 30.0);
      if (game.shell->traffic()->crew->state != RecoveryCrew::TRAVEL || t > 0.5) {
        EXPECT_EQ(game.voices(SoundKind::DIESEL), 1) << "state " << game.shell->traffic()->crew->state;
      }
      winch = winch || game.voices(SoundKind::WINCH) == 1;
      hydraulic = hydraulic || game.voices(SoundKind::HYDRAULIC) == 1;
    }
  }
  EXPECT_TRUE(states.count(RecoveryCrew::WINCH) == 1);
  EXPECT_TRUE(winch);
  EXPECT_TRUE(hydraulic);
  ASSERT_FALSE(game.shell->traffic()->crew->away());
  game.run(1.0);
  EXPECT_EQ(game.voices(SoundKind::DIESEL), 0);
  EXPECT_EQ(game.voices(SoundKind::WINCH), 0);
}

TEST(SoundDirector, NightBringsCricketsAndTheDayBirds) {
  SoundGame noon({"--seed=12345", "--skip-briefing", "--hour=12"});
  SoundGame midnight({"--seed=12345", "--skip-briefing", "--hour=0"});
  noon.run(1.0);
  midnight.run(1.0);
  EXPECT_EQ(noon.voices(SoundKind::BIRDS), 2);
  EXPECT_EQ(noon.voices(SoundKind::CRICKETS), 0);
  EXPECT_EQ(midnight.voices(SoundKind::BIRDS), 0);
  EXPECT_EQ(midnight.voices(SoundKind::CRICKETS), 2);
  EXPECT_GT(noon.gain_of(SoundKind::WIND), midnight.gain_of(SoundKind::WIND));
  // An owl within the first minute of the night.
  bool owl = false;
  for (double t = 0.0; t < 60.0 && !owl; t += DT) {
    midnight.frame();
    owl = midnight.voices(SoundKind::OWL) > 0;
  }
  EXPECT_TRUE(owl);
}

TEST(SoundDirector, GameSpeedMakesThingsFasterButPitchesNothing) {
  // At 3x the queues lose patience three times as fast, so horns come sooner and more often,
  // but every horn keeps its car's pitch and no engine runs above the fastest car's note.
  struct Heard {
    double car_seconds = 0.0;  // honking cars times seconds
    int blasts = 0;
    bool pitches_match = true;
    float top_engine = 0.0F;
  };
  auto listen = [](const char* speed) {
    SoundGame game({"--seed=12345", "--skip-briefing", "--hour=12", speed});
    game.shell->rig()->focus(game.shell->traffic()->lights[EAST]->global_position(), 40.0);
    SoundDirector& sound = *game.shell->sound();
    Heard heard;
    std::set<audio::VoiceId> seen;
    for (double t = 0.0; t < 60.0; t += DT) {
      game.frame();
      std::set<float> honking;
      for (Car* car : game.shell->traffic()->all_cars()) {
        if (car->is_honking()) honking.insert(SoundDirector::horn_pitch(sound.car_number(car)));
      }
      heard.car_seconds += DT * static_cast<double>(honking.size());
      for (const Mixer::VoiceInfo& v : game.mixer.voices()) {
        if (v.kind == SoundKind::ENGINE) heard.top_engine = std::max(heard.top_engine, v.pitch);
        if (v.kind != SoundKind::HORN || !seen.insert(v.id).second) continue;
        ++heard.blasts;
        heard.pitches_match = heard.pitches_match && honking.count(v.pitch) == 1;
      }
    }
    return heard;
  };
  const Heard normal = listen("--speed=1");
  const Heard fast = listen("--speed=3");
  ASSERT_GT(normal.car_seconds, 3.0);
  EXPECT_GT(fast.car_seconds, normal.car_seconds);
  EXPECT_GT(fast.blasts, normal.blasts);
  EXPECT_TRUE(normal.pitches_match);
  EXPECT_TRUE(fast.pitches_match);
  const float fastest = SoundDirector::engine_pitch(TrafficManager::SPAWN_SPEED_MAX);
  EXPECT_GT(normal.top_engine, 0.0F);
  EXPECT_LE(normal.top_engine, fastest + 1e-3F);
  EXPECT_LE(fast.top_engine, fastest + 1e-3F);
}

TEST(SoundDirector, TheSimulationRunsTheSameWithSoundAsWithout) {
  struct Run {
    test_support::TempDir data_dir{"hobrane_quiet"};
    SceneTree tree;
    Main* shell = nullptr;
  };
  SoundGame loud({"--seed=12345", "--skip-briefing", "--auto"});
  Run quiet;
  SavedLevels::set_data_dir(quiet.data_dir.path());
  quiet.tree.set_view_size({1280.0F, 720.0F});
  quiet.shell = quiet.tree.root().make_child<Main>(
      Options::parse_args(std::vector<std::string>{"--seed=12345", "--skip-briefing", "--auto"}));
  quiet.shell->set_print_line([](std::string_view) {});
  quiet.shell->start();
  for (int i = 0; i < 5 && !quiet.shell->first_level_started(); ++i) quiet.tree.frame(DT);
  for (int i = 0; i < 2400; ++i) {
    loud.frame();
    quiet.tree.frame(DT);
  }
  const TrafficManager& a = *loud.shell->traffic();
  const TrafficManager& b = *quiet.shell->traffic();
  ASSERT_GT(a.passed, 5);
  EXPECT_EQ(a.spawned, b.spawned);
  EXPECT_EQ(a.passed, b.passed);
  EXPECT_EQ(a.crashes, b.crashes);
  EXPECT_EQ(a.anger, b.anger);
  ASSERT_EQ(a.all_car_count(), b.all_car_count());
  const std::vector<Car*> ca = a.all_cars(), cb = b.all_cars();
  for (std::size_t i = 0; i < ca.size(); ++i) {
    EXPECT_EQ(ca[i]->s, cb[i]->s) << i;
    EXPECT_EQ(ca[i]->v, cb[i]->v) << i;
  }
  SavedLevels::set_data_dir({});
}

TEST(SoundDirector, MuteKeyTogglesAndIsRememberedBesideTheSavedLevels) {
  test_support::TempDir dir{"hobrane_mute"};
  const auto press_m = [](Main& shell) {
    InputEvent e;
    e.type = InputEvent::Type::KEY;
    e.key = Key::M;
    e.pressed = true;
    shell.handle_input(e);
  };
  {
    SoundGame game({"--seed=7", "--skip-briefing", "--hour=12"}, dir.path());
    EXPECT_FALSE(game.shell->muted());
    game.run(1.0);
    EXPECT_GT(rms(game.last(0.5)), 1e-4);
    press_m(*game.shell);
    EXPECT_TRUE(game.shell->muted());
    game.run(0.3);
    EXPECT_EQ(peak(game.last(0.2)), 0.0);
    EXPECT_TRUE(SoundSettings::load_muted(dir.path() / SoundSettings::FILE_NAME));
  }
  {
    // The next run starts muted; M brings the sound back, and that is remembered too.
    SoundGame game({"--seed=7", "--skip-briefing", "--hour=12"}, dir.path());
    EXPECT_TRUE(game.shell->muted());
    game.run(0.5);
    EXPECT_EQ(peak(game.last(0.3)), 0.0);
    press_m(*game.shell);
    game.run(0.5);
    EXPECT_GT(rms(game.last(0.3)), 1e-4);
    EXPECT_FALSE(SoundSettings::load_muted(dir.path() / SoundSettings::FILE_NAME));
  }
  {
    // --mute starts muted without changing the remembered choice.
    SoundGame game({"--seed=7", "--skip-briefing", "--mute"}, dir.path());
    EXPECT_TRUE(game.shell->muted());
    game.run(0.5);
    EXPECT_EQ(peak(game.last(0.3)), 0.0);
    EXPECT_FALSE(SoundSettings::load_muted(dir.path() / SoundSettings::FILE_NAME));
  }
}

TEST(SoundSettingsFile, ReadsWhatItWroteAndTakesAnythingElseAsSoundOn) {
  test_support::TempDir dir{"hobrane_sound_cfg"};
  const std::filesystem::path file = dir.path() / "sound.cfg";
  EXPECT_FALSE(SoundSettings::load_muted(file));  // missing
  ASSERT_TRUE(SoundSettings::save_muted(true, file));
  EXPECT_TRUE(SoundSettings::load_muted(file));
  ASSERT_TRUE(SoundSettings::save_muted(false, file));
  EXPECT_FALSE(SoundSettings::load_muted(file));
  {
    std::ofstream out(file);
    out << "garbage\nmuted=maybe\n";
  }
  EXPECT_FALSE(SoundSettings::load_muted(file));
  // A directory that cannot be made (a file stands in its place): refused, nothing thrown.
  EXPECT_FALSE(SoundSettings::save_muted(true, file / "sound.cfg"));
}

}  // namespace

// The director hears the game only through its SoundScene: with no shell at all, what the
// scene answers is what it plays — its rig places the listener, its "playing" sets the scene
// buses' level (half behind the title menu), and a scene with no level's traffic has no
// ambience (nowhere to stand in).
TEST(SoundDirectorScene, WhatTheSceneAnswersIsWhatItPlays) {
  SceneTree tree;
  tree.set_view_size({1280.0F, 720.0F});
  Mixer mixer{Mixer::DEFAULT_SAMPLE_RATE};
  CameraRig* rig = tree.root().make_child<CameraRig>("CameraRig");
  rig->focus(glm::vec3(40.0F, 0.0F, 30.0F), 30.0);
  bool playing = true;
  SoundScene scene;
  scene.rig = [rig] { return rig; };
  scene.playing = [&playing] { return playing; };
  SoundDirector* sound = tree.root().make_child<SoundDirector>(std::move(scene), mixer);

  std::vector<float> out;
  const auto run = [&](double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += DT) {
      tree.frame(DT);
      const int frames = static_cast<int>(std::lround(DT * mixer.sample_rate()));
      out.assign(static_cast<std::size_t>(frames) * 2, 0.0F);
      mixer.render(frames, out.data());
    }
  };
  run(1.0);
  EXPECT_EQ(sound->listener().focus, rig->pivot);
  const std::vector<Mixer::VoiceInfo> voices = mixer.voices();
  const int birds = static_cast<int>(
      std::count_if(voices.begin(), voices.end(), [](const Mixer::VoiceInfo& v) { return v.kind == SoundKind::BIRDS; }));
  EXPECT_EQ(birds, 0);
  EXPECT_NEAR(mixer.bus_gain(Bus::AMBIENCE) / mixer.bus_gain(Bus::INTERFACE), 1.0F, 0.05F);

  playing = false;
  run(1.0);
  EXPECT_NEAR(mixer.bus_gain(Bus::AMBIENCE) / mixer.bus_gain(Bus::INTERFACE), SoundDirector::ATTRACT_LEVEL, 0.05F);

  // The rig moved: the listener follows it; a scene without a rig listens from the origin.
  rig->focus(glm::vec3(120.0F, 0.0F, 20.0F), 30.0);
  EXPECT_EQ(sound->listener().focus, rig->pivot);
  SoundDirector* deaf = tree.root().make_child<SoundDirector>(SoundScene{}, mixer);
  EXPECT_EQ(deaf->listener().focus, glm::vec3(0.0F));
}
