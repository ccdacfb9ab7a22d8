// PlayAids: what the HUD's aids for the core skill show, read from the level as it stands:
// by each light how many cars wait (at its tap point on screen, or pushed out the way it lies
// when it is out of view), whether the works lane is clear, the wrecks, stuck cars and queue
// tails the player may need to find, and the screen rectangles the start hint and the toasts
// must keep clear of (each light from its foot to its lamp, and its shown TAP hint).
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "gui/rect.h"
#include "ui/hud.h"

class Camera;
class TrafficLight;
class TrafficManager;

namespace PlayAids {

// Around a light's lamp and foot, the part of the screen that is the light to the player.
inline constexpr float LIGHT_CLEARANCE = 28.0F;

struct Frame {
  std::vector<Hud::LightAid> lights;  // EAST first
  bool lane_clear = false;
  std::vector<Hud::EdgeMarker> markers;
  std::vector<UiRect> keep_clear;
};

// Where a world point lies on a view of view_size seen through camera; a point behind the
// camera is pushed far out the way it lies (its projection would be mirrored through the centre).
glm::vec2 screen_point(const Camera& camera, const glm::vec2& view_size, const glm::vec3& world);

// The rectangles of one light the start hint and the toasts keep clear of: from its foot to its
// lamp and its state disc (LIGHT_CLEARANCE round), and its TAP hint while shown. None for a light behind the camera.
std::vector<UiRect> keep_clear_of(const TrafficLight& light, const Camera& camera, const glm::vec2& view_size);

Frame read(const TrafficManager& traffic, const Camera& camera, const glm::vec2& view_size);

}  // namespace PlayAids
