// How a material is drawn, reduced to what forces a separate draw call, and the runs of a
// mesh's surfaces that one draw call can cover. Standard materials differ in colours,
// roughness and emission only through a per-vertex material slot, so every consecutive
// surface with the same key — a car's paint, glass and lamps — goes out as one draw.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

#include "scene/material.h"
#include "scene/mesh.h"

// The main view's passes, in drawing order (the sky comes between SCISSOR and ALPHA).
enum class RenderPass : std::uint8_t {
  OPAQUE,    // depth-writing surfaces
  SCISSOR,   // opaque with alpha-cut texels (plants)
  ALPHA,     // blended source-over, far to near
  ADDITIVE,  // light pools: order does not matter
  MIST,      // the ground-mist sheets, last and far to near
};

struct StateKey {
  RenderPass pass = RenderPass::OPAQUE;
  Material::Shader shader = Material::Shader::STANDARD;
  Material::Cull cull = Material::Cull::BACK;
  bool depth_test = true;
  bool depth_write = true;
  std::uint64_t texture = 0;  // id of the albedo texture, 0 for none
  // Custom programs read their own parameters, so each of their materials draws alone.
  std::uintptr_t custom_material = 0;

  friend auto operator<=>(const StateKey&, const StateKey&) = default;
};

RenderPass pass_of(const Material& m);
StateKey state_key_of(const Material& m);
// Whether surfaces of this material throw shadows: opaque (cut or not) standard ones.
bool casts_shadow(const Material& m);

struct SurfaceRun {
  std::uint32_t first_surface = 0;
  std::uint32_t surface_count = 0;
  StateKey key;
};

// Maximal runs of consecutive surfaces with equal keys. A surface without material draws as
// the default one (white, opaque).
std::vector<SurfaceRun> surface_runs(const Mesh& mesh);

// The shadow-casting surfaces, as runs that share a shadow key (alpha-cut ones need their
// texture; all others draw alike). key.texture is 0 for uncut runs.
std::vector<SurfaceRun> shadow_runs(const Mesh& mesh);
