// CameraRig: the one viewpoint on the diorama. It keeps a pivot on the drive-surface plane and
// places its perspective camera at a fixed 55° pitch and a distance of 10 … 120 m from it,
// looking towards −z. The shell moves it with focus and reads distance to size the shadows;
// the traffic manager projects taps through camera.
//
// The rig sits at the world origin without rotation or scale, so its camera's position is a
// world position. Every placement goes through _apply, which keeps the pivot inside bounds
// and the distance inside [MIN_DISTANCE, MAX_DISTANCE] whatever it is given.
//
// Pointer and key input (the tap recogniser, drag panning, pinch and wheel zoom, key panning)
// and the attract drift come on top of this placement; tapped, ui_blocker and attract are
// here so the shell can wire them now.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/game_config.h"
#include "scene/camera.h"
#include "scene/node.h"
#include "scene/signal.h"

class CameraRig : public Node {
 public:
  static constexpr double PITCH_DEGREES = 55.0;  // view line below the horizontal
  static constexpr double MIN_DISTANCE = 10.0;   // metres from the pivot
  static constexpr double MAX_DISTANCE = 120.0;
  static constexpr double DEFAULT_DISTANCE = 48.0;
  static constexpr double FOV_DEGREES = 40.0;  // vertical
  static constexpr double NEAR_CLIP = 0.3;
  static constexpr double FAR_CLIP = 600.0;
  // The middle of the map on the drive surface.
  static constexpr glm::vec3 DEFAULT_PIVOT{GameConfig::MAP_LENGTH * 0.5F,
                                           static_cast<float>(GameConfig::DRIVE_SURFACE_Y),
                                           GameConfig::MAP_WIDTH * 0.5F};

  // The ground rectangle (x, z) that holds the pivot.
  struct Bounds {
    double min_x = 0.0;
    double max_x = GameConfig::MAP_LENGTH;
    double min_z = 0.0;
    double max_z = GameConfig::MAP_WIDTH;
  };

  // Creates the camera (40°, 0.3 … 600 m), makes it current, places it. The rig keeps
  // updating while the game is paused: the view is the player's, not the simulation's.
  explicit CameraRig(std::string node_name = "CameraRig");

  glm::vec3 pivot = DEFAULT_PIVOT;  // its height is forced to the drive surface
  double distance = DEFAULT_DISTANCE;
  Bounds bounds;
  bool attract = false;  // the slow drift along the road behind the title menu
  // Answers true where an overlay covers a screen position; touches beginning there are not
  // the view's.
  std::function<bool(const glm::vec2&)> ui_blocker;
  // A tap on the 3D view, with the screen position (logical pixels) of the release.
  Signal<glm::vec2> tapped;

  Camera& camera() const { return *_camera; }

  // Looks at target (its height ignored) from dist metres, both clamped; then places.
  void focus(const glm::vec3& target, double dist);

  // The point where the camera's ray through a screen position meets the drive-surface
  // plane, or none when the ray runs parallel to it or away from it.
  std::optional<glm::vec3> ground_point(const glm::vec2& screen) const;

  // The pitch in radians.
  static double pitch();

  // Clamps the pivot and distance, then puts the camera at pivot + (0, sin p, cos p) ×
  // distance looking at the pivot, with the view offsets measured at the pivot's depth.
  void _apply();

 private:
  Camera* _camera = nullptr;
  // The latest placement, kept for inputs that are not numbers.
  glm::vec3 _placed_pivot = DEFAULT_PIVOT;
  double _placed_distance = DEFAULT_DISTANCE;
};
