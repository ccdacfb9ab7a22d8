// MainMenu: the centred menu panel — the title menu over the attract-mode level at start-up
// and the pause menu in play — and the full-screen "Building level..." view shown while a
// level is generated. The player starts a level from a typed seed, a rolled random seed, a
// recently played level or (on the title menu) today's shift, and when paused resumes or
// restarts the current one. The title menu also shows today's streak. It starts nothing
// itself: it reports the choice through its events and the shell acts on them.
//
// A layer at depth 10, above the HUD and the briefing, that keeps running while the game is
// paused (the pause menu must work while everything else stands still). Its dim layer takes
// every press, so nothing below the menu can be pressed through it.
//
// Where the panel does not fit the view even at the smallest UI scale (a phone on its side)
// its content scrolls inside it; the panel itself always stays on screen. In a short view
// (under COMPACT_HEIGHT layer pixels) the menu packs tighter: the pause menu leaves out the
// big title (its subtitle says what is paused), PLAY is lower and the rows closer, so the
// recent levels show at once. The pause menu's panel is opaque: nothing of the HUD behind it
// (the start hint) shows through.
#pragma once

#include <cstdint>
#include <string>

#include "core/saved_levels.h"
#include "gui/layer.h"
#include "scene/signal.h"
#include "ui/ui_kit.h"

class Button;
class ColorRect;
class Label;
class LineEdit;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;

class MainMenu : public Layer {
 public:
  enum class Mode : std::uint8_t { TITLE, PAUSE };

  static constexpr int DEPTH = 10;
  static constexpr float PANEL_MIN_WIDTH = 600.0F;  // the help line on one line
  static constexpr float PLAY_MIN_HEIGHT = 72.0F;
  static constexpr float PLAY_MIN_WIDTH = 240.0F;  // PLAY and TODAY alike
  static constexpr float RECENT_MIN_HEIGHT = 150.0F;
  static constexpr std::size_t RECENT_ROWS = 10;
  static constexpr float COMPACT_HEIGHT = 640.0F;
  static constexpr float COMPACT_PLAY_HEIGHT = 52.0F;
  static constexpr float SCREEN_MARGIN = 8.0F;  // the panel keeps this far from the view's edges
  static constexpr Color DIM{0.0F, 0.0F, 0.0F, 0.35F};
  static constexpr const char* TITLE_SUBTITLE = "Roadworks ahead. You're on the lights.";
  static constexpr const char* NO_RECENT = "None yet. Every level you play is saved here.";
  static constexpr const char* NO_STREAK = "Today's shift: a new level every day";
  // A seed typed as text shows at most this many characters in the recent list.
  static constexpr std::size_t RECENT_SEED_CHARS = 20;

  MainMenu();

  Mode mode = Mode::TITLE;

  void open(Mode m, std::int64_t current_seed);
  // Keeps the compact layout in step with the view while open.
  void update(double dt) override;
  bool compact() const { return _compact; }
  void close();
  void show_loading();

  // Today's streak under PLAY and TODAY on the title menu: "Streak: 3 days", with a reminder
  // while today is still to play; with no streak, what today's shift is.
  void set_streak(int days, bool played_today);
  static std::string streak_text(int days, bool played_today);
  // A recent level's row: its seed as typed (else its number), then its best shift (stars and
  // score) when it has one, else its best score, and how often it was played.
  static std::string recent_text(const SavedLevels::Entry& entry);

  Signal<std::int64_t> play_requested;
  Signal<> today_requested;
  Signal<> resume_requested;
  Signal<> restart_requested;
  Signal<> settings_requested;
  // The title menu opened with focus_seed_on_title: the seed field wants the keyboard focus
  // (the owner's router gives it).
  Signal<Control*> focus_requested;

  // Whether the seed field takes the keys as the title menu opens (a desktop, not a touch
  // screen: there its keyboard would pop up over the game).
  bool focus_seed_on_title = false;

  // The widgets, for the shell's tests and tools.
  ColorRect* dim() const { return _dim; }
  PanelContainer* panel() const { return _panel; }
  Label* subtitle() const { return _subtitle; }
  Button* resume_button() const { return _resume; }
  Button* restart_button() const { return _restart; }
  LineEdit* seed_field() const { return _seed_field; }
  Button* roll_button() const { return _roll_button; }
  Button* play_button() const { return _play_button; }
  Button* today_button() const { return _today_button; }
  Button* settings_button() const { return _settings_button; }
  Label* help_label() const { return _help; }
  Label* streak_label() const { return _streak; }
  VBoxContainer* recent_list() const { return _recent; }
  ScrollContainer* recent_scroll() const { return _recent_scroll; }
  ScrollContainer* panel_scroll() const { return _panel_scroll; }
  Label* loading_label() const { return _loading; }

 private:
  // PLAY: the seed field's text through the seed parser.
  void _play();
  // Roll: a fresh random seed into the field.
  void _roll();
  void _rebuild_recent();
  // The layout for the view: compact in a short one.
  void _fit_to_view();

  ColorRect* _dim = nullptr;
  Label* _title = nullptr;
  VBoxContainer* _list = nullptr;
  bool _compact = false;
  glm::vec2 _fitted_view{0.0F};
  PanelContainer* _panel = nullptr;
  ScrollContainer* _panel_scroll = nullptr;
  Label* _subtitle = nullptr;
  Button* _resume = nullptr;
  Button* _restart = nullptr;
  LineEdit* _seed_field = nullptr;
  Button* _roll_button = nullptr;
  Button* _play_button = nullptr;
  Button* _today_button = nullptr;
  Button* _settings_button = nullptr;
  Label* _help = nullptr;
  Label* _streak = nullptr;
  VBoxContainer* _recent = nullptr;
  ScrollContainer* _recent_scroll = nullptr;
  Label* _loading = nullptr;
};
