// Fixed dimensions of the world and the road, the side traffic keeps to, and the
// length of the game day. One block is one metre.
#pragma once

namespace GameConfig {

inline constexpr int MAP_LENGTH = 160;  // blocks along x, the road's general direction (east = +x)
inline constexpr int MAP_WIDTH = 72;    // blocks along z, across the map
inline constexpr int MAP_HEIGHT = 40;   // blocks along y, up
inline constexpr int CHUNK_SIZE = 16;   // edge of a square mesh chunk; the map is 10 x 5 chunks
inline constexpr int ROAD_Y = 12;       // block layer holding the road surface
inline constexpr int WATER_LEVEL = 10;  // highest block layer filled with water

inline constexpr double LANE_WIDTH = 3.0;       // lane centres lie 1.5 m from the centre line
inline constexpr double ROAD_HALF_WIDTH = 3.0;  // half width of the asphalt
inline constexpr double KERB_HALF_WIDTH = 4.0;  // half width of asphalt plus kerb
inline constexpr bool DRIVE_ON_LEFT = true;
inline constexpr double DRIVE_SURFACE_Y = ROAD_Y + 1.0;  // top face of the road blocks

inline constexpr double DAY_LENGTH_SECONDS = 360.0;  // game seconds for 24 hours
inline constexpr double START_HOUR = 6.0;

// Sign of the east-bound lane's lateral offset (offsets are measured along the road's
// normal, which points to +z for a road along +x).
constexpr double east_side() { return DRIVE_ON_LEFT ? -1.0 : 1.0; }

}  // namespace GameConfig
