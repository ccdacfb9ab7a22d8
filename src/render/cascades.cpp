#include "render/cascades.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace Cascades {

std::vector<float> splits(float near, float far, int count, float lambda) {
  const int n = std::max(1, count);
  const float z0 = std::max(near, 1e-3F);
  const float z1 = std::max(far, z0 * 1.001F);
  const float mix = std::clamp(lambda, 0.0F, 1.0F);
  std::vector<float> result(static_cast<std::size_t>(n) + 1U);
  result.front() = z0;
  result.back() = z1;
  for (int i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float uniform = z0 + (z1 - z0) * t;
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

Fit fit(const std::array<glm::vec3, 8>& corners, const glm::vec3& light_dir, int map_size) {
  Fit f;
  glm::vec3 center(0.0F);
  for (const glm::vec3& c : corners) center += c;
  center /= 8.0F;
  float radius = 0.0F;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
  const int size = std::max(1, map_size);
  // Room for the snap below (under two texels), then a radius in steps of 1/8 m: the
  // slice's sphere changes size only in jumps, so the texel size holds still too.
  radius += 4.0F * radius / static_cast<float>(size);
  radius = std::max(0.125F, std::ceil(radius * 8.0F) / 8.0F);

  const float dir_len = glm::length(light_dir);
  const glm::vec3 forward = dir_len > 1e-6F ? light_dir / dir_len : glm::vec3(0.0F, -1.0F, 0.0F);
  const glm::vec3 up_hint = std::fabs(forward.y) > 0.99F ? glm::vec3(0.0F, 0.0F, 1.0F) : glm::vec3(0.0F, 1.0F, 0.0F);
  const glm::vec3 right = glm::normalize(glm::cross(forward, up_hint));
  const glm::vec3 up = glm::cross(right, forward);

  const float texel = 2.0F * radius / static_cast<float>(size);
  // Snap the centre's position across the light to whole texels of a lattice that depends on
  // the light's direction only.
  const float along_right = std::floor(glm::dot(center, right) / texel) * texel;
  const float along_up = std::floor(glm::dot(center, up) / texel) * texel;
  const float along_forward = glm::dot(center, forward);
  center = right * along_right + up * along_up + forward * along_forward;

  const glm::vec3 eye = center - forward * radius;
  f.view = glm::lookAt(eye, center, up);
  f.projection = glm::ortho(-radius, radius, -radius, radius, 0.0F, 2.0F * radius);
  f.view_projection = f.projection * f.view;
  f.center = center;
  f.radius = radius;
  f.texel = texel;
  return f;
}

}  // namespace Cascades
