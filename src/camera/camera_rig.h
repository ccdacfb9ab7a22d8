// CameraRig: the one viewpoint on the diorama. It keeps a pivot on the drive-surface plane and
// places its perspective camera at a fixed 55° pitch and a distance of 10 … 120 m from it,
// looking towards −z turned by view_yaw about the vertical (0, the usual landscape view, looks
// along −z with the road running across the screen). The shell moves it with focus and reads
// distance to size the shadows; the traffic manager projects taps through camera.
//
// The rig sits at the world origin without rotation or scale, so its camera's position is a
// world position. Every placement goes through _apply, which keeps the pivot inside bounds
// and the distance inside [MIN_DISTANCE, MAX_DISTANCE] whatever it is given.
//
// On top of this placement the rig turns the input that reaches the 3D view into panning,
// zooming and taps: one finger drags the ground, two fingers pinch and pan, the wheel and
// trackpad gestures zoom about the pointer and pan, keys pan and zoom, and a short, still,
// single-finger touch (moved less than TAP_MAX_MOVE pixels, released within TAP_MAX_TIME
// seconds on the program's millisecond clock) is reported through tapped. Everything runs in
// real seconds whatever the game speed, and goes on while the game is paused.
//
// The way back: Home, or two taps close together on empty ground (neither on anything
// tap_hits_target answers for), calls on_recentre; the shell puts the start view back. When the
// view changes size (a resized window, a turned phone) the rig calls on_view_resized from its
// update, so the shell can frame the level for the new screen.
//
// With keep_map_in_view set the limits also keep the map filling the view: the ground under
// the point VIEW_EDGE_SHARE of the view in from the middle of each edge stays on the map, so
// at most that share of the view, beyond each edge, shows what lies past it. Where the map is
// too small for that along one of its axes at this zoom, the view is held in the middle of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/game_config.h"
#include "input/input_event.h"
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
  static constexpr double TAP_MAX_MOVE = 14.0;  // a tap moves less than this many pixels
  static constexpr double TAP_MAX_TIME = 0.45;  // and is released sooner than this, seconds
  static constexpr double KEY_PAN_SPEED = 0.9;  // camera distances per second per axis
  static constexpr double KEY_PAN_MAX = 30.0;   // metres per second at most, whatever the zoom
  static constexpr double WHEEL_IN = 0.9;       // distance factor of one wheel step up
  static constexpr double WHEEL_OUT = 1.1;      // and down
  static constexpr double GESTURE_PAN_SCALE = 12.0;  // pixels per unit of trackpad scroll
  static constexpr double ATTRACT_RATE = 0.07;       // radians of the drift's swing per second
  static constexpr double ATTRACT_SPEED = 2.0;       // metres per second at most
  // Two taps on empty ground released at most this far apart in time and on the screen are
  // a double tap: back to the start view.
  static constexpr double DOUBLE_TAP_TIME = 0.35;  // seconds
  static constexpr double DOUBLE_TAP_MOVE = 30.0;  // pixels
  // The share of the view, in from each edge's middle, that may show past the map's edge.
  static constexpr double VIEW_EDGE_SHARE = 0.2;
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
  // Radians about +y, turning the view the way Node::set_yaw turns a node: a quarter turn
  // (−π/2) looks along +x, so the road runs up the screen. Key panning follows it.
  double view_yaw = 0.0;
  Bounds bounds;
  bool attract = false;  // the slow drift along the road behind the title menu
  // Whether the limits keep the map filling the view too (see the top of this file); the
  // pivot is always held inside bounds.
  bool keep_map_in_view = false;
  // The view size the limits measure with; the camera's own (the tree's view, 1280 x 720
  // outside a tree) when unset. A rig that frames a view it is not drawn in sets it.
  std::optional<glm::vec2> limit_view;
  // Answers true where an overlay covers a screen position; touches beginning there are not
  // the view's.
  std::function<bool(const glm::vec2&)> ui_blocker;
  // A tap on the 3D view, with the screen position (logical pixels) of the release.
  Signal<glm::vec2> tapped;
  // Whether a tap at a screen position reaches something in the world (a light, a wreck):
  // such taps never make a double tap. Every tap counts as on empty ground while unset.
  std::function<bool(const glm::vec2&)> tap_hits_target;
  // Back to the start view: Home, a double tap on empty ground, and recentre() call it.
  std::function<void()> on_recentre;
  // Called from update when the view's size differs from the one the last update saw, after
  // the rig has placed itself inside the limits for the new size.
  std::function<void()> on_view_resized;
  // The program's millisecond clock; a steady clock from first use unless replaced.
  std::function<std::uint64_t()> clock_ms;
  // Whether a key is held (the platform's key polling); no key is held while unset.
  std::function<bool(Key)> key_down;
  // True while a single-line text field has keyboard focus: keys then do not move the view.
  std::function<bool()> text_focus;

  Camera& camera() const { return *_camera; }

  // Looks at target (its height ignored) from dist metres, both clamped; then places.
  void focus(const glm::vec3& target, double dist);

  // The point where the camera's ray through a screen position meets the drive-surface
  // plane, or none when the ray runs parallel to it or away from it.
  std::optional<glm::vec3> ground_point(const glm::vec2& screen) const;

  // Moves the pivot so that the ground point under from comes to lie under to.
  void pan_screen(const glm::vec2& from, const glm::vec2& to);
  // Multiplies the distance by factor (below 1 comes closer) keeping the ground point under
  // the screen position where it is on screen.
  void zoom_at(const glm::vec2& screen, double factor);

  // An input event the overlays did not consume.
  void handle_input(const InputEvent& event);
  // Asks for the start view (on_recentre), as the HUD's button does.
  void recentre();
  // Whether the player has zoomed (wheel, pinch, trackpad, keys) since the last focus.
  bool zoomed_by_player() const { return _player_zoomed; }
  // Marks the distance as the player's (or not) after a focus, which clears the mark.
  void set_zoomed_by_player(bool zoomed) { _player_zoomed = zoomed; }
  // Key panning, key zoom and the attract drift; dt is the scaled frame time.
  void update(double dt) override;

  // Whether the current single-finger touch may still become a tap.
  bool tap_candidate() const { return _tap_candidate; }
  std::size_t touch_count() const { return _touches.size(); }

  // The pitch in radians.
  static double pitch();

 private:
  friend struct CameraRigSeam;  // the rig's own tests

  // Clamps the pivot and distance, then puts the camera at pivot + (sin y cos p, sin p,
  // cos y cos p) × distance (p the pitch, y the view yaw) looking at the pivot, with the view
  // offsets measured at the pivot's depth.
  void _apply();
  // Puts the camera where pivot, distance and view_yaw say, as they are.
  void _place();
  // The pivot moved as little as keeps the map filling the view from where the camera is now.
  glm::vec3 _pivot_on_map() const;
  void _clamp_pivot_to_bounds();
  glm::vec2 _view_size() const;
  // A minimised window leaves a view of a pixel or none: no size to frame or limit for.
  static constexpr float MIN_VIEW = 2.0F;
  static bool _is_view(const glm::vec2& size);
  // A tap released at a screen position and time: a double tap with the one before when both
  // were on empty ground, close enough together.
  void _count_tap(const glm::vec2& at, std::uint64_t at_ms);
  // Calls on_view_resized when the view's size has changed since the last update.
  void _watch_view_size();

  Camera* _camera = nullptr;
  // The latest placement, kept for inputs that are not numbers.
  glm::vec3 _placed_pivot = DEFAULT_PIVOT;
  double _placed_distance = DEFAULT_DISTANCE;
  double _placed_yaw = 0.0;

  // at_ms: when it happened on the program's millisecond clock.
  void _touch_press(int index, const glm::vec2& at, std::uint64_t at_ms);
  void _touch_release(int index, const glm::vec2& at, std::uint64_t at_ms);
  void _touch_drag(int index, const glm::vec2& at);
  std::uint64_t _now_ms() const;
  bool _held(Key a, Key b) const;
  std::vector<std::pair<int, glm::vec2>>::iterator _find_touch(int index);

  // Recorded fingers with their last positions, in the order they went down.
  std::vector<std::pair<int, glm::vec2>> _touches;
  glm::vec2 _tap_start_pos{0.0F};
  std::uint64_t _tap_start_ms = 0;  // kept whole, so 450 ms are exactly 0.45 s
  bool _tap_candidate = false;
  double _attract_time = 0.0;
  bool _player_zoomed = false;
  // The last tap on empty ground, while it may still become the first of a double tap.
  std::optional<std::pair<glm::vec2, std::uint64_t>> _empty_tap;
  std::optional<glm::vec2> _seen_view;  // the view size the last update saw
};
