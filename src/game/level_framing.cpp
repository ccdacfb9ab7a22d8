#include "game/level_framing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "camera/camera_rig.h"
#include "core/game_config.h"
#include "level/level_data.h"
#include "scene/label_placement.h"
#include "text/text_layout.h"
#include "traffic/traffic_light.h"
#include "ui/hud.h"

namespace {

// Pixels between neighbouring test points of a box. Every HUD area is wider and taller than
// this, so none can lie across a box without covering one of its test points.
constexpr double SAMPLE_SPACING = 24.0;

// A screen rectangle, in logical pixels.
struct Box {
  glm::vec2 min{0.0F};
  glm::vec2 max{0.0F};
};

// How far one test point falls short of clear: MARGIN where it lies on the HUD, MARGIN plus
// its distance outside the view where it is off the view. Off the view is always the worse:
// the player can neither see nor reach what is there.
double point_shortfall(const glm::vec2& p, const glm::vec2& view, const std::function<bool(glm::vec2)>& blocked) {
  const double dx = std::max({0.0, -static_cast<double>(p.x), static_cast<double>(p.x - view.x)});
  const double dy = std::max({0.0, -static_cast<double>(p.y), static_cast<double>(p.y - view.y)});
  if (dx > 0.0 || dy > 0.0) return LevelFraming::MARGIN + std::hypot(dx, dy);
  return blocked && blocked(p) ? LevelFraming::MARGIN : 0.0;
}

// The summed shortfall of a grid of test points over the box, its corners included.
double box_shortfall(const Box& box, const glm::vec2& view, const std::function<bool(glm::vec2)>& blocked) {
  const glm::vec2 size = box.max - box.min;
  const int nx = std::max(1, static_cast<int>(std::ceil(size.x / SAMPLE_SPACING)));
  const int ny = std::max(1, static_cast<int>(std::ceil(size.y / SAMPLE_SPACING)));
  double sum = 0.0;
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j) {
      const glm::vec2 p = box.min + size * glm::vec2(static_cast<float>(i) / nx, static_cast<float>(j) / ny);
      sum += point_shortfall(p, view, blocked);
    }
  }
  return sum;
}

// Behind the camera a point is nowhere on screen: it counts as nine test points a whole view
// away.
double behind_shortfall(const glm::vec2& view) {
  return 9.0 * (LevelFraming::MARGIN + static_cast<double>(view.x + view.y));
}

// The hint label's box around its anchor in text pixels, outline included, as the renderer
// lays it out.
Box hint_text_box() {
  const TextLayout layout = layout_text(builtin_font(), TrafficLight::HINT_TEXT,
                                        static_cast<float>(TrafficLight::HINT_FONT_SIZE));
  const glm::vec2 outline(static_cast<float>(TrafficLight::HINT_OUTLINE_SIZE) * 0.5F);
  return {layout.min - outline, layout.max + outline};
}

}  // namespace

namespace LevelFraming {

std::array<glm::vec3, 2> tap_points(const LevelData& level) {
  const glm::vec3 up(0.0F, static_cast<float>(TrafficLight::TAP_HEIGHT), 0.0F);
  return {level.light_positions[EAST] + up, level.light_positions[WEST] + up};
}

glm::vec3 works_middle(const LevelData& level) {
  const double mid = 0.5 * (level.zone_start_x + level.zone_end_x);
  return {static_cast<float>(mid), static_cast<float>(GameConfig::DRIVE_SURFACE_Y),
          static_cast<float>(level.road.center_z(mid))};
}

glm::vec3 briefing_worker(const LevelData& level) {
  const double mid = 0.5 * (level.zone_start_x + level.zone_end_x);
  glm::vec3 anchor(static_cast<float>(mid), 0.0F, static_cast<float>(level.road.center_z(mid)));
  for (const Prop& p : level.props) {
    if (p.kind == PropKind::DIGGER) {
      anchor = p.position;
      break;
    }
  }
  glm::vec3 target = anchor;
  float best = 0.0F;
  bool found = false;
  for (const Prop& p : level.props) {
    if (p.kind != PropKind::WORKER) continue;
    const glm::vec3 d = p.position - anchor;
    const float d2 = glm::dot(d, d);
    if (!found || d2 < best) {
      best = d2;
      target = p.position;
      found = true;
    }
  }
  return target;
}

double yaw_for_view(const glm::vec2& view_size) { return view_size.y > view_size.x ? PORTRAIT_YAW : 0.0; }

double tap_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                     const std::function<bool(glm::vec2)>& blocked) {
  if (camera.is_position_behind(tap_point)) return behind_shortfall(view_size);
  const glm::vec2 at = camera.world_to_screen(tap_point, view_size);
  const glm::vec2 margin(static_cast<float>(MARGIN));
  return box_shortfall({at - margin, at + margin}, view_size, blocked);
}

double hint_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                      const std::function<bool(glm::vec2)>& blocked, const TextLabel* hint) {
  static const Box text = hint_text_box();
  const auto scale = static_cast<float>(TrafficLight::HINT_PIXEL_SIZE * camera.pixels_per_metre(1.0, view_size));
  double sum = 0.0;
  for (const double bob : {-TrafficLight::HINT_BOB, TrafficLight::HINT_BOB}) {
    const glm::vec3 anchor =
        tap_point + glm::vec3(0.0F, static_cast<float>(TrafficLight::HINT_HEIGHT - TrafficLight::TAP_HEIGHT + bob), 0.0F);
    if (camera.is_position_behind(anchor)) {
      sum += behind_shortfall(view_size);
      continue;
    }
    if (hint != nullptr) {
      const LabelPlacement p = place_label(camera, view_size, *hint, anchor);
      sum += p.visible ? box_shortfall({p.min, p.max}, view_size, blocked) : behind_shortfall(view_size);
      continue;
    }
    const glm::vec2 at = camera.world_to_screen(anchor, view_size);
    sum += box_shortfall({at + text.min * scale, at + text.max * scale}, view_size, blocked);
  }
  return sum;
}

double light_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                       const std::function<bool(glm::vec2)>& blocked) {
  const glm::vec3 disc =
      tap_point + glm::vec3(0.0F, static_cast<float>(TrafficLight::INDICATOR_HEIGHT - TrafficLight::TAP_HEIGHT), 0.0F);
  return tap_shortfall(camera, tap_point, view_size, blocked) + tap_shortfall(camera, disc, view_size, blocked);
}

StartView choose_start_view(const LevelData& level, const std::array<glm::vec3, 2>& tap_points,
                            const glm::vec2& view_size, const std::function<bool(glm::vec2)>& blocked,
                            const std::array<const TextLabel*, 2>& hints) {
  CameraRig rig("FramingRig");
  rig.view_yaw = yaw_for_view(view_size);
  rig.keep_map_in_view = true;
  rig.limit_view = view_size;
  const auto view_at = [&](double distance, bool taps_clear, bool hints_clear) {
    return StartView{rig.pivot, distance, rig.view_yaw, taps_clear, hints_clear};
  };

  std::optional<StartView> taps_only;
  StartView nearest;
  double nearest_shortfall = INFINITY;
  // Up the screen along the ground: the way a slide moves the picture's middle.
  const glm::vec3 up_screen(static_cast<float>(-std::sin(rig.view_yaw)), 0.0F, static_cast<float>(-std::cos(rig.view_yaw)));
  const glm::vec3 right_screen(static_cast<float>(std::cos(rig.view_yaw)), 0.0F, static_cast<float>(-std::sin(rig.view_yaw)));
  const int steps = static_cast<int>(std::floor((CameraRig::MAX_DISTANCE - START_DISTANCE) / DISTANCE_STEP + 1e-9));
  const int slides = static_cast<int>(std::floor(MAX_SLIDE / SLIDE_STEP + 1e-9));
  for (int i = 0; i <= steps; ++i) {
    // The works' middle first, then slid a step further each way in turn.
    for (int j = 0; j <= 2 * slides; ++j) {
     for (const double across : SIDE_SLIDES) {
      const double slide = SLIDE_STEP * ((j + 1) / 2) * (j % 2 == 1 ? 1.0 : -1.0);
      rig.focus(works_middle(level) + up_screen * static_cast<float>(slide) + right_screen * static_cast<float>(across),
                START_DISTANCE + DISTANCE_STEP * i);
      double taps = 0.0;
      for (const glm::vec3& tap : tap_points) taps += light_shortfall(rig.camera(), tap, view_size, blocked);
      if (taps > 0.0) {
        // Where nothing fits, the view stays over the works' middle: sliding it would only
        // trade one light's room for the other's.
        const bool unslid = j == 0 && across == 0.0;
        if (unslid && taps < nearest_shortfall) {  // strictly less: the closer of two equals stays
          nearest_shortfall = taps;
          nearest = view_at(rig.distance, false, false);
        }
        continue;
      }
      double hint_sum = 0.0;
      for (std::size_t d = 0; d < 2; ++d) {
        hint_sum += hint_shortfall(rig.camera(), tap_points[d], view_size, blocked, hints[d]);
      }
      if (hint_sum == 0.0) return view_at(rig.distance, true, true);  // the closest view showing it all
      if (!taps_only) taps_only = view_at(rig.distance, true, false);
     }
    }
  }
  return taps_only ? *taps_only : nearest;
}

namespace {

std::function<bool(glm::vec2)> covered_by(std::vector<UiRect> areas) {
  return [areas = std::move(areas)](glm::vec2 p) {
    return std::any_of(areas.begin(), areas.end(), [p](const UiRect& r) { return r.contains(p); });
  };
}

}  // namespace

std::function<bool(glm::vec2)> hud_blocker(const Hud& hud) {
  std::vector<UiRect> areas = hud.blocking_rects();
  const std::vector<UiRect> messages = hud.message_rects();
  areas.insert(areas.end(), messages.begin(), messages.end());
  return covered_by(std::move(areas));
}

std::function<bool(glm::vec2)> hud_panels_blocker(const Hud& hud) { return covered_by(hud.blocking_rects()); }

StartView frame_for_hud(const LevelData& level, const std::array<glm::vec3, 2>& tap_points, const glm::vec2& view_size,
                        const Hud& hud, std::optional<double> kept_distance, const std::array<const TextLabel*, 2>& hints) {
  const StartView all = reframe(level, tap_points, view_size, hud_blocker(hud), kept_distance, hints);
  if (all.fits) return all;
  // Failing that too, what comes closest to clearing the panels: they matter the more.
  return reframe(level, tap_points, view_size, hud_panels_blocker(hud), kept_distance, hints);
}

StartView reframe(const LevelData& level, const std::array<glm::vec3, 2>& tap_points, const glm::vec2& view_size,
                  const std::function<bool(glm::vec2)>& blocked, std::optional<double> kept_distance,
                  const std::array<const TextLabel*, 2>& hints) {
  const StartView start = choose_start_view(level, tap_points, view_size, blocked, hints);
  if (!kept_distance || !std::isfinite(*kept_distance)) return start;
  CameraRig rig("FramingRig");
  rig.view_yaw = start.yaw;
  rig.keep_map_in_view = true;
  rig.limit_view = view_size;
  // Over the start view's pivot (slid where the screen needed it), else the works' middle.
  for (const glm::vec3& pivot : {start.pivot, works_middle(level)}) {
    rig.focus(pivot, *kept_distance);
    double taps = 0.0;
    for (const glm::vec3& tap : tap_points) taps += light_shortfall(rig.camera(), tap, view_size, blocked);
    if (taps > 0.0) continue;
    double hint_sum = 0.0;
    for (std::size_t d = 0; d < 2; ++d) hint_sum += hint_shortfall(rig.camera(), tap_points[d], view_size, blocked, hints[d]);
    return StartView{rig.pivot, rig.distance, rig.view_yaw, true, hint_sum == 0.0};
  }
  return start;
}

}  // namespace LevelFraming
