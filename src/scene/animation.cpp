/*
 * Runs an animation as a queue of step groups. The builder calls append steps through _add, which
 * either opens a new group or joins the last one, and advance walks the groups in order, running a
 * group's start hooks once and then its setters until its longest step is over. Time left over
 * flows into the next group. Stopping keeps the current values and emits nothing.
 */
#include "scene/animation.h"

#include <algorithm>

#include "scene/node.h"

bool AnimationRef::is_running() const {
  const auto a = _animation.lock();
  return a && a->is_running();
}

void AnimationRef::stop() const {
  if (const auto a = _animation.lock()) a->stop();
}

Animation& Animation::scale_to(Node& target, const glm::vec3& to, double seconds, Ease curve) {
  const NodeRef<Node> ref(&target);
  // The fallback scale matters little: once the target is gone the setter below skips its write as
  // well.
  return track_to(
      [ref] { return ref ? ref->scale() : glm::vec3(1.0F); },
      [ref](glm::vec3 v) {
        if (Node* n = ref.get()) n->set_scale(v);
      },
      to, seconds, curve);
}

Animation& Animation::position_to(Node& target, const glm::vec3& to, double seconds, Ease curve) {
  const NodeRef<Node> ref(&target);
  return track_to(
      [ref] { return ref ? ref->position() : glm::vec3(0.0F); },
      [ref](glm::vec3 v) {
        if (Node* n = ref.get()) n->set_position(v);
      },
      to, seconds, curve);
}

Animation& Animation::interval(double seconds) { return _add({seconds, nullptr, nullptr}); }

Animation& Animation::callback(std::function<void()> fn) { return _add({0.0, std::move(fn), nullptr}); }

Animation& Animation::parallel() {
  _join_next = true;
  return *this;
}

Animation& Animation::_add(Step step) {
  // A negative length would make the leftover time in advance grow, so it counts as zero.
  step.seconds = std::max(step.seconds, 0.0);
  // A group that has already begun is never extended: late steps would miss their start.
  const bool can_join = _join_next && !_groups.empty() &&
                        !(_groups.size() - 1 == _group && _group_started);
  if (can_join) {
    _groups.back().push_back(std::move(step));
  } else {
    // A parallel() with nothing to join, or after the last group has begun, falls back to a new
    // group of its own.
    _groups.push_back({});
    _groups.back().push_back(std::move(step));
  }
  _join_next = false;
  return *this;
}

double Animation::_group_length(std::size_t group) const {
  double len = 0.0;
  for (const Step& s : _groups[group]) len = std::max(len, s.seconds);
  return len;
}

void Animation::stop() { _running = false; }

void Animation::advance(double dt) {
  if (!_running) return;
  dt = std::max(dt, 0.0);
  _elapsed += dt;
  double left = dt;
  // Keeps this animation alive through callbacks that drop the owner's last reference.
  const std::shared_ptr<Animation> keep = weak_from_this().lock();
  while (_group < _groups.size()) {
    // Steps are reached by index: a callback may add steps, which can move the vectors.
    if (!_group_started) {
      // Set before the hooks run, so that a step added from a hook cannot join the group being
      // looped over.
      _group_started = true;
      _group_time = 0.0;
      for (std::size_t i = 0; i < _groups[_group].size(); ++i) {
        if (_groups[_group][i].start) {
          const auto start = _groups[_group][i].start;
          start();
          if (!_running) return;
        }
      }
    }
    _group_time += left;
    const double len = _group_length(_group);
    for (std::size_t i = 0; i < _groups[_group].size(); ++i) {
      if (!_groups[_group][i].apply) continue;
      const double seconds = _groups[_group][i].seconds;
      const auto apply = _groups[_group][i].apply;
      // A step shorter than its group keeps receiving 1.0 until the group ends; a zero-length one
      // gets 1.0 without a division by zero.
      apply(seconds > 0.0 ? std::min(_group_time / seconds, 1.0) : 1.0);
      if (!_running) return;
    }
    if (_group_time < len) return;
    // With dt 0.1, a first step of 0.06 s hands 0.04 s to the next group.
    left = _group_time - len;
    ++_group;
    _group_started = false;
  }
  // Both flags change before the signal, so listeners already see the final state. With no steps
  // at all, the first advance ends here.
  _running = false;
  _finished = true;
  finished.emit();
}
