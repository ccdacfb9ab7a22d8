// Stand-in boxes for small far models. A voxel model of a few hundred triangles that covers a
// handful of pixels costs a software rasteriser the same per triangle as a near one; at the
// cheaper quality levels it is drawn as one box per surface instead: the surface's bounds,
// lit by its six face normals, in the surface's mean colour. A car so drawn keeps its paint,
// glass and lamps (each lamp its own small box, glowing as before). No GL.
#pragma once

#include "scene/mesh.h"

// Twelve triangles (24 vertices, four per face with the face's normal), clockwise seen from
// outside like every mesh of the game. The box is the surface's bounds, shrunk about the
// middle of its floor (by MIN_PROXY_SCALE at most) when the surface's triangles have less
// area than the box's faces, so a thin or tapering model does not grow fatter. Every vertex
// is in the surface's mean colour: the mean
// over its triangles weighted by their areas, taken in linear light and given back as sRGB
// (white for a surface without colours). Empty arrays for a surface without triangles.
MeshArrays build_proxy_box(const MeshArrays& surface);
inline constexpr double MIN_PROXY_SCALE = 0.5;

// Whether a model whose bounds reach `radius` metres from their centre, that centre `depth`
// metres ahead of the camera, covers fewer than `pixels` pixels across its radius in a view
// where one metre at one metre's depth spans `pixels_per_metre` pixels. Never for a model the
// camera is inside of or near.
bool shows_as_proxy(float radius, float depth, float pixels_per_metre, float pixels);
