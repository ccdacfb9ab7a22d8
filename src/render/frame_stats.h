// Frame statistics for measuring the renderer: what a frame cost in draw calls, triangles
// and processor time, and the once-a-second line that HOBRANE_STATS prints to standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FrameStats {
  int draw_calls = 0;         // every GL draw command of the frame (a multi-draw counts once)
  int shadow_draw_calls = 0;  // of which in the shadow cascades
  int ui_draw_calls = 0;      // of which for the overlay layers (HUD, menus, briefing)
  int multi_draw_parts = 0;   // meshes drawn inside multi-draws
  int proxies = 0;            // small far models drawn as their stand-in boxes
  std::int64_t triangles = 0;         // all passes, shadow cascades included
  std::int64_t shadow_triangles = 0;  // of which in the shadow cascades
  double prepare_ms = 0.0;  // the renderer's own work before issuing GL (walk, cull, batch)
  double cpu_ms = 0.0;      // from the frame's start to the end of issuing GL commands
  double frame_ms = 0.0;    // wall time since the previous frame was drawn (0 for the first)
  double gpu_ms = -1.0;     // the GPU's time for a recent frame (timer query); -1 unmeasured
  int quality_level = 4;    // on the quality ladder (render/quality.h)
  bool quality_auto = false;  // chosen by the governor rather than pinned
  float render_scale = 1.0F;  // of the 3D view's pixels along each side
};

// Whether the value of HOBRANE_STATS asks for the statistics: "1", "true", "yes" or "on" (any
// case); unset, empty, "0", "false", "no", "off" and anything else leave them off.
bool stats_wanted(const char* value);

// Median of the values (the mean of the middle two for an even count); 0 for none.
double median_of(std::vector<double> values);

class StatsReporter {
 public:
  // Adds a frame drawn at now (seconds on any steady clock). Once a second has passed since
  // the window began, answers the line for that window and starts the next one.
  std::optional<std::string> add(const FrameStats& frame, double now_seconds);
  // Everything since the start: frames, median and largest CPU time, mean draw calls.
  std::string summary() const;
  std::size_t frame_count() const { return _all_cpu.size(); }

 private:
  double _window_start = -1.0;
  int _window_frames = 0;
  std::vector<double> _cpu;
  std::vector<double> _prepare;
  std::vector<double> _gpu;
  FrameStats _last;
  std::vector<double> _all_cpu;
  double _sum_draws = 0.0;
  double _sum_triangles = 0.0;
  double _first_time = -1.0;
  double _last_time = 0.0;
};
