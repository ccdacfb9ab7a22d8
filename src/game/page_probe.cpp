// Built into the web build's program only (CMakeLists.txt).
#include "game/page_probe.h"

#include <emscripten.h>

#include <cmath>
#include <string>

#include "game/frame_loop.h"
#include "game/game_shell.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"

namespace {

// Both are borrowed from watch and stay null until it runs; hobrane_probe tests the two before it
// reads either.
const Main* g_shell = nullptr;
const FrameLoop* g_loop = nullptr;

// Whole numbers keep the JSON free of decimal points: a centre at 412.5 is sent as 413.
std::string number(double v) { return std::to_string(static_cast<long long>(std::lround(v))); }

// The first match wins, so the order is the rule: a starting level hides an open briefing, and a
// visible menu counts as "pause" only once playing() holds; before that the answer is "title".
const char* overlay_of(const Main& shell) {
  if (shell.level_starting() || !shell.first_level_started()) return "starting";
  if (shell.briefing() != nullptr && shell.briefing()->is_open()) return "briefing";
  if (!shell.playing()) return "title";
  if (shell.menu() != nullptr && shell.menu()->visible) return "pause";
  return "play";
}

// The centre of a widget, as a JSON pair.
std::string centre_of(const UiRect& r) {
  return "[" + number(r.pos.x + r.size.x * 0.5F) + "," + number(r.pos.y + r.size.y * 0.5F) + "]";
}

// Each entry brings its own leading comma, so the result has to follow an existing member; a
// hidden or absent widget leaves its keys out altogether.
std::string title_menu_json(const MainMenu& menu) {
  std::string json;
  if (menu.play_button() != nullptr && menu.play_button()->is_visible_in_tree()) {
    json += ",\"play\":" + centre_of(menu.play_button()->screen_rect());
  }
  if (menu.seed_field() != nullptr && menu.seed_field()->is_visible_in_tree()) {
    json += ",\"seed_field\":" + centre_of(menu.seed_field()->screen_rect());
    std::string text;
    for (const char c : menu.seed_field()->text()) {
      if (c >= '0' && c <= '9') text += c;  // enough for the test's digits, no escaping needed
    }
    json += ",\"seed_digits\":\"" + text + "\"";
  }
  return json;
}

std::string lights_json(const Main& shell) {
  std::string json = ",\"lights\":[";
  if (shell.traffic() != nullptr) {
    bool first = true;
    for (const TrafficLight* light : shell.traffic()->lights) {
      if (light == nullptr) continue;
      // Starts at zero so that x and y are defined numbers whatever on_view does with them.
      glm::vec2 at(0.0F);
      const bool seen = shell.on_view(light->tap_point(), &at);
      json += std::string(first ? "" : ",") + "{\"x\":" + number(at.x) + ",\"y\":" + number(at.y) +
              ",\"on_view\":" + (seen ? "true" : "false") + ",\"state\":\"" +
              TrafficLight::state_name(light->state) + "\"}";
      // Cleared after a light is written, so a null entry ahead of it leaves no stray comma.
      first = false;
    }
  }
  return json + "]";
}

}  // namespace

void PageProbe::watch(const Main* shell, const FrameLoop* loop) {
  g_shell = shell;
  g_loop = loop;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* hobrane_probe() {
  // Static, because the script gets a bare pointer that must outlive the call; the next call
  // overwrites the text, so it has to be copied first.
  static std::string json;
  if (g_shell == nullptr || g_loop == nullptr) {
    json = "{\"ready\":false}";
    return json.c_str();
  }
  const Main& shell = *g_shell;
  json = "{\"ready\":true,\"overlay\":\"" + std::string(overlay_of(shell)) + "\"";
  json += ",\"frames_drawn\":" + std::to_string(g_loop->frames_drawn());
  if (shell.menu() != nullptr) json += title_menu_json(*shell.menu());
  json += ",\"seed\":" + std::to_string(shell.seed());
  json += lights_json(shell) + "}";
  return json.c_str();
}
