// MainMenu: the centred menu panel — the title menu over the attract-mode level at start-up
// and the pause menu in play — and the full-screen "Building level..." view shown while a
// level is generated. The player starts a level from a typed seed, a rolled random seed or a
// recently played level, and when paused resumes or restarts the current one. It starts
// nothing itself: it reports the choice through its events and the shell acts on them.
//
// A layer at depth 10, above the HUD and the briefing, that keeps running while the game is
// paused (the pause menu must work while everything else stands still). Its dim layer takes
// every press, so nothing below the menu can be pressed through it.
//
// Where the panel does not fit the view even at the smallest UI scale (a phone on its side)
// its content scrolls inside it; the panel itself always stays on screen.
#pragma once

#include <cstdint>
#include <string>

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
  static constexpr float RECENT_MIN_HEIGHT = 150.0F;
  static constexpr std::size_t RECENT_ROWS = 10;
  static constexpr float SCREEN_MARGIN = 8.0F;  // the panel keeps this far from the view's edges
  static constexpr Color DIM{0.0F, 0.0F, 0.0F, 0.35F};
  static constexpr const char* TITLE_SUBTITLE = "Roadworks ahead. You're on the lights.";
  static constexpr const char* NO_RECENT = "None yet. Every level you play is saved here.";

  MainMenu();

  Mode mode = Mode::TITLE;

  void open(Mode m, std::int64_t current_seed);
  void close();
  void show_loading();

  Signal<std::int64_t> play_requested;
  Signal<> resume_requested;
  Signal<> restart_requested;

  // The widgets, for the shell's tests and tools.
  ColorRect* dim() const { return _dim; }
  PanelContainer* panel() const { return _panel; }
  Label* subtitle() const { return _subtitle; }
  Button* resume_button() const { return _resume; }
  Button* restart_button() const { return _restart; }
  LineEdit* seed_field() const { return _seed_field; }
  Button* roll_button() const { return _roll_button; }
  Button* play_button() const { return _play_button; }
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

  ColorRect* _dim = nullptr;
  PanelContainer* _panel = nullptr;
  ScrollContainer* _panel_scroll = nullptr;
  Label* _subtitle = nullptr;
  Button* _resume = nullptr;
  Button* _restart = nullptr;
  LineEdit* _seed_field = nullptr;
  Button* _roll_button = nullptr;
  Button* _play_button = nullptr;
  VBoxContainer* _recent = nullptr;
  ScrollContainer* _recent_scroll = nullptr;
  Label* _loading = nullptr;
};
