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
// box. On a very small view (a window a few hundred pixels wide or tall) the panels' texts and
// margins shrink so that the pause button stays on screen and nothing lies over anything else.
//
// Aids for the core skill, fed by the shell each frame: by each light, how many cars wait
// there (at the screen's edge with an arrow toward the light when it is out of view); a green
// "LANE CLEAR" sign while the works lane is empty; arrows at the screen's edge toward a crash,
// a stuck car or a queue out of view. All of them keep inside the view and off the panels and
// buttons, and none of them takes a tap.
//
// The hint and the toast line keep clear of the rectangles the shell asks them to
// (set_keep_clear: the lights and their TAP hints), moving up or down the view to do so; the
// hint breaks into lines of even length, never leaving one word alone on the last.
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
class HBoxContainer;
class Label;
class MarginContainer;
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

  // The cars-waiting badges and the edge arrows.
  static constexpr int AID_SIZE = 20;
  // At most this many badges (one a light) and edge arrows show; those given beyond are left out.
  static constexpr std::size_t MAX_LIGHT_AIDS = 2;
  static constexpr std::size_t MAX_EDGE_MARKERS = 6;
  static constexpr float AID_DROP = 30.0F;     // below a light's tap point, layer pixels
  static constexpr float EDGE_INSET = 6.0F;    // from the view's edges, layer pixels
  static constexpr Color LANE_CLEAR_COLOR{0.35F, 0.92F, 0.45F};
  static constexpr Color CRASH_MARK_COLOR{1.0F, 0.3F, 0.2F};
  static constexpr Color STUCK_MARK_COLOR{1.0F, 0.62F, 0.2F};
  static constexpr Color QUEUE_MARK_COLOR{0.98F, 0.78F, 0.1F};
  static constexpr const char* LANE_CLEAR_TEXT = "LANE CLEAR";
  static constexpr const char* MUTED_TEXT = "\u266a OFF";
  static constexpr const char* RECENTRE_TEXT = "\u2302";
  static constexpr glm::vec2 RECENTRE_BUTTON_SIZE{64.0F, 64.0F};
  // Views smaller than this (layer pixels, either way) get the compact HUD.
  static constexpr glm::vec2 COMPACT_BELOW{380.0F, 420.0F};
  static constexpr float COMPACT_MARGIN = 8.0F;

  // One light's queue: where its tap point lies in view pixels (it may lie outside the view:
  // the projected point, or for a point behind the camera one pushed far out the way it lies),
  // and how many cars wait at it.
  struct LightAid {
    glm::vec2 screen{0.0F};
    int waiting = 0;
  };
  enum class MarkKind : std::uint8_t { CRASH, STUCK, QUEUE };
  // Something that needs the player out of view: what it is and where it lies, in view pixels
  // as LightAid's point (only those outside the view show).
  struct EdgeMarker {
    MarkKind kind = MarkKind::CRASH;
    glm::vec2 screen{0.0F};
  };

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

  // By each light, "N waiting" just below its tap point, or at the view's edge with an arrow
  // toward it when it is out of view. One badge a light, in the order given. The points are
  // the view's as it is now: the shell gives them each frame (after a resize too).
  void set_light_aids(const std::vector<LightAid>& aids);
  // The green "LANE CLEAR" sign near the top while true; nothing while the lane is in use.
  void set_lane_clear(bool clear);
  // An arrow and a word at the view's edge toward each thing out of view.
  void set_edge_markers(const std::vector<EdgeMarker>& markers);
  // View rectangles the hint and the toast line must not cover (the lights and their TAP
  // hints); none keeps them at their usual places. The marks above keep off them too where
  // there is room. Given again whenever the lights move on the screen (each frame will do:
  // an unchanged placement costs no layout).
  void set_keep_clear(std::vector<UiRect> rects);
  // The muted-speaker mark above the speed button while the sound is off.
  void set_muted(bool muted);
  // The hint's text broken into lines no wider than width (layer pixels, at font_size) as
  // evenly as the words allow: as few lines as greedy breaking takes, the longest as short as
  // can be. Runs of spaces count as one.
  static std::vector<std::string> balanced_lines(std::string_view text, int font_size, float width);
  // The arrow (one of eight) that points along dir, screen y down.
  static const char* arrow_for(glm::vec2 dir);
  // Where a mark of size half-extent `half` sits toward p from the centre of view, inset from
  // its edges: on the line from the centre to p, at the inset rectangle's edge.
  static glm::vec2 edge_point(const UiRect& view, glm::vec2 half, glm::vec2 p);

  Signal<> pause_pressed;
  // The re-centre button: back to the level's start view.
  Signal<> recentre_pressed;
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
  Button* recentre_button() const { return _recentre; }
  Label* muted_label() const { return _muted; }
  Label* lane_label() const { return _lane; }
  // The cars-waiting badges, one a light given last (the rest hidden).
  const std::vector<Label*>& aid_labels() const { return _aids; }
  // The edge arrows now in use, in the order given, those inside the view hidden.
  const std::vector<Label*>& marker_labels() const { return _markers; }
  bool compact() const { return _compact; }
  Label* toast_label() const { return _toast; }
  Label* hint_label() const { return _hint; }
  // The areas that block taps, in order: left panel, right panel, speed, pause, shift panel,
  // re-centre.
  const std::array<Control*, 6>& blocking() const { return _blocking; }
  PanelContainer* shift_panel() const { return _shift_panel; }

 protected:
  void _arrange() override;

 private:
  friend struct HudSeam;  // the HUD's own tests

  // The seed button's action: the last seed shown onto the clipboard, with a toast.
  void _copy_seed();
  // Switches the panels' texts and margins between the usual and the compact sizes.
  void _set_compact(bool compact);
  // The toast line and the hint moved clear of the keep-clear rectangles.
  void _place_messages();
  // The toast line's rectangle (view pixels) at a downward move dy from its usual place: the
  // centred text of the current toast or of a long one, whichever is wider.
  UiRect _toast_ink(float dy) const;
  // The aids placed anew (after a layout or a change of what they show).
  void _place_aids();
  // r (view pixels) moved the least to lie inside the view (inset by inset) and off every
  // blocking area and every rectangle of avoid, or none where it cannot.
  std::optional<UiRect> _clear_place(UiRect r, float inset, const std::vector<UiRect>& avoid = {}) const;
  // Shows l (its text set) with its centre at view point c, moved clear as _clear_place says
  // of placed and, where it can be, of soft too, or hides it where there is no room; the
  // place taken joins placed.
  void _show_at(Label& l, glm::vec2 c, std::vector<UiRect>& placed, const std::vector<UiRect>& soft);
  Label* _make_mark(std::string node_name, int size, const Color& colour);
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
  Button* _recentre = nullptr;
  Label* _muted = nullptr;
  Label* _lane = nullptr;
  Label* _toast_probe = nullptr;  // never shown: the height of a toast line of full size
  std::vector<Label*> _aids;
  std::vector<Label*> _markers;
  std::vector<LightAid> _aid_data;
  std::vector<EdgeMarker> _marker_data;
  std::vector<UiRect> _keep_clear;
  bool _lane_clear = false;
  bool _compact = false;
  MarginContainer* _margin = nullptr;
  HBoxContainer* _score_row = nullptr;
  float _hint_lines_width = -1.0F;  // the width the hint's lines were last broken for
  // Where the toast line and the hint go before moving clear (layer pixels, as laid out
  // last), and how far down they moved clear of the keep-clear rectangles.
  UiRect _toast_home;
  UiRect _hint_home;
  float _toast_dy = 0.0F;
  float _hint_dy = 0.0F;
  Label* _toast = nullptr;
  Label* _hint = nullptr;
  PanelContainer* _left = nullptr;
  PanelContainer* _right = nullptr;
  PanelContainer* _shift_panel = nullptr;
  std::array<Control*, 6> _blocking{};
  AnimationRef _toast_animation;
  AnimationRef _hint_animation;
  std::array<Label*, FLOAT_POOL> _floats{};
  std::array<AnimationRef, FLOAT_POOL> _float_animations;
  std::array<std::uint64_t, FLOAT_POOL> _float_started{};  // the order the slots were last used in
  std::uint64_t _floats_started = 0;
};
