// Renders the game's sound offline into a WAV file, with no window and no sound device: the
// shell plays a level exactly as the game does (the same options), frame by frame at 60 Hz,
// and the mixer is pulled for each frame's share of 48 kHz stereo.
//
//   hobrane-audio-wav OUT.wav [--seconds=S] [--from=S] [--crash-at=S] [--pause-at=S]
//                     [--resume-at=S] [game options: --seed=12345 --hour=11 --impatient ...]
//
// --seconds: length of the recording (default 20); --from: game seconds played before it
// starts (default 0); --crash-at: the car nearest the camera's focus crashes then (as the tap
// check's wreck does); --pause-at / --resume-at: the game is paused and resumed then. Without
// --seed the level plays in attract mode under the title menu, as the game starts. Prints one
// line with the recording's peak, loudness and what was heard.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "game/game_shell.h"
#include "game/options.h"
#include "game/sound_director.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/traffic_manager.h"

namespace {

void put16(std::ofstream& out, std::uint16_t v) { out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool write_wav(const std::string& path, const std::vector<float>& stereo, int rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto data_bytes = static_cast<std::uint32_t>(stereo.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 2);
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate) * 4);
  put16(out, 4);
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  for (float x : stereo) {
    const long v = std::lround(std::clamp(x, -1.0F, 1.0F) * 32767.0F);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  return static_cast<bool>(out);
}

double number(const Options::OptionTable& args, const char* key, double fallback) {
  if (!Options::has(args, key)) return fallback;
  const std::string text = Options::value_or(args, key, "");
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(v) ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]).rfind("--", 0) == 0) {
    std::fputs("usage: hobrane-audio-wav OUT.wav [--seconds=S] [--from=S] [--crash-at=S] [--pause-at=S] "
               "[--resume-at=S] [game options]\n",
               stderr);
    return 2;
  }
  const std::string path = argv[1];
  // The path stands where the program name would: the options follow it.
  Options::OptionTable args = Options::parse_args(argc - 1, argv + 1);
  const double seconds = std::clamp(number(args, "seconds", 20.0), 0.0, 3600.0);
  const double from = std::clamp(number(args, "from", 0.0), 0.0, 36000.0);
  const double crash_at = number(args, "crash-at", -1.0);
  const double pause_at = number(args, "pause-at", -1.0);
  const double resume_at = number(args, "resume-at", -1.0);

  // The saved levels stay untouched unless HOBRANE_DATA_DIR says where.
  SavedLevels::set_data_dir(std::filesystem::temp_directory_path() / "hobrane-audio-wav");
  audio::Mixer mixer(audio::Mixer::DEFAULT_SAMPLE_RATE);
  SceneTree tree;
  tree.set_view_size({1280.0F, 720.0F});
  Main* shell = tree.root().make_child<Main>(std::move(args));
  shell->set_print_line([](std::string_view) {});
  shell->set_audio(&mixer);
  shell->start();

  constexpr int FPS = 60;
  const int per_frame = mixer.sample_rate() / FPS;
  std::vector<float> frame(static_cast<std::size_t>(per_frame) * 2);
  std::vector<float> recording;
  recording.reserve(static_cast<std::size_t>(seconds * mixer.sample_rate()) * 2 + frame.size());
  const auto total = static_cast<std::int64_t>(std::llround((from + seconds) * FPS));
  const auto start = static_cast<std::int64_t>(std::llround(from * FPS));
  bool crashed = false, paused = false, resumed = false;
  for (std::int64_t i = 0; i < total && !shell->quit_requested(); ++i) {
    const double t = static_cast<double>(i) / FPS;
    if (!crashed && crash_at >= 0.0 && t >= crash_at && shell->traffic() != nullptr) {
      Car* nearest = nullptr;
      float best = 0.0F;
      for (Car* car : shell->traffic()->all_cars()) {
        if (car->crashed) continue;
        const glm::vec3 d = car->global_position() - shell->rig()->pivot;
        const float d2 = d.x * d.x + d.z * d.z;
        if (nearest == nullptr || d2 < best) nearest = car, best = d2;
      }
      if (nearest != nullptr) {
        nearest->crash(1.0);
        crashed = true;
      }
    }
    if (!paused && pause_at >= 0.0 && t >= pause_at) {
      shell->pause();
      paused = true;
    }
    if (paused && !resumed && resume_at >= 0.0 && t >= resume_at) {
      shell->resume();
      resumed = true;
    }
    tree.frame(1.0 / FPS);
    mixer.render(per_frame, frame.data());
    if (i >= start) recording.insert(recording.end(), frame.begin(), frame.end());
  }
  if (!write_wav(path, recording, mixer.sample_rate())) {
    std::fprintf(stderr, "hobrane-audio-wav: could not write %s\n", path.c_str());
    return 1;
  }
  double peak = 0.0, sum = 0.0;
  for (float x : recording) {
    peak = std::max(peak, static_cast<double>(std::fabs(x)));
    sum += static_cast<double>(x) * x;
  }
  const double rms = recording.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(recording.size()));
  std::printf("AUDIO %s: %.1f s, peak %.3f, rms %.1f dBFS, crashes %d, horn blasts %d\n", path.c_str(),
              static_cast<double>(recording.size()) / 2.0 / mixer.sample_rate(), peak,
              rms > 0.0 ? 20.0 * std::log10(rms) : -999.0, shell->sound()->crashes_heard(), shell->sound()->horn_blasts());
  return 0;
}
