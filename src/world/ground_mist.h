// GroundMist: the morning mist lying in the diorama's hollows — five semi-transparent sheets
// over the whole map, one shared quad and one shared material drawn by the renderer's
// ground-mist program, which mixes two drifting noise layers and fades each sheet out near
// the terrain, at the map's edges and towards the top of the stack.
//
// It has no clock: the day and night cycle sets its strength and colour every frame
// (set_density), and the shell hands it each level's ground heights (set_ground).
//
// The mist keeps off the road: over the carriageway, its kerbs and a few metres beside them
// the mist's floor is raised, so the sheets that lie there fade out as they do where the
// terrain rises into them and only a light haze is left over the cars, the cones and the
// traffic lights; the fields and hollows beside the road keep their mist.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "core/game_config.h"
#include "scene/color.h"
#include "scene/image.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/mesh_node.h"
#include "scene/node.h"
#include "scene/texture.h"
#include "voxel/voxel_grid.h"

class GroundMist : public Node {
 public:
  // Five sheets 1.2 m apart: the lowest 1.2 m under the drive surface, the highest 3.6 m over.
  static constexpr std::array<double, 5> LAYER_HEIGHTS{11.8, 13.0, 14.2, 15.4, 16.6};
  static constexpr int SHEET_COUNT = static_cast<int>(LAYER_HEIGHTS.size());
  static constexpr double BASE_HEIGHT = LAYER_HEIGHTS.front();
  static constexpr double SPAN = LAYER_HEIGHTS.back() - LAYER_HEIGHTS.front();  // 4.8

  static constexpr int NOISE_SIZE = 256;           // pixels along each edge of the noise image
  static constexpr double NOISE_FREQUENCY = 0.012;  // per pixel
  static constexpr int NOISE_OCTAVES = 3;

  static constexpr glm::vec2 MAP_SIZE{static_cast<float>(GameConfig::MAP_LENGTH),
                                      static_cast<float>(GameConfig::MAP_WIDTH)};
  static constexpr glm::vec2 WIND{0.9F, 0.25F};
  static constexpr Color DEFAULT_COLOR{0.85F, 0.85F, 0.85F};

  // The clearing over the road: full within ROAD_CLEAR_MARGIN metres of a paved column,
  // gone ROAD_CLEAR_FADE metres further out; there the floor rises by ROAD_CLEAR_LIFT, which
  // leaves the highest sheet a faint haze over the drive surface and hides the others.
  static constexpr double ROAD_CLEAR_MARGIN = 2.0;
  static constexpr double ROAD_CLEAR_FADE = 5.0;
  static constexpr double ROAD_CLEAR_LIFT = 3.0;

  static constexpr double SHOW_THRESHOLD = 0.01;  // amounts at or below it hide the mist
  static constexpr double DENSITY_SCALE = 0.3;    // a single sheet is at most 30 % opaque

  // Builds the noise texture, the material, the plane and the five sheets; hidden at first.
  explicit GroundMist(std::string node_name = "Mist");

  // Rebuilds the ground texture (the mist's floor, paint_floor) from the grid (once per level;
  // landslides do not update it).
  void set_ground(const VoxelGrid& grid);
  // Shows the mist above SHOW_THRESHOLD; density = amount × DENSITY_SCALE.
  void set_density(double amount, const Color& color);

  const std::shared_ptr<Material>& material() const { return _material; }
  const std::shared_ptr<Mesh>& sheet_mesh() const { return _plane; }
  MeshNode* sheet(int index) const;
  const std::shared_ptr<Texture>& noise_texture() const { return _noise; }
  // nullptr until the first set_ground.
  const std::shared_ptr<Texture>& ground_texture() const { return _ground; }

  // --- the pictures, for the renderer's inputs and their tests ---
  // Seamless fractal simplex noise, grey in RGBA8, rescaled so its lowest value is 0 and its
  // highest 1, with its mip-map chain.
  static Image paint_noise();
  // One float per column (pixel (x, z)): the top of the highest block that is neither part of
  // a tree nor a plant; 0 for an empty column. Water counts as ground.
  static Image paint_ground(const VoxelGrid& grid);
  static float ground_height(const VoxelGrid& grid, int x, int z);
  static bool is_tree_or_plant(Blocks::Block block);
  // The mist's floor, what the ground texture holds: paint_ground, raised over the road by
  // ROAD_CLEAR_LIFT × road_clearing of the distance to the nearest road column.
  static Image paint_floor(const VoxelGrid& grid);
  // A column of the road: its ground is the drive surface and paved (asphalt, the centre
  // line, the kerb, or the works' gravel).
  static bool is_road_column(const VoxelGrid& grid, int x, int z);
  // 1 up to ROAD_CLEAR_MARGIN metres from the road, easing to 0 over ROAD_CLEAR_FADE more.
  static double road_clearing(double distance);

  // --- the sheet fades the mist program applies (a CPU reference of its maths) ---
  // Fades a sheet at height y out over ground at height g: 0 where the terrain rises above it.
  static double near_ground_fade(double y, double ground);
  // Fades the mist out over the outer 8 m of the map.
  static double edge_fade(double x, double z);
  // 1.0, 0.85, 0.7, 0.55 and 0.4 for the five sheets, bottom to top.
  static double height_fade(double y);

 private:
  std::shared_ptr<Texture> _noise;
  std::shared_ptr<Texture> _ground;
  std::shared_ptr<Material> _material;
  std::shared_ptr<Mesh> _plane;
  std::array<MeshNode*, SHEET_COUNT> _sheets{};
};
