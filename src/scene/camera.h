// Camera: a perspective view that looks down its local −z with +y up. Screen positions are
// logical pixels with the origin at the top-left corner and y growing downwards.
//
// The view offsets shift the frustum sideways without turning or moving the camera, so every
// point's projection moves by the same number of pixels (the camera shake). They are metres
// measured at offset_depth in front of the camera: at that depth the picture moves as if the
// camera had moved by the offsets; the camera rig keeps offset_depth at its pivot distance.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/node.h"

struct Ray {
  glm::vec3 origin{0.0F};
  glm::vec3 direction{0.0F, 0.0F, -1.0F};  // unit length
};

class Camera : public Node {
 public:
  explicit Camera(std::string node_name = {}) : Node(std::move(node_name)) {}

  double fov = 75.0;          // vertical field of view, degrees
  double near_clip = 0.05;    // metres
  double far_clip = 4000.0;   // metres
  double h_offset = 0.0;      // metres; positive moves the view right (the picture left)
  double v_offset = 0.0;      // metres; positive moves the view up (the picture down)
  double offset_depth = 1.0;  // metres in front of the camera at which the offsets apply

  // The size of the tree's visible view (1280 × 720 outside a tree), for the overloads below
  // that take no viewport.
  glm::vec2 view_size() const;

  // Makes this the tree's current camera (now, or when it enters a tree).
  void make_current();
  bool is_current() const;

  glm::mat4 view_matrix() const;  // world to camera space
  // OpenGL clip space (x, y, z in −1 … 1), with the view offsets included.
  glm::mat4 projection_matrix(const glm::vec2& viewport) const;

  // The pixel a world point projects to; meaningless for points behind the camera.
  glm::vec2 world_to_screen(const glm::vec3& point, const glm::vec2& viewport) const;
  // The ray from the camera through a pixel: origin at the camera, unit direction.
  Ray screen_to_ray(const glm::vec2& screen, const glm::vec2& viewport) const;
  glm::vec2 world_to_screen(const glm::vec3& point) const { return world_to_screen(point, view_size()); }
  Ray screen_to_ray(const glm::vec2& screen) const { return screen_to_ray(screen, view_size()); }
  // True for points that are not in front of the near plane.
  bool is_position_behind(const glm::vec3& point) const;
  // On-screen pixels of one metre seen square-on at the given depth.
  double pixels_per_metre(double depth, const glm::vec2& viewport) const;

 protected:
  void entered_tree() override;

 private:
  bool _wants_current = false;
};
