// The containers the overlays are built from. Each lays out its visible child controls and
// ignores their anchors.
//
//   MarginContainer  every child fills the rectangle less the margins
//   BoxContainer     children one after another (VBox downwards, HBox rightwards) with a
//                    separation; spare length goes in equal shares to the children that
//                    expand; across, each child fills or is aligned by its alignment
//   CenterContainer  every child at its minimum size in the middle; with a clamp margin an
//                    oversized child is cut down to the rectangle less the margin (and the
//                    container itself asks for no room), so it stays on screen
//   PanelContainer   a style box behind the children, which fill it less its content margins
//   ScrollContainer  a vertical-only scroll area over its first child, clipped to the
//                    rectangle; it scrolls by dragging (finger or mouse) and by the wheel
#pragma once

#include <glm/vec4.hpp>

#include "gui/control.h"

class MarginContainer : public Control {
 public:
  explicit MarginContainer(std::string node_name = {});
  std::string_view kind() const override { return "MarginContainer"; }
  void set_margins(const glm::vec4& left_top_right_bottom);
  void set_margins_all(float m) { set_margins(glm::vec4(m)); }
  const glm::vec4& margins() const { return _margins; }

 protected:
  glm::vec2 _content_min_size() const override;
  void _arrange() override;

 private:
  glm::vec4 _margins{0.0F};
};

class BoxContainer : public Control {
 public:
  BoxContainer(bool vertical, std::string node_name = {});
  std::string_view kind() const override { return _vertical ? "VBoxContainer" : "HBoxContainer"; }
  void set_separation(float pixels);
  float separation() const { return _separation; }
  bool vertical() const { return _vertical; }

 protected:
  glm::vec2 _content_min_size() const override;
  void _arrange() override;

 private:
  bool _vertical;
  float _separation = 4.0F;
};

class VBoxContainer : public BoxContainer {
 public:
  explicit VBoxContainer(std::string node_name = {}) : BoxContainer(true, std::move(node_name)) {}
};

class HBoxContainer : public BoxContainer {
 public:
  explicit HBoxContainer(std::string node_name = {}) : BoxContainer(false, std::move(node_name)) {}
};

class CenterContainer : public Control {
 public:
  explicit CenterContainer(std::string node_name = {});
  std::string_view kind() const override { return "CenterContainer"; }
  void set_clamp_margin(float pixels);

 protected:
  glm::vec2 _content_min_size() const override;
  void _arrange() override;

 private:
  float _clamp_margin = 0.0F;
};

class PanelContainer : public Control {
 public:
  explicit PanelContainer(std::string node_name = {});
  std::string_view kind() const override { return "PanelContainer"; }
  // A style of its own instead of the theme's "panel" (nullptr: the theme's again).
  void set_style(StyleBoxRef style);
  StyleBoxRef style() const;

 protected:
  glm::vec2 _content_min_size() const override;
  void _arrange() override;
  void _draw(DrawContext& ctx) const override;

 private:
  StyleBoxRef _style;
};

class ScrollContainer : public Control {
 public:
  explicit ScrollContainer(std::string node_name = {});
  std::string_view kind() const override { return "ScrollContainer"; }

  static constexpr float WHEEL_STEP = 48.0F;  // pixels per wheel notch

  // Whether its minimum height is its content's (so it only scrolls where the space runs
  // out); otherwise only the custom minimum counts.
  void set_follow_content(bool follow);
  float scroll() const { return _scroll; }
  void set_scroll(float pixels);  // clamped to [0, max_scroll()]
  float max_scroll() const;

 protected:
  void _pointer(const PointerEvent& event) override;
  bool _can_scroll(float dy) const override;
  void _scroll_by(float dy) override;
  glm::vec2 _content_min_size() const override;
  void _arrange() override;
  bool _clips_children() const override { return true; }

 private:
  Control* _content() const;

  bool _follow_content = false;
  float _scroll = 0.0F;
  float _content_height = 0.0F;
  float _drag_start_scroll = 0.0F;
  int _drag_finger = -1;
};
