// How far apart the lights' state colours look, as drawn, to players with each of the three
// common colour-vision deficiencies, and how far the lit lamps stand from the ground around
// them. Distances are CIE 1976 ΔE in CIELAB (D65 white). The deficiencies are simulated with
// the Machado, Oliveira and Fernandes (2009) matrices at full severity, applied in linear RGB.
//
// What is compared, as the game draws it:
// - the disc: drawn over the finished frame, its lit dot is the tint itself (sRGB);
// - the lamp: its emission times the lit energy plus its albedo under the hour's light, through
//   the frame's filmic tone curve (the same curve and white point as the tone-mapping pass);
// - the ground: the mean colour of the grass-top and asphalt tiles of the texture atlas, under
//   the hour's light on an upward face (sun or moon, ambient, sky), through the same curve.
// By day is noon, by night midnight; mist, fog and shadows are left out.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "voxel/materials_once.h"
#include "scene/environment.h"
#include "traffic/traffic_light.h"
#include "voxel/texture_atlas.h"
#include "world/day_night_cycle.h"

namespace {

using State = TrafficLight::State;
using Mat3 = std::array<std::array<double, 3>, 3>;

struct Sim {
  const char* name;
  Mat3 m;
};

const Sim SIMS[] = {
    {"normal", {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

constexpr State STATES[3] = {TrafficLight::RED, TrafficLight::AMBER, TrafficLight::GREEN};
constexpr LightPalette PALETTES[2] = {LightPalette::STANDARD, LightPalette::COLOUR_BLIND};
const char* palette_name(LightPalette p) { return p == LightPalette::STANDARD ? "standard" : "colour-blind"; }

// The three states must stay this far apart with the colour-blind palette, in every view:
// about twice the distance at which two flat colours side by side stop being mistaken.
constexpr double STATE_APART = 40.0;
// A lit lamp stands out of the ground behind it by at least this much (ΔE 25 is a plain
// difference of lightness or hue, far above the few units at which one is noticed).
constexpr double LAMP_OUT_OF_GROUND = 25.0;

glm::dvec3 linear_of(const Color& c) {
  return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}

// The tone-mapping pass's filmic curve, normalised so that the white point maps to 1.
double filmic(double x) {
  constexpr double A = 0.22 * 4.0, B = 0.30 * 2.0, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
glm::dvec3 tone_mapped(const glm::dvec3& hdr) {
  const Environment env;
  glm::dvec3 out;
  for (int i = 0; i < 3; ++i) {
    out[i] = std::clamp(filmic(std::max(hdr[i] * env.exposure, 0.0)) / filmic(env.tonemap_white), 0.0, 1.0);
  }
  return out;
}

glm::dvec3 simulated(const Sim& sim, const glm::dvec3& rgb) {
  glm::dvec3 out;
  for (int i = 0; i < 3; ++i) {
    const double v = sim.m[i][0] * rgb.x + sim.m[i][1] * rgb.y + sim.m[i][2] * rgb.z;
    out[i] = std::clamp(v, 0.0, 1.0);
  }
  return out;
}

glm::dvec3 lab_of(const glm::dvec3& l) {
  const double x = 0.4124 * l.x + 0.3576 * l.y + 0.1805 * l.z;
  const double y = 0.2126 * l.x + 0.7152 * l.y + 0.0722 * l.z;
  const double z = 0.0193 * l.x + 0.1192 * l.y + 0.9505 * l.z;
  auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
  };
  const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double delta_e(const Sim& sim, const glm::dvec3& a, const glm::dvec3& b) {
  const glm::dvec3 d = lab_of(simulated(sim, a)) - lab_of(simulated(sim, b));
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Light falling on an upward face at an hour, in linear RGB, from the day and night cycle.
glm::dvec3 irradiance_at(double hour) {
  test_materials::ensure();
  DayNightCycle cycle;
  cycle.set_hour(hour);
  const Environment& env = cycle.environment();
  const double sky_share = std::clamp(env.ambient_sky_contribution, 0.0, 1.0);
  glm::dvec3 e = linear_of(env.ambient_color) * env.ambient_energy * (1.0 - sky_share) +
                 linear_of(env.sky_top_color) * sky_share;
  auto add = [&e](const DirectionalLight& light, const glm::dvec3& towards) {
    if (light.visible && towards.y > 0.0) e += linear_of(light.color) * light.energy * towards.y;
  };
  add(cycle.sun(), DayNightCycle::sun_direction_at(hour));
  add(cycle.moon(), DayNightCycle::moon_direction_at(hour));
  return e;
}

// Mean colour of one atlas tile, in linear RGB.
glm::dvec3 tile_albedo(Blocks::Tile tile) {
  static const Image atlas = TextureAtlas::paint();
  const glm::vec2 origin = TextureAtlas::tile_uv_origin(tile);
  const int ox = static_cast<int>(std::lround(origin.x * TextureAtlas::WIDTH));
  const int oy = static_cast<int>(std::lround(origin.y * TextureAtlas::HEIGHT));
  glm::dvec3 sum(0.0);
  for (int y = 0; y < TextureAtlas::TILE_PX; ++y) {
    for (int x = 0; x < TextureAtlas::TILE_PX; ++x) sum += linear_of(atlas.get_pixel(ox + x, oy + y));
  }
  return sum / static_cast<double>(TextureAtlas::TILE_PX * TextureAtlas::TILE_PX);
}

struct Hour {
  const char* name;
  double hour;
};
constexpr Hour HOURS[2] = {{"day", 12.0}, {"night", 0.0}};

glm::dvec3 disc_colour(State s, LightPalette p) { return linear_of(TrafficLight::lamp_colour(s, p)); }

glm::dvec3 lamp_colour(State s, LightPalette p, const glm::dvec3& irradiance) {
  const Color c = TrafficLight::lamp_colour(s, p);
  const glm::dvec3 albedo = linear_of(c.scaled_rgb(TrafficLight::LAMP_DARKENING));
  return tone_mapped(linear_of(c) * TrafficLight::LIT_ENERGY + albedo * irradiance);
}

struct Pairs {
  double green_amber, amber_red, green_red;
  double least() const { return std::min({green_amber, amber_red, green_red}); }
};
template <typename ColourOf>
Pairs pairs_of(const Sim& sim, ColourOf colour_of) {
  const glm::dvec3 r = colour_of(TrafficLight::RED), a = colour_of(TrafficLight::AMBER),
                   g = colour_of(TrafficLight::GREEN);
  return {delta_e(sim, g, a), delta_e(sim, a, r), delta_e(sim, g, r)};
}

// Every pair of states, in every view, for the disc and for the lamp by day and by night; the
// figures are printed for both palettes, and the colour-blind one must keep them apart.
TEST(LightColours, TheColourBlindPaletteKeepsTheStatesApartInEverySimulation) {
  for (const LightPalette palette : PALETTES) {
    std::printf("state colours, %s palette: dE76 green-amber / amber-red / green-red\n", palette_name(palette));
    for (const Sim& sim : SIMS) {
      const Pairs disc = pairs_of(sim, [palette](State s) { return disc_colour(s, palette); });
      std::printf("  %-13s disc %5.1f / %5.1f / %5.1f", sim.name, disc.green_amber, disc.amber_red, disc.green_red);
      double least = disc.least();
      for (const Hour& h : HOURS) {
        const glm::dvec3 e = irradiance_at(h.hour);
        const Pairs lamp = pairs_of(sim, [palette, e](State s) { return lamp_colour(s, palette, e); });
        std::printf("   lamp by %-5s %5.1f / %5.1f / %5.1f", h.name, lamp.green_amber, lamp.amber_red, lamp.green_red);
        least = std::min(least, lamp.least());
      }
      std::printf("\n");
      if (palette == LightPalette::COLOUR_BLIND) {
        EXPECT_GE(least, STATE_APART) << sim.name;
      } else if (std::string(sim.name) == "normal") {
        // With normal sight the standard colours are far apart as well.
        EXPECT_GE(least, STATE_APART) << sim.name;
      }
    }
  }
}

// The standard palette is what green-blind players could not read: it must stay a palette that
// needs the colour-blind one, or the figures above mean nothing.
TEST(LightColours, TheStandardPaletteFallsTogetherForGreenBlindPlayers) {
  const Pairs disc = pairs_of(SIMS[2], [](State s) { return disc_colour(s, LightPalette::STANDARD); });
  EXPECT_LT(disc.least(), STATE_APART);
  const Pairs cb = pairs_of(SIMS[2], [](State s) { return disc_colour(s, LightPalette::COLOUR_BLIND); });
  EXPECT_GT(cb.least(), disc.least() + 15.0) << "the colour-blind palette must be a real gain";
}

// Each lit lamp against the grass and the asphalt under the same light, by day and by night.
TEST(LightColours, LitLampsStandOutOfGrassAndAsphaltByDayAndNight) {
  struct Ground {
    const char* name;
    Blocks::Tile tile;
  };
  const Ground grounds[] = {{"grass", Blocks::Tile::GRASS_TOP}, {"asphalt", Blocks::Tile::ASPHALT}};
  for (const LightPalette palette : PALETTES) {
    std::printf("lit lamp against the ground, %s palette: dE76 red / amber / green\n", palette_name(palette));
    for (const Hour& h : HOURS) {
      const glm::dvec3 e = irradiance_at(h.hour);
      for (const Ground& g : grounds) {
        const glm::dvec3 ground = tone_mapped(tile_albedo(g.tile) * e);
        std::printf("  %-7s by %-5s", g.name, h.name);
        for (const Sim& sim : SIMS) {
          std::printf("  %s", sim.name);
          for (const State s : STATES) {
            const double d = delta_e(sim, lamp_colour(s, palette, e), ground);
            std::printf(" %5.1f", d);
            const bool required = palette == LightPalette::COLOUR_BLIND || std::string(sim.name) == "normal";
            if (required) {
              EXPECT_GE(d, LAMP_OUT_OF_GROUND) << palette_name(palette) << " " << TrafficLight::state_name(s)
                                               << " against " << g.name << " by " << h.name << ", " << sim.name;
            }
          }
        }
        std::printf("\n");
      }
    }
  }
}

// The colour science itself, on figures that do not depend on the game: white against black
// is ΔE 100, the simulations keep grey grey, and green-blindness folds red onto green's side.
TEST(LightColours, TheMeasureBehavesOnKnownColours) {
  const glm::dvec3 white(1.0), black(0.0), grey(0.5);
  for (const Sim& sim : SIMS) {
    EXPECT_NEAR(delta_e(sim, white, black), 100.0, 0.05) << sim.name;
    const glm::dvec3 g = simulated(sim, grey);
    EXPECT_NEAR(g.x, 0.5, 0.01) << sim.name;
    EXPECT_NEAR(g.y, 0.5, 0.01) << sim.name;
    EXPECT_NEAR(g.z, 0.5, 0.01) << sim.name;
  }
  const glm::dvec3 red(1.0, 0.0, 0.0), green(0.0, 1.0, 0.0);
  EXPECT_GT(delta_e(SIMS[0], red, green), 150.0);
  EXPECT_LT(delta_e(SIMS[2], red, green), delta_e(SIMS[0], red, green) / 2.0);
  // The curve maps its white point to 1 and keeps order.
  EXPECT_NEAR(tone_mapped(glm::dvec3(Environment{}.tonemap_white)).x, 1.0, 1e-9);
  EXPECT_LT(tone_mapped(glm::dvec3(0.2)).x, tone_mapped(glm::dvec3(0.4)).x);
}

}  // namespace
