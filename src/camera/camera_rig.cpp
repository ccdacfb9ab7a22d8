#include "camera/camera_rig.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double PI = 3.14159265358979323846;

// Like std::clamp, but a not-a-number value keeps the fallback and reversed limits do not
// misbehave (the lower one wins).
double clamp_or(double v, double lo, double hi, double fallback) {
  if (std::isnan(v)) v = fallback;
  return std::max(lo, std::min(v, hi));
}

}  // namespace

CameraRig::CameraRig(std::string node_name) : Node(std::move(node_name)) {
  process_mode = ProcessMode::ALWAYS;
  _camera = make_child<Camera>("Camera");
  _camera->fov = FOV_DEGREES;
  _camera->near_clip = NEAR_CLIP;
  _camera->far_clip = FAR_CLIP;
  _camera->make_current();
  _apply();
}

double CameraRig::pitch() { return PITCH_DEGREES * PI / 180.0; }

void CameraRig::focus(const glm::vec3& target, double dist) {
  pivot = target;
  distance = dist;
  _apply();
}

void CameraRig::_apply() {
  pivot.x = static_cast<float>(clamp_or(pivot.x, bounds.min_x, bounds.max_x, _placed_pivot.x));
  pivot.z = static_cast<float>(clamp_or(pivot.z, bounds.min_z, bounds.max_z, _placed_pivot.z));
  pivot.y = static_cast<float>(GameConfig::DRIVE_SURFACE_Y);
  distance = clamp_or(distance, MIN_DISTANCE, MAX_DISTANCE, _placed_distance);
  _placed_pivot = pivot;
  _placed_distance = distance;

  const double p = pitch();
  const glm::dvec3 offset(0.0, std::sin(p) * distance, std::cos(p) * distance);
  _camera->set_position(glm::vec3(glm::dvec3(pivot) + offset));
  _camera->look_along(glm::vec3(-offset));
  // The shake's view offsets are metres at the pivot: the picture moves as if the camera had.
  _camera->offset_depth = distance;
}

std::optional<glm::vec3> CameraRig::ground_point(const glm::vec2& screen) const {
  const Ray ray = _camera->screen_to_ray(screen);
  const double plane_y = GameConfig::DRIVE_SURFACE_Y;
  const double dy = ray.direction.y;
  if (std::abs(dy) < 1e-6) return std::nullopt;  // parallel, or meeting it kilometres away
  const double t = (plane_y - ray.origin.y) / dy;
  if (!(t >= 0.0)) return std::nullopt;  // the plane lies behind the ray's origin
  const glm::dvec3 hit = glm::dvec3(ray.origin) + glm::dvec3(ray.direction) * t;
  return glm::vec3(static_cast<float>(hit.x), static_cast<float>(plane_y), static_cast<float>(hit.z));
}
