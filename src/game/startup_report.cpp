/*
 * Splits the time since launch into consecutive steps and formats them as one line. Details arrive
 * while their step still runs, so they wait in a pending list until step() ends it and files them
 * behind it.
 */
#include "game/startup_report.h"

#include <cstdio>

void StartupReport::step(const std::string& name) {
  const Clock::time_point now = Clock::now();
  _entries.push_back({name, std::chrono::duration<double, std::milli>(now - _mark).count(), false});
  for (Entry& d : _pending_details) _entries.push_back(std::move(d));
  _pending_details.clear();
  // Reusing the same clock reading leaves no gap between one step and the next.
  _mark = now;
}

void StartupReport::detail(const std::string& name, double ms) { _pending_details.push_back({name, ms, true}); }

double StartupReport::since_launch() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - _launch).count();
}

std::string StartupReport::line(const std::string& total_name) const {
  std::string out = "startup:";
  char buffer[160];
  bool open = false;  // inside the brackets of a step's details
  bool first = true;
  // A step of 240 ms with a detail of 180 ms, then one of 30 ms, gives "startup: renderer 240 ms
  // (shaders 180 ms), atlas 30 ms".
  for (const Entry& e : _entries) {
    if (e.detail) {
      std::snprintf(buffer, sizeof buffer, "%s%s %.0f ms", open ? ", " : " (", e.name.c_str(), e.ms);
      open = true;
    } else {
      if (open) out += ")";
      open = false;
      std::snprintf(buffer, sizeof buffer, "%s %s %.0f ms", first ? "" : ",", e.name.c_str(), e.ms);
      first = false;
    }
    out += buffer;
  }
  if (open) out += ")";
  std::snprintf(buffer, sizeof buffer, "; %s %.0f ms", total_name.c_str(), since_launch());
  return out + buffer;
}
