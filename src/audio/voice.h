// Voice: one synthesised sound — oscillators, filtered noise and envelopes, no samples from
// files — rendered as mono blocks for the mixer to place. Every random draw of a voice comes
// from its own generator seeded by the request, so one request renders the same samples bit
// for bit every time. Loops follow their pitch and param targets smoothly; one-shots end by
// themselves; either fades out over a given time once released.
#pragma once

#include <array>
#include <cstdint>

#include "audio/sound.h"

namespace audio {

// A small, fast generator for noise and the voices' own random choices (xorshift32).
struct Noise {
  std::uint32_t state = 1;
  void seed(std::uint32_t s) { state = s != 0 ? s : 0x9E3779B9U; }
  std::uint32_t bits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Uniform in [−1, 1).
  float bipolar() { return static_cast<float>(static_cast<std::int32_t>(bits())) * (1.0F / 2147483648.0F); }
  // Uniform in [0, 1).
  float unit() { return static_cast<float>(bits() >> 8) * (1.0F / 16777216.0F); }
  float range(float from, float to) { return from + (to - from) * unit(); }
};

constexpr int SINE_TABLE_SIZE = 2048;
// One period of the sine in SINE_TABLE_SIZE steps, and the first value again at the end;
// filled before main runs.
extern float SINE_TABLE[SINE_TABLE_SIZE + 1];

// sin(2π phase) for a phase in [0, 1], from the table.
inline float sine01(float phase) {
  const float x = phase * static_cast<float>(SINE_TABLE_SIZE);
  const int i = static_cast<int>(x) & (SINE_TABLE_SIZE - 1);
  const float f = x - static_cast<float>(static_cast<int>(x));
  return SINE_TABLE[i] + (SINE_TABLE[i + 1] - SINE_TABLE[i]) * f;
}

class Voice {
 public:
  // Samples per block: the voices and the mixer work in blocks of at most this many.
  static constexpr int BLOCK = 64;

  // Starts the sound from its first sample.
  void start(const Sound& sound, float sample_rate);
  // Renders n ≤ BLOCK samples into out. False once the voice has ended (out then holds its
  // last samples, silence after the end).
  bool render(float* out, int n);
  // New targets for a loop's pitch and param (0 keeps the kind's default).
  void set_pitch_param(float pitch, float param);
  // Fades out linearly over seconds, then ends (at once for 0).
  void release(float seconds);

  SoundKind kind() const { return _kind; }
  // The pitch asked for last (0: the kind's default).
  float pitch() const { return _pitch_target; }
  bool released() const { return _release_step > 0.0F; }
  // Samples rendered since the start.
  std::uint32_t position() const { return _t; }

 private:
  void _oneshot_length(float seconds);
  // The kind's own synthesis: n samples at the voice's inner rate.
  void _generate(float* __restrict out, int n);
  float _smooth(float current, float target, float seconds, int n) const;
  void _engine(float* __restrict out, int n);
  void _horn(float* __restrict out, int n);
  void _relay(float* __restrict out, int n);
  void _tick(float* __restrict out, int n);
  void _crash(float* __restrict out, int n);
  void _scrape(float* __restrict out, int n);
  void _splash(float* __restrict out, int n);
  void _wheelspin(float* __restrict out, int n);
  void _bang(float* __restrict out, int n);
  void _rumble(float* __restrict out, int n);
  void _diesel(float* __restrict out, int n);
  void _hydraulic(float* __restrict out, int n);
  void _winch(float* __restrict out, int n);
  void _wind(float* __restrict out, int n);
  void _birds(float* __restrict out, int n);
  void _crickets(float* __restrict out, int n);
  void _owl(float* __restrict out, int n);
  void _click(float* __restrict out, int n);
  void _tone_and_hiss(float* __restrict out, int n, float noise_above_hz, float tone_gain, float noise_gain);
  void _chime(float* __restrict out, int n);
  // A one-pole low-pass coefficient for a cut-off in Hz.
  float _lp_coef(float hz) const;
  float _seconds() const { return static_cast<float>(_t) * _out_inv_sr; }

  SoundKind _kind = SoundKind::CLICK;
  // Sounds with nothing above a few kHz (engines, wind, rumble) are made at a quarter of the
  // output rate and drawn out to it by linear steps: _sr is the inner rate.
  float _sr = 48000.0F;
  float _inv_sr = 1.0F / 48000.0F;
  float _out_sr = 48000.0F;
  float _out_inv_sr = 1.0F / 48000.0F;
  int _sub = 1;        // output samples per inner sample
  int _sub_phase = 0;  // output samples since the latest inner one
  float _sub_prev = 0.0F;
  float _sub_cur = 0.0F;
  std::array<float, BLOCK> _inner{};  // inner samples made ahead
  int _inner_pos = BLOCK;             // the next one to use (BLOCK: none left)
  std::uint32_t _t = 0;   // output samples rendered
  std::uint32_t _ti = 0;  // inner samples made
  std::uint32_t _length = 0;  // one-shots: samples until the end; loops: 0
  Noise _rng;
  float _pitch = 0.0F;
  float _param = 0.0F;
  float _pitch_target = 0.0F;
  float _param_target = 0.0F;
  std::array<float, 4> _ph{};     // oscillator phases in [0, 1)
  std::array<float, 6> _z{};      // filter states
  std::array<float, 4> _env{};    // component envelopes
  std::array<float, 4> _dec{};    // their per-sample decay factors
  std::array<float, 4> _freq{};   // component frequencies (Hz)
  // Sparse events inside a voice (glass grains, bird notes, bubbles, ratchet clicks).
  std::int32_t _gap = 0;       // samples until the next event
  std::int32_t _ev_left = 0;   // samples left of the current event
  std::int32_t _ev_len = 1;
  float _ev_freq = 0.0F;
  float _ev_sweep = 1.0F;      // frequency factor per sample
  float _ev_amp = 0.0F;
  int _ev_count = 0;           // events left in a phrase
  float _walk = 0.0F;          // a slow random walk (gusts, scrape pressure)
  float _walk_target = 0.0F;
  float _release_gain = 1.0F;
  float _release_step = 0.0F;
  bool _ended = false;
};

}  // namespace audio
