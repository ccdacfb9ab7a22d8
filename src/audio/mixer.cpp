/*
 * Turns requests from the game thread into mixed audio. The request methods only push a Command
 * onto the queue; render pops them all through _apply, then fills the output block by block in
 * _render_block, which advances the audible voices and ramps their gain and pan before the limiter
 * sees the sum. The slots and levels belong to the rendering side, and the game side learns about
 * them through atomics: _applied_id when a start request is handled, _slot_ids and _sounding once
 * a render is finished. A voice id of 0 marks a free slot.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr bool is_scene(int bus) { return bus != static_cast<int>(Bus::INTERFACE); }

}  // namespace

Mixer::Mixer(int sample_rate)
    : _sample_rate(sample_rate > 1000 ? sample_rate : DEFAULT_SAMPLE_RATE),
      _limiter(static_cast<float>(_sample_rate)) {
  _glide = 1.0F - std::exp(-static_cast<float>(Voice::BLOCK) / (GLIDE_SECONDS * static_cast<float>(_sample_rate)));
  _bus_level.fill(1.0F);
  // Starting at the target keeps the first block from ramping up out of silence; with the defaults
  // each bus begins at 1 × 0.8 × 1 = 0.8.
  for (int b = 0; b < BUS_COUNT; ++b) _bus_now[static_cast<std::size_t>(b)] = _bus_target(b);
  for (auto& id : _slot_ids) id.store(0, std::memory_order_relaxed);
  for (auto& n : _sounding) n.store(0, std::memory_order_relaxed);
}

void Mixer::pan_gains(float pan, float& left, float& right) {
  const float p = std::isfinite(pan) ? std::clamp(pan, -1.0F, 1.0F) : 0.0F;
  // θ from 0 (left) to a quarter turn (right): cos θ and sin θ keep the power constant.
  const float quarter = (p + 1.0F) * 0.125F;
  // sine01 takes its angle in turns, so centre pan gives quarter 0.125 and both gains come out
  // near 0.707, whose squares add up to 1.
  left = sine01(quarter + 0.25F);
  right = sine01(quarter);
}

// --- the game's side -------------------------------------------------------------------------

VoiceId Mixer::play(const Sound& sound) {
  Command c;
  c.op = Op::PLAY;
  c.id = _next_id;
  c.sound = sound;
  if (!_queue.push(c)) return 0;
  // The number advances only after a successful push, so accepted ids reach the audio side in
  // rising order without gaps, which playing relies on.
  return _next_id++;
}

void Mixer::update(VoiceId id, float gain, float pan, float pitch, float param) {
  if (id == 0) return;
  Command c;
  c.op = Op::UPDATE;
  c.id = id;
  c.sound.gain = gain;
  c.sound.pan = pan;
  c.sound.pitch = pitch;
  c.sound.param = param;
  _queue.push(c);
}

void Mixer::stop(VoiceId id, float fade_seconds) {
  if (id == 0) return;
  Command c;
  c.op = Op::STOP;
  c.id = id;
  c.value = fade_seconds;
  _queue.push(c);
}

void Mixer::set_bus_level(Bus bus, float level) {
  Command c;
  c.op = Op::BUS;
  c.bus = bus;
  c.value = level;
  _queue.push(c);
}

void Mixer::set_paused(bool paused) {
  Command c;
  c.op = Op::PAUSE;
  c.value = paused ? 1.0F : 0.0F;
  _queue.push(c);
}

void Mixer::set_scene_level(float level) {
  Command c;
  c.op = Op::SCENE;
  c.value = level;
  _queue.push(c);
}

void Mixer::set_muted(bool muted) {
  Command c;
  c.op = Op::MUTE;
  c.value = muted ? 1.0F : 0.0F;
  _queue.push(c);
}

bool Mixer::playing(VoiceId id) const {
  // Without this test, 0 would match a free slot's published id below.
  if (id == 0) return false;
  // Handed over but not yet seen by the audio side: it is about to start.
  if (id > _applied_id.load(std::memory_order_acquire)) return id < _next_id;
  for (const auto& slot : _slot_ids) {
    if (slot.load(std::memory_order_relaxed) == id) return true;
  }
  return false;
}

// --- the audio side --------------------------------------------------------------------------

float Mixer::_bus_target(int bus) const {
  float g = _bus_level[static_cast<std::size_t>(bus)] * _master * _mute;
  if (is_scene(bus)) g *= _scene_now * _duck;
  return g;
}

Mixer::Slot* Mixer::_find(VoiceId id) {
  for (Slot& s : _slots) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Ranks voices by their targets, not by the gliding values, so a voice counts at its new level at
// once. While paused, scene voices rank 0, and a click of gain 1 at bus level 1 can displace one
// of them.
float Mixer::_loudness(SoundKind kind, float gain, float hold) const {
  const int bus = static_cast<int>(bus_of(kind));
  float bus_level = _bus_level[static_cast<std::size_t>(bus)];
  if (is_scene(bus)) bus_level *= _scene_level * (_paused ? 0.0F : 1.0F);
  return gain * bus_level * (is_loop(kind) ? 1.0F : hold);
}

float Mixer::_loudness(const Slot& slot) const { return _loudness(slot.voice.kind(), slot.gain_target, slot.hold); }

void Mixer::_start(const Command& c) {
  Slot* slot = nullptr;
  for (Slot& s : _slots) {
    if (s.id == 0) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    // Full: the quietest voice gives way, unless the new one would be quieter still.
    Slot* quietest = &_slots[0];
    for (Slot& s : _slots) {
      if (_loudness(s) < _loudness(*quietest)) quietest = &s;
    }
    // A new voice is as loud as its request: its envelope has not begun to fall.
    if (_loudness(c.sound.kind, std::max(0.0F, c.sound.gain), 1.0F) <= _loudness(*quietest)) return;
    // Ties favour the voice already sounding, so while the game is paused a new scene sound,
    // ranked 0, is the one that gives way.
    slot = quietest;
  }
  slot->voice.start(c.sound, static_cast<float>(_sample_rate));
  slot->id = c.id;
  slot->bus = bus_of(c.sound.kind);
  // Target and current value are set together so that the voice starts at its own level instead of
  // gliding from what the slot's last user left.
  slot->gain = slot->gain_target = std::isfinite(c.sound.gain) ? std::max(0.0F, c.sound.gain) : 0.0F;
  slot->pan = slot->pan_target = std::isfinite(c.sound.pan) ? std::clamp(c.sound.pan, -1.0F, 1.0F) : 0.0F;
  slot->hold = 1.0F;
}

void Mixer::_apply(const Command& c) {
  switch (c.op) {
    case Op::PLAY:
      _start(c);
      // Stored even when _start turned the voice down: playing then looks for the id in the slots,
      // finds nothing and answers false, instead of reporting it as about to start.
      _applied_id.store(c.id, std::memory_order_release);
      break;
    case Op::UPDATE:
      // A voice may have ended before its request arrives; _find then returns null and the request
      // is dropped.
      if (Slot* s = _find(c.id)) {
        if (std::isfinite(c.sound.gain)) s->gain_target = std::max(0.0F, c.sound.gain);
        if (std::isfinite(c.sound.pan)) s->pan_target = std::clamp(c.sound.pan, -1.0F, 1.0F);
        if (std::isfinite(c.sound.pitch) && std::isfinite(c.sound.param)) {
          s->voice.set_pitch_param(c.sound.pitch, c.sound.param);
        }
      }
      break;
    case Op::STOP:
      if (Slot* s = _find(c.id)) s->voice.release(std::isfinite(c.value) ? std::max(0.0F, c.value) : 0.0F);
      break;
    case Op::BUS:
      if (c.bus < Bus::COUNT && std::isfinite(c.value)) {
        _bus_level[static_cast<std::size_t>(c.bus)] = std::clamp(c.value, 0.0F, 4.0F);
      }
      break;
    case Op::PAUSE:
      _paused = c.value > 0.5F;
      break;
    case Op::SCENE:
      if (std::isfinite(c.value)) _scene_level = std::clamp(c.value, 0.0F, 4.0F);
      break;
    case Op::MUTE:
      _muted = c.value > 0.5F;
      break;
  }
}

void Mixer::render(int frames, float* out) {
  Command c;
  while (_queue.pop(c)) _apply(c);
  for (int done = 0; done < frames;) {
    const int n = std::min(Voice::BLOCK, frames - done);
    _render_block(n, out + 2 * done);
    done += n;
  }
  // Published once per render, after the last block, so other threads see the slots as the whole
  // call left them.
  std::array<int, BUS_COUNT> count{};
  for (std::size_t i = 0; i < _slots.size(); ++i) {
    _slot_ids[i].store(_slots[i].id, std::memory_order_relaxed);
    if (_slots[i].id != 0) ++count[static_cast<std::size_t>(_slots[i].bus)];
  }
  for (std::size_t b = 0; b < count.size(); ++b) _sounding[b].store(count[b], std::memory_order_relaxed);
}

int Mixer::sounding(Bus bus) const {
  return bus < Bus::COUNT ? _sounding[static_cast<std::size_t>(bus)].load(std::memory_order_relaxed) : 0;
}

void Mixer::_render_block(int n, float* out) {
  std::fill(out, out + 2 * n, 0.0F);
  const float sr = static_cast<float>(_sample_rate);
  // The fades move linearly, so the pause reaches silence in exactly PAUSE_FADE_SECONDS.
  const float duck_step = static_cast<float>(n) / (PAUSE_FADE_SECONDS * sr);
  _duck = _paused ? std::max(0.0F, _duck - duck_step) : std::min(1.0F, _duck + duck_step);
  const float mute_step = static_cast<float>(n) / (MUTE_FADE_SECONDS * sr);
  _mute = _muted ? std::max(0.0F, _mute - mute_step) : std::min(1.0F, _mute + mute_step);
  _scene_now += (_scene_level - _scene_now) * _glide;
  // Copied before the targets are recomputed: each voice ramps from the old bus gain to the new
  // one across the block, so a level change makes no step.
  std::array<float, BUS_COUNT> start = _bus_now;
  for (int b = 0; b < BUS_COUNT; ++b) _bus_now[static_cast<std::size_t>(b)] = _bus_target(b);

  const float hold_decay = std::exp(-static_cast<float>(n) / (0.3F * sr));
  const float inv_n = 1.0F / static_cast<float>(n);
  for (Slot& s : _slots) {
    if (s.id == 0) continue;
    const std::size_t bus = static_cast<std::size_t>(s.bus);
    const float g0 = s.gain * start[bus];
    float l0 = 0.0F, r0 = 0.0F;
    pan_gains(s.pan, l0, r0);
    s.gain += (s.gain_target - s.gain) * _glide;
    s.pan += (s.pan_target - s.pan) * _glide;
    const float g1 = s.gain * _bus_now[bus];
    // Exact zero is reachable because the pause and mute fades are linear and clamped. A released
    // voice has to be freed here, since no render call would come to finish its fade.
    if (g0 == 0.0F && g1 == 0.0F) {
      // Silent (paused, or faded to nothing): it waits without advancing; a released one ends.
      if (s.voice.released()) s.id = 0;
      continue;
    }
    const bool alive = s.voice.render(_mono.data(), n);
    float l1 = 0.0F, r1 = 0.0F;
    pan_gains(s.pan, l1, r1);
    // Gains and pan move linearly across the block from where the last one ended.
    l0 *= g0, r0 *= g0, l1 *= g1, r1 *= g1;
    // If n is 64, a gain going from 0.2 to 0.52 rises by 0.005 a frame, and the next block starts
    // at 0.52.
    const float dl = (l1 - l0) * inv_n, dr = (r1 - r0) * inv_n;
    const float* __restrict mono = _mono.data();
    float* __restrict dst = out;
    float gl = l0, gr = r0;
    for (int i = 0; i < n; ++i) {
      const float x = mono[i];
      dst[2 * i] += x * gl;
      dst[2 * i + 1] += x * gr;
      gl += dl;
      gr += dr;
    }
    if (!is_loop(s.voice.kind())) {
      // One-shots give way by how loud their envelope is now.
      float peak = 0.0F;
      for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(mono[i]));
      // Jumps up with a louder peak and otherwise falls to about 37 percent in 0.3 s, so a brief
      // dip between grains or notes does not make a one-shot look finished.
      s.hold = std::max(peak, s.hold * hold_decay);
    }
    if (!alive) s.id = 0;
  }
  _limiter.process(out, n);
}

std::vector<Mixer::VoiceInfo> Mixer::voices() const {
  std::vector<VoiceInfo> out;
  for (const Slot& s : _slots) {
    if (s.id == 0) continue;
    out.push_back({s.id, s.voice.kind(), s.gain_target, s.pan_target, _loudness(s), s.voice.pitch()});
  }
  return out;
}

int Mixer::active_count() const {
  int n = 0;
  for (const Slot& s : _slots) n += s.id != 0 ? 1 : 0;
  return n;
}

}  // namespace audio
