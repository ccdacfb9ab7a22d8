// SiteBriefing: before the first moves of a level the site foreman explains the job in six
// short lines, one at a time, in a panel along the bottom of the screen while the game stands
// paused. Any touch press moves to the next line; after the sixth the panel closes and
// reports finished. It sees every input event before the other overlays and the 3D view,
// and while open it takes every touch press (of any finger) and nothing else; all of its own
// widgets let the pointer through.
//
// A layer at depth 8, between the HUD and the menu, hidden when created, that keeps running
// while the game is paused.
#pragma once

#include <array>
#include <string_view>

#include "gui/layer.h"
#include "input/input_event.h"
#include "scene/signal.h"
#include "ui/ui_kit.h"

class Label;

class SiteBriefing : public Layer {
 public:
  static constexpr int DEPTH = 8;
  static constexpr int LINE_COUNT = 6;
  static constexpr const char* SPEAKER = "Kath";
  static constexpr std::array<std::string_view, LINE_COUNT> LINES{
      "Morning! I'm Kath, foreman on this job. We've dug out one lane, so you're on the lights today.",
      "Tap a light to let that side through. Only one direction in the gap at a time: send both and "
      "they'll meet in the middle.",
      "Don't leave drivers sat waiting. They start leaning on their horns, and every honk costs you score.",
      "Leave them long enough and some will jump the queue: up the dirt bank, round the light and back "
      "into the lane.",
      "Mind, that bank is soft. Cars up there get bogged down, stuck on a step, or pull the whole bank "
      "down onto the cars below.",
      "A crash or a stuck car stays put. Tap it and I'll bring the digger over and winch it out. The "
      "lights are yours!",
  };
  static constexpr Color PANEL_COLOR{0.06F, 0.07F, 0.09F, 0.94F};

  SiteBriefing();

  void open(int start = 0);
  void dismiss();
  bool is_open() const { return _open; }
  int line_count() const { return LINE_COUNT; }
  std::string_view current_text() const;
  int shown_number() const { return _index + 1; }

  // Sees every event first: true when it took it (a touch press while open).
  bool handle_input(const InputEvent& event);

  Signal<> finished;

  Label* name_label() const { return _name; }
  Label* counter_label() const { return _counter; }
  Label* body_label() const { return _body; }
  Label* cue_label() const { return _cue; }
  Control* panel() const { return _panel; }

 private:
  void _advance();
  void _show_line();

  int _index = 0;
  bool _open = false;
  Control* _panel = nullptr;
  Label* _name = nullptr;
  Label* _counter = nullptr;
  Label* _body = nullptr;
  Label* _cue = nullptr;
};
