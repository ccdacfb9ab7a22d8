// StartupReport: where the time from launch to the first frames goes, step by step — the
// window and GL context, the renderer's set-up (shaders, the label font), the texture atlas
// and the overlays, the frames up to the first one that shows the level with its build — as
// one line that HOBRANE_STATS prints to standard error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class StartupReport {
 public:
  using Clock = std::chrono::steady_clock;

  StartupReport() : _launch(Clock::now()), _mark(_launch) {}

  // Ends the step that ran since the last one (or since launch).
  void step(const std::string& name);
  // A step measured elsewhere, inside the one running now: listed, indented under it.
  void detail(const std::string& name, double ms);
  // Milliseconds from launch to now.
  double since_launch() const;
  // "startup: window and GL context 61 ms, renderer 240 ms (scene shaders 180 ms, ...), ..."
  std::string line(const std::string& total_name) const;

 private:
  struct Entry {
    std::string name;
    double ms = 0.0;
    bool detail = false;
  };
  Clock::time_point _launch;
  Clock::time_point _mark;
  std::vector<Entry> _entries;
  std::vector<Entry> _pending_details;
};
