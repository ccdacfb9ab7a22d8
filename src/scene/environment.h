// Environment: everything about the look of a frame that is not a scene node — the procedural
// sky and its stars, the ambient light, fog, glow and tone mapping. The day and night cycle
// fills one every frame from the hour; the renderer reads it. The sun and moon themselves are
// DirectionalLight nodes: the sky draws a halo round every visible directional light.
//
// Colours are sRGB like every colour of the game; energies multiply them in linear light.
// The defaults are a clear noon without fog.
#pragma once

#include <memory>

#include "scene/color.h"
#include "scene/texture.h"

struct Environment {
  enum class ToneMapper { LINEAR, FILMIC };

  // --- procedural sky ---
  // Above the horizon the colour runs from sky_horizon_color up to sky_top_color; below it
  // from ground_horizon_color down to ground_bottom_color. A curve below 1 keeps the
  // horizon colour near the horizon and reaches the far colour quickly.
  Color sky_top_color{0.24F, 0.48F, 0.85F};
  Color sky_horizon_color{0.66F, 0.79F, 0.92F};
  double sky_curve = 0.15;
  double sky_energy = 1.0;
  Color ground_horizon_color{0.66F, 0.79F, 0.92F};
  Color ground_bottom_color{0.168F, 0.336F, 0.595F};
  double ground_curve = 0.02;
  double ground_energy = 1.0;
  // The halo round each directional light: its colour × energy at the centre, fading to the
  // sky colour over sun_halo_degrees with the sun curve.
  double sun_halo_degrees = 20.0;
  double sun_curve = 0.15;
  // Stars: an equirectangular texture over the sky (its upper half above the horizon),
  // added in star_tint × star_tint.a; an alpha of 0 shows none.
  std::shared_ptr<Texture> star_texture;
  Color star_tint{1.0F, 1.0F, 1.0F, 0.0F};

  // --- ambient light and reflections ---
  // Ambient = sky light × ambient_sky_contribution + ambient_color × ambient_energy ×
  // (1 − ambient_sky_contribution).
  Color ambient_color{0.78F, 0.77F, 0.74F};
  double ambient_energy = 1.0;
  double ambient_sky_contribution = 0.3;
  bool sky_reflections = true;  // glossy surfaces and water mirror the sky

  // --- fog ---
  // Distance fog: amount 1 − exp(−density × distance). Height fog: amount
  // 1 − exp(−height_density × (fog_height − y)) below fog_height. The larger of the two
  // mixes the surface towards the fog's light colour, brightened towards the sun by
  // sun_scatter. The sky takes fog_sky_affect of the distance fog's full strength.
  bool fog_enabled = false;
  Color fog_light_color{0.84F, 0.86F, 0.9F};
  double fog_light_energy = 1.0;
  double fog_density = 0.0;         // per metre
  double fog_height = 15.0;         // metres: the fog thickens below this height
  double fog_height_density = 0.0;  // per metre below fog_height
  double fog_sun_scatter = 0.0;
  double fog_sky_affect = 0.4;

  // --- glow (bloom) ---
  // What is brighter than glow_threshold (in linear light, before tone mapping) spreads a
  // soft halo, added at glow_intensity.
  bool glow_enabled = true;
  double glow_intensity = 0.7;
  double glow_threshold = 1.0;

  // --- tone mapping ---
  ToneMapper tonemapper = ToneMapper::FILMIC;
  double exposure = 1.0;
  double tonemap_white = 3.0;  // linear brightness that maps to full white
};

// Parameter names of the ground-mist surface program (Material::Shader::GROUND_MIST), as the
// mist sets them with Material::set_param and the renderer reads them.
namespace GroundMistParams {
inline constexpr const char* NOISE_TEXTURE = "noise_texture";    // texture, wraps, linear + mip-maps
inline constexpr const char* GROUND_TEXTURE = "ground_texture";  // texture, one float height per column
inline constexpr const char* MAP_SIZE = "map_size";              // vec2, metres
inline constexpr const char* MIST_COLOR = "mist_color";          // Color (sRGB)
inline constexpr const char* DENSITY = "density";                // double
inline constexpr const char* BASE_HEIGHT = "base_height";        // double, metres
inline constexpr const char* SPAN = "span";                      // double, metres
inline constexpr const char* WIND = "wind";                      // vec2
}  // namespace GroundMistParams
