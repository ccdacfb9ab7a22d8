// SettingsPanel: the settings, opened from the title and pause menus' SETTINGS button — the
// three sound volumes with − and + buttons, the quality as one button that cycles through its
// choices, and switches for the colour-blind lights, screen shake and pausing when the window
// loses the keys; DONE closes it. Every button is thumb-sized (at least MIN_BUTTON pixels tall
// at UI scale 1).
//
// It changes nothing itself: a press is reported as a Change, the owner applies it and shows
// the settings as they now are (show). A layer in front of the menus (depth 12) that runs
// while the game is paused; its dim takes every press, so nothing behind it is pressed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui/layer.h"
#include "scene/signal.h"

class Button;
class ColorRect;
class Label;
class PanelContainer;
class ScrollContainer;

class SettingsPanel : public Layer {
 public:
  static constexpr int DEPTH = 12;
  static constexpr float MIN_BUTTON = 56.0F;
  static constexpr float PANEL_MIN_WIDTH = 520.0F;
  static constexpr float SCREEN_MARGIN = 8.0F;

  enum class Volume : std::uint8_t { ALL, EFFECTS, AMBIENCE, COUNT };
  enum class Switch : std::uint8_t { COLOUR_BLIND, SCREEN_SHAKE, FOCUS_PAUSE, COUNT };
  static constexpr std::size_t VOLUMES = static_cast<std::size_t>(Volume::COUNT);
  static constexpr std::size_t SWITCHES = static_cast<std::size_t>(Switch::COUNT);

  // What the panel shows.
  struct View {
    std::array<float, VOLUMES> volumes{1.0F, 1.0F, 1.0F};  // 0 to 1
    std::string quality = "auto";
    std::array<bool, SWITCHES> switches{false, true, true};
  };
  // One press: a volume stepped down (−1) or up (+1), the quality moved on, a switch flipped.
  struct Change {
    enum class What : std::uint8_t { VOLUME, QUALITY, SWITCH };
    What what = What::VOLUME;
    Volume volume = Volume::ALL;
    int steps = 0;
    Switch toggled = Switch::COLOUR_BLIND;
  };

  SettingsPanel();

  void open();
  void close();
  bool is_open() const { return visible; }
  void show(const View& view);
  const View& view() const { return _view; }

  // A volume's text ("Volume  70%"), a switch's ("Colour-blind lights: ON").
  static std::string volume_text(Volume v, float volume);
  static std::string switch_text(Switch s, bool on);
  static std::string quality_text(const std::string& quality);

  Signal<Change> changed;
  Signal<> closed;

  // The widgets, for the tests.
  ColorRect* dim() const { return _dim; }
  PanelContainer* panel() const { return _panel; }
  ScrollContainer* scroll() const { return _scroll; }
  Label* volume_label(Volume v) const { return _volume_labels[static_cast<std::size_t>(v)]; }
  Button* volume_down(Volume v) const { return _volume_down[static_cast<std::size_t>(v)]; }
  Button* volume_up(Volume v) const { return _volume_up[static_cast<std::size_t>(v)]; }
  Button* quality_button() const { return _quality; }
  Button* switch_button(Switch s) const { return _switches[static_cast<std::size_t>(s)]; }
  Button* done_button() const { return _done; }

 private:
  View _view;
  ColorRect* _dim = nullptr;
  PanelContainer* _panel = nullptr;
  ScrollContainer* _scroll = nullptr;
  std::array<Label*, VOLUMES> _volume_labels{};
  std::array<Button*, VOLUMES> _volume_down{};
  std::array<Button*, VOLUMES> _volume_up{};
  Button* _quality = nullptr;
  std::array<Button*, SWITCHES> _switches{};
  Button* _done = nullptr;
};
