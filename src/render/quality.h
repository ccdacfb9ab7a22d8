// Quality: how much the renderer spends on a frame, as a ladder of levels from the cheapest
// to the full picture, and the governor that climbs it from measured frame times.
//
// A level sets the 3D view's render scale (the overlays always draw at full resolution), the
// shadow map's size and cascade count, the shadow filter's taps, glow, how many of the mist's
// sheets are drawn, whether edges are smoothed, whether surfaces shine and how small a far
// model must look to be drawn as a box. The top level is the picture as designed; every step down gives
// up a little of it for speed. `--quality=low|medium|high` pins a level, `auto` lets the
// governor choose. Pure logic, no GL.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>

namespace Quality {

struct Level {
  float render_scale = 1.0F;   // of the drawable's pixels along each side, 0.5 to 1
  int shadow_map_size = 2048;  // texels along each side of each cascade
  int cascades = 2;            // 1 or 2; 0: no shadows
  int shadow_taps = 12;        // filter taps per shadow lookup: 12 or 4
  bool glow = true;
  int mist_sheets = 5;         // of the mist's five sheets, drawn with their opacity made up
  bool antialias = true;       // smooth edges (FXAA) while scaling up; without, a plain bilinear scale-up
  bool specular = true;        // highlights and sky reflections; without, diffuse light only
  // Models smaller than this many pixels across their radius draw as stand-in boxes
  // (render/proxy_box.h); 0: never.
  float proxy_pixels = 0.0F;
};

// The ladder, cheapest first; the last is the full picture. Below LOW, where only the
// governor goes, the view draws without shadows.
std::span<const Level> levels();
inline constexpr int LOWEST = 0;
inline constexpr int LOW = 1;
inline constexpr int MEDIUM = 3;
inline constexpr int HIGH = 5;

enum class Choice { AUTO, LOW, MEDIUM, HIGH };

// "auto", "low", "medium", "high" (exactly, as typed on the command line); anything else is
// AUTO, so a mistyped value still gives a game that keeps its frame rate.
Choice parse_choice(std::string_view text);
// The level a choice starts at (AUTO: MEDIUM, a cheap first frame the governor then climbs).
int start_level(Choice c);

// How the surface shader is built for a level. A software rasteriser runs every branch of a
// shader whatever its uniforms say, so what a level leaves out is compiled out instead.
struct ShaderFeatures {
  int shadow_taps = 12;  // 0: no shadow lookups at all; 4 or 12 filter taps
  bool specular = true;  // highlights and sky reflections
  friend bool operator==(const ShaderFeatures&, const ShaderFeatures&) = default;
};
inline constexpr int FEATURE_SETS = 6;
ShaderFeatures shader_features(const Level& level);
// 0 .. FEATURE_SETS - 1, a different one for every different set.
int feature_index(const ShaderFeatures& f);
// The preprocessor lines that build the shader with these features.
std::string feature_defines(const ShaderFeatures& f);

// A short description of a level for the statistics line: "scale 0.75, shadow 1024x2, glow on, mist 3".
std::string describe(const Level& level);

// The governor: fed one frame cost a frame (milliseconds of the frame's own work: the GPU's
// time where it can be measured, the frame's wall time otherwise), it steps down quickly when
// frames run over the budget and back up slowly when they run well under it. A step up that
// has to be taken back soon bars that step for twice as long each time, so the level settles
// instead of flickering between two neighbours.
class Governor {
 public:
  static constexpr double TARGET_MS = 1000.0 / 60.0;
  // Frames over TARGET_MS × DOWN_FACTOR (by the median of the window) step down.
  static constexpr double DOWN_FACTOR = 1.15;
  // Frames under TARGET_MS × UP_FACTOR for UP_FRAMES frames in a row step up.
  static constexpr double UP_FACTOR = 0.6;
  static constexpr std::size_t WINDOW = 8;  // frames the median is taken over
  // ... or fewer, down to MIN_WINDOW, once they add up to WINDOW_MS: a very slow start
  // should not take seconds to step down.
  static constexpr std::size_t MIN_WINDOW = 3;
  static constexpr double WINDOW_MS = 500.0;
  // Over TARGET_MS × JUMP_FACTOR the governor steps down two levels at once.
  static constexpr double JUMP_FACTOR = 2.5;
  static constexpr int UP_FRAMES = 90;
  static constexpr int BAR_FRAMES = 300;     // first bar on a step up taken back
  static constexpr int SETTLE_FRAMES = 240;  // a step up taken back within this many frames bars it

  explicit Governor(int start_level = MEDIUM, bool adaptive = true);

  // Adds a frame; answers true when the level changed.
  bool add_frame(double cost_ms);
  int level() const { return _level; }
  bool adaptive() const { return _adaptive; }
  // Median cost of the last WINDOW frames (0 before any).
  double recent_ms() const;

 private:
  void _change(int to);

  int _level;
  bool _adaptive;
  std::deque<double> _window;
  int _under = 0;           // consecutive frames under the up threshold
  int _since_change = 0;    // frames since the last change
  bool _last_was_up = false;
  int _bar_level = -1;      // stepping up to this level is barred ...
  int _bar_frames = 0;      // ... for this many more frames
  int _next_bar = BAR_FRAMES;
};

}  // namespace Quality
