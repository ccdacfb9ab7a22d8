/*
 * Holds the table of levels, turns a level into shader features and text, and runs the governor
 * over it. Each cost passed to add_frame() goes into a short window whose median decides a step
 * down, while an unbroken run of cheap frames decides a step up. Both go through _change(), which
 * starts the measuring afresh and bars a step up that failed soon.
 */
#include "render/quality.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Quality {

namespace {

// The fields follow the order of Level's members. The last three rows leave out proxy_pixels and
// so take its default of 0, which turns the boxes off.
constexpr Level LEVELS[] = {
    {0.5F, 0, 0, 4, false, 1, false, false, 5.0F},
    {0.5F, 512, 1, 4, false, 2, false, false, 4.0F},
    {0.625F, 1024, 1, 4, false, 3, false, true, 3.0F},
    {0.75F, 1024, 2, 12, true, 3, true, true},
    {0.875F, 2048, 2, 12, true, 5, true, true},
    {1.0F, 2048, 2, 12, true, 5, true, true},
};
static_assert(std::size(LEVELS) == HIGH + 1);

}  // namespace

std::span<const Level> levels() { return LEVELS; }

Choice parse_choice(std::string_view text) {
  if (text == "low") return Choice::LOW;
  if (text == "medium") return Choice::MEDIUM;
  if (text == "high") return Choice::HIGH;
  return Choice::AUTO;
}

int start_level(Choice c) {
  switch (c) {
    case Choice::LOW: return LOW;
    case Choice::HIGH: return HIGH;
    case Choice::MEDIUM:
    case Choice::AUTO: break;
  }
  return MEDIUM;
}

ShaderFeatures shader_features(const Level& level) {
  ShaderFeatures f;
  f.shadow_taps = level.cascades <= 0 ? 0 : level.shadow_taps >= 12 ? 12 : 4;
  f.specular = level.specular;
  return f;
}

int feature_index(const ShaderFeatures& f) {
  const int taps = f.shadow_taps <= 0 ? 0 : f.shadow_taps < 12 ? 1 : 2;
  // Two indices for each tap class, the odd one with specular: 4 taps with specular give 1 * 2 + 1
  // = 3.
  return taps * 2 + (f.specular ? 1 : 0);
}

std::string feature_defines(const ShaderFeatures& f) {
  const int taps = f.shadow_taps <= 0 ? 0 : f.shadow_taps < 12 ? 4 : 12;
  std::string out = "#define SHADOW_TAPS " + std::to_string(taps) + "\n";
  if (f.specular) out += "#define SPECULAR\n";
  return out;
}

std::string describe(const Level& l) {
  char line[256];  // room for the longest parts together
  char shadow[48] = "shadow off";
  if (l.cascades > 0) std::snprintf(shadow, sizeof shadow, "shadow %dx%d, %d taps", l.shadow_map_size, l.cascades, l.shadow_taps);
  char proxies[32] = "";
  if (l.proxy_pixels > 0.0F) std::snprintf(proxies, sizeof proxies, ", boxes under %.3g px", l.proxy_pixels);
  std::snprintf(line, sizeof line, "scale %.3g, %s, glow %s, mist %d, fxaa %s, specular %s%s", l.render_scale,
                shadow, l.glow ? "on" : "off", l.mist_sheets, l.antialias ? "on" : "off", l.specular ? "on" : "off",
                proxies);
  return line;
}

Governor::Governor(int start, bool adaptive)
    : _level(std::clamp(start, LOWEST, HIGH)), _adaptive(adaptive) {}

double Governor::recent_ms() const {
  if (_window.empty()) return 0.0;
  std::vector<double> v(_window.begin(), _window.end());
  // Sorts no more than the median needs, on a copy, since the window must stay in order of
  // arrival. With 8 frames this picks the fifth smallest.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void Governor::_change(int to) {
  const bool up = to > _level;
  if (!up && _last_was_up && _since_change < SETTLE_FRAMES) {
    // The step up did not hold: bar it, longer each time it happens.
    _bar_level = _level;
    // The first bar lasts 300 frames, the next 600, then 1200, until a step up holds for
    // SETTLE_FRAMES and resets the length.
    _bar_frames = _next_bar;
    _next_bar *= 2;
  }
  _level = to;
  _last_was_up = up;
  _since_change = 0;
  _under = 0;
  // Costs measured at the old level say nothing about the new one, so no further step down comes
  // before the window has refilled.
  _window.clear();
}

bool Governor::add_frame(double cost_ms) {
  if (!_adaptive) return false;
  // A frame that measured nothing (a hitch of the clock) tells nothing either way.
  if (!(cost_ms >= 0.0) || cost_ms > 10000.0) return false;
  _window.push_back(cost_ms);
  if (_window.size() > WINDOW) _window.pop_front();
  ++_since_change;
  if (_bar_frames > 0 && --_bar_frames == 0) _bar_level = -1;
  // A step up that held: the scene got lighter, and bars start short again.
  if (_last_was_up && _since_change >= SETTLE_FRAMES) _next_bar = BAR_FRAMES;

  _under = cost_ms < TARGET_MS * UP_FACTOR ? _under + 1 : 0;
  double window_ms = 0.0;
  for (const double ms : _window) window_ms += ms;
  // Three frames of 200 ms make 600 ms and are judged at once; quick frames wait for a full window
  // of 8.
  const bool judged = _window.size() >= WINDOW || (_window.size() >= MIN_WINDOW && window_ms >= WINDOW_MS);
  if (judged && _level > LOWEST) {
    const double recent = recent_ms();
    if (recent > TARGET_MS * DOWN_FACTOR) {
      // With a budget of about 16.7 ms, a median above about 19.2 ms costs one level and one above
      // about 41.7 ms two.
      _change(std::max(LOWEST, _level - (recent > TARGET_MS * JUMP_FACTOR ? 2 : 1)));
      return true;
    }
  }
  // _under goes on counting while the next level is barred, so if the frames stay cheap the step
  // is taken as soon as the bar runs out.
  if (_under >= UP_FRAMES && _level < HIGH && _level + 1 != _bar_level) {
    _change(_level + 1);
    return true;
  }
  return false;
}

}  // namespace Quality
