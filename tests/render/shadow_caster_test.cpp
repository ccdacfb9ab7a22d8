#include "render/shadow_caster.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

// A tiny cube mesher: every face of a solid cell towards an empty one (or the outside, but
// not below y = 0), wound clockwise seen from outside as the game's meshes are, split along
// either diagonal.
struct Solid {
  int nx, ny, nz;
  std::vector<int> heights;  // per column x + nx * z: cells 0 .. height-1 are solid
  bool at(int x, int y, int z) const {
    if (y < 0) return true;
    if (x < 0 || z < 0 || x >= nx || z >= nz || y >= ny) return false;
    return y < heights[static_cast<std::size_t>(x + nx * z)];
  }
};

MeshArrays mesh_of(const Solid& s, bool flip_some) {
  MeshArrays m;
  const glm::ivec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int z = 0; z < s.nz; ++z) {
    for (int y = 0; y < s.ny; ++y) {
      for (int x = 0; x < s.nx; ++x) {
        if (!s.at(x, y, z)) continue;
        for (const glm::ivec3& n : normals) {
          if (s.at(x + n.x, y + n.y, z + n.z)) continue;
          // Two axes across the face, with u x v = n (counter-clockwise seen from outside).
          glm::ivec3 u = n.x != 0 ? glm::ivec3(0, 1, 0) : n.y != 0 ? glm::ivec3(0, 0, 1) : glm::ivec3(1, 0, 0);
          glm::ivec3 v = glm::ivec3(glm::cross(glm::vec3(n), glm::vec3(u)));
          const glm::vec3 centre = glm::vec3(x, y, z) + 0.5F + 0.5F * glm::vec3(n);
          const glm::vec3 du = 0.5F * glm::vec3(u);
          const glm::vec3 dv = 0.5F * glm::vec3(v);
          const auto base = static_cast<std::int32_t>(m.positions.size());
          for (const glm::vec3& p : {centre - du - dv, centre + du - dv, centre + du + dv, centre - du + dv}) {
            m.positions.push_back(p);
            m.normals.emplace_back(n);
          }
          // Clockwise from outside: reverse the counter-clockwise corner order.
          if (flip_some && (x + y + z) % 2 == 1) {
            m.indices.insert(m.indices.end(), {base + 1, base, base + 3, base + 1, base + 3, base + 2});
          } else {
            m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
          }
        }
      }
    }
  }
  m.uvs.assign(m.positions.size(), glm::vec2(0.0F));
  m.colors.assign(m.positions.size(), glm::vec4(1.0F));
  return m;
}

// Distance along the ray to the nearest triangle (either side), if any.
std::optional<float> first_hit(const MeshArrays& m, const glm::vec3& origin, const glm::vec3& dir) {
  std::optional<float> best;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[static_cast<std::size_t>(m.indices[t])];
    const glm::vec3 b = m.positions[static_cast<std::size_t>(m.indices[t + 1])];
    const glm::vec3 c = m.positions[static_cast<std::size_t>(m.indices[t + 2])];
    const glm::vec3 e1 = b - a;
    const glm::vec3 e2 = c - a;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-9F) continue;
    const glm::vec3 s = origin - a;
    const float u = glm::dot(s, p) / det;
    if (u < -1e-5F || u > 1.0F + 1e-5F) continue;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    if (v < -1e-5F || u + v > 1.0F + 1e-5F) continue;
    const float d = glm::dot(e2, q) / det;
    if (d > 0.0F && (!best || d < *best)) best = d;
  }
  return best;
}

Solid hills() {
  // Terraces, a pit, a lone pillar and a step at the map's edge.
  Solid s{12, 8, 10, {}};
  for (int z = 0; z < s.nz; ++z) {
    for (int x = 0; x < s.nx; ++x) {
      int h = 2 + (x / 3) % 3 + (z > 6 ? 1 : 0);
      if (x == 5 && z == 4) h = 7;
      if (x >= 8 && x <= 9 && z >= 2 && z <= 3) h = 1;
      s.heights.push_back(h);
    }
  }
  return s;
}

MeshArrays placed(MeshArrays m, float edge, const glm::vec3& offset) {
  for (glm::vec3& p : m.positions) p = p * edge + offset;
  return m;
}

// The same triangles, every face's first half first and its second half after all of them,
// so no two halves of a face are neighbours.
MeshArrays halves_apart(MeshArrays m) {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> second;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    std::vector<std::int32_t>& to = (t / 3) % 2 == 0 ? first : second;
    to.insert(to.end(), m.indices.begin() + static_cast<std::ptrdiff_t>(t),
              m.indices.begin() + static_cast<std::ptrdiff_t>(t) + 3);
  }
  first.insert(first.end(), second.begin(), second.end());
  m.indices = first;
  return m;
}

TEST(RenderShadowCaster, RaysFromAboveHitTheCasterWhereTheyHitTheFaces) {
  // The terrain's grid of whole metres, and a voxel model's grid of small cells off the origin.
  const struct {
    bool flip;
    float edge;
    glm::vec3 offset;
    bool drop_down;
    bool apart;
  } cases[] = {{false, 1.0F, {0.0F, 0.0F, 0.0F}, true, false},
               {true, 1.0F, {0.0F, 0.0F, 0.0F}, true, false},
               {true, 1.0F, {0.0F, 0.0F, 0.0F}, true, true},
               {true, 0.125F, {-0.6875F, 0.25F, 0.0625F}, false, false}};
  for (const auto& k : cases) {
    const bool flip = k.flip;
    MeshArrays faces = placed(mesh_of(hills(), flip), k.edge, k.offset);
    if (k.apart) faces = halves_apart(std::move(faces));
    const MeshArrays caster = build_terrain_caster(faces, 8.0F, k.drop_down);
    EXPECT_LT(caster.indices.size() * 4, faces.indices.size()) << "edge " << k.edge;
    // Light from high, low, each side: the depth a shadow map keeps must be the same.
    const glm::vec3 dirs[] = {{0.0F, -1.0F, 0.0F}, {0.6F, -0.5F, 0.3F}, {-0.8F, -0.25F, 0.1F},
                              {0.1F, -0.3F, -0.9F}, {-0.2F, -0.15F, 0.95F}};
    int hits = 0;
    for (const glm::vec3& raw : dirs) {
      const glm::vec3 d = glm::normalize(raw);
      for (float a = 0.13F; a < 12.0F; a += 0.37F) {
        for (float b = 0.11F; b < 10.0F; b += 0.41F) {
          const glm::vec3 origin = glm::vec3(a, 6.5F, b) * k.edge + k.offset - d * 20.0F;
          const std::optional<float> want = first_hit(faces, origin, d);
          const std::optional<float> got = first_hit(caster, origin, d);
          ASSERT_EQ(want.has_value(), got.has_value()) << "ray at " << a << ", " << b << " flip " << flip;
          if (want) {
            ++hits;
            EXPECT_NEAR(*got, *want, 1e-3F * k.edge) << "ray at " << a << ", " << b << " edge " << k.edge;
          }
        }
      }
    }
    EXPECT_GT(hits, 1000);
  }
}

TEST(RenderShadowCaster, MergesFacesAndDropsTheOnesLookingDown) {
  const MeshArrays faces = mesh_of(hills(), false);
  const MeshArrays caster = build_terrain_caster(faces, 8.0F);
  EXPECT_LT(caster.indices.size() * 4, faces.indices.size()) << "at least four times fewer triangles";
  for (std::size_t t = 0; t + 2 < caster.indices.size(); t += 3) {
    const glm::vec3 a = caster.positions[static_cast<std::size_t>(caster.indices[t])];
    const glm::vec3 b = caster.positions[static_cast<std::size_t>(caster.indices[t + 1])];
    const glm::vec3 c = caster.positions[static_cast<std::size_t>(caster.indices[t + 2])];
    // Clockwise from the front: the counter-clockwise cross product points behind the face.
    const glm::vec3 behind = glm::cross(b - a, c - a);
    EXPECT_LE(behind.y, 1e-4F) << "a face looking down at " << a.x << ", " << a.y << ", " << a.z;
  }
}

TEST(RenderShadowCaster, RectanglesStayInsideTheirGroundColumn) {
  Solid flat{20, 2, 20, std::vector<int>(400, 1)};
  const MeshArrays caster = build_terrain_caster(mesh_of(flat, false), 8.0F);
  int top = 0;
  for (std::size_t t = 0; t + 2 < caster.indices.size(); t += 3) {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(-std::numeric_limits<float>::max());
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 p = caster.positions[static_cast<std::size_t>(caster.indices[t + static_cast<std::size_t>(k)])];
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    if (lo.y == 1.0F && hi.y == 1.0F) ++top;
    // A face across x or z (not one lying in a plane of constant x or z) stays in one column.
    if (hi.x > lo.x) {
      EXPECT_EQ(std::floor(lo.x / 8.0F), std::floor((hi.x - 0.001F) / 8.0F));
    }
    if (hi.z > lo.z) {
      EXPECT_EQ(std::floor(lo.z / 8.0F), std::floor((hi.z - 0.001F) / 8.0F));
    }
  }
  // 20 x 20 over columns of 8: 3 x 3 rectangles of the top, two triangles each.
  EXPECT_EQ(top, 18);
}

TEST(RenderShadowCaster, KeepsWhatIsNotAWholeUnitFace) {
  MeshArrays odd;
  // A slanted triangle, half of a unit face without its other half, and a face off the grid.
  odd.positions = {{0.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 0.0F}, {0.0F, 0.5F, 1.0F},
                   {3.0F, 2.0F, 3.0F}, {4.0F, 2.0F, 4.0F}, {4.0F, 2.0F, 3.0F},
                   {5.5F, 2.0F, 5.0F}, {6.5F, 2.0F, 6.0F}, {6.5F, 2.0F, 5.0F}};
  odd.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const MeshArrays caster = build_terrain_caster(odd, 8.0F);
  ASSERT_EQ(caster.indices.size(), 9U);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(caster.positions[static_cast<std::size_t>(caster.indices[i])],
              odd.positions[static_cast<std::size_t>(odd.indices[i])]);
  }
}

}  // namespace
