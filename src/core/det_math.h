// Deterministic elementary functions for level generation and the traffic simulation.
//
// The C library's sin, cos, atan2, pow, exp and log may differ in their last bits between
// platforms (glibc, musl, MSVC, Emscripten), and a single differing bit can grow into a
// different level or a different crash. These are our own, written only with IEEE basic
// arithmetic (which is exactly rounded everywhere), so a seed gives the same numbers on every
// machine. They follow the classic fdlibm algorithms and stay within about one ulp of the
// true result. sqrt, floor, ceil, fabs and the like are exact in IEEE and may be used from
// <cmath> directly.
#pragma once

namespace detmath {

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double TAU = 6.28318530717958647692;

// Accuracy, measured against correctly rounded results: sin, cos, exp, log and pow are within
// one ulp (0.9 ulp at worst in our sweeps), atan2 within two (y / x is rounded before the atan).
// Special values are those of C99 Annex F. NaN arguments give NaN (except pow(x, 0) and
// pow(1, y), which are 1); a NaN made from non-NaN arguments, as sin(inf) or log(-1), is
// always the same quiet NaN, 0x7ff8000000000000.

// Any finite x: |x| < 2^20 pi/2 is reduced with three-part pi/2, larger |x| with 1584 bits of
// 2/pi (Payne-Hanek), so even sin(1e300) is right. sin(+-0) = +-0, sin(+-inf) = NaN.
double sin(double x);
// cos(+-0) = 1, cos(+-inf) = NaN.
double cos(double x);
// The angle of (x, y) in [-pi, pi], with the signs of zero and the infinities as in C:
// atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi, atan2(+-inf, -inf) = +-3pi/4 and so on.
double atan2(double y, double x);
// Overflows to +inf above 709.78, gives subnormals below -708.4 and 0 below -745.13.
double exp(double x);
// log(+-0) = -inf, log(x < 0) = NaN, log(+inf) = +inf; subnormal x is first scaled up exactly.
double log(double x);
// pow(x, +-0) = 1 and pow(1, y) = 1 for any x, y (NaN included). A negative x gives a real
// result only for integer y (every |y| >= 2^53 is an even integer), otherwise NaN.
// Integer powers of integers come out exact whenever they are representable.
double pow(double x, double y);

}  // namespace detmath
