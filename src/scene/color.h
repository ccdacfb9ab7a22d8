// A colour as the game writes it: red, green, blue and alpha from 0 to 1, in sRGB (the way
// every colour of the game's tables is given). The renderer converts to linear light itself.
#pragma once

struct Color {
  float r = 1.0F;
  float g = 1.0F;
  float b = 1.0F;
  float a = 1.0F;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0F)
      : r(red), g(green), b(blue), a(alpha) {}
  // From 8-bit channel values (0..255), as the texture painters give them.
  static constexpr Color from_bytes(int red, int green, int blue, int alpha = 255) {
    return {static_cast<float>(red) / 255.0F, static_cast<float>(green) / 255.0F,
            static_cast<float>(blue) / 255.0F, static_cast<float>(alpha) / 255.0F};
  }

  // Red, green and blue multiplied by f, alpha kept (e.g. a lamp colour darkened to a quarter).
  constexpr Color scaled_rgb(float f) const { return {r * f, g * f, b * f, a}; }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  // The same colour in linear light (alpha unchanged), for lighting and blending.
  Color to_linear() const;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Channel-wise a + (b - a) t.
constexpr Color lerp(const Color& from, const Color& to, double t) {
  const auto f = static_cast<float>(t);
  return {from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f,
          from.b + (to.b - from.b) * f, from.a + (to.a - from.a) * f};
}

float srgb_to_linear(float c);
float linear_to_srgb(float c);

namespace Colors {
inline constexpr Color WHITE{1.0F, 1.0F, 1.0F, 1.0F};
inline constexpr Color BLACK{0.0F, 0.0F, 0.0F, 1.0F};
inline constexpr Color TRANSPARENT{0.0F, 0.0F, 0.0F, 0.0F};
}  // namespace Colors
