/*
 * Decides which labels may show without crowding each other, and fades them in and out as that
 * changes. Each frame LabelFades looks up what it remembers by key, marks the labels that were
 * shown, asks LabelDeclutter for places and then moves every opacity towards the answer. The
 * remembered flag feeds back into the placing, so a label's chance depends on whether it was shown
 * last time. Rectangles share one space with y growing downwards, and the covers are gathered from
 * the visible parts of the overlay's draw lists.
 */
#include "render/label_declutter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "gui/draw_list.h"
#include "gui/layer.h"
#include "scene/label_placement.h"

namespace {

// The comparisons are strict, so boxes that only touch do not overlap: 0 to 10 and 10 to 20 are
// clear of each other. lift_off_discs depends on this.
bool overlaps(const glm::vec2& a_min, const glm::vec2& a_max, const glm::vec2& b_min, const glm::vec2& b_max) {
  return a_min.x < b_max.x && b_min.x < a_max.x && a_min.y < b_max.y && b_min.y < a_max.y;
}

// place takes smaller values first, so a factor below 1 favours a label already on screen: at 0.9,
// a shown label at depth 10 ranks as 9 and beats a hidden one at 9.5.
float rank_depth(const DeclutterLabel& l) { return l.shown ? l.depth * LabelDeclutter::SHOWN_RANK : l.depth; }

UiRect rect_of(const glm::vec2& min, const glm::vec2& max) { return {min, max - min}; }

bool under_a_cover(const glm::vec2& min, const glm::vec2& max, std::span<const UiRect> covers) {
  const UiRect r = rect_of(min, max);
  return std::any_of(covers.begin(), covers.end(), [&](const UiRect& c) { return r.overlaps(c); });
}

// A tap label sitting on a disc climbs above it (and above the next disc it then meets), as
// long as it stays in the view and clear of the covers; else it stays where it was, drawn
// over the disc as before rather than lost.
glm::vec2 lift_off_discs(const DeclutterLabel& l, std::span<const DeclutterLabel> labels,
                         std::span<const UiRect> covers) {
  const float gap = LabelDeclutter::GAP;
  float lift = 0.0F;
  // Each round climbs over one disc, and the lift only grows, so there can be no more rounds than
  // labels.
  for (std::size_t round = 0; round < labels.size(); ++round) {
    const glm::vec2 lo = l.min - glm::vec2(0.0F, lift) - glm::vec2(gap);
    const glm::vec2 hi = l.max - glm::vec2(0.0F, lift) + glm::vec2(gap);
    const auto disc = std::find_if(labels.begin(), labels.end(), [&](const DeclutterLabel& d) {
      return d.fixed && overlaps(lo, hi, d.min, d.max);
    });
    if (disc == labels.end()) break;
    // Puts the label's bottom edge one gap above the disc's top. With a gap of 4, a label from y
    // 90 to 110 over a disc starting at 100 is lifted by 14 to 76 to 96; grown by the gap it just
    // touches 100, which is no overlap.
    lift = l.max.y - disc->min.y + gap;
  }
  const glm::vec2 up(0.0F, -lift);
  if (lift <= 0.0F || l.min.y + up.y < 0.0F || under_a_cover(l.min + up, l.max + up, covers)) return glm::vec2(0.0F);
  return up;
}

}  // namespace

// Greedy: labels are taken in order of importance, and each is placed if it is clear of those
// placed before. The answer is in the order of the input, not of the ranking.
std::vector<bool> LabelDeclutter::place(std::span<const DeclutterLabel> labels) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Fixed labels come first, then those inviting a tap, then the smaller ranked depth. The sort is
  // stable, so equal labels keep their input order and do not swap places between frames.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const DeclutterLabel& la = labels[a];
    const DeclutterLabel& lb = labels[b];
    if (la.fixed != lb.fixed) return la.fixed;
    if (la.invites_tap != lb.invites_tap) return la.invites_tap;
    return rank_depth(la) < rank_depth(lb);
  });

  std::vector<bool> placed(labels.size(), false);
  // Only placed labels block others; a rejected one takes up no room.
  std::vector<std::size_t> taken;
  taken.reserve(labels.size());
  for (const std::size_t i : order) {
    const DeclutterLabel& l = labels[i];
    // A hidden label needs more room to appear than a shown one needs to stay, which stops flicker
    // at the limit. If the gap were 4 and the margin 6, a label 8 away from its neighbour would
    // stay but not appear.
    const glm::vec2 grow(l.shown ? GAP : GAP + REVEAL_MARGIN);
    const glm::vec2 lo = l.min - grow;
    const glm::vec2 hi = l.max + grow;
    // Fixed labels are placed even over each other, and a tap label ignores them because it may
    // have to stay on top of a disc.
    const bool clear = l.fixed || std::none_of(taken.begin(), taken.end(), [&](std::size_t t) {
      if (labels[t].fixed && l.invites_tap) return false;
      return overlaps(lo, hi, labels[t].min, labels[t].max);
    });
    if (!clear) continue;
    placed[i] = true;
    taken.push_back(i);
  }
  return placed;
}

// Moves labels first and places them afterwards, so that they compete where they will be drawn.
// Fixed labels are neither moved nor tested against the covers. The caller's labels are left
// unchanged; the movement comes back in each spot's shift.
std::vector<LabelDeclutter::Spot> LabelDeclutter::arrange(std::span<const DeclutterLabel> labels,
                                                          const glm::vec2& view_size, std::span<const UiRect> covers) {
  std::vector<Spot> spots(labels.size());
  std::vector<DeclutterLabel> moved;
  std::vector<std::size_t> kept;
  moved.reserve(labels.size());
  kept.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    DeclutterLabel l = labels[i];
    if (!l.fixed) {
      const glm::vec2 in = label_shift_into_view(l.min, l.max, view_size);
      l.min += in;
      l.max += in;
      if (under_a_cover(l.min, l.max, covers)) {
        spots[i].covered = true;
        // A covered label leaves before the placing, so it cannot push out a visible one.
        continue;
      }
      const glm::vec2 up = l.invites_tap ? lift_off_discs(l, labels, covers) : glm::vec2(0.0F);
      l.min += up;
      l.max += up;
      spots[i].shift = in + up;
    }
    moved.push_back(l);
    // Maps places back to the input: if label 1 of 0 to 2 is covered, kept holds 0 and 2, and the
    // second answer goes to spot 2.
    kept.push_back(i);
  }
  const std::vector<bool> placed = place(moved);
  for (std::size_t k = 0; k < kept.size(); ++k) spots[kept[k]].placed = placed[k];
  return spots;
}

// Appends to out without clearing it, so several lists can be gathered into one.
void LabelDeclutter::covers_of(const DrawList& list, std::vector<UiRect>& out) {
  for (const DrawList::Command& c : list.commands) {
    UiRect r;
    if (c.kind == DrawList::Kind::BOX) {
      const DrawList::Box& b = list.boxes[c.index];
      const bool bordered = b.border.a > 0.0F && (b.border_width.x > 0.0F || b.border_width.y > 0.0F ||
                                                   b.border_width.z > 0.0F || b.border_width.w > 0.0F);
      // A box with neither a visible fill nor a visible border hides nothing, even if it takes up
      // space.
      if (!(b.fill.a > 0.0F) && !bordered) continue;
      r = b.rect;
    } else {
      const DrawList::Text& t = list.texts[c.index];
      // A text faded out (a toast gone, the hint over) covers nothing.
      if (t.glyph_count == 0 || !(t.color.a > 0.0F || (t.outline > 0.0F && t.outline_color.a > 0.0F))) continue;
      // Starting inside out lets the first glyph set both corners. If no glyph is in range, lo
      // stays above hi and the text is skipped below.
      glm::vec2 lo(INFINITY);
      glm::vec2 hi(-INFINITY);
      for (std::uint32_t g = t.first_glyph; g < t.first_glyph + t.glyph_count && g < list.glyphs.size(); ++g) {
        lo = glm::min(lo, list.glyphs[g].min);
        hi = glm::max(hi, list.glyphs[g].max);
      }
      if (!(lo.x <= hi.x)) continue;
      r = rect_of(lo - glm::vec2(t.outline), hi + glm::vec2(t.outline));
    }
    // A negative index means no clip. Otherwise only the part inside the clip covers, and a
    // command clipped away entirely adds nothing.
    if (c.clip >= 0 && static_cast<std::size_t>(c.clip) < list.clips.size()) {
      r = r.intersection(list.clips[static_cast<std::size_t>(c.clip)]);
    }
    if (!r.empty()) out.push_back(r);
  }
}

std::vector<UiRect> LabelDeclutter::covers_of(std::span<const Layer* const> layers) {
  std::vector<UiRect> out;
  for (const Layer* layer : layers) {
    if (layer != nullptr) covers_of(layer->draw_list(), out);
  }
  return out;
}

const std::vector<float>& LabelFades::update(std::span<const void* const> keys, std::span<DeclutterLabel> labels,
                                             double dt) {
  return _update(keys, labels, dt, nullptr, {});
}

const std::vector<float>& LabelFades::update(std::span<const void* const> keys, std::span<DeclutterLabel> labels,
                                             double dt, const glm::vec2& view_size, std::span<const UiRect> covers) {
  return _update(keys, labels, dt, &view_size, covers);
}

// Keys are only compared, never followed, and must be unique within a call, as labels with the
// same key would share one state. The returned list is overwritten by the next call.
const std::vector<float>& LabelFades::_update(std::span<const void* const> keys, std::span<DeclutterLabel> labels,
                                              double dt, const glm::vec2* view_size, std::span<const UiRect> covers) {
  ++_frame;
  const std::size_t n = std::min(keys.size(), labels.size());
  // These pointers are used after further insertions, so the map must not move its entries when it
  // grows.
  std::vector<State*> states(n, nullptr);
  std::vector<bool> fresh(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [it, inserted] = _states.try_emplace(keys[i]);
    states[i] = &it->second;
    fresh[i] = inserted;
    // Has to be set before the placing, which reads it for both ranking and spacing.
    labels[i].shown = !inserted && it->second.shown;
  }

  std::vector<LabelDeclutter::Spot>& spots = _spots;
  spots.clear();
  if (view_size != nullptr) {
    spots = LabelDeclutter::arrange(labels.first(n), *view_size, covers);
  } else {
    const std::vector<bool> placed = LabelDeclutter::place(labels.first(n));
    spots.resize(n);
    for (std::size_t i = 0; i < n; ++i) spots[i].placed = placed[i];
  }
  // The share of a full fade that fits into dt: 0.05 s of a 0.2 s fade would give 0.25. A negative
  // dt counts as no time.
  const auto step = static_cast<float>(std::max(dt, 0.0) / LabelDeclutter::FADE_SECONDS);
  _alphas.assign(n, 0.0F);
  for (std::size_t i = 0; i < n; ++i) {
    State& s = *states[i];
    const bool placed = spots[i].placed;
    const float target = placed ? 1.0F : 0.0F;
    // A new label takes its opacity at once, and a covered one vanishes at once, since fading
    // would show it through the cover.
    const bool at_once = fresh[i] || spots[i].covered;
    // Clamping the difference prevents overshoot: from 0.9 towards 1 with a step of 0.25, it adds
    // 0.1 and ends at 1.
    s.alpha = at_once ? target : s.alpha + std::clamp(target - s.alpha, -step, step);
    s.shown = placed;
    s.frame = _frame;
    _alphas[i] = s.alpha;
  }
  // Forgets labels not passed in this frame; one that returns later counts as new and does not
  // fade in.
  std::erase_if(_states, [this](const auto& entry) { return entry.second.frame != _frame; });
  return _alphas;
}
