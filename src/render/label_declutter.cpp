#include "render/label_declutter.h"

#include <algorithm>
#include <numeric>

namespace {

bool overlaps(const glm::vec2& a_min, const glm::vec2& a_max, const glm::vec2& b_min, const glm::vec2& b_max) {
  return a_min.x < b_max.x && b_min.x < a_max.x && a_min.y < b_max.y && b_min.y < a_max.y;
}

float rank_depth(const DeclutterLabel& l) { return l.shown ? l.depth * LabelDeclutter::SHOWN_RANK : l.depth; }

}  // namespace

std::vector<bool> LabelDeclutter::place(std::span<const DeclutterLabel> labels) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const DeclutterLabel& la = labels[a];
    const DeclutterLabel& lb = labels[b];
    if (la.fixed != lb.fixed) return la.fixed;
    if (la.invites_tap != lb.invites_tap) return la.invites_tap;
    return rank_depth(la) < rank_depth(lb);
  });

  std::vector<bool> placed(labels.size(), false);
  std::vector<std::size_t> taken;
  taken.reserve(labels.size());
  for (const std::size_t i : order) {
    const DeclutterLabel& l = labels[i];
    const glm::vec2 grow(l.shown ? GAP : GAP + REVEAL_MARGIN);
    const glm::vec2 lo = l.min - grow;
    const glm::vec2 hi = l.max + grow;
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

const std::vector<float>& LabelFades::update(std::span<const void* const> keys, std::span<DeclutterLabel> labels,
                                             double dt) {
  ++_frame;
  const std::size_t n = std::min(keys.size(), labels.size());
  std::vector<State*> states(n, nullptr);
  std::vector<bool> fresh(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [it, inserted] = _states.try_emplace(keys[i]);
    states[i] = &it->second;
    fresh[i] = inserted;
    labels[i].shown = !inserted && it->second.shown;
  }

  const std::vector<bool> placed = LabelDeclutter::place(labels.first(n));
  const auto step = static_cast<float>(std::max(dt, 0.0) / LabelDeclutter::FADE_SECONDS);
  _alphas.assign(n, 0.0F);
  for (std::size_t i = 0; i < n; ++i) {
    State& s = *states[i];
    const float target = placed[i] ? 1.0F : 0.0F;
    s.alpha = fresh[i] ? target : s.alpha + std::clamp(target - s.alpha, -step, step);
    s.shown = placed[i];
    s.frame = _frame;
    _alphas[i] = s.alpha;
  }
  std::erase_if(_states, [this](const auto& entry) { return entry.second.frame != _frame; });
  return _alphas;
}
