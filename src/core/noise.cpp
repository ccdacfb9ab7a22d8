#include "core/noise.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace {

// _simplex at the two points of (x, y), step for step the same arithmetic, so bit for bit the
// same values. The caller keeps both points well inside the int32 range.
inline __m128d simplex_pair(const std::uint8_t* p, const std::uint8_t* g, __m128d x, __m128d y) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d s = _mm_mul_pd(_mm_add_pd(x, y), _mm_set1_pd(F2));
  const __m128d xs = _mm_add_pd(x, s);
  const __m128d ys = _mm_add_pd(y, s);
  // floor: truncated, then one less where truncating went up (below zero).
  const __m128i ti = _mm_cvttpd_epi32(xs);
  const __m128i tj = _mm_cvttpd_epi32(ys);
  const __m128d tid = _mm_cvtepi32_pd(ti);
  const __m128d tjd = _mm_cvtepi32_pd(tj);
  const __m128d below_i = _mm_cmplt_pd(xs, tid);
  const __m128d below_j = _mm_cmplt_pd(ys, tjd);
  const __m128d id = _mm_sub_pd(tid, _mm_and_pd(below_i, one));
  const __m128d jd = _mm_sub_pd(tjd, _mm_and_pd(below_j, one));
  const __m128d t = _mm_mul_pd(_mm_add_pd(id, jd), _mm_set1_pd(G2));
  const __m128d x0 = _mm_sub_pd(x, _mm_sub_pd(id, t));
  const __m128d y0 = _mm_sub_pd(y, _mm_sub_pd(jd, t));
  const __m128d upper = _mm_cmpgt_pd(x0, y0);
  const __m128d i1 = _mm_and_pd(upper, one);
  const __m128d j1 = _mm_sub_pd(one, i1);
  const __m128d g2 = _mm_set1_pd(G2);
  const __m128d x1 = _mm_add_pd(_mm_sub_pd(x0, i1), g2);
  const __m128d y1 = _mm_add_pd(_mm_sub_pd(y0, j1), g2);
  const __m128d x2 = _mm_add_pd(_mm_sub_pd(x0, one), _mm_set1_pd(2.0 * G2));
  const __m128d y2 = _mm_add_pd(_mm_sub_pd(y0, one), _mm_set1_pd(2.0 * G2));

  // The lattice corners of each point, as integers for the table lookups.
  alignas(16) double ia[2];
  alignas(16) double ja[2];
  alignas(16) double up[2];
  _mm_store_pd(ia, id);
  _mm_store_pd(ja, jd);
  _mm_store_pd(up, i1);
  int gi[3][2];
  for (int l = 0; l < 2; ++l) {
    const auto i = static_cast<std::int64_t>(ia[l]);
    const auto j = static_cast<std::int64_t>(ja[l]);
    const std::int64_t i1l = up[l] > 0.5 ? 1 : 0;
    const std::int64_t j1l = 1 - i1l;
    gi[0][l] = g[(i & 255) + p[j & 255]];
    gi[1][l] = g[((i + i1l) & 255) + p[(j + j1l) & 255]];
    gi[2][l] = g[((i + 1) & 255) + p[(j + 1) & 255]];
  }
  const auto kernel = [](__m128d cx, __m128d cy, const int* gl) {
    const __m128d gx = _mm_set_pd(GRAD_X[gl[1]], GRAD_X[gl[0]]);
    const __m128d gy = _mm_set_pd(GRAD_Y[gl[1]], GRAD_Y[gl[0]]);
    __m128d k = _mm_sub_pd(_mm_sub_pd(_mm_set1_pd(0.5), _mm_mul_pd(cx, cx)), _mm_mul_pd(cy, cy));
    const __m128d keep = _mm_cmpgt_pd(k, _mm_setzero_pd());
    k = _mm_mul_pd(k, k);
    const __m128d v = _mm_mul_pd(_mm_mul_pd(k, k), _mm_add_pd(_mm_mul_pd(gx, cx), _mm_mul_pd(gy, cy)));
    return _mm_and_pd(v, keep);
  };
  const __m128d sum =
      _mm_add_pd(_mm_add_pd(kernel(x0, y0, gi[0]), kernel(x1, y1, gi[1])), kernel(x2, y2, gi[2]));
  return _mm_mul_pd(_mm_set1_pd(SCALE), sum);
}

}  // namespace
#endif

void Noise::get_noise_2d_many(const double* xs, const double* ys, std::size_t count, double* out) const {
  std::size_t k = 0;
#if defined(__SSE2__)
  // Both points of a pair, at every octave, must stay where truncating to int32 is exact.
  double reach = std::fabs(_frequency);
  for (int o = 1; o < _octaves; ++o) reach *= std::fabs(_lacunarity);
  const double limit = reach > 0.0 ? 1e9 / reach : 1e300;
  for (; k + 2 <= count; k += 2) {
    if (!(std::fabs(xs[k]) < limit && std::fabs(ys[k]) < limit && std::fabs(xs[k + 1]) < limit &&
          std::fabs(ys[k + 1]) < limit)) {
      out[k] = get_noise_2d(xs[k], ys[k]);
      out[k + 1] = get_noise_2d(xs[k + 1], ys[k + 1]);
      continue;
    }
    __m128d fx = _mm_mul_pd(_mm_loadu_pd(xs + k), _mm_set1_pd(_frequency));
    __m128d fy = _mm_mul_pd(_mm_loadu_pd(ys + k), _mm_set1_pd(_frequency));
    const __m128d lacunarity = _mm_set1_pd(_lacunarity);
    __m128d sum = _mm_setzero_pd();
    double amplitude = 1.0;
    for (int o = 0; o < _octaves; ++o) {
      const __m128d v = simplex_pair(_perms[o].data(), _gradients[o].data(), fx, fy);
      sum = _mm_add_pd(sum, _mm_mul_pd(v, _mm_set1_pd(amplitude)));
      fx = _mm_mul_pd(fx, lacunarity);
      fy = _mm_mul_pd(fy, lacunarity);
      amplitude *= _gain;
    }
    _mm_storeu_pd(out + k, _mm_mul_pd(sum, _mm_set1_pd(_bounding)));
  }
#endif
  for (; k < count; ++k) out[k] = get_noise_2d(xs[k], ys[k]);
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
