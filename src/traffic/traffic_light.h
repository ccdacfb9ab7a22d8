// TrafficLight: one of the two temporary lights at the ends of the works zone. It holds back
// the traffic of one direction; the player (or the director) switches it with tap(), and its
// only timer is the amber phase, counted down by advance() in simulation steps.
//
// Scene layout under the light: "Body" (pole model and the three lamps; squashed on a tap),
// the state disc sprite at 7.2 m and the bobbing "TAP" hint level with it, drawn beside the
// disc by a number of screen pixels on the side of the works (the east light's right in the
// usual view, the west light's left), so neither the disc nor the lamps below it are covered
// at any camera distance, and the queue's "HONK!"s stay on the other side.
#pragma once

#include <array>
#include <memory>

#include <glm/vec3.hpp>

#include "level/level_data.h"
#include "scene/animation.h"
#include "scene/color.h"
#include "scene/material.h"
#include "scene/node.h"
#include "scene/signal.h"
#include "scene/sprite.h"
#include "scene/text_label.h"
#include "scene/texture.h"

class TrafficLight : public Node {
 public:
  enum State : int { RED = 0, AMBER = 1, GREEN = 2 };

  static constexpr double AMBER_SECONDS = 2.0;
  static constexpr Color LAMP_RED{1.0F, 0.1F, 0.06F};
  static constexpr Color LAMP_AMBER{1.0F, 0.62F, 0.05F};
  static constexpr Color LAMP_GREEN{0.15F, 1.0F, 0.3F};

  // Layout, in the light's local frame (metres).
  static constexpr double LAMP_HEIGHTS[3] = {5.5, 4.9, 4.3};  // red, amber, green
  static constexpr float LAMP_FORWARD = 0.42F;                // lamps stand proud along +x
  static constexpr double TAP_HEIGHT = 4.9;                   // the amber lamp
  static constexpr double INDICATOR_HEIGHT = 7.2;
  static constexpr double HINT_HEIGHT = INDICATOR_HEIGHT;
  static constexpr double HINT_BOB = 0.25;
  // The hint label: HINT_PIXEL_SIZE metres per text pixel at 1 m, shrinking a little with
  // distance (scene/label_placement.h).
  static constexpr const char* HINT_TEXT = "TAP";
  static constexpr int HINT_FONT_SIZE = 48;     // text pixels
  static constexpr int HINT_OUTLINE_SIZE = 12;  // text pixels
  static constexpr double HINT_PIXEL_SIZE = 0.0012;
  static constexpr double LIT_ENERGY = 3.5;
  static constexpr int INDICATOR_SIZE = 64;  // pixels along each edge of the disc texture

  explicit TrafficLight(std::string node_name = "TrafficLight");

  Dir dir = EAST;
  State state = RED;

  // Emitted at every state set (tap, amber running out, force_state), also when unchanged.
  Signal<State> state_changed;

  // Builds the light at pos facing yaw (local +x toward the traffic it holds) and names it
  // "TrafficLight_East" or "TrafficLight_West".
  void setup(Dir direction, const glm::vec3& pos, double yaw);
  // RED turns GREEN, GREEN turns AMBER for AMBER_SECONDS, both with a squash; AMBER refuses.
  // True when the state changed.
  bool tap();
  // Sets the state at once: no squash, the amber countdown left as it is.
  void force_state(State s);
  // Counts the amber phase down by dt simulation seconds; at 0 or below the light turns RED.
  void advance(double dt);
  // The amber lamp in world coordinates: the light's position + (0, 4.9, 0).
  glm::vec3 tap_point() const;
  void show_hint(bool visible_now);

  // Bobs the hint while it shows (wall-clock time, so it stops only with the frame updates).
  void update(double dt) override;

  // Name of a state as the checks print it: "RED", "AMBER", "GREEN".
  static const char* state_name(State s);
  // Colour of the indicator texture at r = distance from the centre / half the width.
  static Color indicator_colour(double r);
  // The 64 × 64 radial disc texture: white dot, dark rim, transparent outside.
  static std::shared_ptr<Texture> make_indicator_texture();

  // --- read-only views for the overlays and the tests ---
  double amber_left() const { return _amber_left; }
  const std::array<std::shared_ptr<Material>, 3>& lamps() const { return _lamps; }
  Node* body() const { return _body; }
  Sprite* indicator() const { return _indicator; }
  TextLabel* hint() const { return _hint; }
  bool is_squashing() const { return _squash.is_running(); }

 private:
  void _set_state(State s);
  void _refresh();
  void _squash_body();

  double _amber_left = 0.0;
  std::array<std::shared_ptr<Material>, 3> _lamps{};  // red, amber, green; this light's own
  Sprite* _indicator = nullptr;
  TextLabel* _hint = nullptr;
  Node* _body = nullptr;
  AnimationRef _squash;
};
