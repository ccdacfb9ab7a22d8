// SoftLimiter: the last stage of the mix. A stereo-linked gain follows the peaks at once and
// recovers slowly, so the sum stays under THRESHOLD; anything still above it (never from the
// follower itself, only from its rounding) is bent softly towards 1, so the output never
// leaves [−1, 1] however many sounds pile up. Samples that are not numbers become silence.
#pragma once

namespace audio {

class SoftLimiter {
 public:
  static constexpr float THRESHOLD = 0.9F;
  static constexpr float RELEASE_SECONDS = 0.15F;

  explicit SoftLimiter(float sample_rate = 48000.0F);
  // Limits frames interleaved stereo samples in place.
  void process(float* stereo, int frames);
  // The gain applied to the latest frame (1 when nothing was loud).
  float gain() const { return _gain; }

 private:
  float _gain = 1.0F;
  float _recover = 0.0F;  // share of the gap to 1 recovered per frame
};

}  // namespace audio
