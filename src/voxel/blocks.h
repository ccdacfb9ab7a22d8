// The block catalogue: block ids, atlas tiles, which tile each face shows, and the four
// block predicates with byte lookup tables for hot loops.
#pragma once

#include <array>
#include <cstdint>

namespace Blocks {

using Block = std::uint8_t;

// Block ids, stored one byte per cell in the voxel grid.
inline constexpr Block AIR = 0;
inline constexpr Block GRASS = 1;
inline constexpr Block DIRT = 2;
inline constexpr Block STONE = 3;
inline constexpr Block SAND = 4;
inline constexpr Block WATER = 5;
inline constexpr Block ASPHALT = 6;
inline constexpr Block ASPHALT_LINE = 7;
inline constexpr Block KERB = 8;
inline constexpr Block GRAVEL = 9;
inline constexpr Block OAK_LOG = 10;
inline constexpr Block OAK_LEAVES = 11;
inline constexpr Block BIRCH_LOG = 12;
inline constexpr Block BIRCH_LEAVES = 13;
inline constexpr Block PINE_LOG = 14;
inline constexpr Block PINE_LEAVES = 15;
inline constexpr Block COBBLE = 16;
inline constexpr Block TALL_GRASS = 17;
inline constexpr Block FLOWER_RED = 18;
inline constexpr Block FLOWER_YELLOW = 19;
inline constexpr Block FLOWER_BLUE = 20;
inline constexpr int COUNT = 21;

// Atlas tiles; the number is also the tile's place in the texture atlas.
enum class Tile : std::uint8_t {
  GRASS_TOP, GRASS_SIDE, DIRT, STONE, SAND, WATER, ASPHALT, ASPHALT_LINE,
  KERB, GRAVEL, OAK_SIDE, OAK_TOP, OAK_LEAVES, BIRCH_SIDE, BIRCH_TOP, BIRCH_LEAVES,
  PINE_SIDE, PINE_TOP, PINE_LEAVES, COBBLE, TALL_GRASS, FLOWER_RED, FLOWER_YELLOW, FLOWER_BLUE,
};
inline constexpr int TILE_COUNT = 24;

// Face numbers this module needs; the mesher owns the full face order.
inline constexpr int FACE_TOP = 2;     // +y
inline constexpr int FACE_BOTTOM = 3;  // -y

struct FaceTiles {
  Tile top, side, bottom;
};

// Top, side and bottom tile of every block, indexed by id. Road blocks show stone on their
// sides so a cut through the road bed looks like the rock under it.
inline constexpr std::array<FaceTiles, COUNT> TILES = {{
    {Tile::DIRT, Tile::DIRT, Tile::DIRT},                          // AIR (never drawn)
    {Tile::GRASS_TOP, Tile::GRASS_SIDE, Tile::DIRT},               // GRASS
    {Tile::DIRT, Tile::DIRT, Tile::DIRT},                          // DIRT
    {Tile::STONE, Tile::STONE, Tile::STONE},                       // STONE
    {Tile::SAND, Tile::SAND, Tile::SAND},                          // SAND
    {Tile::WATER, Tile::WATER, Tile::WATER},                       // WATER
    {Tile::ASPHALT, Tile::STONE, Tile::STONE},                     // ASPHALT
    {Tile::ASPHALT_LINE, Tile::STONE, Tile::STONE},                // ASPHALT_LINE
    {Tile::KERB, Tile::KERB, Tile::KERB},                          // KERB
    {Tile::GRAVEL, Tile::GRAVEL, Tile::GRAVEL},                    // GRAVEL
    {Tile::OAK_TOP, Tile::OAK_SIDE, Tile::OAK_TOP},                // OAK_LOG
    {Tile::OAK_LEAVES, Tile::OAK_LEAVES, Tile::OAK_LEAVES},        // OAK_LEAVES
    {Tile::BIRCH_TOP, Tile::BIRCH_SIDE, Tile::BIRCH_TOP},          // BIRCH_LOG
    {Tile::BIRCH_LEAVES, Tile::BIRCH_LEAVES, Tile::BIRCH_LEAVES},  // BIRCH_LEAVES
    {Tile::PINE_TOP, Tile::PINE_SIDE, Tile::PINE_TOP},             // PINE_LOG
    {Tile::PINE_LEAVES, Tile::PINE_LEAVES, Tile::PINE_LEAVES},     // PINE_LEAVES
    {Tile::COBBLE, Tile::COBBLE, Tile::COBBLE},                    // COBBLE
    {Tile::TALL_GRASS, Tile::TALL_GRASS, Tile::TALL_GRASS},        // TALL_GRASS
    {Tile::FLOWER_RED, Tile::FLOWER_RED, Tile::FLOWER_RED},        // FLOWER_RED
    {Tile::FLOWER_YELLOW, Tile::FLOWER_YELLOW, Tile::FLOWER_YELLOW},  // FLOWER_YELLOW
    {Tile::FLOWER_BLUE, Tile::FLOWER_BLUE, Tile::FLOWER_BLUE},     // FLOWER_BLUE
}};

constexpr Tile tile_for(Block block, int face) {
  const FaceTiles& t = TILES[block < COUNT ? block : AIR];
  if (face == FACE_TOP) return t.top;
  if (face == FACE_BOTTOM) return t.bottom;
  return t.side;
}

constexpr bool is_plant(Block b) { return b >= TALL_GRASS && b <= FLOWER_BLUE; }
// Leaves are opaque: they hide what is behind them and are drawn as full cubes.
constexpr bool is_opaque(Block b) { return b != AIR && b != WATER && !is_plant(b) && b < COUNT; }
// What vehicles, the digger and landslides treat as land; trees stand on it.
constexpr bool is_ground(Block b) { return is_opaque(b) && !(b >= OAK_LOG && b <= PINE_LEAVES); }
// What a landslide can carry away.
constexpr bool is_soft(Block b) { return b == DIRT || b == GRASS || b == SAND || b == GRAVEL; }

using Table = std::array<std::uint8_t, COUNT>;
Table ground_table();
Table opaque_table();

}  // namespace Blocks
