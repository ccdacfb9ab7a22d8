// Keeping the 3D view's floating labels from piling on top of each other: each frame the
// labels are placed one by one, those that invite a tap first, then nearest the camera first;
// a label whose rectangle would touch one already placed is faded out until it is clear
// again. The lights' state discs stand fixed among them: always shown, they push aside the
// labels that only tell (a "HONK!"), never those that ask for a tap. No GL: rectangles in,
// an opacity per label out.
//
// Two things keep it steady from frame to frame. A label shown last frame ranks as if a
// little nearer than it is, so two labels at nearly one depth do not swap places as cars
// creep; and a hidden label must be clear by a few more pixels before it comes back, so a
// bobbing label does not blink at the edge of another.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

struct DeclutterLabel {
  glm::vec2 min{0.0F};  // logical pixels
  glm::vec2 max{0.0F};
  float depth = 0.0F;        // metres in front of the camera
  bool invites_tap = false;  // placed before the others
  bool fixed = false;        // always placed, first of all (a light's state disc)
  bool shown = false;        // placed last frame
};

namespace LabelDeclutter {

inline constexpr float GAP = 2.0F;            // pixels kept between two shown labels
inline constexpr float REVEAL_MARGIN = 6.0F;  // further pixels a hidden label must be clear by
inline constexpr float SHOWN_RANK = 0.85F;    // a shown label ranks as if at this part of its depth
inline constexpr double FADE_SECONDS = 0.25;  // from shown to hidden or back

// Whether each label is placed this frame, in the order given.
std::vector<bool> place(std::span<const DeclutterLabel> labels);

}  // namespace LabelDeclutter

// The labels' opacities kept across frames, keyed by the label (its node's address). A label
// first seen starts where it is headed, so a crowded one never flashes up and a lone one
// does not fade in late; a label missing from a frame is forgotten.
class LabelFades {
 public:
  // labels[i].shown is filled in from the kept state; answers an opacity per label.
  const std::vector<float>& update(std::span<const void* const> keys, std::span<DeclutterLabel> labels, double dt);

  std::size_t size() const { return _states.size(); }

 private:
  struct State {
    float alpha = 0.0F;
    bool shown = false;
    unsigned frame = 0;
  };
  std::unordered_map<const void*, State> _states;
  std::vector<float> _alphas;
  unsigned _frame = 0;
};
