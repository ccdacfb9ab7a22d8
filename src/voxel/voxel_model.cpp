/*
 * Keeps a grid of one-byte cells whose values point into two parallel palette lists, and turns the
 * filled cells into a mesh of their exposed faces. Drawing starts with an index from paint, which
 * box hands on to set_cell for each cell. build_mesh then reads cells and palette without changing
 * either, so a model can be drawn on further and meshed again.
 */
#include "voxel/voxel_model.h"

#include <algorithm>
#include <array>
#include <optional>

#include "voxel/chunk_mesher.h"

namespace {

constexpr float BOTTOM_SHADE = 0.6F;  // bottom faces are 40 % darker

}  // namespace

// The sizes are declared before _cells, so they are already clamped when the cell count is
// computed; a negative size would otherwise convert to a huge count.
VoxelModel::VoxelModel(int sx, int sy, int sz, double cell_edge)
    : size_x(std::max(sx, 0)),
      size_y(std::max(sy, 0)),
      size_z(std::max(sz, 0)),
      voxel_size(cell_edge),
      _cells(static_cast<std::size_t>(size_x) * size_y * size_z, 0) {}

int VoxelModel::paint(const Color& colour, Kind kind) {
  for (std::size_t i = 0; i < _colours.size(); ++i) {
    if (_colours[i] == colour && _kinds[i] == kind) return static_cast<int>(i) + 1;
  }
  // Both lists grow together, so one position describes one entry. The returned size is that
  // position plus one, leaving 0 free to mean empty: the third new pair returns 3.
  _colours.push_back(colour);
  _kinds.push_back(kind);
  return static_cast<int>(_colours.size());
}

void VoxelModel::set_cell(int x, int y, int z, int index) {
  // The upper limit must be tested before the cast to a byte, where 256 would wrap to 0 and erase
  // the cell.
  if (!in_bounds(x, y, z) || index < 0 || index > MAX_INDEX ||
      static_cast<std::size_t>(index) > _colours.size()) {
    return;
  }
  _cells[_index(x, y, z)] = static_cast<std::uint8_t>(index);
}

int VoxelModel::get_cell(int x, int y, int z) const {
  return in_bounds(x, y, z) ? _cells[_index(x, y, z)] : 0;
}

void VoxelModel::box(int x0, int y0, int z0, int x1, int y1, int z1, int index) {
  // Clip to the model first: the same cells as visiting the whole range and dropping the
  // ones outside.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  z0 = std::max(z0, 0);
  x1 = std::min(x1, size_x - 1);
  y1 = std::min(y1, size_y - 1);
  z1 = std::min(z1, size_z - 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      for (int z = z0; z <= z1; ++z) set_cell(x, y, z, index);
    }
  }
}

std::shared_ptr<Mesh> VoxelModel::build_mesh() const {
  using namespace ChunkMesher;
  // Half cells when a size is odd: a model 7 wide runs from -3.5 to +3.5 cells.
  const double offset_x = size_x / 2.0;
  const double offset_z = size_z / 2.0;
  const auto scaled = [this](double cells) { return static_cast<float>(cells * voxel_size); };

  std::array<std::optional<Surface>, SharedMaterials::KIND_COUNT> surfaces;
  std::vector<Kind> order;  // kinds as the scan first meets them
  for (int x = 0; x < size_x; ++x) {
    for (int y = 0; y < size_y; ++y) {
      for (int z = 0; z < size_z; ++z) {
        const int p = _cells[_index(x, y, z)];
        if (p == 0) continue;
        const Kind kind = _kinds[p - 1];
        std::optional<Surface>& slot = surfaces[static_cast<std::size_t>(kind)];
        if (!slot) {
          slot.emplace();
          order.push_back(kind);
        }
        Surface& s = *slot;
        const Color& c = _colours[p - 1];
        const glm::vec4 colour(c.r, c.g, c.b, c.a);
        const glm::vec4 bottom(c.r * BOTTOM_SHADE, c.g * BOTTOM_SHADE, c.b * BOTTOM_SHADE, c.a);
        const glm::ivec3 cell(x, y, z);
        for (int f = 0; f < FACE_COUNT; ++f) {
          const glm::ivec3 nb = cell + NORMAL[f];
          // get_cell gives 0 beyond the model, so faces on its outer boundary are kept without a
          // separate bounds test.
          if (get_cell(nb.x, nb.y, nb.z) != 0) continue;  // hidden by any filled cell
          const glm::vec3 normal(NORMAL[f]);
          const glm::ivec3 c0 = cell + BASE[f];
          const std::array<glm::ivec3, 4> corners = {c0, c0 + U[f], c0 + U[f] + V[f], c0 + V[f]};
          // Taken before the four corners are added, so the quad's indices begin at its own first
          // vertex.
          const auto start = static_cast<std::int32_t>(s.vertex_count());
          for (const glm::ivec3& k : corners) {
            const glm::vec3 position(scaled(k.x - offset_x), scaled(k.y), scaled(k.z - offset_z));
            s.add_vertex(position, normal, glm::vec2(0.0F), f == FACE_BOTTOM ? bottom : colour);
          }
          s.add_quad_indices(start, false);
        }
      }
    }
  }

  auto mesh = std::make_shared<Mesh>();
  for (const Kind kind : order) {
    Surface& s = *surfaces[static_cast<std::size_t>(kind)];
    // A slot is created before any face is tested, so it can end up without vertices.
    if (s.is_empty()) continue;  // every cell of this kind is buried
    // Each kind enters order once, so no surface is moved from twice.
    mesh->add_surface(std::move(s).to_arrays(), SharedMaterials::for_kind(kind));
  }
  return mesh;
}
