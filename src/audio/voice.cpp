/*
 * Synthesises each kind of sound sample by sample. start resets the voice, picks its inner rate
 * and presets envelopes, decays and frequencies; after that render is called block after block,
 * and _generate sends the work to the method for the kind. Those methods share a small set of
 * state (phases, filter memories, envelopes, an event timer) whose meaning differs from kind to
 * kind, so the presets in start and the generator's code belong together. Many kinds run at a half
 * or a quarter of the output rate, and render draws straight lines between their samples.
 */
#include "audio/voice.h"

#include <algorithm>
#include <cmath>

namespace audio {

alignas(64) float SINE_TABLE[SINE_TABLE_SIZE + 1];

namespace {

constexpr float TWO_PI = 6.28318530718F;

// Fills the table during static initialisation, through the constructor of SINE_TABLE_FILL;
// another file's static object that used the table in its own constructor might find it still
// zero. The loop includes SINE_TABLE_SIZE, so the extra last entry closes the turn at 2π.
struct SineTableFill {
  SineTableFill() {
    for (int i = 0; i <= SINE_TABLE_SIZE; ++i) {
      SINE_TABLE[i] = static_cast<float>(std::sin(6.283185307179586 * i / SINE_TABLE_SIZE));
    }
  }
};
const SineTableFill SINE_TABLE_FILL;

inline float wrap01(float p) { return p - std::floor(p); }
// One subtraction is enough only while inc stays between 0 and 1, a step of less than a whole
// turn; wrap01 handles larger ones.
inline float advance(float p, float inc) {
  p += inc;
  return p >= 1.0F ? p - 1.0F : p;
}
// The factor per sample that shrinks an envelope to about 37 percent in the given time: 0.025 s at
// 48000 is 1200 samples, giving about 0.99917.
inline float decay_for(float seconds, float sample_rate) { return std::exp(-1.0F / (seconds * sample_rate)); }

}  // namespace

const char* kind_name(SoundKind kind) {
  // Indexed by the enum's value, so the order must match SoundKind. A kind added there without a
  // name here would shift the names after it or leave a null entry at the end.
  static constexpr const char* NAMES[SOUND_KIND_COUNT] = {
      "ENGINE", "HORN",   "RELAY", "TICK",     "CRASH",    "SCRAPE", "SPLASH", "WHEELSPIN", "BANG",  "RUMBLE",
      "DIESEL", "HYDRAULIC", "WINCH", "WIND", "BIRDS", "CRICKETS", "OWL", "CLICK", "CHIME"};
  const int i = static_cast<int>(kind);
  return i >= 0 && i < SOUND_KIND_COUNT ? NAMES[i] : "?";
}

// Coefficient of a one-pole low-pass, z += c × (x − z). For 4000 Hz at 24000 samples a second it
// is 1 − exp(−1.047), about 0.65. The clamp holds the cutoff under half the rate. Generators also
// get a high-pass from it by subtracting the filtered noise from the noise.
float Voice::_lp_coef(float hz) const {
  const float c = 1.0F - std::exp(-TWO_PI * std::clamp(hz, 1.0F, 0.45F * _sr) * _inv_sr);
  return c;
}

// Because n enters the exponent, the glide takes the same time whatever the block length; once the
// given time has passed, about 63 percent of the gap is closed. seconds must be above zero.
float Voice::_smooth(float current, float target, float seconds, int n) const {
  const float k = 1.0F - std::exp(-static_cast<float>(n) * _inv_sr / seconds);
  return current + (target - current) * k;
}

// Counted in output samples, since render compares it with _t; the decays and event timers set
// beside it use the inner rate instead.
void Voice::_oneshot_length(float seconds) { _length = static_cast<std::uint32_t>(seconds * _out_sr); }

namespace {

// How many output samples one inner sample covers. At 48000 a step of 4 leaves 12000 inner samples
// a second, which cannot carry anything above 6000 Hz; a bird's chirp can sweep to 5000 × 1.4 =
// 7000 Hz and would not fit there. Changing a step also changes how often the once-per-block draws
// happen.
constexpr int inner_step(SoundKind kind) {
  switch (kind) {
    case SoundKind::ENGINE:
    case SoundKind::DIESEL:
    case SoundKind::WIND:
    case SoundKind::RUMBLE:
    case SoundKind::OWL:
      return 4;
    case SoundKind::CRASH:
    case SoundKind::SCRAPE:
    case SoundKind::SPLASH:
    case SoundKind::WHEELSPIN:
    case SoundKind::BANG:
    case SoundKind::HYDRAULIC:
    case SoundKind::WINCH:
    case SoundKind::BIRDS:
    case SoundKind::CRICKETS:
    case SoundKind::CHIME:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

// The whole object is replaced first, so nothing of the slot's last voice survives. The inner rate
// has to be known before the switch because the decays and gaps are computed from it.
void Voice::start(const Sound& sound, float sample_rate) {
  *this = Voice();
  _kind = sound.kind;
  _out_sr = sample_rate > 1000.0F ? sample_rate : 48000.0F;
  _out_inv_sr = 1.0F / _out_sr;
  _sub = inner_step(_kind);
  _sr = _out_sr / static_cast<float>(_sub);
  _inv_sr = 1.0F / _sr;
  // The kind enters the seed so that two kinds given the same seed draw different numbers. Later
  // draws come from this generator in a fixed order, so adding or moving one changes the rest of
  // that voice's sound.
  _rng.seed(sound.seed * 2654435761U + static_cast<std::uint32_t>(sound.kind) * 97U + 1U);
  _pitch = _pitch_target = sound.pitch;
  _param = _param_target = sound.param;
  for (float& p : _ph) p = _rng.unit();
  const float sr = _sr;
  switch (_kind) {
    case SoundKind::ENGINE:
      if (_pitch <= 0.0F) _pitch = _pitch_target = 40.0F;
      break;
    case SoundKind::HORN:
      if (_pitch <= 0.0F) _pitch = _pitch_target = 420.0F;
      _oneshot_length(std::clamp(_param > 0.0F ? _param : 0.35F, 0.05F, 3.0F));
      break;
    case SoundKind::RELAY:
      _oneshot_length(0.2F);
      _env = {1.0F, 1.0F, 0.0F, 0.0F};
      _dec = {decay_for(0.025F, sr), decay_for(0.004F, sr), 0.0F, 0.0F};
      _freq[0] = 140.0F;
      break;
    case SoundKind::TICK:
      _oneshot_length(0.06F);
      _env = {1.0F, 1.0F, 0.0F, 0.0F};
      _dec = {decay_for(0.005F, sr), decay_for(0.0015F, sr), 0.0F, 0.0F};
      _freq[0] = 2600.0F;
      break;
    case SoundKind::CRASH: {
      _oneshot_length(2.2F);
      _env = {1.0F, 1.0F, 1.0F, 1.0F};
      // Envelopes 0 to 3 serve the thump, the crunch, the lowest metal mode and the two upper
      // modes together, in the order _crash reads them.
      _dec = {decay_for(0.15F, sr), decay_for(0.3F, sr), decay_for(0.45F, sr), decay_for(0.45F, sr)};
      const float base = _rng.range(380.0F, 520.0F);
      _freq = {70.0F, base, base * 2.76F, base * 5.4F};
      _gap = static_cast<std::int32_t>(0.04F * sr);
      break;
    }
    case SoundKind::SCRAPE:
      _oneshot_length(1.0F);
      break;
    case SoundKind::SPLASH:
      _oneshot_length(1.4F);
      _env = {1.0F, 0.0F, 0.0F, 0.0F};
      _dec = {decay_for(0.35F, sr), 0.0F, 0.0F, 0.0F};
      _gap = static_cast<std::int32_t>(0.2F * sr);
      break;
    case SoundKind::WHEELSPIN:
      _oneshot_length(1.6F);
      break;
    case SoundKind::BANG: {
      _oneshot_length(0.7F);
      _env = {1.0F, 1.0F, 1.0F, 1.0F};
      _dec = {decay_for(0.07F, sr), decay_for(0.035F, sr), decay_for(0.18F, sr), decay_for(0.12F, sr)};
      const float ring = _rng.range(650.0F, 800.0F);
      _freq = {95.0F, 0.0F, ring, ring * 2.43F};
      break;
    }
    case SoundKind::RUMBLE:
      _oneshot_length(4.0F);
      _gap = static_cast<std::int32_t>(0.1F * sr);
      break;
    case SoundKind::WINCH:
      _gap = 0;
      break;
    case SoundKind::BIRDS:
      _gap = static_cast<std::int32_t>(_rng.range(0.05F, 0.8F) * sr);
      break;
    case SoundKind::CRICKETS:
      _freq[0] = _rng.range(4300.0F, 5000.0F);
      _gap = static_cast<std::int32_t>(_rng.range(0.0F, 0.5F) * sr);
      break;
    case SoundKind::OWL:
      _oneshot_length(2.0F);
      _freq[0] = _rng.range(350.0F, 400.0F);
      break;
    case SoundKind::CLICK:
      _oneshot_length(0.04F);
      _env = {1.0F, 1.0F, 0.0F, 0.0F};
      _dec = {decay_for(0.004F, sr), decay_for(0.0008F, sr), 0.0F, 0.0F};
      _freq[0] = 1700.0F;
      break;
    case SoundKind::CHIME: {
      _oneshot_length(1.2F);
      const float f = _pitch > 0.0F ? _pitch : 1046.5F;
      _freq = {f, f * 1.5F, f * 2.0F, 0.0F};
      _env = {1.0F, 0.7F, 0.4F, 0.0F};
      _dec = {decay_for(0.45F, sr), decay_for(0.3F, sr), decay_for(0.18F, sr), 0.0F};
      break;
    }
    default:
      break;
  }
}

// Sets targets only: _engine glides to both, _diesel and _hydraulic to the param, and the other
// kinds ignore them. A pitch of 0 or less keeps the old target, but param is replaced in any case,
// so a caller has to pass it again to keep it.
void Voice::set_pitch_param(float pitch, float param) {
  if (pitch > 0.0F) _pitch_target = pitch;
  _param_target = param;
}

// Of several releases the quickest wins, so a later, longer fade cannot stretch one already
// running. A fade of 0.05 s at 48000 takes 2400 steps, and 0 s becomes a single step.
void Voice::release(float seconds) {
  if (_ended) return;
  const float samples = std::max(1.0F, seconds * _out_sr);
  const float step = 1.0F / samples;
  if (_release_step <= 0.0F || step > _release_step) _release_step = step;
}

void Voice::_generate(float* __restrict out, int n) {
  const std::uint32_t start = _ti;
  switch (_kind) {
    case SoundKind::ENGINE: _engine(out, n); break;
    case SoundKind::HORN: _horn(out, n); break;
    case SoundKind::RELAY: _relay(out, n); break;
    case SoundKind::TICK: _tick(out, n); break;
    case SoundKind::CRASH: _crash(out, n); break;
    case SoundKind::SCRAPE: _scrape(out, n); break;
    case SoundKind::SPLASH: _splash(out, n); break;
    case SoundKind::WHEELSPIN: _wheelspin(out, n); break;
    case SoundKind::BANG: _bang(out, n); break;
    case SoundKind::RUMBLE: _rumble(out, n); break;
    case SoundKind::DIESEL: _diesel(out, n); break;
    case SoundKind::HYDRAULIC: _hydraulic(out, n); break;
    case SoundKind::WINCH: _winch(out, n); break;
    case SoundKind::WIND: _wind(out, n); break;
    case SoundKind::BIRDS: _birds(out, n); break;
    case SoundKind::CRICKETS: _crickets(out, n); break;
    case SoundKind::OWL: _owl(out, n); break;
    case SoundKind::CLICK: _click(out, n); break;
    case SoundKind::CHIME: _chime(out, n); break;
    default: std::fill(out, out + n, 0.0F); break;
  }
  _ti = start + static_cast<std::uint32_t>(n);
}

// Writes n samples and returns false once the voice has ended, which is the caller's sign to free
// it; the samples of that last call still count. A request above BLOCK is cut to BLOCK.
bool Voice::render(float* out, int n) {
  n = std::clamp(n, 0, BLOCK);
  if (_ended) {
    std::fill(out, out + n, 0.0F);
    return false;
  }
  if (_sub == 1) {
    _generate(out, n);
  } else {
    // Straight lines between inner samples, made a whole block at a time so that the
    // per-block work (filter coefficients, glides) is shared by many output samples.
    const float step = 1.0F / static_cast<float>(_sub);
    for (int i = 0; i < n; ++i) {
      if (_sub_phase == 0) {
        // _inner_pos and _sub_phase live on between calls, so render may stop in the middle of an
        // inner block or between two inner samples and go on there next time.
        if (_inner_pos >= BLOCK) {
          _generate(_inner.data(), BLOCK);
          _inner_pos = 0;
        }
        _sub_prev = _sub_cur;
        _sub_cur = _inner[static_cast<std::size_t>(_inner_pos++)];
      }
      out[i] = _sub_prev + (_sub_cur - _sub_prev) * (static_cast<float>(_sub_phase) * step);
      _sub_phase = _sub_phase + 1 == _sub ? 0 : _sub_phase + 1;
    }
  }
  // The end of a one-shot, and the release fade.
  int live = n;
  // A _length of 0 means the voice has no end of its own. Otherwise the last block is cut short:
  // with _length 1920, _t 1900 and n 32, only 20 samples are kept and the rest is zeroed below.
  if (_length > 0) {
    if (_t >= _length) {
      live = 0;
    } else if (_t + static_cast<std::uint32_t>(n) > _length) {
      live = static_cast<int>(_length - _t);
    }
  }
  if (_release_step > 0.0F) {
    for (int i = 0; i < live; ++i) {
      _release_gain -= _release_step;
      if (_release_gain <= 0.0F) {
        _release_gain = 0.0F;
        live = i;
        break;
      }
      out[i] *= _release_gain;
    }
  }
  std::fill(out + live, out + n, 0.0F);
  _t += static_cast<std::uint32_t>(n);
  // Checked after _t has moved on, so a one-shot that ends exactly with the block reports it in
  // this call instead of one silent call later.
  if (live < n || (_length > 0 && _t >= _length)) _ended = true;
  return !_ended;
}

// --- traffic ---------------------------------------------------------------------------------

void Voice::_engine(float* __restrict out, int n) {
  // Sawtooth firing through two low-pass poles; more cars add two detuned partners, so a
  // queue beats like many engines in one voice.
  _pitch = _smooth(_pitch, _pitch_target, 0.15F, n);
  _param = _smooth(_param, _param_target, 0.3F, n);
  const float inc = _pitch * _inv_sr;
  // One car gives 0, four or more give the full 0.8; 2.5 cars give 0.4.
  const float crowd = std::clamp((_param - 1.0F) / 3.0F, 0.0F, 1.0F) * 0.8F;
  const float a = _lp_coef(120.0F + 5.0F * _pitch);
  // At full crowd the main tone and its two partners can add up to 2.6 times one amplitude, so the
  // level is divided by that sum.
  const float norm = 1.4F / (1.0F + 2.0F * crowd);
  float p0 = _ph[0], p1 = _ph[1], p2 = _ph[2], z0 = _z[0], z1 = _z[1];
  for (int i = 0; i < n; ++i) {
    p0 = advance(p0, inc);
    // At 40 Hz the partners run about 0.55 Hz above and below, so each beats against the main tone
    // roughly every two seconds.
    p1 = advance(p1, inc * 1.0137F);
    p2 = advance(p2, inc * 0.9861F);
    const float s = (2.0F * p0 - 1.0F) + crowd * ((2.0F * p1 - 1.0F) + (2.0F * p2 - 1.0F)) + 0.35F * _rng.bipolar();
    z0 += a * (s - z0);
    z1 += a * (z0 - z1);
    out[i] = z1 * norm;
  }
  // The loop works on local copies; leaving one out here would restart its phase or filter from
  // the old value in the next block, which can be heard as a click.
  _ph[0] = p0, _ph[1] = p1, _ph[2] = p2, _z[0] = z0, _z[1] = z1;
}

void Voice::_horn(float* __restrict out, int n) {
  // Two square waves a major third apart, softened by two poles; a short attack with a
  // little upward bend and a release at the end of the blast.
  const float attack = 0.008F * _sr;
  const float fall = 0.04F * _sr;
  const float bend = 1.0F - 0.03F * std::exp(-_seconds() / 0.03F);
  const float inc0 = _pitch * bend * _inv_sr;
  const float inc1 = inc0 * 1.26F;
  const float a = _lp_coef(2200.0F);
  const float b = _lp_coef(3500.0F);
  const float len = static_cast<float>(_length);
  float p0 = _ph[0], p1 = _ph[1], z0 = _z[0], z1 = _z[1];
  for (int i = 0; i < n; ++i) {
    // Sets _t, the output sample count, against _length; that fits because the horn runs with a
    // step of 1. _relay depends on the same thing.
    const float t = static_cast<float>(_t + static_cast<std::uint32_t>(i));
    const float env = std::min({1.0F, t / attack, std::max(0.0F, (len - t) / fall)});
    p0 = advance(p0, inc0);
    p1 = advance(p1, inc1);
    const float s = (p0 < 0.5F ? 1.0F : -1.0F) + 0.8F * (p1 < 0.5F ? 1.0F : -1.0F);
    z0 += a * (s - z0);
    z1 += b * (z0 - z1);
    out[i] = 0.5F * z1 * env;
  }
  _ph[0] = p0, _ph[1] = p1, _z[0] = z0, _z[1] = z1;
}

// --- the site --------------------------------------------------------------------------------

void Voice::_relay(float* __restrict out, int n) {
  // A falling thump and a bright click, and the armature's softer second click.
  const std::uint32_t second = static_cast<std::uint32_t>(0.035F * _sr);
  const float hp = _lp_coef(1500.0F);
  for (int i = 0; i < n; ++i) {
    if (_t + static_cast<std::uint32_t>(i) == second) {
      _env[1] = 0.5F;
      // By 0.035 s the thump has fallen to about 0.25, so the second click lifts it back to 0.4;
      // max keeps it from being lowered.
      _env[0] = std::max(_env[0], 0.4F);
    }
    _freq[0] = 80.0F + (_freq[0] - 80.0F) * 0.9995F;
    _ph[0] = advance(_ph[0], _freq[0] * _inv_sr);
    const float noise = _rng.bipolar();
    _z[0] += hp * (noise - _z[0]);
    out[i] = 0.8F * sine01(_ph[0]) * _env[0] + 0.6F * (noise - _z[0]) * _env[1];
    _env[0] *= _dec[0];
    _env[1] *= _dec[1];
  }
}

void Voice::_tick(float* __restrict out, int n) { _tone_and_hiss(out, n, 3000.0F, 0.5F, 0.3F); }

void Voice::_diesel(float* __restrict out, int n) {
  // A pulse train at the firing rate with a burst of hiss on each stroke, through two poles
  // that open as it revs.
  _param = _smooth(_param, std::clamp(_param_target, 0.0F, 1.0F), 0.3F, n);
  const float rev = _param;
  const float inc = (18.0F + 22.0F * rev) * _inv_sr;
  const float a = _lp_coef(180.0F + 700.0F * rev);
  const float amp = 0.9F * (0.7F + 0.3F * rev);
  float p0 = _ph[0], z0 = _z[0], z1 = _z[1];
  for (int i = 0; i < n; ++i) {
    p0 = advance(p0, inc);
    // The negative part balances the pulse: 0.18 × 1 − 0.82 × 0.22 is almost 0, so the train
    // carries hardly any constant offset.
    const float stroke = p0 < 0.18F ? 1.0F : -0.22F;
    const float hiss = p0 < 0.3F ? 0.4F * _rng.bipolar() : 0.0F;
    z0 += a * (stroke + hiss - z0);
    z1 += a * (z0 - z1);
    out[i] = amp * z1;
  }
  _ph[0] = p0, _z[0] = z0, _z[1] = z1;
}

void Voice::_hydraulic(float* __restrict out, int n) {
  // A triangle whine with a slow vibrato and a hiss of oil, rising with the strain.
  _param = _smooth(_param, std::clamp(_param_target, 0.0F, 1.0F), 0.2F, n);
  _ph[1] = wrap01(_ph[1] + 5.5F * static_cast<float>(n) * _inv_sr);
  const float vibrato = 1.0F + 0.006F * sine01(_ph[1]);
  const float inc = (480.0F + 220.0F * _param) * vibrato * _inv_sr;
  const float lp = _lp_coef(3000.0F);
  const float hp = _lp_coef(2500.0F);
  const float amp = 0.45F * (0.4F + 0.6F * _param);
  float p0 = _ph[0], z0 = _z[0], z1 = _z[1];
  for (int i = 0; i < n; ++i) {
    p0 = advance(p0, inc);
    const float tri = 4.0F * std::fabs(p0 - 0.5F) - 1.0F;
    const float noise = _rng.bipolar();
    z1 += hp * (noise - z1);
    z0 += lp * (tri + 0.25F * (noise - z1) - z0);
    out[i] = amp * z0;
  }
  _ph[0] = p0, _z[0] = z0, _z[1] = z1;
}

void Voice::_winch(float* __restrict out, int n) {
  // The motor's whine and the ratchet's clicks, about sixteen a second.
  const float inc = 150.0F * _inv_sr;
  const float a = _lp_coef(900.0F);
  const float hp = _lp_coef(2000.0F);
  const std::int32_t period = static_cast<std::int32_t>(0.06F * _sr);
  const float click_decay = std::exp(-1.0F / (0.0025F * _sr));
  float p0 = _ph[0], z0 = _z[0], z1 = _z[1];
  for (int i = 0; i < n; ++i) {
    if (--_gap <= 0) {
      _gap = period;
      _env[0] = 1.0F;
    }
    p0 = advance(p0, inc);
    // Adds the octave; the doubled phase is folded back by hand to stay under 1, so 0.7 becomes
    // 0.4.
    const float motor = (2.0F * p0 - 1.0F) + 0.5F * sine01(p0 < 0.5F ? 2.0F * p0 : 2.0F * p0 - 1.0F);
    z0 += a * (motor - z0);
    const float noise = _rng.bipolar();
    z1 += hp * (noise - z1);
    out[i] = 0.35F * z0 + 0.6F * (noise - z1) * _env[0];
    _env[0] *= click_decay;
  }
  _ph[0] = p0, _z[0] = z0, _z[1] = z1;
}

// --- events ----------------------------------------------------------------------------------

void Voice::_crash(float* __restrict out, int n) {
  // A falling thump, a crunch of noise whose brightness closes down, three bar modes of bent
  // metal ringing, and breaking glass: grains of high tinkle and hiss that thin out.
  const float t = _seconds();
  const float crunch_a = _lp_coef(700.0F + 6300.0F * std::exp(-t / 0.15F));
  const float grit = 0.4F + _rng.unit();  // per block: the crunch's gritty texture
  const float glass_hp = _lp_coef(4000.0F);
  // Falls under the 0.01 limit tested below at about 1.88 s, after which no new grain starts.
  const float glass_env = t < 0.04F ? 0.0F : std::exp(-(t - 0.04F) / 0.4F);
  for (int i = 0; i < n; ++i) {
    _freq[0] = 38.0F + (_freq[0] - 38.0F) * 0.99974F;
    _ph[0] = advance(_ph[0], _freq[0] * _inv_sr);
    _ph[1] = advance(_ph[1], _freq[1] * _inv_sr);
    _ph[2] = advance(_ph[2], _freq[2] * _inv_sr);
    _ph[3] = advance(_ph[3], _freq[3] * _inv_sr);
    const float noise = _rng.bipolar();
    _z[0] += crunch_a * (noise - _z[0]);
    const float metal = 0.18F * (sine01(_ph[1]) * _env[2] + sine01(_ph[2]) * _env[3] + sine01(_ph[3]) * _env[3] * 0.7F);
    float glass = 0.0F;
    if (_ev_left > 0) {
      --_ev_left;
      _walk = advance(_walk, _ev_freq * _inv_sr);  // the grain's tinkle phase
      _z[1] += glass_hp * (noise - _z[1]);
      const float grain = static_cast<float>(_ev_left) / static_cast<float>(_ev_len);
      glass = _ev_amp * grain * (0.6F * sine01(_walk) + 0.5F * (noise - _z[1]));
    } else if (--_gap <= 0 && glass_env > 0.01F) {
      _ev_len = _ev_left = static_cast<std::int32_t>(_rng.range(0.004F, 0.02F) * _sr);
      _ev_freq = _rng.range(3000.0F, 8000.0F);
      _ev_amp = 0.5F * glass_env * _rng.range(0.4F, 1.0F);
      // The factor thins the grains out: at 1 s the waits are five times as long, 0.01 to 0.2 s.
      // They are counted between grains, since _gap stands still while one sounds.
      _gap = static_cast<std::int32_t>(_rng.range(0.002F, 0.04F) * (1.0F + 4.0F * t) * _sr);
    }
    out[i] = 0.7F * sine01(_ph[0]) * _env[0] + 0.6F * grit * _z[0] * _env[1] + metal + glass;
    _env[0] *= _dec[0];
    _env[1] *= _dec[1];
    _env[2] *= _dec[2];
    _env[3] *= _dec[3];
  }
}

void Voice::_scrape(float* __restrict out, int n) {
  // Band-passed noise under a jittering pressure, over a low drag of the underbody.
  const float t = _seconds();
  if (_rng.unit() < 0.08F) _walk_target = _rng.range(0.2F, 1.0F);
  _walk = _smooth(_walk, _walk_target, 0.02F, n);
  // Full until 0.5 s, then straight down to 0 at 1 s, the length given in start; the two have to
  // change together. _wheelspin and _rumble fade towards their own lengths in the same way.
  const float env = std::min(1.0F, t / 0.03F) * (t < 0.5F ? 1.0F : std::max(0.0F, (1.0F - t) / 0.5F));
  const float f = 900.0F + 500.0F * _walk;
  // tan bends the centre frequency so that the digital filter peaks at f itself; f has to stay
  // under half the inner rate.
  const float g = std::tan(3.14159265F * f * _inv_sr);
  const float k = 1.0F / 2.5F;  // 1 / Q
  const float a1 = 1.0F / (1.0F + g * (g + k));
  const float low = _lp_coef(200.0F);
  for (int i = 0; i < n; ++i) {
    const float noise = _rng.bipolar();
    // State-variable band-pass (trapezoidal).
    const float v3 = noise - _z[1];
    const float v1 = a1 * (_z[0] + g * v3);
    const float v2 = _z[1] + g * v1;
    _z[0] = 2.0F * v1 - _z[0];
    _z[1] = 2.0F * v2 - _z[1];
    _z[2] += low * (noise - _z[2]);
    out[i] = env * (1.1F * v1 * _walk + 0.9F * _z[2]);
  }
}

void Voice::_splash(float* __restrict out, int n) {
  // A burst of noise closing down from bright to dull, then bubbles rising in pitch.
  const float t = _seconds();
  const float a = _lp_coef(300.0F + 5700.0F * std::exp(-t / 0.3F));
  const float attack = std::min(1.0F, t / 0.005F);
  for (int i = 0; i < n; ++i) {
    const float noise = _rng.bipolar();
    _z[0] += a * (noise - _z[0]);
    _z[1] += a * (_z[0] - _z[1]);
    float bubble = 0.0F;
    if (_ev_left > 0) {
      --_ev_left;
      _ev_freq *= _ev_sweep;
      _ph[1] = advance(_ph[1], _ev_freq * _inv_sr);
      bubble = _ev_amp * sine01(_ph[1]) * static_cast<float>(_ev_left) / static_cast<float>(_ev_len);
    } else if (--_gap <= 0) {
      _ev_len = _ev_left = static_cast<std::int32_t>(0.03F * _sr);
      _ev_freq = _rng.range(400.0F, 1200.0F);
      // The factor per sample whose product over the whole bubble is 1.5, so a bubble starting at
      // 600 Hz ends at 900 Hz.
      _ev_sweep = std::exp(std::log(1.5F) / static_cast<float>(_ev_len));
      _ev_amp = 0.3F * _env[0] + 0.05F;
      _gap = static_cast<std::int32_t>(_rng.range(0.02F, 0.08F) * _sr);
    }
    out[i] = 1.5F * _z[1] * _env[0] * attack + bubble;
    _env[0] *= _dec[0];
  }
}

void Voice::_wheelspin(float* __restrict out, int n) {
  // An engine revving up against nothing while the lugs fling mud.
  const float t = _seconds();
  const float f = 70.0F + 80.0F * std::min(1.0F, t / 1.0F);
  const float inc = f * _inv_sr;
  const float env = std::min(1.0F, t / 0.1F) * std::min(1.0F, std::max(0.0F, (1.6F - t) / 0.3F));
  const float a = _lp_coef(600.0F);
  const float b = _lp_coef(500.0F);
  const float lug_inc = 11.0F * _inv_sr;
  for (int i = 0; i < n; ++i) {
    _ph[0] = advance(_ph[0], inc);
    _ph[1] = advance(_ph[1], lug_inc);
    _z[0] += a * ((2.0F * _ph[0] - 1.0F) - _z[0]);
    const float noise = _rng.bipolar();
    _z[1] += b * (noise - _z[1]);
    _z[2] += b * (_z[1] - _z[2]);
    const float lugs = 0.5F + 0.5F * sine01(_ph[1]);
    // The difference of the two filter stages drops the deepest rumble and leaves noise around 500
    // Hz; the lugs swell it 11 times a second between nothing and full.
    out[i] = env * (0.6F * _z[0] + 3.0F * (_z[1] - _z[2]) * lugs);
  }
}

// A thump sliding from 95 towards 50 Hz, a short burst of noise and two ringing tones. Envelope 1
// belongs to the noise, which is why frequency 1 is 0 and phase 1 is not advanced.
void Voice::_bang(float* __restrict out, int n) {
  const float a = _lp_coef(4000.0F);
  for (int i = 0; i < n; ++i) {
    _freq[0] = 50.0F + (_freq[0] - 50.0F) * 0.9997F;
    _ph[0] = advance(_ph[0], _freq[0] * _inv_sr);
    _ph[2] = advance(_ph[2], _freq[2] * _inv_sr);
    _ph[3] = advance(_ph[3], _freq[3] * _inv_sr);
    const float noise = _rng.bipolar();
    _z[0] += a * (noise - _z[0]);
    out[i] = 0.8F * sine01(_ph[0]) * _env[0] + 0.7F * _z[0] * _env[1] +
             0.3F * (sine01(_ph[2]) * _env[2] + sine01(_ph[3]) * _env[3]);
    _env[0] *= _dec[0];
    _env[1] *= _dec[1];
    _env[2] *= _dec[2];
    _env[3] *= _dec[3];
  }
}

void Voice::_rumble(float* __restrict out, int n) {
  // Brown noise under a slowly heaving level, with rocks knocking in it.
  const float t = _seconds();
  const float env = std::min(1.0F, t / 0.25F) * (t < 2.0F ? 1.0F : std::max(0.0F, (4.0F - t) / 2.0F));
  if (_rng.unit() < 0.02F) _walk_target = _rng.range(0.5F, 1.0F);
  _walk = _smooth(_walk, _walk_target, 0.1F, n);
  const float a = _lp_coef(250.0F);
  const float rock_a = _lp_coef(1200.0F);
  const float rock_decay = std::exp(-1.0F / (0.015F * _sr));
  for (int i = 0; i < n; ++i) {
    const float noise = _rng.bipolar();
    // The 0.995 leak keeps the running sum bounded: with noise within ±1 it cannot pass 0.06 /
    // 0.005 = 12.
    _z[0] = 0.995F * _z[0] + 0.06F * noise;
    _z[1] += a * (_z[0] - _z[1]);
    if (--_gap <= 0) {
      _env[0] = _rng.range(0.2F, 1.0F) * env;
      _gap = static_cast<std::int32_t>(_rng.range(0.03F, 0.15F) * _sr);
    }
    _z[2] += rock_a * (noise - _z[2]);
    out[i] = env * _walk * 1.4F * _z[1] + 0.45F * _z[2] * _env[0];
    _env[0] *= rock_decay;
  }
}

// --- ambience --------------------------------------------------------------------------------

void Voice::_wind(float* __restrict out, int n) {
  // Noise through a wide band-pass whose centre and level wander with the gusts.
  if (_rng.unit() < 0.001F * static_cast<float>(n)) _walk_target = _rng.unit();
  _walk = _smooth(_walk, _walk_target, 1.2F, n);
  const float f = 350.0F + 500.0F * _walk;
  const float g = std::tan(3.14159265F * f * _inv_sr);
  const float k = 1.4F;
  const float a1 = 1.0F / (1.0F + g * (g + k));
  // The same walk raises centre and level, so a stronger gust is also brighter: from 350 Hz at
  // 0.405 up to 850 Hz at 0.9.
  const float level = 0.9F * (0.45F + 0.55F * _walk);
  for (int i = 0; i < n; ++i) {
    const float noise = _rng.bipolar();
    const float v3 = noise - _z[1];
    const float v1 = a1 * (_z[0] + g * v3);
    const float v2 = _z[1] + g * v1;
    _z[0] = 2.0F * v1 - _z[0];
    _z[1] = 2.0F * v2 - _z[1];
    out[i] = level * v1;
  }
}

void Voice::_birds(float* __restrict out, int n) {
  // Phrases of two to six chirps, each a short sine sweep, with pauses between phrases.
  for (int i = 0; i < n; ++i) {
    float s = 0.0F;
    if (_ev_left > 0) {
      // Taken before the count goes down, so a chirp begins at 0; half a turn of sine over x then
      // makes it swell and die away without a step.
      const float x = 1.0F - static_cast<float>(_ev_left) / static_cast<float>(_ev_len);
      --_ev_left;
      _ev_freq *= _ev_sweep;
      _ph[0] = advance(_ph[0], _ev_freq * _inv_sr);
      s = _ev_amp * sine01(_ph[0]) * sine01(0.5F * x);
    } else if (--_gap <= 0) {
      if (_ev_count <= 0) {
        _ev_count = static_cast<int>(_rng.range(2.0F, 7.0F));
        _ev_freq = 0.0F;
      }
      --_ev_count;
      const float len = _rng.range(0.04F, 0.14F);
      _ev_len = _ev_left = static_cast<std::int32_t>(len * _sr);
      const float f0 = _rng.range(2500.0F, 5000.0F);
      _ev_freq = f0;
      _ev_sweep = std::exp(std::log(_rng.range(0.7F, 1.4F)) / static_cast<float>(_ev_len));
      _ev_amp = _rng.range(0.25F, 0.5F);
      // _ev_count is already lowered for this chirp, so 0 means the phrase's last one and the long
      // pause follows.
      _gap = static_cast<std::int32_t>((_ev_count > 0 ? _rng.range(0.03F, 0.12F) : _rng.range(0.6F, 2.5F)) * _sr);
    }
    out[i] = s;
  }
}

void Voice::_crickets(float* __restrict out, int n) {
  // A carrier near 4.6 kHz pulsed three or four times per chirp, a chirp every half second.
  const float inc = _freq[0] * _inv_sr;
  const std::int32_t pulse = static_cast<std::int32_t>(0.018F * _sr);
  const std::int32_t period = static_cast<std::int32_t>(0.032F * _sr);
  for (int i = 0; i < n; ++i) {
    _ph[0] = advance(_ph[0], inc);
    float s = 0.0F;
    if (_ev_left > 0) {
      const std::int32_t into = _ev_len - _ev_left;
      --_ev_left;
      // Each 32 ms period holds an 18 ms pulse and 14 ms of silence, so a chirp of four lasts 128
      // ms.
      const std::int32_t in_pulse = into % period;
      if (in_pulse < pulse) s = 0.3F * sine01(_ph[0]) * sine01(0.5F * static_cast<float>(in_pulse) / static_cast<float>(pulse));
    } else if (--_gap <= 0) {
      const int pulses = _rng.unit() < 0.5F ? 3 : 4;
      _ev_len = _ev_left = period * pulses;
      _gap = static_cast<std::int32_t>(_rng.range(0.45F, 0.7F) * _sr);
    }
    out[i] = s;
  }
}

void Voice::_owl(float* __restrict out, int n) {
  // "Hoo … hoo-hoo": three soft notes falling a little, with breath.
  static constexpr float STARTS[3] = {0.0F, 0.75F, 1.05F};
  static constexpr float LENGTHS[3] = {0.35F, 0.2F, 0.5F};
  const float breath_a = _lp_coef(800.0F);
  for (int i = 0; i < n; ++i) {
    // _ti counts inner samples and therefore goes with _inv_sr; _t counts output samples and would
    // run four times too fast here.
    const float t = static_cast<float>(_ti + static_cast<std::uint32_t>(i)) * _inv_sr;
    float env = 0.0F;
    float x = 0.0F;
    for (int k = 0; k < 3; ++k) {
      // The notes do not overlap: 0 to 0.35, 0.75 to 0.95 and 1.05 to 1.55 s. Between them env and
      // x stay 0.
      if (t >= STARTS[k] && t < STARTS[k] + LENGTHS[k]) {
        x = (t - STARTS[k]) / LENGTHS[k];
        const float e = sine01(0.5F * x);
        env = e * e;
      }
    }
    const float f = _freq[0] * (1.0F - 0.08F * x);
    _ph[0] = advance(_ph[0], f * _inv_sr);
    _z[0] += breath_a * (_rng.bipolar() - _z[0]);
    out[i] = env * (0.5F * sine01(_ph[0]) + 0.25F * _z[0]);
  }
}

// --- interface -------------------------------------------------------------------------------

void Voice::_click(float* __restrict out, int n) { _tone_and_hiss(out, n, 4000.0F, 0.5F, 0.4F); }

// A steady tone on envelope 0 and high-passed noise on envelope 1, each decaying at its own
// rate: the light's tick and the interface's click.
void Voice::_tone_and_hiss(float* __restrict out, int n, float noise_above_hz, float tone_gain, float noise_gain) {
  const float hp = _lp_coef(noise_above_hz);
  const float inc = _freq[0] * _inv_sr;
  for (int i = 0; i < n; ++i) {
    _ph[0] = advance(_ph[0], inc);
    const float noise = _rng.bipolar();
    _z[0] += hp * (noise - _z[0]);
    out[i] = tone_gain * sine01(_ph[0]) * _env[0] + noise_gain * (noise - _z[0]) * _env[1];
    _env[0] *= _dec[0];
    _env[1] *= _dec[1];
  }
}

void Voice::_chime(float* __restrict out, int n) {
  const float attack = 0.004F * _sr;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(_ti + static_cast<std::uint32_t>(i));
    // The envelopes start at full and the phases at random points, so without this 4 ms rise the
    // chime could begin with a click.
    const float rise = std::min(1.0F, t / attack);
    _ph[0] = advance(_ph[0], _freq[0] * _inv_sr);
    _ph[1] = advance(_ph[1], _freq[1] * _inv_sr);
    _ph[2] = advance(_ph[2], _freq[2] * _inv_sr);
    // The presets 1, 0.7 and 0.4 add up to 2.1, so the output stays within 0.63.
    out[i] = 0.3F * rise * (sine01(_ph[0]) * _env[0] + sine01(_ph[1]) * _env[1] + sine01(_ph[2]) * _env[2]);
    _env[0] *= _dec[0];
    _env[1] *= _dec[1];
    _env[2] *= _dec[2];
  }
}

}  // namespace audio
