// Property animation: a list of steps (tracks that drive a value through a setter, intervals
// and callbacks) run one after another; parallel() makes the next step run alongside the
// previous one. An animation belongs to a node (Node::animate) and advances once per frame
// by the scaled frame time while that node processes, so it stands still in a pause and ends
// with its node. Nothing else advances it: a simulation step never does.
//
//   Animation& a = body->animate();
//   a.track([body](glm::vec3 s) { body->set_scale(s); }, glm::vec3(1.0F), squashed, 0.06);
//   a.scale_to(*body, glm::vec3(1.0F), 0.18, Ease::BACK_OUT);
//
// Setters should touch only the owning node and its subtree, which live as long as the
// animation; the *_to helpers below hold a weak handle to their target and skip it once gone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/color.h"
#include "scene/easing.h"
#include "scene/node_ref.h"
#include "scene/signal.h"

class Node;

// Linear blends of the animatable value types.
inline double animation_lerp(double a, double b, double t) { return a + (b - a) * t; }
inline float animation_lerp(float a, float b, double t) { return a + (b - a) * static_cast<float>(t); }
inline glm::vec2 animation_lerp(const glm::vec2& a, const glm::vec2& b, double t) {
  return a + (b - a) * static_cast<float>(t);
}
inline glm::vec3 animation_lerp(const glm::vec3& a, const glm::vec3& b, double t) {
  return a + (b - a) * static_cast<float>(t);
}
inline glm::vec4 animation_lerp(const glm::vec4& a, const glm::vec4& b, double t) {
  return a + (b - a) * static_cast<float>(t);
}
inline Color animation_lerp(const Color& a, const Color& b, double t) { return lerp(a, b, t); }

class Animation;

// A weak handle to an animation, to stop it later; harmless once the animation has ended.
class AnimationRef {
 public:
  AnimationRef() = default;
  explicit AnimationRef(std::weak_ptr<Animation> a) : _animation(std::move(a)) {}
  bool is_running() const;
  void stop() const;  // leaves every value where it is

 private:
  std::weak_ptr<Animation> _animation;
};

class Animation : public std::enable_shared_from_this<Animation> {
 public:
  // Drives setter from `from` to `to` over seconds along the curve.
  template <typename T, typename Setter>
  Animation& track(Setter setter, T from, T to, double seconds, Ease curve = Ease::LINEAR) {
    std::function<void(T)> set(std::move(setter));
    return _add({seconds, nullptr, [set, from, to, curve](double t) {
                   set(t >= 1.0 ? to : animation_lerp(from, to, ease(curve, t)));
                 }});
  }
  // As track, starting from whatever getter answers when the step begins.
  template <typename T, typename Getter, typename Setter>
  Animation& track_to(Getter getter, Setter setter, T to, double seconds, Ease curve = Ease::LINEAR) {
    auto from = std::make_shared<T>(to);
    std::function<T()> get(std::move(getter));
    std::function<void(T)> set(std::move(setter));
    return _add({seconds, [from, get] { *from = get(); },
                 [from, set, to, curve](double t) {
                   set(t >= 1.0 ? to : animation_lerp(*from, to, ease(curve, t)));
                 }});
  }
  // The target's scale or position from its value at the step's start.
  Animation& scale_to(Node& target, const glm::vec3& to, double seconds, Ease curve = Ease::LINEAR);
  Animation& position_to(Node& target, const glm::vec3& to, double seconds, Ease curve = Ease::LINEAR);
  // A pause of the given length in the sequence.
  Animation& interval(double seconds);
  // Runs fn when the sequence reaches this point.
  Animation& callback(std::function<void()> fn);
  // The next step starts together with the step added last, instead of after it.
  Animation& parallel();

  // Advances by dt seconds (the tree calls this once per frame for the owning node).
  // A step that ends inside dt hands the rest of dt on to the next one.
  void advance(double dt);
  void stop();
  bool is_running() const { return _running; }
  bool is_finished() const { return _finished; }  // ran to its end (not stopped)
  double elapsed() const { return _elapsed; }     // seconds advanced so far
  AnimationRef ref() { return AnimationRef(weak_from_this()); }

  Signal<> finished;  // emitted once, after the last step has ended

 private:
  struct Step {
    double seconds = 0.0;
    std::function<void()> start;         // when the step begins
    std::function<void(double)> apply;   // with the linear progress in [0, 1]
  };

  Animation& _add(Step step);
  double _group_length(std::size_t group) const;

  std::vector<std::vector<Step>> _groups;  // steps of one group run together
  std::size_t _group = 0;
  bool _group_started = false;
  double _group_time = 0.0;
  bool _join_next = false;
  bool _running = true;
  bool _finished = false;
  double _elapsed = 0.0;
};
