// Where a sound sits for the player: loudness falls with distance from the camera's focus
// (zooming out moves the player away from everything), pan follows the side of the screen,
// and whatever lies behind the map's far edge (past an edge, in the direction the camera
// looks: beyond the top of the view) fades to silence within a few metres. Past the side
// edges, where the cars come in, sounds carry on.
#pragma once

#include <glm/vec3.hpp>

namespace audio::spatial {

// Half loudness this far from the focus, m.
constexpr double REFERENCE_DISTANCE = 25.0;
// This share of the camera's distance from its focus counts as distance to every sound.
constexpr double ZOOM_WEIGHT = 0.35;
// Behind the map's far edge a sound is silent after this many metres.
constexpr double EDGE_FADE = 6.0;

// The listener: the camera rig's focus on the ground, the view's right-hand and forward
// directions on the ground (unit, y 0), the camera's distance from the focus and half the
// view's width at the focus (m).
struct Listener {
  glm::vec3 focus{0.0F};
  glm::vec3 right{1.0F, 0.0F, 0.0F};
  glm::vec3 forward{0.0F, 0.0F, -1.0F};
  double camera_distance = 0.0;
  double half_width = 30.0;
  double map_length = 160.0;
  double map_width = 72.0;
};

struct Placement {
  float gain = 0.0F;
  float pan = 0.0F;
};

// 1 / (1 + (d / REFERENCE_DISTANCE)²): 1 at the focus, 0.5 at 25 m, under 0.03 at 150 m.
double distance_gain(double distance);
// −1 at the left edge of the view at the focus (or beyond), 0 in the middle, +1 at the right.
double pan_for(double across, double half_width);
// 1 on the map and off it to the sides or towards the camera; behind the far edge (how far
// the point lies outside the map, measured along forward) falling linearly to 0 at
// EDGE_FADE metres.
double edge_gain(double x, double z, double map_length, double map_width, const glm::vec3& forward);
// All three for a source at a world position (its height ignored).
Placement place(const Listener& listener, const glm::vec3& source);

}  // namespace audio::spatial
