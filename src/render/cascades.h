// Cascaded shadow maps for the sun and the moon: where the camera's view is cut into depth
// slices, and the orthographic light view that covers one slice. Pure maths, no GL.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Cascades {

// count + 1 increasing depths from near to far: slice i covers [result[i], result[i + 1]].
// lambda 0 cuts evenly, 1 logarithmically (each slice the same ratio deeper); in between
// mixes the two (the "practical" split). Bad input is absorbed: count below 1 counts as 1,
// near is kept above zero and far above near.
std::vector<float> splits(float near, float far, int count, float lambda);

// The eight world-space corners of the camera's view volume between depths z0 and z1
// (metres in front of the camera), view offsets included: the near four first.
std::array<glm::vec3, 8> slice_corners(const glm::mat4& view, const glm::mat4& projection, float z0, float z1);

// The part of a slice between the heights y_min and y_max, as the points that span it: the
// corners within those heights and where the slice's edges cross them. The view reaches far
// below the ground and into the empty sky; only where something can be matters to a shadow.
// Answers the corners unchanged when nothing of the slice lies between the heights.
std::vector<glm::vec3> clip_to_heights(const std::array<glm::vec3, 8>& corners, float y_min, float y_max);

struct Fit {
  glm::mat4 view{1.0F};
  glm::mat4 projection{1.0F};
  glm::mat4 view_projection{1.0F};
  glm::vec2 half_size{1.0F};  // half the light view's width and height, metres
  glm::vec2 texel{1.0F};      // metres per shadow-map texel across and up the light view
  float depth = 1.0F;         // metres from the light view's near plane to its far plane
};

// An orthographic light view along light_dir (the way the light travels) over the points:
// their box as the light sees it, its size rounded up to whole 1/8 m steps and its position
// snapped to whole texels of a map_size × map_size map. The box of a slice keeps its size
// while the camera pans (only its place changes), and the snap moves it by whole texels, so
// shadow edges hold still. Depth runs over the corners only; casters nearer the light are
// flattened onto the near plane when drawn.
Fit fit(std::span<const glm::vec3> points, const glm::vec3& light_dir, int map_size);

}  // namespace Cascades
