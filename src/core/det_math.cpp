// Deterministic sin, cos, atan2, exp, log and pow (see det_math.h for why we need them).
//
// The algorithms are fdlibm's (Sun's freely distributable libm, also the root of the BSD and
// musl maths libraries): reduce the argument, exactly or in extra precision, to a small
// interval, then evaluate a minimax polynomial there. Every step is an IEEE basic operation
// on doubles, an exact power-of-two scaling or a bit manipulation, so the result depends on
// the inputs alone. That holds only if the compiler evaluates each expression as written:
// no FMA contraction, no fast-math, no reassociation. The top-level CMakeLists sets
// -ffp-contract=off -fno-fast-math for every target; keep it that way.
//
// Numbers in hexadecimal float notation are the exact bit patterns of fdlibm's constants.
// Many algorithms below split a double into a "head" with the low 32 mantissa bits cleared
// and a tail, so that products of heads with short constants are exact.

#include "core/det_math.h"

#include <array>
#include <cfloat>
#include <cmath>  // std::sqrt, std::floor, std::fabs only: exactly rounded everywhere
#include <cstdint>
#include <limits>

#include "core/compat.h"

// Every double expression must be evaluated in double: not so on x87 without SSE2, whose
// 80-bit intermediates would round differently.
static_assert(std::numeric_limits<double>::is_iec559, "detmath needs IEEE 754 doubles");
static_assert(FLT_EVAL_METHOD == 0, "detmath needs double expressions evaluated in double");

namespace detmath {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;

// ---------------------------------------------------------------------------------------
// Bit access

constexpr u64 bits_of(double x) { return compat::bit_cast<u64>(x); }
constexpr double from_bits(u64 b) { return compat::bit_cast<double>(b); }

constexpr u32 high_word(double x) { return static_cast<u32>(bits_of(x) >> 32); }
constexpr u32 low_word(double x) { return static_cast<u32>(bits_of(x)); }
constexpr u32 abs_high_word(double x) { return high_word(x) & 0x7fffffffU; }
constexpr double from_words(u32 hi, u32 lo) { return from_bits((u64{hi} << 32) | lo); }

// The head of x: its top 21 significant bits, the low word cleared.
constexpr double head(double x) { return from_bits(bits_of(x) & 0xffffffff00000000ULL); }

constexpr bool sign_bit(double x) { return (bits_of(x) >> 63) != 0; }
constexpr bool is_nan(double x) { return (bits_of(x) & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL; }
constexpr bool is_inf(double x) { return (bits_of(x) & 0x7fffffffffffffffULL) == 0x7ff0000000000000ULL; }

constexpr double INF = from_bits(0x7ff0000000000000ULL);
// The result of an invalid operation (sin(inf), log(-1), ...). A fixed pattern rather than
// whatever NaN the hardware makes of inf - inf, so even NaNs agree between platforms.
constexpr double INVALID = from_bits(0x7ff8000000000000ULL);

// 2^n for n in [-1022, 1023], built directly from its exponent field.
constexpr double pow2(int n) { return from_bits(static_cast<u64>(n + 1023) << 52); }

// x * 2^n with a single rounding (scalbn). Large |n| is applied in steps so that every
// partial product is exact; for a subnormal result the steps are 2^-969 = 2^-1022 * 2^53,
// which keeps the partial product normal (for |x| >= 2^-53, true of all callers) and leaves
// the only rounding to the last multiplication.
double scale_by_pow2(double x, int n) {
  if (n > 1023) {
    x *= 0x1p1023;
    n -= 1023;
    if (n > 1023) {
      x *= 0x1p1023;
      n -= 1023;
      if (n > 1023) n = 1023;  // overflows to inf whatever x is
    }
  } else if (n < -1022) {
    x *= 0x1p-969;
    n += 969;
    if (n < -1022) {
      x *= 0x1p-969;
      n += 969;
      if (n < -1022) n = -1022;  // underflows to zero whatever x is
    }
  }
  return x * pow2(n);
}

// ---------------------------------------------------------------------------------------
// Kernels on [-pi/4, pi/4]. The argument is x + tail, |tail| < ulp(x)/2 from reduction.

// sin(x) ~ x + S1 x^3 + ... + S6 x^13, relative error of the polynomial below 2^-58.
constexpr double S1 = -0x1.5555555555549p-3;
constexpr double S2 = 0x1.111111110f8a6p-7;
constexpr double S3 = -0x1.a01a019c161d5p-13;
constexpr double S4 = 0x1.71de357b1fe7dp-19;
constexpr double S5 = -0x1.ae5e68a2b9cebp-26;
constexpr double S6 = 0x1.5d93a5acfd57cp-33;

double kernel_sin(double x, double tail, bool has_tail) {
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!has_tail) return x + v * (S1 + z * r);
  // sin(x + t) ~ sin(x) + t cos(x) ~ sin(x) + t (1 - x^2/2)
  return x - ((z * (0.5 * tail - v * r) - tail) - v * S1);
}

// cos(x) ~ 1 - x^2/2 + C1 x^4 + ... + C6 x^14, absolute error of the polynomial below 2^-58.
constexpr double C1 = 0x1.555555555554cp-5;
constexpr double C2 = -0x1.6c16c16c15177p-10;
constexpr double C3 = 0x1.a01a019cb1590p-16;
constexpr double C4 = -0x1.27e4f809c52adp-22;
constexpr double C5 = 0x1.1ee9ebdb4b1c4p-29;
constexpr double C6 = -0x1.8fae9be8838d4p-37;

double kernel_cos(double x, double tail) {
  const double z = x * x;
  double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  // (1 - w) - hz recovers the rounding error of w = 1 - x^2/2; cos(x + t) ~ cos(x) - x t
  // supplies the tail's share.
  return w + (((1.0 - w) - hz) + (z * r - x * tail));
}

// ---------------------------------------------------------------------------------------
// Argument reduction: x = n pi/2 + (hi + lo) with |hi + lo| <= ~pi/4.

struct Reduced {
  int n;  // only n mod 4 is used
  double hi;
  double lo;
};

constexpr double INV_PIO2 = 0x1.45f306dc9c883p-1;  // 53 bits of 2/pi
// pi/2 cut into three pieces of at most 32 bits, each with the rest of pi/2 as its tail.
constexpr double PIO2_1 = 0x1.921fb54400000p+0;
constexpr double PIO2_1T = 0x1.0b4611a626331p-34;
constexpr double PIO2_2 = 0x1.0b4611a600000p-34;
constexpr double PIO2_2T = 0x1.3198a2e037073p-69;
constexpr double PIO2_3 = 0x1.3198a2e000000p-69;
constexpr double PIO2_3T = 0x1.b839a252049c1p-104;

// Cody-Waite for |x| < 2^20 pi/2: n has at most 21 bits, so every n * PIO2_k is exact.
Reduced reduce_medium(double x, u32 ix) {
  const double ax = std::fabs(x);
  const int n = static_cast<int>(ax * INV_PIO2 + 0.5);
  const double fn = n;
  double r = ax - fn * PIO2_1;  // exact (Sterbenz)
  double w = fn * PIO2_1T;
  double hi = r - w;
  // Bits lost to cancellation: the exponent drop from |x| to the remainder. While it is
  // small, PIO2_1 + PIO2_1T (about 85 bits of pi/2) give a full-precision result; near a
  // multiple of pi/2 take the second piece (about 118 bits), then the third (151 bits, enough
  // for every double below 2^20 pi/2, the worst of which cancels 73 bits).
  const int x_exponent = static_cast<int>(ix >> 20);
  const auto cancelled = [&] { return x_exponent - static_cast<int>((high_word(hi) >> 20) & 0x7ff); };
  if (cancelled() > 16) {
    double t = r;
    w = fn * PIO2_2;
    r = t - w;
    w = fn * PIO2_2T - ((t - r) - w);
    hi = r - w;
    if (cancelled() > 49) {
      t = r;
      w = fn * PIO2_3;
      r = t - w;
      w = fn * PIO2_3T - ((t - r) - w);
      hi = r - w;
    }
  }
  const double lo = (r - hi) - w;
  if (sign_bit(x)) return {-n, -hi, -lo};
  return {n, hi, lo};
}

// Bits of 2/pi after the binary point, 24 to an entry: 1584 bits, enough for the largest
// double (the reduction needs about exponent + 200 of them).
constexpr std::array<i32, 66> TWO_OVER_PI = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163,
    0xABDEBB, 0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129,
    0xA73EE8, 0x8235F5, 0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C,
    0x845F8B, 0xBDF928, 0x3B1FF8, 0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF,
    0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D, 0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292,
    0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B, 0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3,
    0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880, 0x4D7327, 0x310606, 0x1556CA,
    0x73A8C9, 0x60E27B, 0xC08C6B,
};

// pi/2 cut into 24-bit pieces: PIO2_CHUNKS[k] holds bits 24k .. 24k+23.
constexpr std::array<double, 5> PIO2_CHUNKS = {
    0x1.921fb40000000p+0, 0x1.4442d00000000p-24, 0x1.8469880000000p-48,
    0x1.8cc5160000000p-72, 0x1.01b8380000000p-96,
};

// Payne-Hanek for large |x| (fdlibm's __kernel_rem_pio2 at double precision).
//
// |x| = sum x24[i] 2^(e0 - 24 i) with 24-bit integers x24[i]. Multiplying by 2/pi we skip
// the leading bits of 2/pi whose products with x are multiples of 8 (they change neither
// n mod 8 nor the fraction), and take JK + 1 further 24-bit chunks, two more than the result
// needs, so that cancellation in the fraction can be detected; when the fraction comes out
// as zero to that precision, more chunks are added and the product is redone.
//
// Returns n mod 8 and the reduced argument (for |x|) in hi + lo.
int reduce_large_kernel(const std::array<double, 3>& x24, int nx, int e0, double& hi, double& lo) {
  constexpr int JK = 4;
  constexpr int MAX_TERMS = 20;
  constexpr int TABLE_SIZE = static_cast<int>(TWO_OVER_PI.size());
  const int jx = nx - 1;
  const int jv = e0 > 3 ? (e0 - 3) / 24 : 0;  // first chunk of 2/pi that matters
  int q0 = e0 - 24 * (jv + 1);                 // exponent of q[0]

  std::array<double, MAX_TERMS> f{};   // the chunks of 2/pi in use, as doubles
  std::array<double, MAX_TERMS> q{};   // 24-bit pieces of the product, q[i] of weight 2^(q0 - 24 i)
  std::array<double, MAX_TERMS> fq{};  // the fraction times pi/2
  std::array<i32, MAX_TERMS> iq{};     // the fraction as 24-bit integers, least significant first

  for (int i = 0, j = jv - jx; i <= jx + JK; ++i, ++j) f[i] = j < 0 ? 0.0 : TWO_OVER_PI[j];
  const auto product_term = [&](int i) {
    double sum = 0.0;
    for (int j = 0; j <= jx; ++j) sum += x24[j] * f[jx + i - j];
    return sum;
  };
  for (int i = 0; i <= JK; ++i) q[i] = product_term(i);

  int jz = JK;  // index of the last term in use
  int n = 0;
  int ih = 0;   // > 0 when the fraction is >= 1/2: then 1 - fraction is used and n rounds up
  double z = 0.0;
  for (;;) {
    // Carry the q[] into 24-bit integers iq[] and their integer part z.
    z = q[jz];
    for (int i = 0, j = jz; j > 0; ++i, --j) {
      const double carry = static_cast<i32>(0x1p-24 * z);
      iq[i] = static_cast<i32>(z - 0x1p24 * carry);
      z = q[j - 1] + carry;
    }

    // n = the integer part mod 8.
    z = scale_by_pow2(z, q0);
    z -= 8.0 * std::floor(z * 0.125);
    n = static_cast<int>(z);
    z -= n;
    ih = 0;
    if (q0 > 0) {  // the lowest bits of the integer part are in iq[jz - 1]
      const i32 whole = iq[jz - 1] >> (24 - q0);
      n += whole;
      iq[jz - 1] -= whole << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }

    if (ih > 0) {  // fraction >= 1/2: take 1 - fraction
      ++n;
      bool borrow = false;
      for (int i = 0; i < jz; ++i) {
        const i32 j = iq[i];
        if (!borrow) {
          if (j != 0) {
            borrow = true;
            iq[i] = 0x1000000 - j;
          }
        } else {
          iq[i] = 0xffffff - j;
        }
      }
      if (q0 == 1) iq[jz - 1] &= 0x7fffff;
      if (q0 == 2) iq[jz - 1] &= 0x3fffff;
      if (ih == 2) {
        z = 1.0 - z;
        if (borrow) z -= scale_by_pow2(1.0, q0);
      }
    }

    // Recompute with more chunks when the leading fraction bits all cancelled.
    if (z != 0.0) break;
    i32 any = 0;
    for (int i = jz - 1; i >= JK; --i) any |= iq[i];
    if (any != 0) break;
    int k = 1;  // chunks to add
    while (k < JK && iq[JK - k] == 0) ++k;
    // Cannot trigger for doubles (their fractions of x * 2/pi start with at most 62 zero
    // bits); it only guarantees that a broken invariant cannot run past the arrays.
    if (jx + jz + k >= MAX_TERMS || jv + jz + k >= TABLE_SIZE) break;
    for (int i = jz + 1; i <= jz + k; ++i) {
      f[jx + i] = TWO_OVER_PI[jv + i];
      q[i] = product_term(i);
    }
    jz += k;
  }

  // Drop trailing zero chunks, or store the rest of z as one or two chunks.
  if (z == 0.0) {
    --jz;
    q0 -= 24;
    while (jz > 0 && iq[jz] == 0) {
      --jz;
      q0 -= 24;
    }
  } else {
    z = scale_by_pow2(z, -q0);
    if (z >= 0x1p24) {
      const double carry = static_cast<i32>(0x1p-24 * z);
      iq[jz] = static_cast<i32>(z - 0x1p24 * carry);
      ++jz;
      q0 += 24;
      iq[jz] = static_cast<i32>(carry);
    } else {
      iq[jz] = static_cast<i32>(z);
    }
  }

  // Back to doubles, then multiply by pi/2 chunk by chunk.
  double weight = scale_by_pow2(1.0, q0);
  for (int i = jz; i >= 0; --i) {
    q[i] = weight * iq[i];
    weight *= 0x1p-24;
  }
  for (int i = jz; i >= 0; --i) {
    double sum = 0.0;
    for (int k = 0; k < static_cast<int>(PIO2_CHUNKS.size()) && k <= jz - i; ++k) sum += PIO2_CHUNKS[k] * q[i + k];
    fq[jz - i] = sum;
  }

  // Sum smallest first into hi, then collect what that rounding lost into lo.
  double sum = 0.0;
  for (int i = jz; i >= 0; --i) sum += fq[i];
  hi = ih == 0 ? sum : -sum;
  sum = fq[0] - sum;
  for (int i = 1; i <= jz; ++i) sum += fq[i];
  lo = ih == 0 ? sum : -sum;
  return n & 7;
}

Reduced reduce_large(double x, u32 ix) {
  // Scale |x| to [2^23, 2^24) by rewriting its exponent, then cut it into 24-bit integers.
  const int e0 = static_cast<int>(ix >> 20) - 1046;  // ilogb(x) - 23
  double z = from_words(ix - (static_cast<u32>(e0) << 20), low_word(x));
  std::array<double, 3> x24{};
  for (int i = 0; i < 2; ++i) {
    x24[i] = static_cast<i32>(z);
    z = (z - x24[i]) * 0x1p24;
  }
  x24[2] = z;
  int nx = 3;
  while (nx > 1 && x24[nx - 1] == 0.0) --nx;
  Reduced r{};
  r.n = reduce_large_kernel(x24, nx, e0, r.hi, r.lo);
  if (sign_bit(x)) return {-r.n, -r.hi, -r.lo};
  return r;
}

// Callers handle |x| <= pi/4 and non-finite x.
Reduced reduce_pio2(double x, u32 ix) {
  if (ix < 0x413921fb) return reduce_medium(x, ix);  // |x| < 2^20 pi/2
  return reduce_large(x, ix);
}

// ---------------------------------------------------------------------------------------
// atan

// atan of the interval centres 0.5, 1, 1.5 and inf, as head + tail.
constexpr std::array<double, 4> ATAN_HI = {
    0x1.dac670561bb4fp-2, 0x1.921fb54442d18p-1, 0x1.f730bd281f69bp-1, 0x1.921fb54442d18p+0};
constexpr std::array<double, 4> ATAN_LO = {
    0x1.a2b7f222f65e2p-56, 0x1.1a62633145c07p-55, 0x1.007887af0cbbdp-56, 0x1.1a62633145c07p-54};
// atan(t) ~ t - t^3 (AT[0] + AT[1] t^2 + ... + AT[10] t^20) on |t| <= 7/16.
constexpr std::array<double, 11> AT = {
    0x1.555555555550dp-2,  -0x1.999999998ebc4p-3, 0x1.24924920083ffp-3, -0x1.c71c6fe231671p-4,
    0x1.745cdc54c206ep-4,  -0x1.3b0f2af749a6dp-4, 0x1.10d66a0d03d51p-4, -0x1.dde2d52defd9ap-5,
    0x1.97b4b24760debp-5,  -0x1.2b4442c6a6c2fp-5, 0x1.0ad3ae322da11p-6,
};

double atan(double x) {
  const u32 ix = abs_high_word(x);
  const bool negative = sign_bit(x);
  if (ix >= 0x44100000) {  // |x| >= 2^66: atan is +-pi/2 to within rounding
    if (is_nan(x)) return x + x;
    return negative ? -ATAN_HI[3] - ATAN_LO[3] : ATAN_HI[3] + ATAN_LO[3];
  }
  // Reduce to |t| <= 7/16 with atan(x) = atan(c) + atan((x - c) / (1 + c x)).
  int id = -1;
  if (ix < 0x3fdc0000) {              // |x| < 7/16: no reduction
    if (ix < 0x3e400000) return x;    // |x| < 2^-27: x^3/3 is below half an ulp
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {            // |x| < 19/16
      if (ix < 0x3fe60000) {          // 7/16 <= |x| < 11/16: c = 1/2
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {                        // 11/16 <= |x| < 19/16: c = 1
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {     // 19/16 <= |x| < 39/16: c = 3/2
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {                          // 39/16 <= |x| < 2^66: c = inf
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  // Odd and even halves of the polynomial in z, evaluated in w = z^2 for a shorter chain.
  const double s1 = z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
  const double s2 = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double r = ATAN_HI[id] - ((x * (s1 + s2) - ATAN_LO[id]) - x);
  return negative ? -r : r;
}

// ---------------------------------------------------------------------------------------
// exp and log share the split of ln 2: LN2_HI has 32 bits, so k * LN2_HI is exact for every
// k that occurs (|k| < 2^11).

constexpr double LN2_HI = 0x1.62e42fee00000p-1;
constexpr double LN2_LO = 0x1.a39ef35793c76p-33;
constexpr double INV_LN2 = 0x1.71547652b82fep+0;

// Shared by exp and pow: R(z) ~ 2 + P1 z + ... + P5 z^5 approximates r (e^r + 1)/(e^r - 1)
// on |r| <= ln2/2 with error below 2^-59.
constexpr double P1 = 0x1.555555555553ep-3;
constexpr double P2 = -0x1.6c16c16bebd93p-9;
constexpr double P3 = 0x1.1566aaf25de2cp-14;
constexpr double P4 = -0x1.bbd41c5d26bf1p-20;
constexpr double P5 = 0x1.6376972bea4d0p-25;

constexpr double EXP_OVERFLOW = 0x1.62e42fefa39efp+9;    // above: exp(x) rounds to inf
constexpr double EXP_UNDERFLOW = -0x1.74910d52d3051p+9;  // below: exp(x) rounds to 0

// log(1 + f) = 2s + s R(s^2) with s = f / (2 + f); R ~ Lg1 s^2 + ... + Lg7 s^14, error below
// 2^-58.45 on [0, 0.1716].
constexpr double LG1 = 0x1.5555555555593p-1;
constexpr double LG2 = 0x1.999999997fa04p-2;
constexpr double LG3 = 0x1.2492494229359p-2;
constexpr double LG4 = 0x1.c71c51d8e78afp-3;
constexpr double LG5 = 0x1.7466496cb03dep-3;
constexpr double LG6 = 0x1.39a09d078c69fp-3;
constexpr double LG7 = 0x1.2f112df3e5244p-3;

// ---------------------------------------------------------------------------------------
// pow: log2|x| in extra precision, times y in extra precision, then 2^that.

// log2 x = n + log2(x / bp) with bp = 1 or 1.5 picked so that |s| = |x - bp| / (x + bp) is
// small; DP = log2(bp) as head + tail.
constexpr std::array<double, 2> BP = {1.0, 1.5};
constexpr std::array<double, 2> DP_H = {0.0, 0x1.2b80340000000p-1};
constexpr std::array<double, 2> DP_L = {0.0, 0x1.cfdeb43cfd006p-27};
// (3/2)(log((1+s)/(1-s)) - 2s - (2/3)s^3) ~ L1 s^4 + ... + L6 s^14
constexpr double L1 = 0x1.3333333333303p-1;
constexpr double L2 = 0x1.b6db6db6fabffp-2;
constexpr double L3 = 0x1.55555518f264dp-2;
constexpr double L4 = 0x1.17460a91d4101p-2;
constexpr double L5 = 0x1.d864a93c9db65p-3;
constexpr double L6 = 0x1.a7e284a454eefp-3;
constexpr double LN2 = 0x1.62e42fefa39efp-1;  // ln 2, and a 21-bit head + tail of it
constexpr double LN2_H21 = 0x1.62e4300000000p-1;
constexpr double LN2_T21 = -0x1.05c610ca86c39p-29;
constexpr double CP = 0x1.ec709dc3a03fdp-1;  // 2 / (3 ln 2)
constexpr double CP_H = 0x1.ec709e0000000p-1;
constexpr double CP_L = -0x1.e2fe0145b01f5p-28;
constexpr double IVLN2 = 0x1.71547652b82fep+0;  // 1 / ln 2, and a 21-bit head + tail of it
// (fdlibm's head here has 24 bits, so its product with the up to 32-bit t below is rounded,
// an error that y > 2^31 multiplies to hundreds of ulp. With 21 bits the product is exact.)
constexpr double IVLN2_H = 0x1.7154700000000p+0;
constexpr double IVLN2_L = 0x1.94ae0bf85ddf4p-22;
// 1024 - log2(DBL_MAX + ulp/2): when y log2|x| rounds to exactly 1024, it overflows if its
// true value exceeds 1024 by more than minus this.
constexpr double OVERFLOW_MARGIN = 0x1.71547652b82fep-54;

// 0 if y is not an integer, 1 if it is odd, 2 if it is even (every |y| >= 2^53 is even).
int integer_kind(double y) {
  const double a = std::fabs(y);
  if (a >= 0x1p53) return 2;
  if (std::floor(a) != a) return 0;
  return std::floor(a * 0.5) * 2.0 == a ? 2 : 1;
}

// log2(ax) for finite ax > 0, ax != 1, as t1 + t2 with t1 a head (low word zero).
void log2_extra(double ax, bool near_one, double& t1, double& t2) {
  if (near_one) {
    // |ax - 1| <= 2^-20: the series t - t^2/2 + t^3/3 - t^4/4 suffices.
    const double t = ax - 1.0;  // exact, at most 32 significant bits
    const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    const double u = IVLN2_H * t;  // exact: 21 + 32 bits
    const double v = t * IVLN2_L - w * IVLN2;
    t1 = head(u + v);
    t2 = v - (t1 - u);
    return;
  }
  int n = 0;
  u32 ix = abs_high_word(ax);
  if (ix < 0x00100000) {  // subnormal: normalise first
    ax *= 0x1p53;
    n -= 53;
    ix = abs_high_word(ax);
  }
  n += static_cast<int>(ix >> 20) - 0x3ff;
  const u32 mantissa = ix & 0x000fffff;
  ix = mantissa | 0x3ff00000;  // ax scaled to [1, 2)
  int k = 0;
  if (mantissa <= 0x3988E) {         // < sqrt(3/2): around 1
    k = 0;
  } else if (mantissa < 0xBB67A) {   // < sqrt(3): around 1.5
    k = 1;
  } else {                           // around 2: halve and count it in n
    k = 0;
    ++n;
    ix -= 0x00100000;
  }
  ax = from_words(ix, low_word(ax));

  // ss = s_h + s_l = (ax - bp) / (ax + bp)
  const double u = ax - BP[k];
  const double v = 1.0 / (ax + BP[k]);
  const double ss = u * v;
  const double s_h = head(ss);
  // t_h + t_l = ax + bp, t_h built directly as a head
  double t_h = from_words(((ix >> 1) | 0x20000000) + 0x00080000 + (static_cast<u32>(k) << 18), 0);
  double t_l = ax - (t_h - BP[k]);
  const double s_l = v * ((u - s_h * t_h) - s_h * t_l);

  // log(ax / bp) = 2 ss + (2/3) ss^3 + r
  double s2 = ss * ss;
  double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
  r += s_l * (s_h + ss);
  s2 = s_h * s_h;
  t_h = head(3.0 + s2 + r);
  t_l = r - ((t_h - 3.0) - s2);
  // p_h + p_l = ss (3 + ss^2 + ...) = (3/2) log(ax / bp)
  const double pu = s_h * t_h;
  const double pv = s_l * t_h + t_l * ss;
  const double p_h = head(pu + pv);
  const double p_l = pv - (p_h - pu);
  // times 2 / (3 ln 2) gives log2(ax / bp)
  const double z_h = CP_H * p_h;
  const double z_l = CP_L * p_h + p_l * CP + DP_L[k];
  const double tn = n;
  t1 = head(((z_h + z_l) + DP_H[k]) + tn);
  t2 = z_l - (((t1 - tn) - DP_H[k]) - z_h);
}

}  // namespace

// ---------------------------------------------------------------------------------------

double sin(double x) {
  const u32 ix = abs_high_word(x);
  if (ix <= 0x3fe921fb) {            // |x| <~ pi/4
    if (ix < 0x3e500000) return x;   // |x| < 2^-26: x^3/6 is below half an ulp; keeps -0
    return kernel_sin(x, 0.0, false);
  }
  if (ix >= 0x7ff00000) return is_nan(x) ? x + x : INVALID;
  const Reduced r = reduce_pio2(x, ix);
  switch (r.n & 3) {
    case 0: return kernel_sin(r.hi, r.lo, true);
    case 1: return kernel_cos(r.hi, r.lo);
    case 2: return -kernel_sin(r.hi, r.lo, true);
    default: return -kernel_cos(r.hi, r.lo);
  }
}

double cos(double x) {
  const u32 ix = abs_high_word(x);
  if (ix <= 0x3fe921fb) {              // |x| <~ pi/4
    if (ix < 0x3e46a09e) return 1.0;   // |x| < 2^-27 sqrt(2): x^2/2 is below half an ulp of 1
    return kernel_cos(x, 0.0);
  }
  if (ix >= 0x7ff00000) return is_nan(x) ? x + x : INVALID;
  const Reduced r = reduce_pio2(x, ix);
  switch (r.n & 3) {
    case 0: return kernel_cos(r.hi, r.lo);
    case 1: return -kernel_sin(r.hi, r.lo, true);
    case 2: return -kernel_cos(r.hi, r.lo);
    default: return kernel_sin(r.hi, r.lo, true);
  }
}

double atan2(double y, double x) {
  constexpr double PI_O_4 = 0x1.921fb54442d18p-1;
  constexpr double PI_O_2 = 0x1.921fb54442d18p+0;
  constexpr double PI_HI = 0x1.921fb54442d18p+1;
  constexpr double PI_LO = 0x1.1a62633145c07p-53;  // pi - PI_HI
  constexpr double THREE_PI_O_4 = 0x1.2d97c7f3321d2p+1;

  if (is_nan(x) || is_nan(y)) return x + y;
  if (x == 1.0) return atan(y);
  // Quadrant: bit 0 the sign of y, bit 1 the sign of x.
  int quadrant = (sign_bit(y) ? 1 : 0) | (sign_bit(x) ? 2 : 0);

  if (y == 0.0) {
    switch (quadrant) {
      case 0:
      case 1: return y;  // atan2(+-0, +anything) = +-0
      case 2: return PI_HI;
      default: return -PI_HI;
    }
  }
  if (x == 0.0) return sign_bit(y) ? -PI_O_2 : PI_O_2;
  if (is_inf(x)) {
    if (is_inf(y)) {
      switch (quadrant) {
        case 0: return PI_O_4;
        case 1: return -PI_O_4;
        case 2: return THREE_PI_O_4;
        default: return -THREE_PI_O_4;
      }
    }
    switch (quadrant) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return PI_HI;
      default: return -PI_HI;
    }
  }
  if (is_inf(y)) return sign_bit(y) ? -PI_O_2 : PI_O_2;

  // Compare exponents first, so y / x can neither overflow nor underflow where it matters.
  const int exponent_gap = (static_cast<int>(abs_high_word(y)) - static_cast<int>(abs_high_word(x))) >> 20;
  double z = 0.0;
  if (exponent_gap > 60) {  // |y / x| > 2^60: pi/2 rounded, whatever the sign of x
    z = PI_O_2 + 0.5 * PI_LO;
    quadrant &= 1;
  } else if (sign_bit(x) && exponent_gap < -60) {  // tiny angle from the negative axis
    z = 0.0;
  } else {
    z = atan(std::fabs(y / x));
  }
  switch (quadrant) {
    case 0: return z;
    case 1: return -z;
    case 2: return PI_HI - (z - PI_LO);
    default: return (z - PI_LO) - PI_HI;
  }
}

double exp(double x) {
  const u32 hx = abs_high_word(x);
  const bool negative = sign_bit(x);

  if (hx >= 0x40862e42) {  // |x| >= 709.78: overflow, underflow or not finite
    if (is_nan(x)) return x + x;
    if (is_inf(x)) return negative ? 0.0 : x;
    if (x > EXP_OVERFLOW) return INF;
    if (x < EXP_UNDERFLOW) return 0.0;
  }

  // x = k ln2 + r with |r| <= ln2/2, r = hi - lo in extra precision.
  double hi = 0.0;
  double lo = 0.0;
  int k = 0;
  if (hx > 0x3fd62e42) {     // |x| > ln2/2
    if (hx < 0x3ff0a2b2) {   // |x| < 3 ln2/2: k = +-1
      hi = negative ? x + LN2_HI : x - LN2_HI;
      lo = negative ? -LN2_LO : LN2_LO;
      k = negative ? -1 : 1;
    } else {
      k = static_cast<int>(INV_LN2 * x + (negative ? -0.5 : 0.5));
      const double t = k;
      hi = x - t * LN2_HI;  // exact
      lo = t * LN2_LO;
    }
    x = hi - lo;
  } else if (hx < 0x3e300000) {  // |x| < 2^-28: e^x rounds to 1 + x
    return 1.0 + x;
  }

  // e^r = 1 + r + r c / (2 - c), c = r - r^2 (P1 + ... ), written to keep the rounding low.
  const double t = x * x;
  const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
  const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
  return scale_by_pow2(y, k);
}

double log(double x) {
  u32 hx = high_word(x);
  int k = 0;
  if (hx < 0x00100000 || sign_bit(x)) {  // zero, subnormal or negative
    if (((hx & 0x7fffffff) | low_word(x)) == 0) return -INF;
    if (sign_bit(x)) return is_nan(x) ? x + x : INVALID;
    x *= 0x1p54;  // subnormal: scale up, exactly
    k -= 54;
    hx = high_word(x);
  }
  if (hx >= 0x7ff00000) return x + x;  // +inf or NaN

  // x = 2^k (1 + f) with sqrt(2)/2 <= 1 + f < sqrt(2).
  k += static_cast<int>(hx >> 20) - 1023;
  hx &= 0x000fffff;
  const u32 over_sqrt2 = (hx + 0x95f64) & 0x100000;  // mantissa >= sqrt(2): use x/2
  x = from_words(hx | (over_sqrt2 ^ 0x3ff00000), low_word(x));
  k += static_cast<int>(over_sqrt2 >> 20);
  const double f = x - 1.0;
  const double dk = k;

  if ((0x000fffff & (2 + hx)) < 3) {  // -2^-20 <= f < 2^-20
    if (f == 0.0) return k == 0 ? 0.0 : dk * LN2_HI + dk * LN2_LO;
    const double r = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - r;
    return dk * LN2_HI - ((r - dk * LN2_LO) - f);
  }

  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (LG2 + w * (LG4 + w * LG6));
  const double t2 = z * (LG1 + w * (LG3 + w * (LG5 + w * LG7)));
  const double r = t2 + t1;
  // For a mantissa in [1.38, 1.42] (1 + f in [1.38, sqrt(2)) or [sqrt(2)/2, 0.71]) the form
  // with f^2/2 is the more accurate one.
  if (hx >= 0x6147a && hx <= 0x6b851) {
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + r));
    return dk * LN2_HI - ((hfsq - (s * (hfsq + r) + dk * LN2_LO)) - f);
  }
  if (k == 0) return f - s * (f - r);
  return dk * LN2_HI - ((s * (f - r) - dk * LN2_LO) - f);
}

double pow(double x, double y) {
  // Special cases, as C99 Annex F has them.
  if (y == 0.0) return 1.0;  // even for x NaN
  if (x == 1.0) return 1.0;  // even for y NaN
  if (is_nan(x) || is_nan(y)) return x + y;

  const double ax = std::fabs(x);
  const bool x_negative = sign_bit(x);
  const int y_kind = x_negative ? integer_kind(y) : 0;  // only used when x is negative

  if (is_inf(y)) {
    if (ax == 1.0) return 1.0;  // (-1)^+-inf
    return (ax > 1.0) == (y > 0.0) ? INF : 0.0;
  }
  if (y == 1.0) return x;
  if (y == -1.0) return 1.0 / x;
  if (y == 2.0) return x * x;
  if (y == 0.5 && !x_negative) return std::sqrt(x);  // not for -0 or -inf, where sqrt differs

  if (ax == 0.0 || is_inf(ax) || ax == 1.0) {  // x is +-0, +-inf or -1
    double z = y < 0.0 ? 1.0 / ax : ax;
    if (x_negative) {
      if (ax == 1.0 && y_kind == 0) return INVALID;  // (-1)^non-integer
      if (y_kind == 1) z = -z;                       // odd powers keep the sign
    }
    return z;
  }
  if (x_negative && y_kind == 0) return INVALID;  // negative^non-integer
  const double sign = x_negative && y_kind == 1 ? -1.0 : 1.0;

  const u32 ix = abs_high_word(ax);
  const u32 iy = abs_high_word(y);
  const bool y_negative = sign_bit(y);
  bool near_one = false;
  if (iy > 0x41e00000) {  // |y| > 2^31
    if (iy > 0x43f00000) {  // |y| > 2^64: overflow or underflow for every x != 1
      return (ax < 1.0) == y_negative ? INF : 0.0;
    }
    // Unless x is within 2^-20 of 1 the result overflows or underflows.
    if (ix < 0x3fefffff) return sign * (y_negative ? INF : 0.0);
    if (ix > 0x3ff00000) return sign * (y_negative ? 0.0 : INF);
    near_one = true;
  }

  double t1 = 0.0;
  double t2 = 0.0;
  log2_extra(ax, near_one, t1, t2);

  // y log2|x| = p_h + p_l, with y split so that y1 * t1 is exact.
  const double y1 = head(y);
  double p_l = (y - y1) * t1 + y * t2;
  double p_h = y1 * t1;
  double z = p_l + p_h;
  const u32 jz = high_word(z);
  const u32 iz = low_word(z);
  if (static_cast<i32>(jz) >= 0x40900000) {  // z >= 1024
    if (((jz - 0x40900000) | iz) != 0) return sign * INF;
    if (p_l + OVERFLOW_MARGIN > z - p_h) return sign * INF;  // rounds to 1024 from above
  } else if ((jz & 0x7fffffff) >= 0x4090cc00) {  // z <= -1075
    if (((jz - 0xc090cc00) | iz) != 0) return sign * 0.0;
    if (p_l <= z - p_h) return sign * 0.0;  // rounds to -1075 from below
  }

  // 2^z = 2^n 2^(z - n) with n the nearest integer: clear z's fraction bits in place.
  const u32 az = jz & 0x7fffffff;
  int n = 0;
  if (az > 0x3fe00000) {  // |z| > 1/2
    int k = static_cast<int>(az >> 20) - 0x3ff;
    const u32 rounded = jz + (0x00100000U >> (k + 1));  // |z| + 1/2
    k = static_cast<int>((rounded & 0x7fffffff) >> 20) - 0x3ff;
    const double whole = from_words(rounded & ~(0x000fffffU >> k), 0);
    n = static_cast<int>(((rounded & 0x000fffff) | 0x00100000) >> (20 - k));
    if (sign_bit(z)) n = -n;
    p_h -= whole;
  }
  // 2^(p_h + p_l) = e^((p_h + p_l) ln 2), with the product in extra precision.
  double t = head(p_l + p_h);
  const double u = t * LN2_H21;
  const double v = (p_l - (t - p_h)) * LN2 + t * LN2_T21;
  z = u + v;
  const double w = v - (z - u);
  t = z * z;
  const double c = z - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  const double r = (z * c) / (c - 2.0) - (w + z * w);
  z = 1.0 - (r - z);
  return sign * scale_by_pow2(z, n);
}

}  // namespace detmath
