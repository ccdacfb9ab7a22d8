/*
 * Computes what a cascaded shadow pass needs from the camera, in a chain: splits picks the depth
 * ranges, slice_corners turns one range into world-space points, clip_to_heights trims those
 * points, and fit wraps a light view around the points it is given. The functions share no state;
 * corner order is the one contract between them, as clip_to_heights names the slice's edges by
 * index.
 */
#include "render/cascades.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace Cascades {

std::vector<float> splits(float near, float far, int count, float lambda) {
  const int n = std::max(1, count);
  // The logarithmic cut divides by z0 and raises the ratio to a power, so z0 must be above zero
  // and z1 beyond it.
  const float z0 = std::max(near, 1e-3F);
  const float z1 = std::max(far, z0 * 1.001F);
  const float mix = std::clamp(lambda, 0.0F, 1.0F);
  std::vector<float> result(static_cast<std::size_t>(n) + 1U);
  result.front() = z0;
  result.back() = z1;
  for (int i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float uniform = z0 + (z1 - z0) * t;
    // For depths 1 to 16 in four slices, the first cut is 4.75 evenly and 2 logarithmically; a mix
    // of 0.5 puts it at 3.375.
    const float logarithmic = z0 * std::pow(z1 / z0, t);
    result[static_cast<std::size_t>(i)] = uniform + (logarithmic - uniform) * mix;
  }
  return result;
}

std::array<glm::vec3, 8> slice_corners(const glm::mat4& view, const glm::mat4& projection, float z0, float z1) {
  const glm::mat4 inv_proj = glm::inverse(projection);
  const glm::mat4 inv_view = glm::inverse(view);
  std::array<glm::vec3, 8> out{};
  const float depths[2] = {z0, z1};
  const float xs[4] = {-1.0F, 1.0F, 1.0F, -1.0F};
  const float ys[4] = {-1.0F, -1.0F, 1.0F, 1.0F};
  for (int k = 0; k < 2; ++k) {
    // Sending a point at this depth through the projection gives its NDC z without assuming how
    // the matrix maps depth. The camera looks down -z, hence the minus sign.
    const glm::vec4 clip = projection * glm::vec4(0.0F, 0.0F, -depths[k], 1.0F);
    const float ndc_z = clip.z / clip.w;
    for (int c = 0; c < 4; ++c) {
      glm::vec4 v = inv_proj * glm::vec4(xs[c], ys[c], ndc_z, 1.0F);
      v /= v.w;
      out[static_cast<std::size_t>(k * 4 + c)] = glm::vec3(inv_view * v);
    }
  }
  return out;
}

std::vector<glm::vec3> clip_to_heights(const std::array<glm::vec3, 8>& corners, float y_min, float y_max) {
  std::vector<glm::vec3> out;
  for (const glm::vec3& c : corners) {
    if (c.y >= y_min && c.y <= y_max) out.push_back(c);
  }
  // The twelve edges: each face of four corners (near 0-3, far 4-7) and the four joining them.
  static constexpr int EDGES[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                       {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : EDGES) {
    const glm::vec3& a = corners[static_cast<std::size_t>(e[0])];
    const glm::vec3& b = corners[static_cast<std::size_t>(e[1])];
    for (const float h : {y_min, y_max}) {
      // A negative product means the ends lie strictly on opposite sides of h. An end exactly at h
      // gives zero and is skipped, because the inclusive corner test above has already taken it.
      if ((a.y - h) * (b.y - h) >= 0.0F || a.y == b.y) continue;
      // From a.y = 10 to b.y = -30 with h = 0, t is -10 / -40 = 0.25, a quarter of the way along
      // the edge.
      const float t = (h - a.y) / (b.y - a.y);
      out.push_back(a + (b - a) * t);
    }
  }
  if (out.empty()) out.assign(corners.begin(), corners.end());
  return out;
}

Fit fit(std::span<const glm::vec3> corners, const glm::vec3& light_dir, int map_size) {
  const float dir_len = glm::length(light_dir);
  const glm::vec3 forward = dir_len > 1e-6F ? light_dir / dir_len : glm::vec3(0.0F, -1.0F, 0.0F);
  // A light that is nearly vertical is almost parallel to the y axis, and the cross product below
  // would shrink towards zero; z serves as the hint instead.
  const glm::vec3 up_hint = std::fabs(forward.y) > 0.99F ? glm::vec3(0.0F, 0.0F, 1.0F) : glm::vec3(0.0F, 1.0F, 0.0F);
  const glm::vec3 right = glm::normalize(glm::cross(forward, up_hint));
  const glm::vec3 up = glm::cross(right, forward);

  glm::vec3 lo(std::numeric_limits<float>::max());
  glm::vec3 hi(-std::numeric_limits<float>::max());
  for (const glm::vec3& c : corners) {
    const glm::vec3 p(glm::dot(c, right), glm::dot(c, up), glm::dot(c, forward));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const float size = static_cast<float>(std::max(1, map_size));
  Fit f;
  for (int a = 0; a < 2; ++a) {
    float half = 0.5F * (hi[a] - lo[a]);
    // Room for the snap below (under one texel each way), then whole 1/8 m steps.
    half += 4.0F * half / size;
    // A half size of 10.03 becomes 81 / 8 = 10.125. The floor of 0.125 keeps the texel size above
    // zero when the points coincide, since the snap divides by it.
    half = std::max(0.125F, std::ceil(half * 8.0F) / 8.0F);
    f.half_size[a] = half;
    f.texel[a] = 2.0F * half / size;
  }
  // The centre across the light, snapped to whole texels of a lattice fixed by the light's
  // direction and the box's size alone.
  glm::vec2 center;
  for (int a = 0; a < 2; ++a) center[a] = std::floor(0.5F * (lo[a] + hi[a]) / f.texel[a]) * f.texel[a];
  // Half a metre of margin at both ends keeps the outermost points off the near and far planes.
  const float near = lo.z - 0.5F;
  f.depth = (hi.z + 0.5F) - near;

  // Rows of the view: right, up and back (−forward), with the eye on the near plane.
  glm::mat4 view(1.0F);
  for (int col = 0; col < 3; ++col) {
    view[col][0] = right[col];
    view[col][1] = up[col];
    view[col][2] = -forward[col];
  }
  view[3][0] = -center.x;
  view[3][1] = -center.y;
  // View z is near minus the distance along forward: 0 on the near plane and -depth on the far
  // one, which is the range glm::ortho is given below.
  view[3][2] = near;
  f.view = view;
  f.projection = glm::ortho(-f.half_size.x, f.half_size.x, -f.half_size.y, f.half_size.y, 0.0F, f.depth);
  f.view_projection = f.projection * f.view;
  return f;
}

}  // namespace Cascades
