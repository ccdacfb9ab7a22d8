#include "camera/camera_rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "scene/scene_tree.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Like std::clamp, but a not-a-number value keeps the fallback and reversed limits do not
// misbehave (the lower one wins).
double clamp_or(double v, double lo, double hi, double fallback) {
  if (std::isnan(v)) v = fallback;
  return std::max(lo, std::min(v, hi));
}

// The point where the camera's ray through a pixel of a view of the given size meets the
// drive-surface plane, or none when it runs parallel to the plane or away from it.
std::optional<glm::vec3> ground_hit(const Camera& camera, const glm::vec2& screen, const glm::vec2& view) {
  const Ray ray = camera.screen_to_ray(screen, view);
  const double plane_y = GameConfig::DRIVE_SURFACE_Y;
  const double dy = ray.direction.y;
  if (std::abs(dy) < 1e-6) return std::nullopt;  // parallel, or meeting it kilometres away
  const double t = (plane_y - ray.origin.y) / dy;
  if (!(t >= 0.0)) return std::nullopt;  // the plane lies behind the ray's origin
  const glm::dvec3 hit = glm::dvec3(ray.origin) + glm::dvec3(ray.direction) * t;
  return glm::vec3(static_cast<float>(hit.x), static_cast<float>(plane_y), static_cast<float>(hit.z));
}

// [lo, hi] along one axis, or its middle where the range is empty.
double clamp_or_middle(double v, double lo, double hi) {
  return lo <= hi ? std::clamp(v, lo, hi) : 0.5 * (lo + hi);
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
  _player_zoomed = false;
  pivot = target;
  distance = dist;
  _apply();
}

void CameraRig::_apply() {
  distance = clamp_or(distance, MIN_DISTANCE, MAX_DISTANCE, _placed_distance);
  if (!std::isfinite(view_yaw)) view_yaw = _placed_yaw;
  _clamp_pivot_to_bounds();
  _place();
  if (keep_map_in_view) {
    pivot = _pivot_on_map();
    _clamp_pivot_to_bounds();  // narrower bounds still have the last word
    _place();
  }
  _placed_pivot = pivot;
  _placed_distance = distance;
  _placed_yaw = view_yaw;
}

void CameraRig::_clamp_pivot_to_bounds() {
  pivot.x = static_cast<float>(clamp_or(pivot.x, bounds.min_x, bounds.max_x, _placed_pivot.x));
  pivot.z = static_cast<float>(clamp_or(pivot.z, bounds.min_z, bounds.max_z, _placed_pivot.z));
  pivot.y = static_cast<float>(GameConfig::DRIVE_SURFACE_Y);
}

void CameraRig::_place() {
  // At yaw 0 the sine is exactly 0 and the cosine exactly 1, so the unturned view is placed
  // to the bit as it always was.
  const double p = pitch();
  const double across = std::cos(p) * distance;
  const glm::dvec3 offset(std::sin(view_yaw) * across, std::sin(p) * distance, std::cos(view_yaw) * across);
  _camera->set_position(glm::vec3(glm::dvec3(pivot) + offset));
  _camera->look_along(glm::vec3(-offset));
  // The shake's view offsets are metres at the pivot: the picture moves as if the camera had.
  _camera->offset_depth = distance;
}

bool CameraRig::_is_view(const glm::vec2& size) { return size.x >= MIN_VIEW && size.y >= MIN_VIEW; }

glm::vec2 CameraRig::_view_size() const { return limit_view ? *limit_view : _camera->view_size(); }

glm::vec3 CameraRig::_pivot_on_map() const {
  const glm::vec2 view = _view_size();
  if (!_is_view(view)) return pivot;  // a minimised window shows nothing
  const auto in = static_cast<float>(VIEW_EDGE_SHARE);
  const glm::vec2 marks[] = {{view.x * in, view.y * 0.5F},
                             {view.x * (1.0F - in), view.y * 0.5F},
                             {view.x * 0.5F, view.y * in},
                             {view.x * 0.5F, view.y * (1.0F - in)}};
  // The camera keeps its place relative to the pivot, so each mark's ground point moves with
  // the pivot: the map's edges, less each mark's offset, bound where the pivot may be.
  double lo_x = -INFINITY;
  double hi_x = INFINITY;
  double lo_z = -INFINITY;
  double hi_z = INFINITY;
  for (const glm::vec2& mark : marks) {
    const std::optional<glm::vec3> ground = ground_hit(*_camera, mark, view);
    if (!ground) continue;
    const glm::dvec3 off = glm::dvec3(*ground) - glm::dvec3(pivot);
    lo_x = std::max(lo_x, -off.x);
    hi_x = std::min(hi_x, GameConfig::MAP_LENGTH - off.x);
    lo_z = std::max(lo_z, -off.z);
    hi_z = std::min(hi_z, GameConfig::MAP_WIDTH - off.z);
  }
  glm::vec3 held = pivot;
  held.x = static_cast<float>(clamp_or_middle(pivot.x, lo_x, hi_x));
  held.z = static_cast<float>(clamp_or_middle(pivot.z, lo_z, hi_z));
  return held;
}

std::optional<glm::vec3> CameraRig::ground_point(const glm::vec2& screen) const {
  return ground_hit(*_camera, screen, _camera->view_size());
}

void CameraRig::pan_screen(const glm::vec2& from, const glm::vec2& to) {
  const auto a = ground_point(from);
  const auto b = ground_point(to);
  if (!a || !b) return;
  pivot += *a - *b;
  _apply();
}

void CameraRig::zoom_at(const glm::vec2& screen, double factor) {
  _player_zoomed = true;
  const auto before = ground_point(screen);
  distance *= factor;
  _apply();
  const auto after = ground_point(screen);
  if (before && after) {
    pivot += *before - *after;
    _apply();
  }
}

std::uint64_t CameraRig::_now_ms() const {
  if (clock_ms) return clock_ms();
  static const auto start = std::chrono::steady_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<std::uint64_t>(ms.count());
}

std::vector<std::pair<int, glm::vec2>>::iterator CameraRig::_find_touch(int index) {
  return std::find_if(_touches.begin(), _touches.end(), [index](const auto& t) { return t.first == index; });
}

void CameraRig::handle_input(const InputEvent& event) {
  switch (event.type) {
    case InputEvent::Type::TOUCH: {
      // A tap is timed by when its press and release happened, not by when the frame got to
      // them: at a few frames a second the two would otherwise lie half a second apart.
      const std::uint64_t at_ms = event.time_ms != 0 ? event.time_ms : _now_ms();
      if (event.pressed) {
        _touch_press(event.index, event.position, at_ms);
      } else {
        _touch_release(event.index, event.position, at_ms);
      }
      break;
    }
    case InputEvent::Type::DRAG:
      _touch_drag(event.index, event.position);
      break;
    case InputEvent::Type::WHEEL:
      if (event.delta.y > 0.0F) {
        zoom_at(event.position, WHEEL_IN);
      } else if (event.delta.y < 0.0F) {
        zoom_at(event.position, WHEEL_OUT);
      }
      break;
    case InputEvent::Type::MAGNIFY:
      if (event.factor > 0.0F && std::isfinite(event.factor)) zoom_at(event.position, 1.0 / event.factor);
      break;
    case InputEvent::Type::PAN:
      pan_screen(event.position, event.position - event.delta * static_cast<float>(GESTURE_PAN_SCALE));
      break;
    case InputEvent::Type::KEY:
      // Panning and zoom keys are polled each frame; Home is a press.
      if (event.key == Key::HOME && event.pressed && !event.echo && !(text_focus && text_focus())) recentre();
      break;
    case InputEvent::Type::TEXT:
      break;
    case InputEvent::Type::HOVER:
    case InputEvent::Type::POINTER_LEFT:
      break;  // only the overlays care where an unpressed mouse is
  }
}

void CameraRig::_touch_press(int index, const glm::vec2& at, std::uint64_t at_ms) {
  if (ui_blocker && ui_blocker(at)) return;  // the overlay's: its drags and release too
  const auto it = _find_touch(index);
  if (it != _touches.end()) {
    it->second = at;
  } else {
    _touches.emplace_back(index, at);
  }
  _tap_candidate = _touches.size() == 1;  // a second finger ends the candidacy
  _tap_start_pos = at;
  _tap_start_ms = at_ms;
}

void CameraRig::_touch_release(int index, const glm::vec2& at, std::uint64_t at_ms) {
  // The time from the difference of whole milliseconds: two large second counts subtracted
  // would make 450 ms come out a hair short of 0.45 s.
  const std::uint64_t now = at_ms;
  const double held = now >= _tap_start_ms ? static_cast<double>(now - _tap_start_ms) / 1000.0 : 0.0;
  const bool tap = _tap_candidate && _touches.size() == 1 &&
                   static_cast<double>(glm::distance(at, _tap_start_pos)) < TAP_MAX_MOVE && held < TAP_MAX_TIME;
  const auto it = _find_touch(index);
  if (it == _touches.end()) return;  // its press was blocked or never seen
  _touches.erase(it);
  if (tap) {
    _count_tap(at, now);
  } else {
    _empty_tap.reset();  // a drag or a pinch between two taps makes them no double tap
  }
  if (_touches.empty()) _tap_candidate = false;
}

void CameraRig::_count_tap(const glm::vec2& at, std::uint64_t at_ms) {
  // Asked before the tap is handed on: what the tap does must not change what it was on.
  const bool on_target = tap_hits_target && tap_hits_target(at);
  tapped.emit(at);
  if (on_target) {
    _empty_tap.reset();
    return;
  }
  const bool second = _empty_tap && at_ms >= _empty_tap->second &&
                      static_cast<double>(at_ms - _empty_tap->second) / 1000.0 <= DOUBLE_TAP_TIME &&
                      static_cast<double>(glm::distance(at, _empty_tap->first)) <= DOUBLE_TAP_MOVE;
  if (second) {
    _empty_tap.reset();  // a third tap starts a new pair
    recentre();
  } else {
    _empty_tap = std::pair(at, at_ms);
  }
}

void CameraRig::recentre() {
  if (on_recentre) on_recentre();
}

void CameraRig::_touch_drag(int index, const glm::vec2& at) {
  const auto it = _find_touch(index);
  if (it == _touches.end()) return;
  const glm::vec2 old = it->second;
  if (_touches.size() == 1) {
    if (_tap_candidate && static_cast<double>(glm::distance(at, _tap_start_pos)) < TAP_MAX_MOVE) {
      it->second = at;  // inside the tap tolerance the view never moves, not even later
      return;
    }
    _tap_candidate = false;
    it->second = at;
    pan_screen(old, at);
    return;
  }
  _tap_candidate = false;
  const auto other = std::find_if(_touches.begin(), _touches.end(), [index](const auto& t) { return t.first != index; });
  const glm::vec2 o = other->second;
  const glm::vec2 old_mid = (old + o) * 0.5F;
  const glm::vec2 new_mid = (at + o) * 0.5F;
  const double old_span = std::max(static_cast<double>(glm::distance(old, o)), 1.0);
  const double new_span = std::max(static_cast<double>(glm::distance(at, o)), 1.0);
  it->second = at;
  zoom_at(new_mid, old_span / new_span);  // fingers moving apart come closer
  pan_screen(old_mid, new_mid);
}

bool CameraRig::_held(Key a, Key b) const { return key_down && (key_down(a) || key_down(b)); }

void CameraRig::_watch_view_size() {
  const glm::vec2 now = _view_size();
  if (!_is_view(now)) return;  // minimised: the size it comes back at counts
  const bool changed = _seen_view && *_seen_view != now;
  _seen_view = now;
  if (!changed) return;
  _apply();  // the limits of the new size
  if (on_view_resized) on_view_resized();
}

void CameraRig::update(double dt) {
  _watch_view_size();
  const double scale = tree() != nullptr ? tree()->time_scale() : 1.0;
  const double real_dt = dt / std::max(scale, 0.001);  // the camera ignores the game speed
  if (attract) {
    // Along world x, the road, whatever the yaw: the drift follows the road, not the screen.
    _attract_time += real_dt;
    pivot.x += static_cast<float>(std::sin(_attract_time * ATTRACT_RATE) * real_dt * ATTRACT_SPEED);
    _apply();
  }
  if (text_focus && text_focus()) return;  // typing a seed must not move the view
  double mx = 0.0;
  double mz = 0.0;
  if (_held(Key::A, Key::LEFT)) mx -= 1.0;
  if (_held(Key::D, Key::RIGHT)) mx += 1.0;
  if (_held(Key::W, Key::UP)) mz -= 1.0;
  if (_held(Key::S, Key::DOWN)) mz += 1.0;
  if (mx != 0.0 || mz != 0.0) {
    // mx and mz are screen right and screen down; on the ground those are the turned x and z
    // axes, so a key moves the view the way it points whatever the yaw.
    const double c = std::cos(view_yaw);
    const double s = std::sin(view_yaw);
    // Slower zoomed in; never faster than KEY_PAN_MAX metres a second, diagonals included,
    // so a key held zoomed out does not throw the view across the map.
    const double speed = distance * KEY_PAN_SPEED;
    const double along = std::hypot(mx, mz);
    const double step = speed * along > KEY_PAN_MAX ? KEY_PAN_MAX / along * real_dt : speed * real_dt;
    pivot.x += static_cast<float>((mx * c + mz * s) * step);
    pivot.z += static_cast<float>((mz * c - mx * s) * step);
    _apply();
  }
  if (_held(Key::Q, Key::Q)) {
    distance *= 1.0 + real_dt;
    _player_zoomed = true;
    _apply();
  }
  if (_held(Key::E, Key::E)) {
    distance *= 1.0 - real_dt;
    _player_zoomed = true;
    _apply();
  }
}
