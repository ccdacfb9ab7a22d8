// The game's sound from the game's own state, with no device: a shell playing a real level
// feeds a mixer that the test renders frame by frame, as the device would pull it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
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
    shell = tree.root().make_child<Main>(Options::_parse_args(args));
    shell->print_line = [](std::string_view) {};
    shell->print_error = [](std::string_view) {};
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
    for (double t = 0.0; t < max_seconds && shell->traffic->all_car_count() == 0; t += DT) frame();
    return shell->traffic->all_car_count() > 0 ? shell->traffic->all_cars().front() : nullptr;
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
  game.shell->rig->focus(glm::vec3(x, 0.0F, at.z), 30.0);
  game.run(0.5);
  car->crash(1.0);
  game.frame();
  game.frame();
  CrashHeard heard;
  heard.gain = game.gain_of(SoundKind::CRASH);
  EXPECT_EQ(game.shell->sound->crashes_heard(), 1) << distance;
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

TEST(SoundDirector, ACrashSoundsBehindTheTitleMenuAtHalfLoudness) {
  SoundGame attract({"--hour=12"});  // a random level under the title menu
  ASSERT_FALSE(attract.shell->playing);
  SoundGame play({"--seed=12345", "--skip-briefing", "--hour=12"});
  ASSERT_TRUE(play.shell->playing);
  for (SoundGame* game : {&attract, &play}) {
    Car* car = game->first_car();
    ASSERT_NE(car, nullptr);
    game->shell->rig->focus(car->global_position(), 30.0);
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
  game.shell->_pause();
  ASSERT_TRUE(game.tree.paused());
  game.run(0.3);
  EXPECT_EQ(peak(game.last(0.3 - 0.26)), 0.0);
  game.run(0.5);
  EXPECT_EQ(peak(game.last(0.5)), 0.0);

  // A press of the pause menu's roll button clicks, and the game stays paused and quiet.
  Button* roll = game.shell->menu->roll_button();
  ASSERT_NE(roll, nullptr);
  game.shell->menu->ensure_layout();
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
  SoundDirector& sound = *game.shell->sound;
  game.shell->rig->focus(game.shell->traffic->lights[EAST]->global_position(), 40.0);
  std::set<audio::VoiceId> heard;
  int blasts_while_honking = 0;
  double honked_for = 0.0;
  for (double t = 0.0; t < 80.0; t += DT) {
    game.frame();
    std::set<float> honking_pitches;
    for (Car* car : game.shell->traffic->all_cars()) {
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
  for (Car* car : game.shell->traffic->all_cars()) pitches.insert(SoundDirector::horn_pitch(sound.car_number(car)));
  EXPECT_GT(pitches.size(), 1U);

  // Calmed, nobody honks: no new blast.
  const int before = sound.horn_blasts();
  for (double t = 0.0; t < 3.0; t += DT) {
    for (Car* car : game.shell->traffic->all_cars()) car->calm();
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
    most_cars = std::max(most_cars, game.shell->traffic->all_car_count());
    most_engines = std::max(most_engines, game.voices(SoundKind::ENGINE));
  }
  EXPECT_GE(most_cars, 12U);
  EXPECT_GE(most_engines, 1);
  EXPECT_LE(most_engines, SoundDirector::ENGINE_POOLS);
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
      Options::_parse_args(std::vector<std::string>{"--seed=12345", "--skip-briefing", "--auto"}));
  quiet.shell->print_line = [](std::string_view) {};
  quiet.shell->start();
  for (int i = 0; i < 5 && !quiet.shell->first_level_started(); ++i) quiet.tree.frame(DT);
  for (int i = 0; i < 2400; ++i) {
    loud.frame();
    quiet.tree.frame(DT);
  }
  const TrafficManager& a = *loud.shell->traffic;
  const TrafficManager& b = *quiet.shell->traffic;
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
