// Coherent noise: smooth 2D simplex noise with fractal Brownian motion, sampled in two
// dimensions or along x (y = 0). Deterministic for a seed on every machine; values stay
// within about -1 .. 1.
//
// Defaults, which callers rely on when they set only a frequency: seed 0, frequency 0.01,
// fractal Brownian motion with 5 octaves, lacunarity 2.0, gain 0.5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Noise {
 public:
  Noise() { _rebuild(); }
  // The same field as a default noise given set_seed(seed) and set_octaves(octaves), with its
  // tables shuffled once instead of once a setting.
  explicit Noise(std::int64_t seed, int octaves = 5);

  void set_seed(std::int64_t seed);
  void set_frequency(double frequency) { _frequency = frequency; }
  void set_octaves(int octaves);  // 1 gives plain simplex noise
  void set_lacunarity(double lacunarity) { _lacunarity = lacunarity; }
  void set_gain(double gain);

  std::int64_t seed() const { return _seed; }
  double frequency() const { return _frequency; }
  int octaves() const { return _octaves; }
  double lacunarity() const { return _lacunarity; }
  double gain() const { return _gain; }

  double get_noise_2d(double x, double y) const;
  double get_noise_1d(double x) const { return get_noise_2d(x, 0.0); }
  // The field at count points, out[k] = get_noise_2d(xs[k], ys[k]) bit for bit, a few points
  // side by side: the lattice lookups of one point wait on memory while the others compute.
  void get_noise_2d_many(const double* xs, const double* ys, std::size_t count, double* out) const;

 private:
  using Permutation = std::array<std::uint8_t, 512>;  // doubled so lookups never wrap

  // perm: the octave's shuffled table; gradients: each of its entries modulo 12.
  static double _simplex(const Permutation& perm, const Permutation& gradients, double x, double y);
  void _rebuild();

  std::int64_t _seed = 0;
  double _frequency = 0.01;
  int _octaves = 5;
  double _lacunarity = 2.0;
  double _gain = 0.5;
  double _bounding = 1.0;            // 1 / sum of octave amplitudes
  std::vector<Permutation> _perms;      // one shuffled table per octave
  std::vector<Permutation> _gradients;  // the gradient index of each entry of _perms
};
