// detmath against the C library over the ranges the game uses, the IEEE special cases, the
// hardest arguments for sin/cos reduction, and pinned outputs that make any change to the
// algorithms fail loudly.
#include "core/det_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DENORM_MIN = std::numeric_limits<double>::denorm_min();
constexpr double MAX_DOUBLE = std::numeric_limits<double>::max();

// Correctly rounded pi, pi/2, pi/4, 3pi/4.
constexpr double PI = 0x1.921fb54442d18p+1;
constexpr double PI_2 = 0x1.921fb54442d18p+0;
constexpr double PI_4 = 0x1.921fb54442d18p-1;
constexpr double PI3_4 = 0x1.2d97c7f3321d2p+1;

// Number of representable doubles between a and b: 0 when equal (+0 and -0 count as equal),
// 1 for neighbours, and DBL_MAX and inf are neighbours too. Not for NaN.
std::uint64_t ulp_distance(double a, double b) {
  // Map the bit patterns onto a line that is monotonic in the value.
  const auto ordered = [](double x) {
    const auto i = std::bit_cast<std::int64_t>(x);
    return i < 0 ? -(i & std::numeric_limits<std::int64_t>::max()) : i;
  };
  const std::int64_t ia = ordered(a);
  const std::int64_t ib = ordered(b);
  return ia > ib ? static_cast<std::uint64_t>(ia) - static_cast<std::uint64_t>(ib)
                 : static_cast<std::uint64_t>(ib) - static_cast<std::uint64_t>(ia);
}

// Same value to the bit, except that any NaN matches any NaN. Unlike ==, tells -0 from +0.
bool same_value(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The tests' own generator (SplitMix64), so the sweeps stay fixed whatever happens to the
// game's Rng.
class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : _state(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1p-53; }
  // Uniform over the representable doubles in [lo, hi] (0 <= lo <= hi): every binade gets
  // about the same share, from subnormals to huge values.
  double representable(double lo, double hi) {
    const auto a = std::bit_cast<std::uint64_t>(lo);
    const auto b = std::bit_cast<std::uint64_t>(hi);
    return std::bit_cast<double>(a + next() % (b - a + 1));
  }
  double random_sign(double x) { return (next() & 1) != 0 ? -x : x; }
  std::int64_t integer(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t _state;
};

// ---------------------------------------------------------------------------------------
// Accuracy sweeps against the C library (glibc here, whose results are correctly rounded in
// all but rare cases). Ours are within one ulp of the true result, so they may differ from it
// by one ulp; atan2 by two, since y / x is rounded before the atan.
//
// How often we differ at all is checked too: that share (measured with glibc 2.36, bounds
// about a quarter above it) reflects the average error, and rises when an extra-precision
// step such as a kernel's tail correction gets lost, long before anything is an ulp out.

double ref_sin(double x) { return std::sin(x); }
double ref_cos(double x) { return std::cos(x); }
double ref_exp(double x) { return std::exp(x); }
double ref_log(double x) { return std::log(x); }
double ref_atan2(double y, double x) { return std::atan2(y, x); }
double ref_pow(double x, double y) { return std::pow(x, y); }

struct Tally {
  std::uint64_t worst = 0;
  int mismatches = 0;
  bool add(double ours, double reference) {  // true if this is a new worst case
    const std::uint64_t d = ulp_distance(ours, reference);
    if (d != 0) ++mismatches;
    if (d <= worst) return false;
    worst = d;
    return true;
  }
};

struct UnarySweep {
  const char* name;
  double (*ours)(double);
  double (*reference)(double);
  double (*sample)(Sampler&);
  int count;
  std::uint64_t max_ulps;
  double max_mismatch_percent;
};

const UnarySweep UNARY_SWEEPS[] = {
    {"sin on [-50, 50]", detmath::sin, ref_sin, [](Sampler& s) { return s.uniform(-50, 50); }, 100000, 1, 4},
    {"cos on [-50, 50]", detmath::cos, ref_cos, [](Sampler& s) { return s.uniform(-50, 50); }, 100000, 1, 4},
    {"sin on [-5000, 5000]", detmath::sin, ref_sin, [](Sampler& s) { return s.uniform(-5000, 5000); }, 30000, 1, 4},
    {"cos on [-5000, 5000]", detmath::cos, ref_cos, [](Sampler& s) { return s.uniform(-5000, 5000); }, 30000, 1, 4},
    // Every magnitude up to DBL_MAX: mostly the Payne-Hanek path.
    {"sin of any magnitude", detmath::sin, ref_sin,
     [](Sampler& s) { return s.random_sign(s.representable(0x1p-30, MAX_DOUBLE)); }, 50000, 1, 4},
    {"cos of any magnitude", detmath::cos, ref_cos,
     [](Sampler& s) { return s.random_sign(s.representable(0x1p-30, MAX_DOUBLE)); }, 50000, 1, 4},
    // The whole finite range, subnormal results and the overflow edge included.
    {"exp on [-745.2, 709.8]", detmath::exp, ref_exp, [](Sampler& s) { return s.uniform(-745.2, 709.8); }, 100000, 1, 12},
    {"exp on [-1, 1]", detmath::exp, ref_exp, [](Sampler& s) { return s.uniform(-1, 1); }, 30000, 1, 12},
    {"log on (0, 1e300]", detmath::log, ref_log, [](Sampler& s) { return s.representable(DENORM_MIN, 1e300); }, 100000, 1, 0.5},
    {"log on [0.5, 2]", detmath::log, ref_log, [](Sampler& s) { return s.uniform(0.5, 2); }, 30000, 1, 9.5},
};

TEST(DetMath, UnaryFunctionsMatchTheCLibrary) {
  for (const UnarySweep& sweep : UNARY_SWEEPS) {
    Sampler sampler(0x5eed0001);
    Tally tally;
    double worst_x = 0;
    for (int i = 0; i < sweep.count; ++i) {
      const double x = sweep.sample(sampler);
      if (tally.add(sweep.ours(x), sweep.reference(x))) worst_x = x;
    }
    EXPECT_LE(tally.worst, sweep.max_ulps) << sweep.name << ": worst at x = " << std::hexfloat << worst_x << ", ours "
                                           << sweep.ours(worst_x) << ", reference " << sweep.reference(worst_x);
    EXPECT_LE(100.0 * tally.mismatches / sweep.count, sweep.max_mismatch_percent) << sweep.name;
  }
}

struct BinarySweep {
  const char* name;
  double (*ours)(double, double);
  double (*reference)(double, double);
  std::pair<double, double> (*sample)(Sampler&);
  int count;
  std::uint64_t max_ulps;
  double max_mismatch_percent;
};

const BinarySweep BINARY_SWEEPS[] = {
    {"atan2 on [-10, 10]^2", detmath::atan2, ref_atan2,
     [](Sampler& s) { return std::pair{s.uniform(-10, 10), s.uniform(-10, 10)}; }, 100000, 2, 21},
    // Ratios from 2^-2000 to 2^2000 in all four quadrants, including the shortcuts for
    // |y / x| beyond 2^60 either way.
    {"atan2 of any magnitudes", detmath::atan2, ref_atan2,
     [](Sampler& s) {
       return std::pair{s.random_sign(s.representable(1e-300, 1e300)), s.random_sign(s.representable(1e-300, 1e300))};
     },
     100000, 2, 1.3},
    // Gamma encoding and decoding of colours.
    {"pow(x, 1/2.2)", detmath::pow, ref_pow, [](Sampler& s) { return std::pair{s.uniform(0, 1), 1 / 2.2}; }, 30000, 1, 12},
    {"pow(x, 2.2)", detmath::pow, ref_pow, [](Sampler& s) { return std::pair{s.uniform(0, 1), 2.2}; }, 30000, 1, 12},
    {"pow on [1e-3, 1e3] x [-40, 40]", detmath::pow, ref_pow,
     [](Sampler& s) { return std::pair{s.representable(1e-3, 1e3), s.uniform(-40, 40)}; }, 50000, 1, 12},
    {"pow on [0.5, 2] x [-1000, 1000]", detmath::pow, ref_pow,
     [](Sampler& s) { return std::pair{s.uniform(0.5, 2), s.uniform(-1000, 1000)}; }, 50000, 1, 12},
    // All positive doubles: overflow, underflow and subnormal results.
    {"pow of any x to [-3, 3]", detmath::pow, ref_pow,
     [](Sampler& s) { return std::pair{s.representable(DENORM_MIN, MAX_DOUBLE), s.uniform(-3, 3)}; }, 50000, 1, 8.5},
    // x within 2^-20 of 1 with |y| > 2^31 takes its own logarithm; results span the range.
    {"pow near 1 to huge y", detmath::pow, ref_pow,
     [](Sampler& s) {
       return std::pair{1 + s.random_sign(s.representable(0x1p-52, 0x1p-21)), s.random_sign(s.uniform(0x1p31, 0x1p34))};
     },
     30000, 1, 6},
    {"pow of negative x to integers", detmath::pow, ref_pow,
     [](Sampler& s) { return std::pair{s.uniform(-10, 0), static_cast<double>(s.integer(-300, 300))}; }, 30000, 1, 12},
};

TEST(DetMath, BinaryFunctionsMatchTheCLibrary) {
  for (const BinarySweep& sweep : BINARY_SWEEPS) {
    Sampler sampler(0x5eed0002);
    Tally tally;
    std::pair<double, double> worst{};
    for (int i = 0; i < sweep.count; ++i) {
      const auto [a, b] = sweep.sample(sampler);
      if (tally.add(sweep.ours(a, b), sweep.reference(a, b))) worst = {a, b};
    }
    const auto [a, b] = worst;
    EXPECT_LE(tally.worst, sweep.max_ulps) << sweep.name << ": worst at (" << std::hexfloat << a << ", " << b
                                           << "), ours " << sweep.ours(a, b) << ", reference " << sweep.reference(a, b);
    EXPECT_LE(100.0 * tally.mismatches / sweep.count, sweep.max_mismatch_percent) << sweep.name;
  }
}

// Doubles next to multiples of pi/2 leave the smallest remainders, where a reduction with too
// few bits of pi/2 loses everything. Both sides of the 2^20 pi/2 switch to Payne-Hanek.
TEST(DetMath, SinCosNearMultiplesOfHalfPi) {
  Sampler sampler(0x5eed0003);
  for (int i = 0; i < 20000; ++i) {
    const auto k = static_cast<double>(i < 2000 ? i + 1 : sampler.integer(1, std::int64_t{1} << 24));
    const double multiple = k * PI_2;
    for (const double x : {std::nextafter(multiple, 0.0), multiple, std::nextafter(multiple, INF)}) {
      ASSERT_LE(ulp_distance(detmath::sin(x), std::sin(x)), 1u) << std::hexfloat << "sin(" << x << ")";
      ASSERT_LE(ulp_distance(detmath::cos(x), std::cos(x)), 1u) << std::hexfloat << "cos(" << x << ")";
    }
  }
}

// Hard arguments against correctly rounded values from 4000-bit arithmetic (mpmath).
//
// The first ones are the doubles closest to a multiple of pi/2: 6381956970095103 * 2^797
// overall (Kahan and McDonald), the others below 2^20 pi/2, found by search, where the
// remainder cancels 70 to 73 bits and the Cody-Waite reduction needs all three pieces of
// pi/2. There sin or cos is the remainder itself, so it must come out correctly rounded; one
// ulp off means bits of pi/2 went missing. (glibc 2.36 is 8 ulp off on the first one, which
// is why these are not compared against std.) Then huge arguments, within one ulp.
TEST(DetMath, SinCosOfHardArgumentsAgainstTrueValues) {
  struct Case {
    double x;
    double sin_x;
    double cos_x;
    std::uint64_t max_ulps;
  };
  const Case cases[] = {
      {6381956970095103.0 * 0x1p797, 0x1p+0, -0x1.14ae72e6ba22fp-61, 0},
      {0x1.39c6fd67805a7p+20, -0x1.988efe18ff83fp-53, 0x1p+0, 0},
      {0x1.39c6fd67805a7p+18, -0x1p+0, -0x1.988efe18ff83fp-55, 0},
      {0x1.2ed045771ed8dp+20, -0x1p+0, 0x1.898c2d2b12775p-51, 0},
      {0x1.a9adcc7f96cf0p+19, -0x1p+0, -0x1.d2a4f27e8c119p-52, 0},
      {1e6, -0x1.6664b2568d867p-2, 0x1.df9df9906d32cp-1, 1},
      {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1, 1},
      {1e300, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1, 1},
      {0x1p1023, 0x1.205248cbdb760p-1, -0x1.a719f26c232bfp-1, 1},
      {MAX_DOUBLE, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1, 1},
  };
  for (const Case& c : cases) {
    for (const double sign : {1.0, -1.0}) {
      const double x = sign * c.x;
      EXPECT_LE(ulp_distance(detmath::sin(x), sign * c.sin_x), c.max_ulps)
          << std::hexfloat << "sin(" << x << ") = " << detmath::sin(x) << ", true " << sign * c.sin_x;
      EXPECT_LE(ulp_distance(detmath::cos(x), c.cos_x), c.max_ulps)
          << std::hexfloat << "cos(" << x << ") = " << detmath::cos(x) << ", true " << c.cos_x;
    }
  }
}

// Negating the argument must mirror the result exactly, not merely to within an ulp: the
// reductions work on |x| and restore the sign, and a slip there shows up only for x < 0.
TEST(DetMath, SymmetriesHoldBitForBit) {
  Sampler sampler(0x5eed0004);
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 == 0 ? sampler.uniform(0, 100) : sampler.representable(0x1p-30, MAX_DOUBLE);
    const double y = sampler.representable(1e-300, 1e300);
    ASSERT_TRUE(same_value(detmath::sin(-x), -detmath::sin(x))) << std::hexfloat << x;
    ASSERT_TRUE(same_value(detmath::cos(-x), detmath::cos(x))) << std::hexfloat << x;
    ASSERT_TRUE(same_value(detmath::atan2(-y, x), -detmath::atan2(y, x))) << std::hexfloat << y << ", " << x;
    ASSERT_TRUE(same_value(detmath::atan2(-y, -x), -detmath::atan2(y, -x))) << std::hexfloat << y << ", " << -x;
  }
}

// ---------------------------------------------------------------------------------------
// Special values, as C99 Annex F (IEEE 754) defines them; same_value tells -0 from +0.

struct UnaryCase {
  const char* name;
  double (*f)(double);
  double x;
  double expected;
};

TEST(DetMath, UnarySpecialValues) {
  const UnaryCase cases[] = {
      {"sin", detmath::sin, 0.0, 0.0},
      {"sin", detmath::sin, -0.0, -0.0},
      {"sin", detmath::sin, DENORM_MIN, DENORM_MIN},
      {"sin", detmath::sin, -1e-300, -1e-300},
      {"sin", detmath::sin, INF, NaN},
      {"sin", detmath::sin, -INF, NaN},
      {"sin", detmath::sin, NaN, NaN},
      {"cos", detmath::cos, 0.0, 1.0},
      {"cos", detmath::cos, -0.0, 1.0},
      {"cos", detmath::cos, -DENORM_MIN, 1.0},
      {"cos", detmath::cos, INF, NaN},
      {"cos", detmath::cos, -INF, NaN},
      {"cos", detmath::cos, NaN, NaN},
      {"exp", detmath::exp, 0.0, 1.0},
      {"exp", detmath::exp, -0.0, 1.0},
      {"exp", detmath::exp, INF, INF},
      {"exp", detmath::exp, -INF, 0.0},
      {"exp", detmath::exp, NaN, NaN},
      {"exp", detmath::exp, 709.8, INF},   // just past the overflow threshold
      {"exp", detmath::exp, 1e300, INF},
      {"exp", detmath::exp, -745.2, 0.0},  // just past the underflow threshold
      {"exp", detmath::exp, -1e300, 0.0},
      {"exp", detmath::exp, -744.44007192138127, DENORM_MIN},  // log(DENORM_MIN)
      {"log", detmath::log, 1.0, 0.0},
      {"log", detmath::log, 0.0, -INF},
      {"log", detmath::log, -0.0, -INF},
      {"log", detmath::log, -1.0, NaN},
      {"log", detmath::log, -DENORM_MIN, NaN},
      {"log", detmath::log, -INF, NaN},
      {"log", detmath::log, INF, INF},
      {"log", detmath::log, NaN, NaN},
  };
  for (const UnaryCase& c : cases) {
    const double got = c.f(c.x);
    EXPECT_TRUE(same_value(got, c.expected))
        << c.name << "(" << std::hexfloat << c.x << ") = " << got << ", expected " << c.expected;
  }
}

struct BinaryCase {
  double a;
  double b;
  double expected;
};

TEST(DetMath, Atan2SpecialValues) {
  const BinaryCase cases[] = {  // {y, x, atan2(y, x)}
      {0.0, 0.0, 0.0},       {-0.0, 0.0, -0.0},    {0.0, -0.0, PI},       {-0.0, -0.0, -PI},
      {0.0, 5.0, 0.0},       {-0.0, 5.0, -0.0},    {0.0, -5.0, PI},       {-0.0, -5.0, -PI},
      {5.0, 0.0, PI_2},      {5.0, -0.0, PI_2},    {-5.0, 0.0, -PI_2},    {-5.0, -0.0, -PI_2},
      {5.0, INF, 0.0},       {-5.0, INF, -0.0},    {5.0, -INF, PI},       {-5.0, -INF, -PI},
      {INF, 5.0, PI_2},      {-INF, 5.0, -PI_2},   {INF, -5.0, PI_2},     {-INF, -5.0, -PI_2},
      {INF, INF, PI_4},      {-INF, INF, -PI_4},   {INF, -INF, PI3_4},    {-INF, -INF, -PI3_4},
      {NaN, 1.0, NaN},       {1.0, NaN, NaN},      {NaN, NaN, NaN},       {INF, NaN, NaN},
      {1.0, 1.0, PI_4},      {-1.0, -1.0, -PI3_4}, {1.0, -1.0, PI3_4},
      {1e300, 1e-300, PI_2}, {-1e300, 1e-300, -PI_2}, {1e300, -1e-300, PI_2}, {-1e300, -1e-300, -PI_2},  // |y / x| > 2^60
      {1e-300, -1e300, PI},  {-1e-300, -1e300, -PI},    // a hair from the negative axis
      {1e-300, 1e300, 0.0},  {-1e-300, 1e300, -0.0},    // underflows to zero
  };
  for (const BinaryCase& c : cases) {
    const double got = detmath::atan2(c.a, c.b);
    EXPECT_TRUE(same_value(got, c.expected))
        << "atan2(" << std::hexfloat << c.a << ", " << c.b << ") = " << got << ", expected " << c.expected;
  }
}

TEST(DetMath, PowSpecialValues) {
  constexpr double TWO53 = 0x1p53;
  const BinaryCase cases[] = {  // {x, y, pow(x, y)}
      // x^0 = 1 and 1^y = 1, even for NaN
      {NaN, 0.0, 1.0}, {NaN, -0.0, 1.0}, {INF, 0.0, 1.0}, {-INF, -0.0, 1.0}, {-3.0, 0.0, 1.0},
      {1.0, NaN, 1.0}, {1.0, INF, 1.0}, {1.0, -INF, 1.0}, {1.0, -7.5, 1.0},
      {NaN, 1.0, NaN}, {2.0, NaN, NaN}, {-1.0, NaN, NaN}, {NaN, NaN, NaN},
      // y = +-inf
      {-1.0, INF, 1.0}, {-1.0, -INF, 1.0},
      {0.5, INF, 0.0}, {-0.5, INF, 0.0}, {0.5, -INF, INF}, {-0.5, -INF, INF},
      {2.0, INF, INF}, {-2.0, INF, INF}, {2.0, -INF, 0.0}, {-2.0, -INF, 0.0},
      // x = +-0
      {0.0, -3.0, INF}, {-0.0, -3.0, -INF}, {0.0, -2.0, INF}, {-0.0, -2.0, INF}, {-0.0, -0.5, INF},
      {0.0, -INF, INF}, {-0.0, -INF, INF},
      {0.0, 3.0, 0.0}, {-0.0, 3.0, -0.0}, {-0.0, 2.0, 0.0}, {-0.0, 0.5, 0.0}, {-0.0, 2.5, 0.0}, {0.0, INF, 0.0},
      // x = +-inf
      {INF, -1.0, 0.0}, {INF, -0.5, 0.0}, {INF, 0.5, INF}, {INF, 3.0, INF},
      {-INF, 3.0, -INF}, {-INF, 2.0, INF}, {-INF, 0.5, INF}, {-INF, -3.0, -0.0}, {-INF, -2.0, 0.0}, {-INF, -0.5, 0.0},
      // negative x: integer y keeps or drops the sign, anything else is NaN
      {-2.0, 0.5, NaN}, {-8.0, 1.0 / 3.0, NaN}, {-1.0, 0.5, NaN}, {-1e-300, 2.5, NaN},
      {-1.0, 3.0, -1.0}, {-1.0, -3.0, -1.0}, {-1.0, 1e300, 1.0},
      {-1.0, 0x1p52 + 1, -1.0}, {-1.0, TWO53 - 1, -1.0}, {-1.0, TWO53, 1.0}, {-0.5, TWO53 - 1, -0.0},
      {-2.0, 3.0, -8.0}, {-2.0, 4.0, 16.0}, {-2.0, -1.0, -0.5}, {-2.0, -2.0, 0.25}, {-3.0, 5.0, -243.0},
      {-2.0, 1024.0, INF}, {-2.0, 1025.0, -INF}, {-2.0, -1073.0, -0x1p-1073}, {-2.0, -1074.0, DENORM_MIN},
      {-2.0, -1075.0, -0.0},  // -2^-1075 is halfway to -DENORM_MIN and rounds to even
      {-1.5, 0x1p40 + 1, -INF}, {-1.5, -(0x1p40 + 1), -0.0}, {-1.5, 0x1p40, INF},
      // exact results are exact
      {3.0, 20.0, 3486784401.0}, {7.0, 17.0, 232630513987207.0}, {10.0, 22.0, 1e22}, {2.0, 1023.0, 0x1p1023},
      {2.0, -1074.0, DENORM_MIN}, {2.0, 0.5, 0x1.6a09e667f3bcdp+0}, {0.25, -0.5, 2.0}, {16.0, 0.25, 2.0},
      // overflow and underflow, including |y| > 2^64 where x = 1 +- 1 ulp decides
      {2.0, 1024.0, INF}, {2.0, -1080.0, 0.0}, {1e300, 1e300, INF}, {1e-300, 1e300, 0.0},
      {1 + 0x1p-52, 0x1p66, INF}, {1 - 0x1p-53, 0x1p66, 0.0}, {1 - 0x1p-53, -0x1p66, INF},
      {-(1 + 0x1p-52), 0x1p66, INF}, {1.5, 0x1p40, INF}, {1.5, -0x1p40, 0.0},
  };
  for (const BinaryCase& c : cases) {
    const double got = detmath::pow(c.a, c.b);
    EXPECT_TRUE(same_value(got, c.expected))
        << "pow(" << std::hexfloat << c.a << ", " << c.b << ") = " << got << ", expected " << c.expected;
  }
}

// ---------------------------------------------------------------------------------------
// Pinned outputs. These are this implementation's results, recorded when it was written
// (each checked then to be within one ulp of the value from 4000-bit arithmetic, most of them
// correctly rounded). They must come out bit for bit on every compiler and platform; if one
// changes, either the algorithms were edited, which changes every level, or the build is
// contracting or reassociating floating-point operations.
TEST(DetMath, GoldenValuesAreBitExact) {
  struct Golden {
    const char* expression;
    double value;
    double expected;
  };
  const Golden golden[] = {
      {"sin(1.0)", detmath::sin(1.0), 0x1.aed548f090ceep-1},
      {"cos(0.5)", detmath::cos(0.5), 0x1.c1528065b7d5p-1},
      {"cos(1000.0)", detmath::cos(1000.0), 0x1.1ff026793f1bcp-1},
      {"sin(1e22)", detmath::sin(1e22), -0x1.b453ab76bf397p-1},
      {"atan2(1, -2)", detmath::atan2(1.0, -2.0), 0x1.56c6e7397f5aep+1},
      {"atan2(-3, -4)", detmath::atan2(-3.0, -4.0), -0x1.3fc176b7a856p+1},
      {"exp(1)", detmath::exp(1.0), 0x1.5bf0a8b14576ap+1},
      {"exp(-740)", detmath::exp(-740.0), 0x0.0000000000055p-1022},
      {"log(10)", detmath::log(10.0), 0x1.26bb1bbb55516p+1},
      {"log(1e-310)", detmath::log(1e-310), -0x1.64e69394d9508p+9},
      {"pow(2.5, 3.7)", detmath::pow(2.5, 3.7), 0x1.dac93f32d18ddp+4},
      {"pow(0.5, 1/2.2)", detmath::pow(0.5, 1 / 2.2), 0x1.75a07cfb107edp-1},
      {"pow(0.73, 2.2)", detmath::pow(0.73, 2.2), 0x1.00335ecda7dfdp-1},
  };
  for (const Golden& g : golden) {
    EXPECT_TRUE(same_value(g.value, g.expected))
        << g.expression << " = " << std::hexfloat << g.value << ", pinned " << g.expected;
  }
}

}  // namespace
