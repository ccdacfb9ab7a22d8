// TextureAtlas: every block texture of the game, painted by rule at start-up into one
// 128 × 64 image of 16 × 16 tiles (tile t at column t mod 8, row t div 8; the fourth row stays
// transparent), plus the night sky's star field. Every pixel follows from fixed colours and an
// integer hash of its position, so the atlas is the same in every run.
//
// Stateless; the returned textures are shared by the materials for the whole run.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>

#include "scene/color.h"
#include "scene/image.h"
#include "scene/texture.h"
#include "voxel/blocks.h"

namespace TextureAtlas {

inline constexpr int TILE_PX = 16;
inline constexpr int COLUMNS = 8;
inline constexpr int ROWS = 4;
inline constexpr int WIDTH = TILE_PX * COLUMNS;  // 128
inline constexpr int HEIGHT = TILE_PX * ROWS;    // 64

inline constexpr int STAR_WIDTH = 1024;
inline constexpr int STAR_HEIGHT = 512;
inline constexpr int STAR_COUNT = 1400;
inline constexpr std::uint64_t STAR_SEED = 1234;

// Size of one tile in texture coordinates: (1 / COLUMNS, 1 / ROWS).
constexpr glm::vec2 tile_uv_size() { return {1.0F / COLUMNS, 1.0F / ROWS}; }
// Texture coordinate of the tile's top-left corner (v grows downward).
constexpr glm::vec2 tile_uv_origin(int tile) {
  return {static_cast<float>(tile % COLUMNS) / COLUMNS, static_cast<float>(tile / COLUMNS) / ROWS};
}
constexpr glm::vec2 tile_uv_origin(Blocks::Tile tile) { return tile_uv_origin(static_cast<int>(tile)); }

// The painted atlas image (level 0 only, no mip-maps).
Image paint();
// The atlas texture: painted image with its mip-map chain, nearest-texel filtering.
std::shared_ptr<Texture> build();

// The 1024 × 512 star field (upper half and the row below it), from an Rng seeded STAR_SEED.
Image paint_stars();
std::shared_ptr<Texture> build_stars();

// Pixel hash in [0, 1): unsigned 32-bit wrapping arithmetic on non-negative arguments.
constexpr double _n(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  std::uint32_t h = x * 374761393U + y * 668265263U + salt * 1442695041U;
  h = (h ^ (h >> 13)) * 1274126177U;
  h = h ^ (h >> 16);
  return static_cast<double>(h & 0xFFFFFFU) / 16777216.0;
}

// Colour from 8-bit channel values.
constexpr Color _c(int r, int g, int b, int a = 255) { return Color::from_bytes(r, g, b, a); }

// Red, green and blue times 1 + (n - 0.5) × amount, clamped to [0, 1]; alpha kept. A negative
// amount turns the variation around.
Color _vary(const Color& c, double amount, double n);

// The salt of a tile's hash: tile × 97 + 13.
constexpr std::uint32_t tile_salt(int tile) { return static_cast<std::uint32_t>(tile) * 97U + 13U; }

// Paints one tile into the atlas image at its place.
void _paint(Image& image, Blocks::Tile tile);

}  // namespace TextureAtlas
