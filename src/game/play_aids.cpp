#include "game/play_aids.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "scene/camera.h"
#include "scene/label_placement.h"
#include "scene/text_label.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"

namespace PlayAids {

namespace {

// A point behind the camera is sent this many view sizes out, far past any edge.
constexpr float BEHIND_PUSH = 100.0F;

UiRect around(glm::vec2 a, glm::vec2 b, float pad) {
  const glm::vec2 lo = glm::min(a, b) - glm::vec2(pad);
  const glm::vec2 hi = glm::max(a, b) + glm::vec2(pad);
  return UiRect{lo, hi - lo};
}

// The last car of the direction's queue: of the cars queue_count counts (before the stop line
// and within QUEUE_REACH of it), the one farthest back.
const Car* queue_tail(const TrafficManager& traffic, Dir dir) {
  if (!traffic.level) return nullptr;
  const double stop_s = traffic.level->stop_s[dir];
  const Car* tail = nullptr;
  for (const Car* car : traffic.cars(dir)) {
    const double front = car->front_s();
    if (front < stop_s && stop_s - front < TrafficManager::QUEUE_REACH &&
        (tail == nullptr || front < tail->front_s())) {
      tail = car;
    }
  }
  return tail;
}

}  // namespace

glm::vec2 screen_point(const Camera& camera, const glm::vec2& view_size, const glm::vec3& world) {
  const glm::vec2 at = camera.world_to_screen(world, view_size);
  if (!camera.is_position_behind(world)) return at;
  const glm::vec2 centre = view_size * 0.5F;
  glm::vec2 away = centre - at;  // behind the camera the projection mirrors through the centre
  if (glm::length(away) < 1e-3F) away = glm::vec2(0.0F, 1.0F);
  return centre + glm::normalize(away) * std::max(view_size.x, view_size.y) * BEHIND_PUSH;
}

std::vector<UiRect> keep_clear_of(const TrafficLight& light, const Camera& camera, const glm::vec2& view_size) {
  std::vector<UiRect> out;
  if (camera.is_position_behind(light.tap_point())) return out;
  const glm::vec2 lamp = screen_point(camera, view_size, light.tap_point());
  const glm::vec2 foot = screen_point(camera, view_size, light.global_position());
  // The state disc floats above the head: the player reads the light there first.
  const glm::vec2 disc = screen_point(
      camera, view_size, light.global_position() + glm::vec3(0.0F, static_cast<float>(TrafficLight::INDICATOR_HEIGHT), 0.0F));
  UiRect body = around(lamp, foot, LIGHT_CLEARANCE);
  const UiRect top = around(disc, disc, LIGHT_CLEARANCE);
  const glm::vec2 lo = glm::min(body.pos, top.pos);
  const glm::vec2 hi = glm::max(body.end(), top.end());
  body = UiRect{lo, hi - lo};
  out.push_back(body);
  if (const TextLabel* hint = light.hint(); hint != nullptr && hint->is_visible_in_tree() && !hint->text.empty()) {
    const LabelPlacement p = place_label(camera, view_size, *hint, hint->global_position());
    if (p.visible) out.push_back(around(p.min, p.max, 4.0F));
  }
  return out;
}

Frame read(const TrafficManager& traffic, const Camera& camera, const glm::vec2& view_size) {
  Frame frame;
  for (const TrafficLight* light : traffic.lights) {
    if (light == nullptr) continue;
    const Dir dir = light == traffic.lights[EAST] ? EAST : WEST;
    frame.lights.push_back({.screen = screen_point(camera, view_size, light->tap_point()), .waiting = traffic.queue_count(dir)});
    for (const UiRect& r : keep_clear_of(*light, camera, view_size)) frame.keep_clear.push_back(r);
  }
  frame.lane_clear = traffic.zone_count(EAST) == 0 && traffic.zone_count(WEST) == 0;

  // Only what lies out of view gets an arrow; the queue tails first (a queue is always worth
  // finding), then the wrecks and stuck cars, as many as the HUD shows.
  const auto out_of_view = [&view_size](glm::vec2 p) { return p.x < 0.0F || p.y < 0.0F || p.x >= view_size.x || p.y >= view_size.y; };
  const auto mark = [&](Hud::MarkKind kind, const Car& car) {
    const glm::vec2 at = screen_point(camera, view_size, car.global_position());
    if (out_of_view(at) && frame.markers.size() < Hud::MAX_EDGE_MARKERS) frame.markers.push_back({.kind = kind, .screen = at});
  };
  for (const Dir dir : {EAST, WEST}) {
    if (const Car* tail = queue_tail(traffic, dir)) mark(Hud::MarkKind::QUEUE, *tail);
  }
  for (const Car* car : traffic.all_cars()) {
    if (car->winched || !(car->crashed || car->stuck)) continue;
    mark(car->crashed ? Hud::MarkKind::CRASH : Hud::MarkKind::STUCK, *car);
  }
  return frame;
}

}  // namespace PlayAids
