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

#include "gui/rect.h"

class Layer;
struct DrawList;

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

// Where one label lands on the screen it shares with the overlays.
struct Spot {
  bool placed = false;
  bool covered = false;   // under an overlay's rectangle: not drawn at all
  glm::vec2 shift{0.0F};  // logical pixels added to its rectangle to draw it
};

// The labels laid out on a view of view_size logical pixels under the overlays' rectangles
// (covers): each moved wholly inside the view (a label at the edge is nudged in, never cut);
// one that then lies under a cover is hidden and pushes no other away, since the player
// cannot see it; a label inviting a tap that would sit on a state disc is lifted clear above
// it where the view has room, so a pile of "TOW?" never hides a light's lamp; the rest is
// thinned as place() thins it. The discs are never moved nor hidden (they draw under the
// overlays' own pixels anyway).
std::vector<Spot> arrange(std::span<const DeclutterLabel> labels, const glm::vec2& view_size,
                          std::span<const UiRect> covers);

// The rectangles an overlay paints over the 3D view: its boxes with a fill or a border, its
// runs of text by their glyphs' extent, each cut to its clip. Appended to out.
void covers_of(const DrawList& list, std::vector<UiRect>& out);
// The same for every layer given (the snapshot's visible ones).
std::vector<UiRect> covers_of(std::span<const Layer* const> layers);

}  // namespace LabelDeclutter

// The labels' opacities kept across frames, keyed by the label (its node's address). A label
// first seen starts where it is headed, so a crowded one never flashes up and a lone one
// does not fade in late; a label missing from a frame is forgotten.
class LabelFades {
 public:
  // labels[i].shown is filled in from the kept state; answers an opacity per label.
  const std::vector<float>& update(std::span<const void* const> keys, std::span<DeclutterLabel> labels, double dt);
  // The same, the labels arranged on a view under the overlays' covers (arrange): a label's
  // shift this frame is shift(i). One hidden under a cover goes out at once, not over a fade,
  // so it never shows through the panel that came over it.
  const std::vector<float>& update(std::span<const void* const> keys, std::span<DeclutterLabel> labels, double dt,
                                   const glm::vec2& view_size, std::span<const UiRect> covers);
  glm::vec2 shift(std::size_t i) const { return i < _spots.size() ? _spots[i].shift : glm::vec2(0.0F); }
  // Whether label i was placed this frame (a label fading out for another is not).
  bool placed(std::size_t i) const { return i < _spots.size() && _spots[i].placed; }

  std::size_t size() const { return _states.size(); }

 private:
  struct State {
    float alpha = 0.0F;
    bool shown = false;
    unsigned frame = 0;
  };
  std::unordered_map<const void*, State> _states;
  std::vector<float> _alphas;
  std::vector<LabelDeclutter::Spot> _spots;
  unsigned _frame = 0;

  const std::vector<float>& _update(std::span<const void* const> keys, std::span<DeclutterLabel> labels, double dt,
                                    const glm::vec2* view_size, std::span<const UiRect> covers);
};
