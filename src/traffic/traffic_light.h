// TrafficLight: one of the two temporary lights at the ends of the works zone. It holds back
// the traffic of one direction; the player (or the director) switches it with tap(), and its
// only timer is the amber phase, counted down by advance() in simulation steps.
//
// The state reads without colour as well: the lamps are a three-lamp head (red on top, amber in
// the middle, green at the bottom; the unlit two dark) with a lamp on the face toward the
// traffic and on both sides, and the state disc carries a dark symbol cut into its lit dot: a
// bar for red (no entry), a ring for amber, a triangle pointing up for green (go). Their
// colours come from the program-wide LightPalette.
//
// Scene layout under the light: "Body" (pole model and the lamps; squashed on a tap),
// the state disc sprite at 7.2 m and the bobbing "TAP" hint level with it, drawn beside the
// disc by a number of screen pixels on the side of the works (the east light's right in the
// usual view, the west light's left), so neither the disc nor the lamps below it are covered
// at any camera distance, and the queue's "HONK!"s stay on the other side.
#pragma once

#include <array>
#include <cstdint>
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

// Colours of the lamps and discs of every light. COLOUR_BLIND keeps the three states apart for
// red-blind, green-blind and blue-blind players as well: a light red, a lime yellow and a blue.
enum class LightPalette : std::uint8_t { STANDARD, COLOUR_BLIND };

class TrafficLight : public Node {
 public:
  enum State : int { RED = 0, AMBER = 1, GREEN = 2 };

  static constexpr double AMBER_SECONDS = 2.0;
  static constexpr Color LAMP_RED{1.0F, 0.1F, 0.06F};
  static constexpr Color LAMP_AMBER{1.0F, 0.62F, 0.05F};
  static constexpr Color LAMP_GREEN{0.15F, 1.0F, 0.3F};
  // The colour-blind palette: apart by lightness where red and green fall together (the red is
  // the darkest of the three, the yellow the lightest) and by blue against yellow everywhere.
  static constexpr Color CB_RED{1.0F, 0.3F, 0.3F};
  static constexpr Color CB_AMBER{0.8F, 0.9F, 0.0F};
  static constexpr Color CB_GREEN{0.0F, 0.45F, 0.95F};
  static constexpr float LAMP_DARKENING = 0.12F;  // an unlit lamp's colour: the lit one × this, near black

  // Layout, in the light's local frame (metres).
  static constexpr double LAMP_HEIGHTS[3] = {5.5, 4.9, 4.3};  // red, amber, green
  static constexpr float LAMP_FORWARD = 0.42F;                // lamps stand proud of the head
  static constexpr int LAMP_FACES = 3;                        // toward the traffic and both sides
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
  ~TrafficLight() override;
  TrafficLight(const TrafficLight&) = delete;
  TrafficLight& operator=(const TrafficLight&) = delete;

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

  // Switches the palette of every light, those that exist and those made later (main thread).
  static void set_palette(LightPalette palette);
  static LightPalette palette();
  // The lit lamp's and the disc's colour of a state, in the palette given or the current one.
  static Color lamp_colour(State s, LightPalette palette);
  static Color lamp_colour(State s) { return lamp_colour(s, palette()); }

  // Colour of the plain disc at r = distance from the centre / half the width.
  static Color indicator_colour(double r);
  // Whether the state's symbol covers the point (x, y) of the disc, in half widths from the
  // centre with y up: a bar for RED, a ring's hole for AMBER, an upward triangle for GREEN.
  static bool in_symbol(State s, double x, double y);
  // The 64 × 64 disc texture of a state: white dot with the state's symbol cut in dark, dark
  // rim, transparent outside; the sprite's tint colours the dot.
  static std::shared_ptr<Texture> make_indicator_texture(State s);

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
  void _apply_palette();
  void _squash_body();

  double _amber_left = 0.0;
  std::array<std::shared_ptr<Material>, 3> _lamps{};  // red, amber, green; this light's own
  Sprite* _indicator = nullptr;
  std::array<std::shared_ptr<Texture>, 3> _indicator_textures{};  // by state
  TextLabel* _hint = nullptr;
  Node* _body = nullptr;
  AnimationRef _squash;
};
