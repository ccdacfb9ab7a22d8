/*
 * Computes the gain and pan of a world position as heard from the camera's focus. place combines
 * the helpers: the distance and edge gains multiply, and the offset along the view's right-hand
 * direction becomes the pan. A non-finite distance or position gives silence.
 */
#include "audio/spatial.h"

#include <algorithm>
#include <cmath>

namespace audio::spatial {

double distance_gain(double distance) {
  if (!std::isfinite(distance)) return 0.0;
  const double r = std::max(0.0, distance) / REFERENCE_DISTANCE;
  return 1.0 / (1.0 + r * r);
}

double pan_for(double across, double half_width) {
  if (!std::isfinite(across) || !(half_width > 0.0)) return 0.0;
  return std::clamp(across / half_width, -1.0, 1.0);
}

double edge_gain(double x, double z, double map_length, double map_width, const glm::vec3& forward) {
  if (!std::isfinite(x) || !std::isfinite(z)) return 0.0;
  // How far outside the map, as a vector: negative below the low edges, positive past the high.
  const double ox = x < 0.0 ? x : (x > map_length ? x - map_length : 0.0);
  const double oz = z < 0.0 ? z : (z > map_width ? z - map_width : 0.0);
  // For example, with forward (0, 0, −1) a source at z −3 lies 3 m behind, so its edge gain is
  // 0.5.
  const double behind = ox * forward.x + oz * forward.z;
  if (!(behind > 0.0)) return 1.0;
  return std::clamp(1.0 - behind / EDGE_FADE, 0.0, 1.0);
}

Placement place(const Listener& listener, const glm::vec3& source) {
  const double dx = static_cast<double>(source.x) - listener.focus.x;
  const double dz = static_cast<double>(source.z) - listener.focus.z;
  const double ground = std::hypot(dx, dz);
  // A camera 100 m away adds 35 m at right angles to the ground distance, so even a source at the
  // focus falls to about 0.34.
  const double lift = ZOOM_WEIGHT * std::max(0.0, listener.camera_distance);
  const double gain = distance_gain(std::hypot(ground, lift)) *
                      edge_gain(source.x, source.z, listener.map_length, listener.map_width, listener.forward);
  const double across = dx * listener.right.x + dz * listener.right.z;
  return {static_cast<float>(gain), static_cast<float>(pan_for(across, listener.half_width))};
}

}  // namespace audio::spatial
