/*
 * Turns a camera node's pose and lens settings into matrices, and converts between world points
 * and screen pixels. Both directions of the conversion and the projection matrix take their angle,
 * aspect and frustum shift from lens_of, so they agree with each other; a change to the projection
 * has to be made in each of them. The work is done in double precision and narrowed to float at
 * the end.
 */
#include "scene/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "scene/scene_tree.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct Frame {
  glm::dvec3 origin;
  glm::dmat3 axes;  // world directions of the camera's x, y, z
};

Frame camera_frame(const Camera& cam) {
  return {glm::dvec3(cam.global_position()), glm::dmat3(cam.global_basis())};
}

double aspect_of(const glm::vec2& viewport) {
  // Sides under one pixel count as one, so a zero-sized viewport gives a finite aspect.
  return std::max(1.0, static_cast<double>(viewport.x)) / std::max(1.0, static_cast<double>(viewport.y));
}

// Half the view's height at unit depth, and the frustum shift in normalised device units.
struct Lens {
  double tan_half;
  double aspect;
  double shift_x;
  double shift_y;
};

Lens lens_of(const Camera& cam, const glm::vec2& viewport) {
  // Keeps the half angle below 90°, where the tangent would blow up, and above zero, since
  // tan_half is a divisor.
  const double fov = std::clamp(cam.fov, 1e-3, 179.0);
  Lens l{std::tan(fov * PI / 360.0), aspect_of(viewport), 0.0, 0.0};
  const double depth = std::max(cam.offset_depth, 1e-6);
  // Moving the view right moves the picture left, hence the minus. With a 90° view, aspect 1 and
  // an offset of 0.1 m at depth 1 m the shift is −0.1, a twentieth of the width.
  l.shift_x = -cam.h_offset / (depth * l.tan_half * l.aspect);
  l.shift_y = -cam.v_offset / (depth * l.tan_half);
  return l;
}

}  // namespace

glm::vec2 Camera::view_size() const {
  return tree() != nullptr ? tree()->view_size() : glm::vec2(1280.0F, 720.0F);
}

void Camera::make_current() {
  // Remembered even outside a tree, so that entered_tree can act on it later.
  _wants_current = true;
  if (tree() != nullptr) tree()->set_current_camera(this);
}

bool Camera::is_current() const { return tree() != nullptr && tree()->current_camera() == this; }

void Camera::entered_tree() {
  if (_wants_current) tree()->set_current_camera(this);
}

glm::mat4 Camera::view_matrix() const {
  const Frame f = camera_frame(*this);
  // The transpose equals the inverse only for unit, perpendicular axes, so this relies on the
  // global basis being a pure rotation.
  const glm::dmat3 inv = glm::transpose(f.axes);
  glm::dmat4 v(inv);
  v[3] = glm::dvec4(-(inv * f.origin), 1.0);
  return glm::mat4(v);
}

glm::mat4 Camera::projection_matrix(const glm::vec2& viewport) const {
  const Lens l = lens_of(*this, viewport);
  const double n = std::max(near_clip, 1e-6);
  // Far stays beyond near, which keeps fa − n from being zero in the depth terms.
  const double fa = std::max(far_clip, n * 1.0001);
  glm::dmat4 p(0.0);
  p[0][0] = 1.0 / (l.aspect * l.tan_half);
  p[1][1] = 1.0 / l.tan_half;
  // x_ndc = x_clip / w with w = −z: adding −shift · z to x_clip moves every point by shift.
  p[2][0] = -l.shift_x;
  p[2][1] = -l.shift_y;
  // Together with p[3][2] this sends z = −n to −1 and z = −fa to 1 after the division by w.
  p[2][2] = -(fa + n) / (fa - n);
  p[2][3] = -1.0;
  p[3][2] = -(2.0 * fa * n) / (fa - n);
  return glm::mat4(p);
}

glm::vec2 Camera::world_to_screen(const glm::vec3& point, const glm::vec2& viewport) const {
  const Frame f = camera_frame(*this);
  const glm::dvec3 local = glm::transpose(f.axes) * (glm::dvec3(point) - f.origin);
  const Lens l = lens_of(*this, viewport);
  const double depth = -local.z;
  // Avoids dividing by zero in the camera's own plane; other negative depths pass through, which
  // is why points behind the camera give meaningless pixels.
  const double safe = std::fabs(depth) > 1e-12 ? depth : 1e-12;
  const double ndc_x = local.x / (safe * l.tan_half * l.aspect) + l.shift_x;
  const double ndc_y = local.y / (safe * l.tan_half) + l.shift_y;
  return {static_cast<float>((ndc_x + 1.0) * 0.5 * viewport.x),
          static_cast<float>((1.0 - ndc_y) * 0.5 * viewport.y)};
}

Ray Camera::screen_to_ray(const glm::vec2& screen, const glm::vec2& viewport) const {
  const Frame f = camera_frame(*this);
  const Lens l = lens_of(*this, viewport);
  const double w = std::max(1.0, static_cast<double>(viewport.x));
  const double h = std::max(1.0, static_cast<double>(viewport.y));
  // Undoes world_to_screen: pixels to device units, then the shift taken off before scaling onto
  // the plane one metre ahead.
  const double ndc_x = screen.x / w * 2.0 - 1.0 - l.shift_x;
  const double ndc_y = 1.0 - screen.y / h * 2.0 - l.shift_y;
  const glm::dvec3 local(ndc_x * l.tan_half * l.aspect, ndc_y * l.tan_half, -1.0);
  const glm::dvec3 dir = glm::normalize(f.axes * local);
  return {glm::vec3(f.origin), glm::vec3(dir)};
}

bool Camera::is_position_behind(const glm::vec3& point) const {
  const Frame f = camera_frame(*this);
  const glm::dvec3 forward = -f.axes[2];
  // A point exactly on the near plane counts as in front.
  return glm::dot(forward, glm::dvec3(point) - f.origin) < near_clip;
}

double Camera::pixels_per_metre(double depth, const glm::vec2& viewport) const {
  const Lens l = lens_of(*this, viewport);
  // The view is 2 · tan_half · depth metres tall: at 90° and 10 m that is 20 m, so 720 pixels give
  // 36 per metre.
  return static_cast<double>(viewport.y) / (2.0 * l.tan_half * std::max(depth, 1e-6));
}
