// Hud: the heads-up display over the 3D view in play — the seed (pressing it copies the seed)
// and the clock top left, with the shift's time left in a small panel beside them during a
// shift; the score (and what honking is costing, beside it), the cars let through and the
// crashes top right; the speed and pause buttons bottom right; a large toast line near the
// top for events, a one-time hint near the bottom at the start of a level, and small points
// rising from where they were earned in the view (a car out of the works). It owns no game
// state: the shell pushes values in with refresh and the setters, turns the two button events
// into pausing and changing speed, and asks blocks so that a touch on the HUD's panels or
// buttons is never a tap on the view.
//
// A layer at depth 5 (under the briefing and the menu) that keeps running while the game is
// paused, so toasts, the hint and the rising points go on animating during a pause; their
// times are scaled time, like every animation's.
//
// On a view too narrow for both top panels side by side (a phone upright) the score panel
// keeps the top-right corner and the seed panel (with the shift's beside it) moves below it on
// the left; the hint then spans the view above the corner buttons instead of its wide-screen
// box.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
  // The shift's time left turns to the toast's red over its last seconds.
  static constexpr double SHIFT_ENDING_SECONDS = 30.0;
  static constexpr Color HONK_COST_COLOR{1.0F, 0.3F, 0.2F};
  // Points rising from the view: how many can show at once (a new one past that takes the
  // place of the oldest), how far they rise and how long they last, the share of that spent
  // at full opacity before fading, and how far they keep from the view's edges.
  static constexpr std::size_t FLOAT_POOL = 8;
  static constexpr int FLOAT_SIZE = 26;
  static constexpr float FLOAT_RISE = 40.0F;
  static constexpr double FLOAT_SECONDS = 1.2;
  static constexpr double FLOAT_HOLD_SHARE = 0.4;
  static constexpr float FLOAT_EDGE = 4.0F;
  static constexpr const char* HINT_TEXT =
      "Tap a traffic light to switch it.  Only let one side through the roadworks at a time!";

  Hud();

  void refresh(std::int64_t seed_value, std::string_view clock, std::int64_t score, std::int64_t passed,
               std::int64_t crashes);
  void set_speed(std::int64_t multiplier);
  // The shift's time left ("4:32"), in a small panel of its own beside the seed and clock
  // panel; none hides it (the endless game).
  void set_shift_left(std::optional<double> seconds);
  // "m:ss" of a time left: whole seconds rounded up, so "0:00" only once the time is up
  // (nothing below zero, and not a number counts as up).
  static std::string shift_left_text(double seconds);
  // What honking is costing now, as a red "-N" beside the score while points > 0.
  void set_honk_cost(int points);
  // A small text rising from a view position and fading ("+10" for a car out of the works).
  // It keeps inside the view and off the HUD's panels and buttons: moved clear of them, or
  // not shown where it cannot be.
  void float_points(const glm::vec2& screen, std::string_view text, const Color& colour);
  void set_corner_buttons_visible(bool show_buttons);
  void show_start_hint();
  void toast(std::string_view text, const Color& colour = TOAST_COLOR);
  // Ends a toast, hint or rising points still showing at once (a new level starts with none).
  void clear_messages();
  // Whether a view position lies on one of the HUD's panels or corner buttons (never while
  // the HUD is hidden).
  bool blocks(const glm::vec2& screen_pos) const;
  // The view rectangles blocks tests (the shown areas; none while the HUD is hidden).
  std::vector<UiRect> blocking_rects() const;
  // Where the start hint and the toast line show when they show (whether or not they do now),
  // so the start view can keep the lights clear of them too.
  std::vector<UiRect> message_rects() const;

  Signal<> pause_pressed;
  Signal<> speed_pressed;
  // Where _copy_seed puts its text (the platform's clipboard); nothing happens while unset.
  std::function<void(const std::string&)> set_clipboard;


  // The widgets, for the shell's tests and tools.
  Button* seed_button() const { return _seed_button; }
  Label* clock_label() const { return _clock; }
  Label* shift_left_label() const { return _shift_left; }
  Label* honk_cost_label() const { return _honk_cost; }
  // The pool of rising points, in no particular order; those not showing have opacity 0.
  const std::array<Label*, FLOAT_POOL>& float_labels() const { return _floats; }
  Label* score_label() const { return _score; }
  Label* through_label() const { return _through; }
  Label* crashes_label() const { return _crashes; }
  Button* speed_button() const { return _speed; }
  Button* pause_button() const { return _pause; }
  Label* toast_label() const { return _toast; }
  Label* hint_label() const { return _hint; }
  // The areas that block taps, in order: left panel, right panel, speed, pause, shift panel.
  const std::array<Control*, 5>& blocking() const { return _blocking; }
  PanelContainer* shift_panel() const { return _shift_panel; }

 protected:
  void _arrange() override;

 private:
  friend struct HudSeam;  // the HUD's own tests

  // The seed button's action: the last seed shown onto the clipboard, with a toast.
  void _copy_seed();
  // The pool slot for a new rising text: a free one, else the one started longest ago.
  std::size_t _free_float() const;
  // Where a rising text of this size starting at p (layer pixels, its centre) may show:
  // its whole path inside the view and off every blocking area, or none.
  std::optional<UiRect> _float_place(const glm::vec2& p, const glm::vec2& size) const;

  std::int64_t _seed_value = 0;
  Button* _seed_button = nullptr;
  Label* _clock = nullptr;
  Label* _shift_left = nullptr;
  Label* _honk_cost = nullptr;
  Label* _score = nullptr;
  Label* _through = nullptr;
  Label* _crashes = nullptr;
  Button* _speed = nullptr;
  Button* _pause = nullptr;
  Label* _toast = nullptr;
  Label* _hint = nullptr;
  PanelContainer* _left = nullptr;
  PanelContainer* _right = nullptr;
  PanelContainer* _shift_panel = nullptr;
  std::array<Control*, 5> _blocking{};
  AnimationRef _toast_animation;
  AnimationRef _hint_animation;
  std::array<Label*, FLOAT_POOL> _floats{};
  std::array<AnimationRef, FLOAT_POOL> _float_animations;
  std::array<std::uint64_t, FLOAT_POOL> _float_started{};  // the order the slots were last used in
  std::uint64_t _floats_started = 0;
};
