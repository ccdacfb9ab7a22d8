#include "render/proxy_box.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "scene/color.h"

namespace {

// Two quads side by side in the plane y = 1: a 1 × 1 one in colour a and a 3 × 1 one in
// colour b, plus a lone point above them (a vertex no triangle uses still widens the bounds).
MeshArrays two_quads(const glm::vec4& a, const glm::vec4& b) {
  MeshArrays m;
  const auto quad = [&m](float x0, float x1, const glm::vec4& c) {
    const auto first = static_cast<std::int32_t>(m.positions.size());
    for (const glm::vec3& p : {glm::vec3(x0, 1, 0), glm::vec3(x1, 1, 0), glm::vec3(x1, 1, 1), glm::vec3(x0, 1, 1)}) {
      m.positions.push_back(p);
      m.normals.emplace_back(0, 1, 0);
      m.uvs.emplace_back(0);
      m.colors.push_back(c);
    }
    for (const std::int32_t k : {0, 2, 1, 0, 3, 2}) m.indices.push_back(first + k);
  };
  quad(0.0F, 1.0F, a);
  quad(1.0F, 4.0F, b);
  m.positions.emplace_back(2.0F, 3.0F, 0.5F);
  m.normals.emplace_back(0, 1, 0);
  m.uvs.emplace_back(0);
  m.colors.push_back(a);
  return m;
}

void bounds_of(const MeshArrays& m, glm::vec3* lo, glm::vec3* hi) {
  *lo = glm::vec3(1e9F);
  *hi = glm::vec3(-1e9F);
  for (const glm::vec3& p : m.positions) {
    *lo = glm::min(*lo, p);
    *hi = glm::max(*hi, p);
  }
}

TEST(RenderProxyBox, AClosedBoxStandsInForItselfAndASparseSurfaceShrinksAboutItsFoot) {
  // The quads' 4 m² against the 28 m² of their bounds' faces (0,1,0)-(4,3,1): shrunk as far
  // as it may be, about the middle of the floor (2, 1, 0.5).
  const MeshArrays sparse = build_proxy_box(two_quads(glm::vec4(1), glm::vec4(1)));
  glm::vec3 lo;
  glm::vec3 hi;
  bounds_of(sparse, &lo, &hi);
  const auto s = static_cast<float>(MIN_PROXY_SCALE);
  EXPECT_EQ(lo, glm::vec3(2.0F - 2.0F * s, 1.0F, 0.5F - 0.5F * s));
  EXPECT_EQ(hi, glm::vec3(2.0F + 2.0F * s, 1.0F + 2.0F * s, 0.5F + 0.5F * s));
  // A box's own faces cover its bounds exactly: its stand-in is the same box.
  const MeshArrays again = build_proxy_box(sparse);
  glm::vec3 lo2;
  glm::vec3 hi2;
  bounds_of(again, &lo2, &hi2);
  EXPECT_EQ(lo2, lo);
  EXPECT_EQ(hi2, hi);
  // A box missing its floor has 5/6 of the area: scaled by the square root of that.
  MeshArrays open = sparse;
  open.indices.clear();
  for (std::size_t t = 0; t < sparse.indices.size(); t += 3) {
    if (sparse.normals[static_cast<std::size_t>(sparse.indices[t])].y < -0.5F) continue;
    for (std::size_t k = 0; k < 3; ++k) open.indices.push_back(sparse.indices[t + k]);
  }
  const glm::vec3 d = hi - lo;
  const float box_area = 2.0F * (d.x * d.y + d.y * d.z + d.z * d.x);
  const float scale = std::sqrt((box_area - d.x * d.z) / box_area);
  bounds_of(build_proxy_box(open), &lo2, &hi2);
  EXPECT_NEAR(hi2.y - lo2.y, d.y * scale, 1e-4F);
  EXPECT_NEAR(hi2.x - lo2.x, d.x * scale, 1e-4F);
  EXPECT_FLOAT_EQ(lo2.y, lo.y);
}

TEST(RenderProxyBox, IsWoundClockwiseFromOutsideWithFaceNormals) {
  const MeshArrays box = build_proxy_box(two_quads(glm::vec4(1), glm::vec4(1)));
  ASSERT_TRUE(box.is_valid());
  ASSERT_EQ(box.triangle_count(), 12U);
  ASSERT_EQ(box.vertex_count(), 24U);
  glm::vec3 lo;
  glm::vec3 hi;
  bounds_of(box, &lo, &hi);
  const glm::vec3 centre = 0.5F * (lo + hi);
  int facing[3][2] = {};
  for (std::size_t t = 0; t < box.indices.size(); t += 3) {
    const auto v = [&](std::size_t k) { return static_cast<std::size_t>(box.indices[t + k]); };
    const glm::vec3 a = box.positions[v(0)];
    const glm::vec3 n = box.normals[v(0)];
    EXPECT_EQ(box.normals[v(1)], n);
    EXPECT_EQ(box.normals[v(2)], n);
    // Clockwise seen from the front: the counter-clockwise cross product points inwards.
    const glm::vec3 cross = glm::cross(box.positions[v(1)] - a, box.positions[v(2)] - a);
    EXPECT_LT(glm::dot(cross, n), 0.0F) << "triangle " << t / 3;
    // The normal points away from the centre, and the face lies on the box's side.
    const glm::vec3 tri_centre = (a + box.positions[v(1)] + box.positions[v(2)]) / 3.0F;
    EXPECT_GT(glm::dot(tri_centre - centre, n), 0.0F) << "triangle " << t / 3;
    for (int axis = 0; axis < 3; ++axis) {
      if (n[axis] != 0.0F) ++facing[axis][n[axis] > 0.0F ? 1 : 0];
    }
  }
  for (const auto& axis : facing) {
    EXPECT_EQ(axis[0], 2);
    EXPECT_EQ(axis[1], 2);
  }
}

TEST(RenderProxyBox, ColourIsTheAreaWeightedMeanInLinearLight) {
  const struct {
    glm::vec4 a;
    glm::vec4 b;
  } cases[] = {
      {glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1)},
      {glm::vec4(0.2F, 0.5F, 0.9F, 1), glm::vec4(0.8F, 0.1F, 0.3F, 0.5F)},
      {glm::vec4(0.5F, 0.5F, 0.5F, 1), glm::vec4(0.5F, 0.5F, 0.5F, 1)},
  };
  for (const auto& c : cases) {
    const MeshArrays box = build_proxy_box(two_quads(c.a, c.b));
    ASSERT_FALSE(box.colors.empty());
    for (int k = 0; k < 3; ++k) {
      // Areas 1 and 3.
      const float want = linear_to_srgb((srgb_to_linear(c.a[k]) * 1.0F + srgb_to_linear(c.b[k]) * 3.0F) / 4.0F);
      for (const glm::vec4& got : box.colors) EXPECT_NEAR(got[k], want, 1e-4F) << k;
    }
    for (const glm::vec4& got : box.colors) EXPECT_NEAR(got.a, (c.a.a + 3.0F * c.b.a) / 4.0F, 1e-4F);
  }
}

TEST(RenderProxyBox, SurfaceWithoutTrianglesGivesNothingAndWithoutColoursWhite) {
  MeshArrays points;
  points.positions = {glm::vec3(0), glm::vec3(1)};
  EXPECT_TRUE(build_proxy_box(points).indices.empty());
  MeshArrays plain = two_quads(glm::vec4(0.1F), glm::vec4(0.2F));
  plain.colors.clear();
  const MeshArrays box = build_proxy_box(plain);
  ASSERT_EQ(box.colors.size(), 24U);
  EXPECT_EQ(box.colors.front(), glm::vec4(1.0F));
}

TEST(RenderProxyBox, OnlySmallFarModelsShowAsProxies) {
  const struct {
    float radius;
    float depth;
    bool proxy;
  } cases[] = {
      {1.0F, 200.0F, true},   // 2.5 px at 500 px per metre
      {1.0F, 50.0F, false},   // 10 px
      {1.0F, 62.6F, true},    // just under 8 px
      {1.0F, 62.4F, false},   // just over
      {1.0F, 1.5F, false},    // the camera is near it
      {1.0F, -80.0F, false},  // behind the camera
      {0.0F, 80.0F, false},   // no size
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shows_as_proxy(c.radius, c.depth, 500.0F, 8.0F), c.proxy) << c.radius << " at " << c.depth;
  }
  EXPECT_FALSE(shows_as_proxy(1.0F, 200.0F, 500.0F, 0.0F)) << "0 pixels: never";
}

}  // namespace
