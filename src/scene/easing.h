// Easing curves of the property animations: progress t in [0, 1] to eased progress. Every
// curve gives 0 at t = 0 and 1 at t = 1; BACK_OUT overshoots past 1 before settling.
#pragma once

enum class Ease {
  LINEAR,
  SINE_IN_OUT,  // slow start and end: −(cos(π t) − 1) / 2
  QUAD_IN,      // t²
  QUAD_OUT,     // 1 − (1 − t)²
  BACK_OUT,     // overshooting ease-out, peaks about 10 % past the end near t = 0.6
};

// t outside [0, 1] is clamped.
double ease(Ease curve, double t);
