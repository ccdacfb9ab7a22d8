// Hud: the heads-up display over the 3D view in play — the seed (pressing it copies the seed)
// and the clock top left; the score, the cars let through and the crashes top right; the
// speed and pause buttons bottom right; a large toast line near the top for events and a
// one-time hint near the bottom at the start of a level. It owns no game state: the shell
// pushes values in with refresh and turns the two button events into pausing and changing
// speed, and asks blocks so that a touch on the HUD's panels or buttons is never a tap on
// the view.
//
// A layer at depth 5 (under the briefing and the menu) that keeps running while the game is
// paused, so toasts and the hint go on animating during a pause; their times are scaled
// time, like every animation's.
//
// On a view too narrow for both top panels side by side (a phone upright) the score panel
// keeps the top-right corner and the seed panel moves below it on the left; the hint then
// spans the view above the corner buttons instead of its wide-screen box.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/layer.h"
#include "scene/animation.h"
#include "scene/signal.h"
#include "ui/ui_kit.h"

class Button;
class Label;
class PanelContainer;

class Hud : public Layer {
 public:
  static constexpr int DEPTH = 5;
  static constexpr float MARGIN = 16.0F;
  static constexpr float TOAST_TOP = 120.0F;
  static constexpr int TOAST_SIZE = 64;
  static constexpr Color TOAST_COLOR{1.0F, 0.3F, 0.2F};
  static constexpr float TOAST_MAX_WIDTH = 0.92F;  // of the view
  static constexpr double TOAST_POP_SECONDS = 0.25;
  static constexpr double TOAST_HOLD_SECONDS = 1.2;
  static constexpr double TOAST_FADE_SECONDS = 0.6;
  static constexpr float TOAST_POP_SCALE = 1.3F;
  static constexpr double HINT_HOLD_SECONDS = 9.0;
  static constexpr double HINT_FADE_SECONDS = 1.5;
  // The hint's box: in from the left and right, and up from the bottom edge.
  static constexpr float HINT_LEFT = 120.0F;
  static constexpr float HINT_RIGHT = 220.0F;
  static constexpr float HINT_TOP = 140.0F;
  static constexpr float HINT_BOTTOM = 96.0F;
  static constexpr float HINT_MIN_WIDTH = 480.0F;  // narrower than this, it spans the view
  static constexpr glm::vec2 CORNER_BUTTON_SIZE{84.0F, 64.0F};
  static constexpr const char* HINT_TEXT =
      "Tap a traffic light to switch it.  Only let one side through the roadworks at a time!";

  Hud();

  void refresh(std::int64_t seed_value, std::string_view clock, std::int64_t score, std::int64_t passed,
               std::int64_t crashes);
  void set_speed(std::int64_t multiplier);
  void set_corner_buttons_visible(bool show_buttons);
  void show_start_hint();
  void toast(std::string_view text, const Color& colour = TOAST_COLOR);
  // Ends a toast or hint still showing at once (a new level starts with neither).
  void clear_messages();
  // Whether a view position lies on one of the HUD's panels or corner buttons (never while
  // the HUD is hidden).
  bool blocks(const glm::vec2& screen_pos) const;
  // The view rectangles blocks tests (the shown areas; none while the HUD is hidden).
  std::vector<UiRect> blocking_rects() const;

  Signal<> pause_pressed;
  Signal<> speed_pressed;
  // Where _copy_seed puts its text (the platform's clipboard); nothing happens while unset.
  std::function<void(const std::string&)> set_clipboard;


  // The widgets, for the shell's tests and tools.
  Button* seed_button() const { return _seed_button; }
  Label* clock_label() const { return _clock; }
  Label* score_label() const { return _score; }
  Label* through_label() const { return _through; }
  Label* crashes_label() const { return _crashes; }
  Button* speed_button() const { return _speed; }
  Button* pause_button() const { return _pause; }
  Label* toast_label() const { return _toast; }
  Label* hint_label() const { return _hint; }
  // The areas that block taps, in order: left panel, right panel, speed, pause.
  const std::array<Control*, 4>& blocking() const { return _blocking; }

 protected:
  void _arrange() override;

 private:
  friend struct HudSeam;  // the HUD's own tests

  // The seed button's action: the last seed shown onto the clipboard, with a toast.
  void _copy_seed();

  std::int64_t _seed_value = 0;
  Button* _seed_button = nullptr;
  Label* _clock = nullptr;
  Label* _score = nullptr;
  Label* _through = nullptr;
  Label* _crashes = nullptr;
  Button* _speed = nullptr;
  Button* _pause = nullptr;
  Label* _toast = nullptr;
  Label* _hint = nullptr;
  PanelContainer* _left = nullptr;
  PanelContainer* _right = nullptr;
  std::array<Control*, 4> _blocking{};
  AnimationRef _toast_animation;
  AnimationRef _hint_animation;
};
