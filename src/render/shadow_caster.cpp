#include "render/shadow_caster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

namespace {

constexpr float EPSILON = 1e-4F;

bool whole(float v, int* out) {
  const float r = std::round(v);
  if (std::fabs(v - r) > EPSILON || std::fabs(r) > 1.0e6F) return false;
  *out = static_cast<int>(r);
  return true;
}

// A unit face: the axis it faces along (0 x, 1 y, 2 z), which way, the plane's coordinate and
// the lower corner in the two other axes (u the lower-numbered one).
struct Face {
  int axis = 0;
  int sign = 1;
  int plane = 0;
  int u = 0;
  int v = 0;
  auto key() const { return std::tie(axis, sign, plane, u, v); }
  bool operator<(const Face& o) const { return key() < o.key(); }
};

constexpr std::array<std::array<int, 2>, 3> OTHER = {{{1, 2}, {0, 2}, {0, 1}}};

// The unit face a triangle is half of, if it is one.
bool face_of(const std::array<glm::vec3, 3>& p, Face* out) {
  const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (std::fabs(n[a]) > std::fabs(n[axis])) axis = a;
  }
  // Half a unit square has a cross product of length 1 along its axis and nothing across.
  if (std::fabs(std::fabs(n[axis]) - 1.0F) > EPSILON) return false;
  for (int a = 0; a < 3; ++a) {
    if (a != axis && std::fabs(n[a]) > EPSILON) return false;
  }
  int plane = 0;
  if (!whole(p[0][axis], &plane)) return false;
  const int ua = OTHER[static_cast<std::size_t>(axis)][0];
  const int va = OTHER[static_cast<std::size_t>(axis)][1];
  int lo[2] = {0, 0};
  int hi[2] = {0, 0};
  for (int k = 0; k < 3; ++k) {
    int q = 0;
    if (!whole(p[static_cast<std::size_t>(k)][axis], &q) || q != plane) return false;
    int c[2] = {0, 0};
    if (!whole(p[static_cast<std::size_t>(k)][ua], &c[0]) || !whole(p[static_cast<std::size_t>(k)][va], &c[1])) {
      return false;
    }
    for (int j = 0; j < 2; ++j) {
      lo[j] = k == 0 ? c[j] : std::min(lo[j], c[j]);
      hi[j] = k == 0 ? c[j] : std::max(hi[j], c[j]);
    }
  }
  if (hi[0] - lo[0] != 1 || hi[1] - lo[1] != 1) return false;
  // Which way it faces: the mesh's triangles are clockwise seen from the front, so their
  // counter-clockwise cross product points behind them.
  out->axis = axis;
  out->sign = n[axis] > 0.0F ? -1 : 1;
  out->plane = plane;
  out->u = lo[0];
  out->v = lo[1];
  return true;
}

std::int64_t column_of(float coordinate, float cell) {
  return static_cast<std::int64_t>(std::floor(coordinate / cell));
}

glm::vec3 corner(int axis, int plane, int u, int v) {
  glm::vec3 p(0.0F);
  p[axis] = static_cast<float>(plane);
  p[OTHER[static_cast<std::size_t>(axis)][0]] = static_cast<float>(u);
  p[OTHER[static_cast<std::size_t>(axis)][1]] = static_cast<float>(v);
  return p;
}

}  // namespace

namespace {

// The block grid of the faces: the edge of one block and a corner of it. The terrain's grid is
// whole metres from the origin; a voxel model's is its cell edge from its own corner. Taken
// from the first triangle that is half of an axis-aligned square.
struct Grid {
  float edge = 1.0F;
  glm::vec3 origin{0.0F};
};

Grid grid_of(const MeshArrays& faces) {
  Grid g;
  for (std::size_t t = 0; t + 2 < faces.indices.size(); t += 3) {
    const auto at = [&](std::size_t k) {
      const auto i = static_cast<std::size_t>(faces.indices[t + k]);
      return i < faces.positions.size() ? faces.positions[i] : glm::vec3(0.0F);
    };
    const glm::vec3 a = at(0);
    const glm::vec3 b = at(1);
    const glm::vec3 c = at(2);
    const float ab = glm::length(b - a);
    const float ac = glm::length(c - a);
    const float bc = glm::length(c - b);
    const float edge = std::min({ab, ac, bc});
    if (!(edge > 1e-6F)) continue;
    // An axis-aligned right triangle with two equal legs.
    int along = 0;
    for (const glm::vec3& d : {b - a, c - a, c - b}) {
      int axes = 0;
      for (int k = 0; k < 3; ++k) axes += std::fabs(d[k]) > edge * 1e-3F ? 1 : 0;
      along += axes == 1 ? 1 : 0;
    }
    if (along != 2) continue;
    g.edge = edge;
    for (int k = 0; k < 3; ++k) g.origin[k] = a[k] - std::floor(a[k] / edge + 0.5F) * edge;
    return g;
  }
  return g;
}

}  // namespace

namespace {

// Blocks of the grid: a face's position, in blocks from the grid's origin.
struct BlockSpace {
  const MeshArrays& faces;
  Grid grid;
  glm::vec3 vertex(std::size_t t, int k) const {
    const auto i = static_cast<std::size_t>(faces.indices[t * 3 + static_cast<std::size_t>(k)]);
    return i < faces.positions.size() ? (faces.positions[i] - grid.origin) / grid.edge : glm::vec3(0.0F);
  }
  bool face_of_triangle(std::size_t t, Face* out) const {
    return face_of({vertex(t, 0), vertex(t, 1), vertex(t, 2)}, out);
  }
};

// One half of a unit face, waiting for its other half.
struct Half {
  Face face;
  std::size_t triangle;
};

// The triangles sorted out: unit faces with both halves next to each other, halves still
// unpaired (sorted, so the two halves of a face lie side by side), and the rest.
struct SortedTriangles {
  std::vector<Face> paired;
  std::vector<Half> halves;
  std::vector<std::size_t> loose;
};

SortedTriangles sort_triangles(const BlockSpace& space, std::size_t triangles) {
  SortedTriangles out;
  out.halves.reserve(triangles);
  // Meshers write a face's two halves one after the other: most pair up at once.
  out.paired.reserve(triangles / 2);
  Face next;
  bool next_ok = triangles > 0 && space.face_of_triangle(0, &next);
  for (std::size_t t = 0; t < triangles; ++t) {
    const Face f = next;
    const bool ok = next_ok;
    next_ok = t + 1 < triangles && space.face_of_triangle(t + 1, &next);
    if (!ok) {
      out.loose.push_back(t);
    } else if (next_ok && !(f < next) && !(next < f)) {
      out.paired.push_back(f);
      ++t;
      next_ok = t + 1 < triangles && space.face_of_triangle(t + 1, &next);
    } else {
      out.halves.push_back({f, t});
    }
  }
  std::sort(out.halves.begin(), out.halves.end(), [](const Half& a, const Half& b) {
    return a.face < b.face || (!(b.face < a.face) && a.triangle < b.triangle);
  });
  return out;
}

// A whole face in its ground column; sorted by column and plane, then row by row: (v, u)
// within each.
struct Cell {
  std::int64_t column_z, column_x;
  int axis, sign, plane, v, u;
  auto key() const { return std::tie(column_z, column_x, axis, sign, plane, v, u); }
  bool same_group(const Cell& o) const {
    return column_z == o.column_z && column_x == o.column_x && axis == o.axis && sign == o.sign && plane == o.plane;
  }
};

// The whole faces as cells of columns size blocks square, sorted; halves that found no other
// half go to the loose triangles.
std::vector<Cell> cells_of(SortedTriangles& sorted, float size, bool drop_down_faces) {
  std::vector<Cell> cells;
  cells.reserve(sorted.paired.size() + sorted.halves.size() / 2);
  const auto add_cell = [&](const Face& f) {
    // A face looking down is never the surface nearest a light above.
    if (drop_down_faces && f.axis == 1 && f.sign < 0) return;
    const glm::vec3 centre =
        corner(f.axis, f.plane, f.u, f.v) + 0.5F * (corner(f.axis, 0, f.u + 1, f.v + 1) - corner(f.axis, 0, f.u, f.v));
    cells.push_back({column_of(centre.z, size), column_of(centre.x, size), f.axis, f.sign, f.plane, f.v, f.u});
  };
  for (const Face& f : sorted.paired) add_cell(f);
  const std::vector<Half>& halves = sorted.halves;
  for (std::size_t i = 0; i < halves.size();) {
    std::size_t j = i + 1;
    while (j < halves.size() && !(halves[i].face < halves[j].face) && !(halves[j].face < halves[i].face)) ++j;
    const Face& f = halves[i].face;
    if (j - i != 2) {
      for (std::size_t k = i; k < j; ++k) sorted.loose.push_back(halves[k].triangle);
    } else {
      add_cell(f);
    }
    i = j;
  }
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.key() < b.key(); });
  return cells;
}

// One rectangle of whole faces, [u0, u1) × [v0, v1) on the plane, as two triangles.
void add_rectangle(MeshArrays& out, const Grid& grid, const Cell& group, int u0, int v0, int u1, int v1) {
  const int axis = group.axis;
  const int plane = group.plane;
  const auto base = static_cast<std::int32_t>(out.positions.size());
  const glm::vec3 corners[4] = {corner(axis, plane, u0, v0), corner(axis, plane, u1, v0), corner(axis, plane, u1, v1),
                                corner(axis, plane, u0, v1)};
  for (const glm::vec3& c : corners) out.positions.push_back(c * grid.edge + grid.origin);
  // Clockwise seen from the side the face looks to, as every triangle of the game.
  const glm::vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
  const bool ccw_from_front = (n[axis] > 0.0F) == (group.sign > 0);
  if (ccw_from_front) {
    out.indices.insert(out.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  } else {
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// The cells [first, end) of one column's plane merged into as few rectangles as a greedy
// sweep finds; grid is scratch space.
void merge_group(MeshArrays& out, const Grid& faces_grid, const std::vector<Cell>& cells, std::size_t first,
                 std::size_t end, std::vector<std::uint8_t>& grid) {
  int u_lo = cells[first].u;
  int u_hi = cells[first].u;
  for (std::size_t k = first; k < end; ++k) {
    u_lo = std::min(u_lo, cells[k].u);
    u_hi = std::max(u_hi, cells[k].u);
  }
  const int v_lo = cells[first].v;  // sorted by v first
  const int v_hi = cells[end - 1].v;
  const int width = u_hi - u_lo + 1;
  const int height = v_hi - v_lo + 1;
  grid.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const auto at = [&](int u, int v) -> std::uint8_t& {
    return grid[static_cast<std::size_t>(v - v_lo) * static_cast<std::size_t>(width) + static_cast<std::size_t>(u - u_lo)];
  };
  const auto filled = [&](int u, int v) { return u >= u_lo && u <= u_hi && v >= v_lo && v <= v_hi && at(u, v) != 0; };
  for (std::size_t k = first; k < end; ++k) at(cells[k].u, cells[k].v) = 1;
  // Greedy rectangles: from the first free cell, as far along u as the row goes, then as
  // many rows up as hold that whole run.
  for (int v0 = v_lo; v0 <= v_hi; ++v0) {
    for (int u0 = u_lo; u0 <= u_hi; ++u0) {
      if (!filled(u0, v0)) continue;
      int u1 = u0 + 1;
      while (filled(u1, v0)) ++u1;
      int v1 = v0 + 1;
      for (;; ++v1) {
        bool full = true;
        for (int u = u0; u < u1 && full; ++u) full = filled(u, v1);
        if (!full) break;
      }
      for (int v = v0; v < v1; ++v) {
        for (int u = u0; u < u1; ++u) at(u, v) = 0;
      }
      add_rectangle(out, faces_grid, cells[first], u0, v0, u1, v1);
    }
  }
}

}  // namespace

MeshArrays build_terrain_caster(const MeshArrays& faces, float cell, bool drop_down_faces) {
  const BlockSpace space{faces, grid_of(faces)};
  const float size = (cell > 0.0F ? cell : 1.0F) / space.grid.edge;
  MeshArrays out;
  // Unit faces with both their halves present; anything else stays as it is.
  SortedTriangles sorted = sort_triangles(space, faces.indices.size() / 3);
  const std::vector<Cell> cells = cells_of(sorted, size, drop_down_faces);
  std::sort(sorted.loose.begin(), sorted.loose.end());
  for (const std::size_t t : sorted.loose) {
    for (int k = 0; k < 3; ++k) {
      out.indices.push_back(static_cast<std::int32_t>(out.positions.size()));
      const auto i = static_cast<std::size_t>(faces.indices[t * 3 + static_cast<std::size_t>(k)]);
      out.positions.push_back(i < faces.positions.size() ? faces.positions[i] : glm::vec3(0.0F));
    }
  }
  std::vector<std::uint8_t> grid;
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j].same_group(cells[i])) ++j;
    merge_group(out, space.grid, cells, i, j, grid);
    i = j;
  }
  return out;
}
