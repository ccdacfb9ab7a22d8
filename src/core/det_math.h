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

double sin(double x);
double cos(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

}  // namespace detmath
