// Mixer: the voices that sound now, summed into interleaved stereo float frames on request.
//
// The game thread asks (play, update, stop, bus levels, pause, mute) and the audio thread
// renders; the requests travel through a lock-free queue and take effect at the start of the
// next render, so neither side ever waits for the other. At most MAX_VOICES sound at once:
// a new voice takes the place of the quietest one, or is not started when it would be the
// quietest itself. Each voice has its own gain and constant-power pan, both gliding to new
// values without clicks; each bus has a level; pause fades the scene buses (everything but
// INTERFACE) to silence within PAUSE_FADE_SECONDS; the scene level (half behind the title
// menu) scales the scene buses; a soft limiter keeps the sum inside [−1, 1].
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/limiter.h"
#include "audio/sound.h"
#include "audio/spsc_queue.h"
#include "audio/voice.h"

namespace audio {

class Mixer {
 public:
  static constexpr int MAX_VOICES = 32;
  static constexpr int DEFAULT_SAMPLE_RATE = 48000;
  static constexpr float PAUSE_FADE_SECONDS = 0.25F;
  static constexpr float GLIDE_SECONDS = 0.03F;  // gain and pan changes
  static constexpr float MUTE_FADE_SECONDS = 0.05F;
  static constexpr float DEFAULT_MASTER = 0.8F;

  explicit Mixer(int sample_rate = DEFAULT_SAMPLE_RATE);

  // --- the game's side: one thread ---------------------------------------------------------
  // Starts a voice; its handle, or 0 when the request queue is full.
  VoiceId play(const Sound& sound);
  // New gain and pan for a voice, and for a loop new pitch and param (0 pitch keeps it).
  void update(VoiceId id, float gain, float pan, float pitch = 0.0F, float param = 0.0F);
  // Fades a voice out over seconds and ends it.
  void stop(VoiceId id, float fade_seconds = 0.05F);
  void set_bus_level(Bus bus, float level);
  // Fades the scene buses out (true) or back in.
  void set_paused(bool paused);
  // The scene buses' common level: 1 in play, 0.5 behind the title menu.
  void set_scene_level(float level);
  void set_muted(bool muted);
  // Whether the voice is still to start or still sounding (as of the latest render): false
  // once it ended, was stopped or gave way to a louder one.
  bool playing(VoiceId id) const;
  // How many voices of the bus sounded in the latest render (safe from any thread).
  int sounding(Bus bus) const;

  // --- the audio side: one thread (or the same one, offline) -------------------------------
  // Applies the requests so far, then writes frames stereo frames (2 × frames floats).
  void render(int frames, float* out);
  int sample_rate() const { return _sample_rate; }

  // What sounds after the latest render, for tests and tools (read on the rendering thread).
  struct VoiceInfo {
    VoiceId id = 0;
    SoundKind kind = SoundKind::CLICK;
    float gain = 0.0F;
    float pan = 0.0F;
    float loudness = 0.0F;
    float pitch = 0.0F;
  };
  std::vector<VoiceInfo> voices() const;
  int active_count() const;
  // The gain a bus applies now (level, pause fade, scene level, master and mute together).
  float bus_gain(Bus bus) const { return _bus_now[static_cast<std::size_t>(bus)]; }

  // Constant-power pan: the left and right gains of a pan in [−1, 1] (−1 all left).
  static void pan_gains(float pan, float& left, float& right);

 private:
  enum class Op : std::uint8_t { PLAY, UPDATE, STOP, BUS, PAUSE, SCENE, MUTE };
  struct Command {
    Op op = Op::PLAY;
    VoiceId id = 0;
    Sound sound;
    float value = 0.0F;
    Bus bus = Bus::TRAFFIC;
  };
  struct Slot {
    Voice voice;
    VoiceId id = 0;  // 0: free
    Bus bus = Bus::TRAFFIC;
    float gain = 0.0F;
    float gain_target = 0.0F;
    float pan = 0.0F;
    float pan_target = 0.0F;
    float hold = 1.0F;  // one-shots: recent peak of their own envelope
  };

  void _apply(const Command& c);
  void _start(const Command& c);
  Slot* _find(VoiceId id);
  float _bus_target(int bus) const;
  // How loud a voice counts for giving way: its gain on its bus, times (one-shots) its
  // envelope's recent peak.
  float _loudness(SoundKind kind, float gain, float hold) const;
  float _loudness(const Slot& slot) const;
  void _render_block(int n, float* out);

  int _sample_rate;
  float _glide = 0.0F;  // share of a gap closed per block
  SpscQueue<Command, 2048> _queue;
  VoiceId _next_id = 1;                       // game side
  std::atomic<VoiceId> _applied_id{0};        // the newest id the audio side has seen
  std::array<std::atomic<VoiceId>, MAX_VOICES> _slot_ids{};  // published after each render
  std::array<std::atomic<int>, BUS_COUNT> _sounding{};          // likewise

  // Audio side.
  std::array<Slot, MAX_VOICES> _slots{};
  std::array<float, BUS_COUNT> _bus_level{};
  std::array<float, BUS_COUNT> _bus_now{};
  float _scene_level = 1.0F;
  float _scene_now = 1.0F;
  float _duck = 1.0F;  // the pause fade of the scene buses
  bool _paused = false;
  float _master = DEFAULT_MASTER;
  float _mute = 1.0F;
  bool _muted = false;
  SoftLimiter _limiter;
  std::array<float, Voice::BLOCK> _mono{};
};

}  // namespace audio
