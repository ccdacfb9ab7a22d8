// The terrain's shadow caster: what a chunk's opaque cube faces throw into a shadow map, in
// far fewer triangles. A shadow map keeps only the surface nearest the light, so
//   - coplanar unit faces side by side merge into one rectangle (same plane, same depths);
//   - faces looking down can be left out (for meshes drawn in world space, as the terrain
//     is): the sun and the moon cast only from above the horizon, and a ray from above
//     enters the ground through a face looking up or sideways before it could reach one
//     looking down.
// Rectangles never cross a column of cell × cell metres, so the caster culls in the same
// ground columns as the chunk itself. Triangles that are not part of a whole unit face on the
// block grid (anything but a cube face) are kept as they are. No GL.
#pragma once

#include "scene/mesh.h"

// Positions and indices only; the other arrays stay empty.
MeshArrays build_terrain_caster(const MeshArrays& faces, float cell, bool drop_down_faces = true);
