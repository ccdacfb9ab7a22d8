// ShiftReport: the card that ends a shift, over the stopped game — the title, the stars earned
// (large: earned ones filled in the accent colour, the rest hollow), how the score was made
// (what, how many, the points, in three columns), the longest wait and the honks, the par the
// director set on the same level, the best shift on this level, an optional note, and what to
// do next: NEXT SHIFT (another level), RETRY (this level again), KEEP GOING (play on without an
// end; not offered while watching a replay) and SHARE. It starts nothing itself: it reports the
// choice through its events and the shell acts on them; show_shared confirms a share briefly.
//
// A layer at depth 9, above the HUD and the briefing and below the menu, hidden when created,
// that keeps running while the game is paused (the report is shown paused). Its dim layer takes
// every press, so nothing below the report can be pressed through it.
//
// Where the card does not fit the view even at the smallest UI scale (a phone on its side) its
// content scrolls inside it; the card itself always stays on screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shift_rules.h"
#include "gui/layer.h"
#include "scene/animation.h"
#include "scene/signal.h"
#include "ui/ui_kit.h"

class Button;
class ColorRect;
class Label;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;

class ShiftReport : public Layer {
 public:
  static constexpr int DEPTH = 9;
  static constexpr float PANEL_MIN_WIDTH = 560.0F;
  static constexpr float SCREEN_MARGIN = 8.0F;  // the card keeps this far from the view's edges
  static constexpr float BUTTON_MIN_HEIGHT = 56.0F;
  static constexpr int TITLE_SIZE = 34;
  static constexpr int STAR_SIZE = 72;
  static constexpr int LINE_SIZE = 22;
  static constexpr int TOTAL_SIZE = 26;  // the score line, the last of the account
  static constexpr Color DIM{0.0F, 0.0F, 0.0F, 0.5F};
  static constexpr double SHARED_HOLD_SECONDS = 2.0;
  static constexpr double SHARED_FADE_SECONDS = 0.5;
  static constexpr const char* NEW_BEST = "NEW BEST!";

  struct Content {
    std::string title;
    ShiftRules::Tally tally;
    ShiftRules::Par par;
    int stars = 0;
    int best_stars = 0;
    std::optional<int> best_shift_score;
    bool new_best = false;
    bool watching = false;  // a replay being watched: no KEEP GOING
    std::string note;       // one optional line (a replay that did not play the same)
  };

  ShiftReport();

  void open(const Content& content);
  void close();
  bool is_open() const { return visible; }
  // A short confirmation under the buttons ("Copied", "Shared", "Could not share") that
  // fades after a moment.
  void show_shared(std::string_view how);

  Signal<> next_pressed;
  Signal<> retry_pressed;
  Signal<> keep_going_pressed;
  Signal<> share_pressed;

  // The report's own lines.
  // "Longest wait 48 s": whole seconds, rounded.
  static std::string wait_text(double seconds);
  // "Par 400 (the director: 41 cars, 0 crashes)".
  static std::string par_text(const ShiftRules::Par& par);
  // "Best ★★☆ 380", or "Best ★★☆" before any finished shift's score.
  static std::string best_text(int stars, std::optional<int> score);

  // The widgets, for the shell's tests and tools.
  ColorRect* dim() const { return _dim; }
  PanelContainer* panel() const { return _panel; }
  ScrollContainer* panel_scroll() const { return _panel_scroll; }
  Label* title_label() const { return _title; }
  const std::array<Label*, ShiftRules::MAX_STARS>& star_labels() const { return _stars; }
  // The account of the score as shown: each row's what, amount and points.
  std::vector<std::array<const Label*, 3>> score_rows() const;
  Label* wait_label() const { return _wait; }
  Label* honks_label() const { return _honks; }
  Label* par_label() const { return _par; }
  Label* best_label() const { return _best; }
  Label* new_best_label() const { return _new_best; }
  Label* note_label() const { return _note; }
  Label* shared_label() const { return _shared; }
  Button* next_button() const { return _next; }
  Button* retry_button() const { return _retry; }
  Button* keep_going_button() const { return _keep_going; }
  Button* share_button() const { return _share; }

 private:
  void _fill_score_rows(const ShiftRules::Tally& tally);

  ColorRect* _dim = nullptr;
  PanelContainer* _panel = nullptr;
  ScrollContainer* _panel_scroll = nullptr;
  Label* _title = nullptr;
  std::array<Label*, ShiftRules::MAX_STARS> _stars{};
  std::array<VBoxContainer*, 3> _columns{};  // what, amount, points
  Label* _wait = nullptr;
  Label* _honks = nullptr;
  Label* _par = nullptr;
  Label* _best = nullptr;
  Label* _new_best = nullptr;
  Label* _note = nullptr;
  Label* _shared = nullptr;
  Button* _next = nullptr;
  Button* _retry = nullptr;
  Button* _keep_going = nullptr;
  Button* _share = nullptr;
  AnimationRef _shared_animation;
};
