/*
 * Collects per-frame costs and turns them into a periodic line and a closing summary.
 * StatsReporter::add feeds two sets of data: window samples, emptied each time a line is produced,
 * and running totals that summary reads. The medians of both come from median_of, which works on
 * its own copy and so leaves the samples in order.
 */
#include "render/frame_stats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "render/quality.h"

bool stats_wanted(const char* value) {
  if (value == nullptr) return false;
  std::string word(value);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "1" || word == "true" || word == "yes" || word == "on";
}

double median_of(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const std::size_t mid = values.size() / 2;
  // A partial sort is enough: it puts the upper middle value at mid with nothing larger before it.
  // For {4, 1, 3, 2} upper is 3, the largest of the first two is 2, and the median is 2.5.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  const double upper = values[mid];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) * 0.5;
}

std::optional<std::string> StatsReporter::add(const FrameStats& frame, double now_seconds) {
  // The first frame opens the window; the rate counts the frames that end after it.
  if (_window_start < 0.0) {
    _window_start = now_seconds;
  } else {
    ++_window_frames;
  }
  if (_first_time < 0.0) _first_time = now_seconds;
  _last_time = now_seconds;
  _cpu.push_back(frame.cpu_ms);
  _prepare.push_back(frame.prepare_ms);
  if (frame.gpu_ms >= 0.0) _gpu.push_back(frame.gpu_ms);
  _last = frame;
  if (_all_cpu.size() < 100000) _all_cpu.push_back(frame.cpu_ms);
  _sum_draws += frame.draw_calls;
  _sum_triangles += static_cast<double>(frame.triangles);

  const double span = now_seconds - _window_start;
  // Frames at 0, 0.5 and 1.0 seconds close a window with two counted frames, so 2 fps, though _cpu
  // holds three samples.
  if (span < 1.0) return std::nullopt;
  const double fps = static_cast<double>(_window_frames) / span;
  const auto levels = Quality::levels();
  // The level indexes the ladder below, so an out-of-range value is pulled to the nearest end.
  const int level = std::clamp(_last.quality_level, 0, static_cast<int>(levels.size()) - 1);
  char gpu[32] = "unmeasured";
  if (!_gpu.empty()) std::snprintf(gpu, sizeof gpu, "%.2f ms median", median_of(_gpu));
  char line[512];
  std::snprintf(line, sizeof line,
                "render: %d draw calls (%d shadow, %d ui, %d multi-drawn meshes), %lld triangles (%lld shadow), "
                "cpu %.2f ms median (prepare %.2f ms), %.2f ms max, gpu %s, %.1f fps; quality %s level %d/%d (%s)",
                _last.draw_calls, _last.shadow_draw_calls, _last.ui_draw_calls, _last.multi_draw_parts,
                static_cast<long long>(_last.triangles), static_cast<long long>(_last.shadow_triangles),
                median_of(_cpu), median_of(_prepare), *std::max_element(_cpu.begin(), _cpu.end()), gpu, fps,
                _last.quality_auto ? "auto" : "fixed", level, static_cast<int>(levels.size()) - 1,
                Quality::describe(levels[static_cast<std::size_t>(level)]).c_str());
  _cpu.clear();
  _prepare.clear();
  _gpu.clear();
  // The frame that closes a window also opens the next one, so no time is lost between them.
  _window_start = now_seconds;
  _window_frames = 0;
  std::string out(line);
  if (_last.proxies > 0) out += "; " + std::to_string(_last.proxies) + " models as boxes";
  return out;
}

std::string StatsReporter::summary() const {
  // Returning early on no frames keeps max_element from being dereferenced on an empty vector and
  // the averages from dividing by zero.
  const std::size_t n = _all_cpu.size();
  if (n == 0) return "render: no frames";
  const double span = _last_time - _first_time;
  char line[256];
  std::snprintf(line, sizeof line,
                "render summary: %zu frames, cpu %.2f ms median, %.2f ms max, %.1f draw calls and %.0f triangles "
                "per frame on average, %.1f fps",
                n, median_of(_all_cpu), *std::max_element(_all_cpu.begin(), _all_cpu.end()),
                _sum_draws / static_cast<double>(n), _sum_triangles / static_cast<double>(n),
                span > 0.0 ? static_cast<double>(n - 1) / span : 0.0);
  return std::string(line);
}
