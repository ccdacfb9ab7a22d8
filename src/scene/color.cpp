/*
 * Converts colours between sRGB and linear light channel by channel.
 */
#include "scene/color.h"

#include <cmath>

// The standard sRGB transfer curve (IEC 61966-2-1).
float srgb_to_linear(float c) {
  // Negative input also takes this straight part, so pow never gets a negative base.
  if (c <= 0.04045F) return c / 12.92F;
  return std::pow((c + 0.055F) / 1.055F, 2.4F);
}

float linear_to_srgb(float c) {
  if (c <= 0.0031308F) return c * 12.92F;
  return 1.055F * std::pow(c, 1.0F / 2.4F) - 0.055F;
}

Color Color::to_linear() const { return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a}; }
