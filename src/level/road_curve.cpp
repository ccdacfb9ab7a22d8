/*
 * Evaluates the road as two sine waves around a mean line, and turns the slope at x into a unit
 * heading that the tangent, normal and point functions share. Nothing is cached, so each call
 * works the waves out again unless the caller keeps a Sample.
 */
#include "level/road_curve.h"

#include <cmath>

#include "core/det_math.h"
#include "core/game_config.h"
#include "core/rng.h"

RoadCurve::RoadCurve(Rng& rng) {
  // With both amplitudes at their largest, the centre line stays within 3 + 7 + 2 = 12 m of the
  // map's middle.
  mid_z = GameConfig::MAP_WIDTH * 0.5 + rng.randf_range(-3.0, 3.0);
  amp1 = rng.randf_range(2.0, 7.0);
  period1 = rng.randf_range(100.0, 170.0);
  phase1 = rng.randf_range(0.0, detmath::TAU);
  amp2 = rng.randf_range(0.5, 2.0);
  period2 = rng.randf_range(35.0, 55.0);
  phase2 = rng.randf_range(0.0, detmath::TAU);
}

double RoadCurve::center_z(double x) const {
  return mid_z + amp1 * detmath::sin(detmath::TAU * x / period1 + phase1) +
         amp2 * detmath::sin(detmath::TAU * x / period2 + phase2);
}

double RoadCurve::slope(double x) const {
  return amp1 * (detmath::TAU / period1) * detmath::cos(detmath::TAU * x / period1 + phase1) +
         amp2 * (detmath::TAU / period2) * detmath::cos(detmath::TAU * x / period2 + phase2);
}

namespace {
struct Heading {
  double x, z;  // unit tangent in double precision
};
// A slope of 0.75 has length 1.25 and gives the heading (0.8, 0.6).
Heading heading(double slope) {
  const double len = std::sqrt(1.0 + slope * slope);
  return {1.0 / len, slope / len};
}
}  // namespace

glm::vec3 RoadCurve::tangent(double x) const {
  const Heading t = heading(slope(x));
  return {static_cast<float>(t.x), 0.0F, static_cast<float>(t.z)};
}

glm::vec3 RoadCurve::normal(double x) const {
  const Heading t = heading(slope(x));
  return {static_cast<float>(-t.z), 0.0F, static_cast<float>(t.x)};
}

double RoadCurve::lateral(double x, double z) const {
  const double s = slope(x);
  return (z - center_z(x)) / std::sqrt(1.0 + s * s);
}

glm::vec3 RoadCurve::point(double x, double d, double y) const { return point(sample(x), d, y); }

RoadCurve::Sample RoadCurve::sample(double x) const {
  const Heading t = heading(slope(x));
  return {x, center_z(x), t.x, t.z};
}

glm::vec3 RoadCurve::point(const Sample& at, double d, double y) {
  // Moving along the normal shifts x too: with heading (0.8, 0.6), d = 4 moves the point by -2.4
  // in x and +3.2 in z.
  return {static_cast<float>(at.x - at.tangent_z * d), static_cast<float>(y),
          static_cast<float>(at.center_z + at.tangent_x * d)};
}
