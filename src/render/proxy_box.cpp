/*
 * Reduces a surface to one box: its points give the bounds, its triangles a total area and an
 * area-weighted mean colour. The bounds are then scaled down to suit that area and written out as
 * six separate quads, so that each face has its own normal. shows_as_proxy() is the matching test
 * of how large a model looks.
 */
#include "render/proxy_box.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "scene/color.h"

MeshArrays build_proxy_box(const MeshArrays& surface) {
  MeshArrays out;
  if (surface.indices.size() < 3 || surface.positions.empty()) return out;
  glm::vec3 lo = surface.positions.front();
  glm::vec3 hi = lo;
  for (const glm::vec3& p : surface.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  glm::dvec4 sum(0.0);
  double weight = 0.0;
  double area_sum = 0.0;
  // Without one colour for each position the weight stays 0 and the box comes out white, but the
  // triangles' areas are still summed, as the shrinking below needs them.
  const bool colored = surface.colors.size() == surface.positions.size();
  for (std::size_t t = 0; t + 2 < surface.indices.size(); t += 3) {
    const auto at = [&](std::size_t k) { return static_cast<std::size_t>(surface.indices[t + k]); };
    const glm::vec3& a = surface.positions[at(0)];
    const double area = 0.5 * glm::length(glm::cross(surface.positions[at(1)] - a, surface.positions[at(2)] - a));
    if (area > 0.0) area_sum += area;
    // The negated comparison also skips a NaN area, which would otherwise spoil the whole mean.
    if (!colored || !(area > 0.0)) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      const glm::vec4& c = surface.colors[at(k)];
      sum += glm::dvec4(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a) * (area / 3.0);
    }
    weight += area;
  }
  glm::vec4 color(1.0F);
  if (weight > 0.0) {
    const glm::dvec4 m = sum / weight;
    color = glm::vec4(linear_to_srgb(static_cast<float>(m.r)), linear_to_srgb(static_cast<float>(m.g)),
                      linear_to_srgb(static_cast<float>(m.b)), static_cast<float>(m.a));
  }
  // A model that fills its bounds only in part (a cone, a pole with a lamp arm) shows less
  // than the box would: the box shrinks about its foot until its faces have the surface's area.
  const glm::vec3 d = hi - lo;
  const double box_area = 2.0 * (static_cast<double>(d.x) * d.y + static_cast<double>(d.y) * d.z +
                                 static_cast<double>(d.z) * d.x);
  if (box_area > 0.0 && area_sum < box_area) {
    // Area grows with the square of the scale, hence the root: a surface with 0.49 of the box's
    // area gives 0.7, while one with 0.09 would give 0.3 and is held at 0.5.
    const auto s = static_cast<float>(std::max(MIN_PROXY_SCALE, std::sqrt(area_sum / box_area)));
    // The foot takes the lowest y, so the shrunk box still stands where the model stood instead of
    // floating above it.
    const glm::vec3 foot(0.5F * (lo.x + hi.x), lo.y, 0.5F * (lo.z + hi.z));
    lo = foot + (lo - foot) * s;
    hi = foot + (hi - foot) * s;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (const float side : {-1.0F, 1.0F}) {
      glm::vec3 normal(0.0F);
      normal[axis] = side;
      const auto corner = [&](bool high_u, bool high_v) {
        glm::vec3 p;
        p[axis] = side > 0.0F ? hi[axis] : lo[axis];
        p[u] = high_u ? hi[u] : lo[u];
        p[v] = high_v ? hi[v] : lo[v];
        return p;
      };
      const auto first = static_cast<std::int32_t>(out.positions.size());
      const std::array<glm::vec3, 4> quad = {corner(false, false), corner(true, false), corner(true, true),
                                             corner(false, true)};
      for (const glm::vec3& p : quad) {
        out.positions.push_back(p);
        out.normals.push_back(normal);
        out.uvs.emplace_back(0.0F);
        out.colors.push_back(color);
      }
      // u × v runs along +axis, so 0-1-2 is counter-clockwise seen from the +axis side:
      // clockwise from outside there, and the other way round on the −axis side.
      if (side > 0.0F) {
        for (const std::int32_t k : {0, 2, 1, 0, 3, 2}) out.indices.push_back(first + k);
      } else {
        for (const std::int32_t k : {0, 1, 2, 0, 2, 3}) out.indices.push_back(first + k);
      }
    }
  }
  return out;
}

bool shows_as_proxy(float radius, float depth, float pixels_per_metre, float pixels) {
  // A NaN radius or depth fails these tests too, and the depth must exceed the whole diameter
  // before the division. Example: radius 0.5 at depth 100 with 800 pixels per metre gives 4
  // pixels, so a limit of 5 answers true and a limit of 3 false.
  if (!(radius > 0.0F) || !(depth > 2.0F * radius)) return false;
  return radius / depth * pixels_per_metre < pixels;
}
