// SharedMaterials: the few render materials every mesh of the game shares — terrain, plants
// and water for the chunks, one model material per palette Kind, the additive headlight pool
// and the smoke particles. Meshes hold pointers to these same objects, so set_night and tick
// turn every light of the game up at dusk and blink every amber lamp by changing a few values.
//
// Program-wide state created once by init (main thread only); every accessor needs init first.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/material.h"
#include "scene/texture.h"

namespace SharedMaterials {

// Material kind of a voxel model's palette entry; the number is its model-material index.
enum class Kind : std::uint8_t { PAINT, GLASS, HEADLIGHT, TAILLIGHT, AMBER, LAMP };
inline constexpr int KIND_COUNT = 6;

inline constexpr int LIGHT_POOL_SIZE = 64;  // pixels along each edge of the pool texture
inline constexpr double GLOW_ENERGY = 0.3;  // emission strength until set_night / tick

// Creates every material (terrain, plants, water, the six model materials, the light-pool
// texture and material, smoke) around the atlas texture. Calling it again replaces them.
void init(std::shared_ptr<Texture> atlas);
bool is_initialised();

const std::shared_ptr<Material>& terrain();
const std::shared_ptr<Material>& plants();
const std::shared_ptr<Material>& water();
const std::shared_ptr<Material>& light_pool();
const std::shared_ptr<Material>& smoke();
const std::shared_ptr<Material>& for_kind(Kind kind);
// The soft white pool of a headlight: brightest a little ahead of the middle of its bottom
// edge (the nose), zero all round the quad's edges.
const std::shared_ptr<Texture>& light_pool_texture();

// Alpha of the light-pool gradient at texture coordinate (s, t), t = 0 at the top row.
double light_pool_alpha(double s, double t);

// Night factor 0 (day) .. 1 (night): headlight, tail-light and lamp strengths, pool alpha.
void set_night(double night);
// Elapsed seconds: amber lamps lit for the first half of every second, dim for the second.
void tick(double time);

}  // namespace SharedMaterials
