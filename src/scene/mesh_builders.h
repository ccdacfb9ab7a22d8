// Primitive meshes: a box and a flat horizontal quad, centred on the origin, with normals,
// texture coordinates and white vertex colours, wound clockwise seen from outside like every
// mesh of the game.
#pragma once

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/mesh.h"

namespace MeshBuilders {

// A box of the given size: 6 faces of 4 vertices, 12 triangles. Each face maps the whole
// texture, (0, 0) to (1, 1).
MeshArrays box_arrays(const glm::vec3& size);
std::shared_ptr<Mesh> box(const glm::vec3& size, std::shared_ptr<Material> material);

// A quad in the x-z plane facing +y, size.x along x and size.y along z. Texture coordinate u
// grows along +x and v along +z: (0, 0) at the (−x, −z) corner, (1, 1) at the (+x, +z) one.
MeshArrays flat_quad_arrays(const glm::vec2& size);
std::shared_ptr<Mesh> flat_quad(const glm::vec2& size, std::shared_ptr<Material> material);

// Appends the two triangles of a quad whose four vertices, from start on, run
// counter-clockwise seen from the front (0-2-1 and 0-3-2, so each triangle is clockwise).
void add_quad_indices(MeshArrays& arrays, std::int32_t start);

}  // namespace MeshBuilders
