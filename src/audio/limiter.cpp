/*
 * Scales stereo frames in place by one gain shared by both channels, then passes each sample
 * through a curve that leaves quiet values alone and flattens loud ones below 1.
 */
#include "audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

float bend(float x) {
  // Above the threshold the curve eases towards 1 and never reaches it.
  constexpr float T = SoftLimiter::THRESHOLD;
  const float m = std::fabs(x);
  if (m <= T) return x;
  const float over = (m - T) / (1.0F - T);
  const float y = T + (1.0F - T) * std::tanh(over);
  return std::copysign(std::min(y, 0.99999F), x);
}

}  // namespace

SoftLimiter::SoftLimiter(float sample_rate)
    : _recover(1.0F - std::exp(-1.0F / (RELEASE_SECONDS * std::max(1000.0F, sample_rate)))) {}

void SoftLimiter::process(float* stereo, int frames) {
  for (int i = 0; i < frames; ++i) {
    float& l = stereo[2 * i];
    float& r = stereo[2 * i + 1];
    if (!std::isfinite(l)) l = 0.0F;
    if (!std::isfinite(r)) r = 0.0F;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    _gain += (1.0F - _gain) * _recover;
    // Cutting after the recovery step lets the loud frame itself come out at the threshold: a peak
    // of 1.8 sets the gain to 0.5.
    if (peak * _gain > THRESHOLD) _gain = THRESHOLD / peak;
    l = bend(l * _gain);
    r = bend(r * _gain);
  }
}

}  // namespace audio
