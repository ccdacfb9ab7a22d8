// Cost of the deterministic elementary functions next to the C library's, per call, over
// arguments in the ranges the game uses. Each call is independent of the previous one, so
// this measures throughput rather than latency.
#include "core/det_math.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t INPUT_COUNT = 4096;  // a power of two, small enough to stay in L1

// Fixed pseudo-random inputs in [lo, hi] (SplitMix64), the same for ours and std.
std::array<double, INPUT_COUNT> make_inputs(double lo, double hi, std::uint64_t seed) {
  std::array<double, INPUT_COUNT> inputs{};
  std::uint64_t state = seed;
  for (double& v : inputs) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    v = lo + (hi - lo) * static_cast<double>(z >> 11) * 0x1p-53;
  }
  return inputs;
}

template <class F>
void unary(benchmark::State& state, F f, double lo, double hi) {
  const auto inputs = make_inputs(lo, hi, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(inputs[i]));
    i = (i + 1) & (INPUT_COUNT - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class F>
void binary(benchmark::State& state, F f, double lo1, double hi1, double lo2, double hi2) {
  const auto first = make_inputs(lo1, hi1, 2);
  const auto second = make_inputs(lo2, hi2, 3);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(first[i], second[i]));
    i = (i + 1) & (INPUT_COUNT - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

double std_sin(double x) { return std::sin(x); }
double std_cos(double x) { return std::cos(x); }
double std_exp(double x) { return std::exp(x); }
double std_log(double x) { return std::log(x); }
double std_atan2(double y, double x) { return std::atan2(y, x); }
double std_pow(double x, double y) { return std::pow(x, y); }

}  // namespace

// Angles of a few turns either way.
BENCHMARK_CAPTURE(unary, detmath_sin, detmath::sin, -50.0, 50.0);
BENCHMARK_CAPTURE(unary, std_sin, std_sin, -50.0, 50.0);
BENCHMARK_CAPTURE(unary, detmath_cos, detmath::cos, -50.0, 50.0);
BENCHMARK_CAPTURE(unary, std_cos, std_cos, -50.0, 50.0);
// Arguments beyond 2^20 pi/2 take the Payne-Hanek reduction.
BENCHMARK_CAPTURE(unary, detmath_sin_huge, detmath::sin, 1e6, 1e22);
BENCHMARK_CAPTURE(unary, std_sin_huge, std_sin, 1e6, 1e22);
BENCHMARK_CAPTURE(binary, detmath_atan2, detmath::atan2, -10.0, 10.0, -10.0, 10.0);
BENCHMARK_CAPTURE(binary, std_atan2, std_atan2, -10.0, 10.0, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, detmath_exp, detmath::exp, -20.0, 20.0);
BENCHMARK_CAPTURE(unary, std_exp, std_exp, -20.0, 20.0);
BENCHMARK_CAPTURE(unary, detmath_log, detmath::log, 1e-3, 1e3);
BENCHMARK_CAPTURE(unary, std_log, std_log, 1e-3, 1e3);
// Generic bases and exponents; colour gamma is pow(x, 2.2) on [0, 1].
BENCHMARK_CAPTURE(binary, detmath_pow, detmath::pow, 0.0, 100.0, -4.0, 4.0);
BENCHMARK_CAPTURE(binary, std_pow, std_pow, 0.0, 100.0, -4.0, 4.0);
BENCHMARK_CAPTURE(binary, detmath_pow_gamma, detmath::pow, 0.0, 1.0, 2.2, 2.2);
BENCHMARK_CAPTURE(binary, std_pow_gamma, std_pow, 0.0, 1.0, 2.2, 2.2);
