// The traffic's geometry on the ground plane: footprints, how far a footprint reaches into a
// lane, rectangle overlap and circle hits. Pure functions of flat points (x, z), so each can be
// tested alone; the traffic manager applies them to its cars, the digger and the roadside.
//
// Conventions: a flat point or vector holds (x, z) of a 3D one in its (x, y) members. A
// footprint lists the corners front-left, front-right, rear-right, rear-left; for a forward f
// the left is (f.z, −f.x), so a car facing +x has its left toward −z.
#pragma once

#include <array>
#include <limits>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class LanePath;

namespace Collisions {

using Flat = glm::dvec2;  // (x, z)
using Footprint = std::array<Flat, 4>;

inline constexpr double LANE_CORRIDOR = 1.2;  // half width of a lane's corridor, m

// A stretch of a lane in arc length; empty as (+inf, −inf).
struct LaneInterval {
  double s_min = std::numeric_limits<double>::infinity();
  double s_max = -std::numeric_limits<double>::infinity();
  bool is_empty() const { return !(s_min <= s_max); }
};

// A rectangle on the ground: centre, unit forward, half length along it, half width across.
struct Rect {
  Flat centre{0.0};
  Flat forward{1.0, 0.0};
  double half_length = 0.0;
  double half_width = 0.0;
};

inline Flat flat(const glm::vec3& p) { return {p.x, p.z}; }
// The flat vector turned a quarter: (n.z, −n.x), the left of a forward n.
inline Flat perp(const Flat& n) { return {n.y, -n.x}; }
// The horizontal part of a direction, normalised; (1, 0) when it is (nearly) vertical.
Flat flat_direction(const glm::vec3& d);

Footprint footprint(const Flat& centre, const Flat& forward, double half_length, double half_width);
Footprint footprint(const Rect& r);
// The rectangle a footprint was made from: centre between front-left and rear-right, forward
// from rear-left to front-left, the half sizes from its edges.
Rect rect_of(const Footprint& corners);

// The arc-length range of a lane that the footprint covers, or empty when its corners all lie
// beyond LANE_CORRIDOR on one side of the lane, or all beyond the same end of it in x. Lateral offsets are measured to the lane's right;
// a footprint whose lateral range just touches ±LANE_CORRIDOR intrudes.
LaneInterval intrusion(const LanePath& lane, const Footprint& corners);

// Separating-axis test of two rectangles; touching counts as overlapping.
bool rects_overlap(const Flat& pa, const Flat& fa, double al, double aw, const Flat& pb, const Flat& fb,
                   double bl, double bw);
inline bool rects_overlap(const Rect& a, const Rect& b) {
  return rects_overlap(a.centre, a.forward, a.half_length, a.half_width, b.centre, b.forward, b.half_length,
                       b.half_width);
}

// How far apart two rectangles are along the axis that separates them best (their edge
// normals): positive when apart, 0 touching, negative by how deep they overlap there.
double separation(const Rect& a, const Rect& b);

// Whether a circle (centre c, radius r) reaches into a rectangle (strictly closer than r), after
// the cheap rejection by x distance (|c.x − centre x| > half length + r + 0.5).
bool circle_hits(const Rect& rect, const Flat& c, double r);

}  // namespace Collisions
