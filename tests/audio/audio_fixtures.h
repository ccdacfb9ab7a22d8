// Rendering helpers for the audio tests: a mixer's output over a stretch of time, and its
// peak and loudness per channel.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/mixer.h"

namespace audio_test {

// Renders seconds of the mixer in 10 ms pulls, as the device would ask.
inline std::vector<float> render_seconds(audio::Mixer& mixer, double seconds) {
  const int total = static_cast<int>(seconds * mixer.sample_rate() + 0.5);
  std::vector<float> out(static_cast<std::size_t>(total) * 2);
  const int pull = mixer.sample_rate() / 100;
  for (int done = 0; done < total;) {
    const int n = std::min(pull, total - done);
    mixer.render(n, out.data() + 2 * done);
    done += n;
  }
  return out;
}

// Channel 0 left, 1 right, -1 both.
inline double peak(const std::vector<float>& stereo, int channel = -1) {
  double p = 0.0;
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
    p = std::max(p, static_cast<double>(std::fabs(stereo[i])));
  }
  return p;
}

inline double rms(const std::vector<float>& stereo, int channel = -1) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
    sum += static_cast<double>(stereo[i]) * stereo[i];
    ++n;
  }
  return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// The frames from from_s to to_s seconds of a stereo recording.
inline std::vector<float> slice(const std::vector<float>& stereo, int rate, double from_s, double to_s) {
  const auto a = static_cast<std::size_t>(std::max(0.0, from_s) * rate) * 2;
  const auto b = std::min(stereo.size(), static_cast<std::size_t>(std::max(0.0, to_s) * rate) * 2);
  return a < b ? std::vector<float>(stereo.begin() + static_cast<std::ptrdiff_t>(a), stereo.begin() + static_cast<std::ptrdiff_t>(b))
               : std::vector<float>();
}

}  // namespace audio_test
