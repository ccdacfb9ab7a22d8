// LevelFraming: where the camera rig looks when a level starts, so that the player sees both
// traffic lights and can put a finger on each without panning first, on any window from a
// phone held upright to a wide monitor.
//
// The pivot is the middle of the works zone on the road (slid up or down the screen where the
// HUD's messages leave the lights no room there). A landscape view keeps the usual
// orientation; a portrait view turns the rig a quarter turn so the road runs up the screen,
// where the tall side of the view has room for it (the vertical field of view stays 40°: the
// sideways one of an upright phone is only about 19°, and both ends of the works would fit it
// only from far beyond the rig's reach). The distance is then the closest one, from
// START_DISTANCE out to the rig's maximum, at which both lights' tap points are clear of the
// view's edges and the HUD, and their "TAP" hints too where the range allows.
//
// It projects through a scratch rig, never the shell's, held by the same limits as the
// shell's (the map filling the view), and asks blocked (hud_blocker: the HUD's panels and
// buttons, the start hint and the toast line) where the overlays cover the view. Main thread
// only: it measures the hint with the label font, which may bake a glyph.
//
// When the screen changes size (a resized window, a turned phone) the shell frames the level
// again with reframe: the start view of the new size, at the distance the player zoomed to
// where both lights stay clear there.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "level/level_data.h"
#include "scene/camera.h"

class Hud;
class TextLabel;

struct StartView {
  glm::vec3 pivot{0.0F};  // on the road in the middle of the works zone
  double distance = 0.0;  // metres, inside the rig's range
  double yaw = 0.0;       // the rig's view_yaw, radians
  // False when no distance in range keeps both tap points clear: distance is then the one
  // that comes closest (see choose_start_view).
  bool fits = false;
  bool hints_clear = false;  // both "TAP" hints are clear too
};

namespace LevelFraming {

inline constexpr double START_DISTANCE = 52.0;  // metres: the closest a start view comes
inline constexpr double DISTANCE_STEP = 0.25;   // metres between the distances tried
inline constexpr double MARGIN = 24.0;          // pixels a point keeps from the edges and the HUD
// How far the view's middle may slide from the works' middle, up or down the screen, to fit
// the lights between the HUD's top panels and toast line and its start hint; and the steps.
inline constexpr double MAX_SLIDE = 16.0;  // metres
inline constexpr double SLIDE_STEP = 1.0;  // metres
// And the slides tried across the screen at each of those, metres to the right: a hint drawn
// beside its light on a narrow upright view may need the room on the other side.
inline constexpr std::array<double, 5> SIDE_SLIDES{0.0, 4.0, -4.0, 8.0, -8.0};
// The turn of an upright view: the rig looks along +x, so east-bound traffic drives up the
// screen and the west end of the works, the left of the landscape view, comes to the bottom.
inline constexpr double PORTRAIT_YAW = -1.57079632679489661923;

// Where each light's tap point is (by Dir), from the level record alone: the amber lamp,
// TrafficLight::TAP_HEIGHT above the light's foot.
std::array<glm::vec3, 2> tap_points(const LevelData& level);

// The middle of the works zone on the road's centre line.
glm::vec3 works_middle(const LevelData& level);

// Where the briefing looks: the site worker nearest the digger (nearest the middle of the
// works zone, at height 0, on a site without one); that point itself when there is no worker.
glm::vec3 briefing_worker(const LevelData& level);

// 0 for a view at least as wide as it is tall, PORTRAIT_YAW for a taller one.
double yaw_for_view(const glm::vec2& view_size);

// How far a light's tap point falls short of clear as camera sees it in a view of
// view_size: 0 when the square of MARGIN pixels around its projection lies inside the view and
// nowhere on blocked. Otherwise the sum over the square's test points (a grid no coarser than
// 24 pixels, corners included) of MARGIN for each point on blocked or off the view, plus each
// off-view point's distance from the view in pixels; a point behind the camera counts as if
// all of them were a whole view away.
double tap_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                     const std::function<bool(glm::vec2)>& blocked);
// tap_shortfall of the light's lamp plus that of its state disc above it, which says what
// the light shows: what a start view must keep clear of each light.
double light_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                       const std::function<bool(glm::vec2)>& blocked);
// The same for the box of the light's "TAP" hint, at both ends of its bob, the light given by
// its tap point.
// With the light's own hint label the box is the one the renderer draws (beside the disc,
// shrunk with distance); without it, a box centred over the light.
double hint_shortfall(const Camera& camera, const glm::vec3& tap_point, const glm::vec2& view_size,
                      const std::function<bool(glm::vec2)>& blocked, const TextLabel* hint = nullptr);

// The start view for a level in a view of view_size logical pixels, with the HUD's areas
// given by blocked (may be empty: nothing blocks); tap_points by Dir. The distance is the
// closest one from START_DISTANCE out to the rig's maximum, tried every DISTANCE_STEP, and at
// each the pivot the works' middle, or failing that slid up or down the screen by SLIDE_STEP
// more each way in turn up to MAX_SLIDE, each of those also slid across by SIDE_SLIDES in
// turn (a tap point counting as clear when light_shortfall is 0):
//   1. at which both tap points and both hints are clear;
//   2. failing that, at which both tap points are clear (the hints yield);
//   3. failing that, over the works' middle, with the least summed tap_shortfall, the
//      closer of equals.
StartView choose_start_view(const LevelData& level, const std::array<glm::vec3, 2>& tap_points,
                            const glm::vec2& view_size, const std::function<bool(glm::vec2)>& blocked,
                            const std::array<const TextLabel*, 2>& hints = {nullptr, nullptr});

// Where the start view keeps the lights clear of on the HUD: its panels and corner buttons,
// and where its start hint and toast line show (whether or not they show now). Taken once:
// the HUD stands still while the framing tries its distances. Nothing while it is hidden.
std::function<bool(glm::vec2)> hud_blocker(const Hud& hud);

// Where the HUD's panels and corner buttons alone leave no room for the lights (a tiny window),
// hud_blocker without the messages: the panels are what a finger cannot reach through.
std::function<bool(glm::vec2)> hud_panels_blocker(const Hud& hud);

// The start view (or, with kept_distance, reframe's) with the lights clear of everything
// hud_blocker covers; where no view keeps the tap points clear of all that, the one that
// keeps them clear of the panels and buttons (hud_panels_blocker), the messages yielding
// (or the one coming closest to that).
StartView frame_for_hud(const LevelData& level, const std::array<glm::vec3, 2>& tap_points, const glm::vec2& view_size,
                        const Hud& hud, std::optional<double> kept_distance,
                        const std::array<const TextLabel*, 2>& hints = {nullptr, nullptr});

// The view for a screen that changed size: choose_start_view for the new size, but at
// kept_distance (the player's own zoom) where, at that distance over the start view's pivot
// or else the works' middle, both tap points are clear (light_shortfall 0); hints_clear then
// says whether the hints are clear at it too.
StartView reframe(const LevelData& level, const std::array<glm::vec3, 2>& tap_points, const glm::vec2& view_size,
                  const std::function<bool(glm::vec2)>& blocked, std::optional<double> kept_distance,
                  const std::array<const TextLabel*, 2>& hints = {nullptr, nullptr});

}  // namespace LevelFraming
