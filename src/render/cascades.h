// Cascaded shadow maps for the sun and the moon: where the camera's view is cut into depth
// slices, and the orthographic light view that covers one slice. Pure maths, no GL.
#pragma once

#include <array>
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

struct Fit {
  glm::mat4 view{1.0F};
  glm::mat4 projection{1.0F};
  glm::mat4 view_projection{1.0F};
  glm::vec3 center{0.0F};  // of the covering sphere, snapped to the texel lattice
  float radius = 1.0F;     // half the side of the square light view, metres
  float texel = 1.0F;      // metres per shadow-map texel
};

// A light view along light_dir (the way the light travels) over the sphere round the
// corners, the sphere's size rounded up and its centre snapped to whole texels of a
// map_size × map_size map, so shadow edges hold still as the camera moves. Depth runs over
// the sphere only; casters nearer the light are flattened onto the near plane when drawn.
Fit fit(const std::array<glm::vec3, 8>& corners, const glm::vec3& light_dir, int map_size);

}  // namespace Cascades
