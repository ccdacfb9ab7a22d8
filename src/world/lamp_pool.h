// LampPool: the pool of light a street lamp lays on the road at night — one flat quad under
// each lamp head, drawn additively with a soft round gradient, so the pool shows on dark
// asphalt as well as on grass (the lamp's own light alone barely lifts the asphalt) and has
// no rim. Every pool shares one material; the day and night cycle turns it up with the lamps.
//
// Program-wide state made on first use (main thread only), like the shared materials.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "scene/color.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/texture.h"

namespace LampPool {

inline constexpr int TEXTURE_SIZE = 64;   // pixels along each edge of the gradient
inline constexpr float RADIUS = 5.5F;     // metres from the pool's centre to where it ends
inline constexpr float REACH = 1.8F;      // the centre lies this far out along the lamp's arm
inline constexpr float LIFT = 0.04F;      // just above the ground, over the headlight pools' 0.03
inline constexpr double PEAK_ALPHA = 0.22;  // the pool's strength at its centre with the lamps full on
inline constexpr Color COLOUR{1.0F, 0.82F, 0.55F};

// Alpha of the gradient at texture coordinate (s, t): 1 at the centre, falling as (1 − g²)²
// with g the distance from the centre over 0.5, so it meets zero on the inscribed circle with
// a flat slope; zero outside it.
double alpha(double s, double t);

const std::shared_ptr<Texture>& texture();
const std::shared_ptr<Material>& material();
// The quad every pool draws: 2 × RADIUS square, facing up, with the shared material.
const std::shared_ptr<Mesh>& mesh();

// Where a pool sits in the frame of its lamp (+x along the arm, the prop's origin on the ground).
glm::vec3 position_under_lamp();

// strength 0 (lamps off) … 1 (full on): the material's alpha is strength × PEAK_ALPHA.
void set_strength(double strength);

}  // namespace LampPool
