// VoxelModel: a small palette voxel model — a box of cells, each empty or holding a palette
// entry (a colour with a material kind), filled by drawing inclusive boxes and turned into
// one mesh with a surface per material kind. Every vehicle and prop of the game is one.
//
// Model space: the mesh is centred on the model's footprint in x and z and stands on y = 0,
// so a node's position is the point on the ground under the middle of the model. Flat
// palette colours only, with darker bottom faces; no texture, occlusion or jitter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/color.h"
#include "scene/mesh.h"
#include "voxel/shared_materials.h"

class VoxelModel {
 public:
  using Kind = SharedMaterials::Kind;

  // All cells empty, empty palette. voxel_size is the edge of one cell in metres.
  VoxelModel(int sx, int sy, int sz, double cell_edge);

  int size_x = 0;
  int size_y = 0;
  int size_z = 0;
  double voxel_size = 1.0;

  // The palette index (from 1) of the colour and kind, appending the pair when it is new.
  // Colours are compared exactly; the same colour with another kind is another entry.
  int paint(const Color& colour, Kind kind = Kind::PAINT);
  std::size_t palette_size() const { return _colours.size(); }
  const Color& palette_colour(int index) const { return _colours[index - 1]; }
  Kind palette_kind(int index) const { return _kinds[index - 1]; }

  // A cell holds one byte: palette entries beyond this cannot be drawn.
  static constexpr int MAX_INDEX = 255;

  // Stores a palette index (0 erases). Cells outside the model, and indices that paint has
  // not handed out (or above MAX_INDEX), are ignored.
  void set_cell(int x, int y, int z, int index);
  // The cell's palette index; 0 outside the model.
  int get_cell(int x, int y, int z) const;
  // set_cell over x0..x1, y0..y1, z0..z1, both ends inclusive; an empty range sets nothing.
  void box(int x0, int y0, int z0, int x1, int y1, int z1, int index);

  // One surface per material kind with visible faces, in the order the scan (x, then y,
  // then z) first meets each kind, each with the model material of its kind. Needs the
  // shared materials.
  std::shared_ptr<Mesh> build_mesh() const;

  bool in_bounds(int x, int y, int z) const {
    return x >= 0 && x < size_x && y >= 0 && y < size_y && z >= 0 && z < size_z;
  }

 private:
  // z fastest, then y, then x (not the level grid's order).
  std::size_t _index(int x, int y, int z) const {
    return (static_cast<std::size_t>(x) * size_y + y) * size_z + z;
  }

  std::vector<std::uint8_t> _cells;
  std::vector<Color> _colours;
  std::vector<Kind> _kinds;
};
