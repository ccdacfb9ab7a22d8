// The road's centre line as a function of x: a mean line plus a long and a short sine wave.
// Distances across the road are measured along its normal, which points to +z for a road
// running along +x.
#pragma once

#include <glm/vec3.hpp>

class Rng;

class RoadCurve {
 public:
  RoadCurve() = default;
  // Seven draws, in this order: mid_z offset, amp1, period1, phase1, amp2, period2, phase2.
  explicit RoadCurve(Rng& rng);

  double mid_z = 36.0;
  double amp1 = 0.0;
  double period1 = 100.0;
  double phase1 = 0.0;
  double amp2 = 0.0;
  double period2 = 35.0;
  double phase2 = 0.0;

  double center_z(double x) const;
  double slope(double x) const;  // dz/dx of the centre line
  glm::vec3 tangent(double x) const;  // horizontal unit direction toward +x
  glm::vec3 normal(double x) const;   // the tangent turned a quarter toward +z
  // Signed distance of (x, z) from the centre line, positive on the normal's side: the z
  // offset at the same x times the cosine of the road's heading.
  double lateral(double x, double z) const;
  // The point at height y, d metres along the normal from the centre line at x.
  glm::vec3 point(double x, double d, double y) const;

  // The centre line and heading at one x, for placing several points across the road there
  // without evaluating the waves again: point(sample(x), d, y) == point(x, d, y).
  struct Sample {
    double x;
    double center_z;
    double tangent_x, tangent_z;  // unit tangent in double precision
  };
  Sample sample(double x) const;
  static glm::vec3 point(const Sample& at, double d, double y);
};
