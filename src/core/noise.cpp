#include "core/noise.h"

#include <algorithm>
#include <cmath>

#include "core/compat.h"
#include "core/rng.h"

namespace {

constexpr int MAX_OCTAVES = 16;

// Skew and unskew factors of the 2D simplex grid: (sqrt(3) - 1) / 2 and (3 - sqrt(3)) / 6.
constexpr double F2 = 0.36602540378443864676;
constexpr double G2 = 0.21132486540518711775;

// Twelve gradient directions; the scale below maps the summed kernels to about -1 .. 1.
constexpr double GRAD_X[12] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0};
constexpr double GRAD_Y[12] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1};
constexpr double SCALE = 70.0;

// floor of a coordinate already known to be well inside the int64 range.
inline std::int64_t fast_floor(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return v < static_cast<double>(i) ? i - 1 : i;
}

// One corner's kernel, (0.5 - x² - y²)⁴ times the gradient's dot product, or +0 where the
// corner is out of reach. Which corners reach a point is as good as random, so instead of a
// branch the kernel is worked out either way and a mask keeps it or makes it +0: bit for bit
// what the branch gives.
inline double corner(const std::uint8_t* perm, const std::uint8_t* gradients, std::int64_t i,
                     std::int64_t j, double x, double y) {
  double t = 0.5 - x * x - y * y;
  const std::uint64_t keep = 0 - static_cast<std::uint64_t>(t > 0.0);
  const int g = gradients[(i & 255) + perm[j & 255]];  // perm[...] % 12
  t *= t;
  const double kernel = t * t * (GRAD_X[g] * x + GRAD_Y[g] * y);
  return compat::bit_cast<double>(compat::bit_cast<std::uint64_t>(kernel) & keep);
}

}  // namespace

Noise::Noise(std::int64_t seed, int octaves) : _seed(seed), _octaves(std::clamp(octaves, 1, MAX_OCTAVES)) {
  _rebuild();
}

void Noise::set_seed(std::int64_t seed) {
  _seed = seed;
  _rebuild();
}

void Noise::set_octaves(int octaves) {
  _octaves = std::clamp(octaves, 1, MAX_OCTAVES);
  _rebuild();
}

void Noise::set_gain(double gain) {
  _gain = gain;
  _rebuild();
}

void Noise::_rebuild() {
  // Each octave gets its own shuffled table so the octaves do not line up with each other.
  _perms.assign(static_cast<std::size_t>(_octaves), Permutation{});
  _gradients.assign(static_cast<std::size_t>(_octaves), Permutation{});
  for (int o = 0; o < _octaves; ++o) {
    Rng rng(static_cast<std::uint64_t>(_seed) + static_cast<std::uint64_t>(o) * 0x9E3779B97F4A7C15ULL);
    Permutation& p = _perms[o];
    for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
    for (int i = 255; i > 0; --i) {
      const auto j = static_cast<int>(rng.randi_range(0, i));
      std::swap(p[i], p[j]);
    }
    std::copy(p.begin(), p.begin() + 256, p.begin() + 256);
    for (std::size_t k = 0; k < p.size(); ++k) _gradients[o][k] = static_cast<std::uint8_t>(p[k] % 12);
  }
  double amplitude = 1.0;
  double total = 0.0;
  for (int o = 0; o < _octaves; ++o) {
    total += amplitude;
    amplitude *= _gain;
  }
  _bounding = total > 0.0 ? 1.0 / total : 1.0;
}

double Noise::_simplex(const Permutation& perm, const Permutation& gradients, double x, double y) {
  // Far beyond any map (or NaN): the lattice index would not fit an integer.
  if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return 0.0;
  const double s = (x + y) * F2;
  const std::int64_t i = fast_floor(x + s);
  const std::int64_t j = fast_floor(y + s);
  const double t = static_cast<double>(i + j) * G2;
  const double x0 = x - (static_cast<double>(i) - t);
  const double y0 = y - (static_cast<double>(j) - t);
  const int i1 = x0 > y0 ? 1 : 0;
  const int j1 = 1 - i1;
  const double x1 = x0 - i1 + G2;
  const double y1 = y0 - j1 + G2;
  const double x2 = x0 - 1.0 + 2.0 * G2;
  const double y2 = y0 - 1.0 + 2.0 * G2;
  const std::uint8_t* p = perm.data();
  const std::uint8_t* g = gradients.data();
  return SCALE * (corner(p, g, i, j, x0, y0) + corner(p, g, i + i1, j + j1, x1, y1) +
                  corner(p, g, i + 1, j + 1, x2, y2));
}

double Noise::get_noise_2d(double x, double y) const {
  double fx = x * _frequency;
  double fy = y * _frequency;
  double amplitude = 1.0;
  double sum = 0.0;
  for (int o = 0; o < _octaves; ++o) {
    sum += _simplex(_perms[o], _gradients[o], fx, fy) * amplitude;
    fx *= _lacunarity;
    fy *= _lacunarity;
    amplitude *= _gain;
  }
  return sum * _bounding;
}
