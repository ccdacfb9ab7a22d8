#include "game/unattended_checks.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/geometric.hpp>

#include "camera/camera_rig.h"
#include "game/game_shell.h"
#include "game/text_format.h"
#include "scene/label_placement.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/site_briefing.h"

namespace UnattendedChecks {
namespace {

// Injected press and release lie this far apart on the event clock, one frame at 60 Hz.
constexpr std::uint64_t INJECTED_TAP_MS = 17;

// What the tap check expects of a tap on a light: red turns green, green turns amber, and
// amber refuses taps (TrafficLight::tap).
TrafficLight::State after_tap(TrafficLight::State before) {
  switch (before) {
    case TrafficLight::RED: return TrafficLight::GREEN;
    case TrafficLight::GREEN: return TrafficLight::AMBER;
    case TrafficLight::AMBER: return TrafficLight::AMBER;
  }
  return before;
}

// The end of a check's result line: nothing when the result is the expected one, else what
// was expected.
std::string unless_expected(bool as_expected, std::string_view expected) {
  return as_expected ? std::string() : " (expected " + std::string(expected) + ")";
}

// Why a tap of the tap check at this view position would not reach the 3D view, or nothing
// when it would: an overlay the game keeps over it takes the tap first.
std::optional<std::string> covered(const Main& shell, const glm::vec2& at, const glm::vec2& view) {
  if (shell.briefing() != nullptr && shell.briefing()->is_open()) return std::string("the site briefing is open over it");
  if (shell.menu() != nullptr && shell.menu()->visible) return std::string("the menu is open over it");
  if (shell.hud() != nullptr && shell.hud()->blocks(at)) {
    return text_format("it lies under the HUD: the %.0f x %.0f view is too small for the check", view.x, view.y);
  }
  return std::nullopt;
}

// Whether a tap at this view position would land on neither light, as TrafficManager::
// handle_tap picks: farther than its tap reach from each light's lamp and foot, and beyond
// the margin of its "TAP" hint while that shows.
bool clear_of_lights(const Main& shell, const glm::vec2& at, const glm::vec2& view) {
  const Camera& camera = shell.rig()->camera();
  const float reach = static_cast<float>(
      std::max(TrafficManager::TAP_REACH_MIN, TrafficManager::TAP_REACH_VIEW_FRACTION * view.y));
  for (const TrafficLight* light : shell.traffic()->lights) {
    for (const glm::vec3& point : {light->tap_point(), light->global_position()}) {
      if (!camera.is_position_behind(point) && glm::distance(at, camera.world_to_screen(point, view)) <= reach) {
        return false;
      }
    }
    const TextLabel* hint = light->hint();
    if (hint != nullptr && !hint->text.empty() && hint->is_visible_in_tree()) {
      const LabelPlacement p = place_label(camera, view, *hint, hint->global_position());
      if (p.visible && label_rect_distance(p, at) <= TrafficManager::LABEL_TAP_MARGIN) return false;
    }
  }
  return true;
}

// Where the tap check taps empty ground: a little above the middle of the view, or else the
// first point of an 8 x 8 grid over the view clear of the overlays and of both lights; none
// in a view too small to hold such a point.
std::optional<glm::vec2> empty_ground(const Main& shell, const glm::vec2& view) {
  const auto clear = [&](const glm::vec2& at) { return !covered(shell, at, view) && clear_of_lights(shell, at, view); };
  if (const glm::vec2 usual(view.x * 0.5F, view.y * 0.3F); clear(usual)) return usual;
  constexpr int CELLS = 8;
  for (int row = 1; row < CELLS; ++row) {
    for (int column = 1; column < CELLS; ++column) {
      const glm::vec2 at(view.x * static_cast<float>(column) / CELLS, view.y * static_cast<float>(row) / CELLS);
      if (clear(at)) return at;
    }
  }
  return std::nullopt;
}

// Prints why the check cannot be made and ends the run with a failure.
void cannot_check(Main& shell, const std::string& line) {
  shell.print(line);
  shell.quit(Main::CHECK_FAILED);
}

// Taps both lights, each at its tap point; answers false when a tap could not be made (the
// run is then ended), and clears as_expected when a light did not change as it should.
Task tap_lights(Main& shell, bool* made, bool* as_expected) {
  *made = false;
  for (TrafficLight* light : shell.traffic()->lights) {
    const int dir = static_cast<int>(light->dir);
    const TrafficLight::State before = light->state;
    glm::vec2 at(0.0F);
    if (!shell.on_view(light->tap_point(), &at)) {
      cannot_check(shell, text_format("TAPTEST light %d: its tap point (%.0f, %.0f) lies outside the view", dir, at.x, at.y));
      co_return;
    }
    if (const std::optional<std::string> why = covered(shell, at, shell.tree()->view_size())) {
      cannot_check(shell, text_format("TAPTEST light %d: cannot tap its tap point (%.0f, %.0f): %s", dir, at.x, at.y,
                                      why->c_str()));
      co_return;
    }
    co_await fake_tap(shell, at);
    const TrafficLight::State expected = after_tap(before);
    *as_expected = *as_expected && light->state == expected;
    shell.print(text_format("TAPTEST light %d: %s -> %s%s", dir, TrafficLight::state_name(before),
                            TrafficLight::state_name(light->state),
                            unless_expected(light->state == expected, TrafficLight::state_name(expected)).c_str()));
  }
  *made = true;
}

// Taps empty ground, which must change neither light.
Task tap_empty_ground(Main& shell, bool* made, bool* as_expected) {
  *made = false;
  const glm::vec2 view = shell.tree()->view_size();
  const std::optional<glm::vec2> ground = empty_ground(shell, view);
  if (!ground) {
    cannot_check(shell, text_format("TAPTEST empty-map tap: no point of the %.0f x %.0f view is clear of the HUD and "
                                    "both lights: the view is too small for the check",
                                    view.x, view.y));
    co_return;
  }
  TrafficManager& traffic = *shell.traffic();
  const TrafficLight::State noted[2] = {traffic.lights[EAST]->state, traffic.lights[WEST]->state};
  co_await fake_tap(shell, *ground);
  const bool changed = traffic.lights[EAST]->state != noted[0] || traffic.lights[WEST]->state != noted[1];
  *as_expected = *as_expected && !changed;
  shell.print(text_format("TAPTEST empty-map tap changed lights: %s%s", changed ? "true" : "false",
                          unless_expected(!changed, "false").c_str()));
  *made = true;
}

// Waits for the first car, wrecks it and taps the wreck, which must send the digger for it.
Task tap_wreck(Main& shell, bool* made, bool* as_expected) {
  *made = false;
  // Cars come by themselves, unless the game stands still (a briefing forced open).
  for (int frames = 0; shell.traffic()->all_car_count() == 0; ++frames) {
    if (frames >= Main::CHECK_MAX_FRAMES) {
      cannot_check(shell, text_format("TAPTEST no car came in %d frames", Main::CHECK_MAX_FRAMES));
      co_return;
    }
    co_await shell.tree()->next_frame();
  }
  Car* car = shell.traffic()->all_cars().front();
  const NodeRef<Car> wreck = car;
  car->crash(1.0);
  shell.rig()->focus(car->global_position(), 30.0);
  co_await shell.tree()->next_frame();
  if (!wreck) {
    cannot_check(shell, "TAPTEST wreck tap: the wreck was gone before the tap");
    co_return;
  }
  glm::vec2 at(0.0F);
  if (!shell.on_view(wreck->global_position() + glm::vec3(0.0F, 1.0F, 0.0F), &at)) {
    cannot_check(shell, text_format("TAPTEST wreck tap: the wreck (%.0f, %.0f) lies outside the view", at.x, at.y));
    co_return;
  }
  if (const std::optional<std::string> why = covered(shell, at, shell.tree()->view_size())) {
    cannot_check(shell, text_format("TAPTEST wreck tap: cannot tap the wreck (%.0f, %.0f): %s", at.x, at.y, why->c_str()));
    co_return;
  }
  co_await fake_tap(shell, at);
  const Car::Tow tow = wreck ? wreck->tow : Car::NONE;
  *as_expected = *as_expected && tow == Car::QUEUED;
  shell.print(text_format("TAPTEST wreck tap: tow=%s%s", Car::tow_name(tow),
                          unless_expected(tow == Car::QUEUED, Car::tow_name(Car::QUEUED)).c_str()));
  *made = true;
}

}  // namespace

Task fake_tap(Main& shell, glm::vec2 at) {
  const std::uint64_t pressed_ms = std::max<std::uint64_t>(1, SceneTree::real_time_ms_of(shell));
  shell.handle_input(InputEvent::touch(0, true, at, pressed_ms));
  co_await shell.tree()->next_frame();
  shell.handle_input(InputEvent::touch(0, false, at, pressed_ms + INJECTED_TAP_MS));
  co_await shell.tree()->next_frame();
}

Task tap_check(Main& shell) {
  co_await shell.tree()->next_frame();
  // A result other than the expected one is printed with what was expected and fails the
  // run; a check that cannot be made at all says why and ends the run at once.
  bool as_expected = true;
  bool made = false;
  co_await tap_lights(shell, &made, &as_expected);
  if (!made) co_return;
  co_await tap_empty_ground(shell, &made, &as_expected);
  if (!made) co_return;
  co_await tap_wreck(shell, &made, &as_expected);
  if (!made) co_return;
  shell.quit(as_expected ? 0 : Main::CHECK_FAILED);
}

Task brief_check(Main& shell) {
  SiteBriefing& briefing = *shell.briefing();
  const int count = briefing.line_count();
  if (!briefing.is_open()) {
    cannot_check(shell, "BRIEFING was not open");
    co_return;
  }
  for (int i = 0; i < count; ++i) {
    // Each line says whether the briefing is still open, so one that closes early shows.
    shell.print(text_format("BRIEFING %d/%d %s: %s", briefing.shown_number(), count,
                            briefing.is_open() ? "open" : "closed", std::string(briefing.current_text()).c_str()));
    co_await fake_tap(shell, shell.tree()->view_size() * 0.5F);
    co_await shell.tree()->next_frame();
  }
  // Tapped through, the briefing is closed and the level runs, unpaused.
  const bool open = briefing.is_open();
  const bool running = shell.traffic() != nullptr && shell.traffic()->running;
  const bool paused = shell.tree()->paused();
  const bool as_expected = !open && running && !paused;
  shell.print(text_format("BRIEFING done open=%s running=%s paused=%s%s", open ? "true" : "false",
                          running ? "true" : "false", paused ? "true" : "false",
                          unless_expected(as_expected, "open=false running=true paused=false").c_str()));
  shell.quit(as_expected ? 0 : Main::CHECK_FAILED);
}

Task screenshot_later(Main& shell, std::string path, double delay) {
  co_await shell.tree()->real_timer(delay);
  co_await shell.tree()->frame_drawn();
  Platform* platform = shell.platform();
  std::string why = "there is no window to take a picture of";
  const bool saved = !path.empty() && platform != nullptr && platform->save_frame_png(path, &why);
  // Only a file that was written is announced; a failed save says so and why on standard
  // error and ends the program with a failure status, so an unattended run cannot mistake it
  // for a picture.
  if (saved) {
    shell.print("Saved screenshot to " + Options::printable(platform->saved_frame_place(path)));
  } else if (path.empty()) {
    shell.report("hobrane: could not save the screenshot: no file name given (--screenshot=FILE.png)");
  } else {
    shell.report("hobrane: could not save the screenshot to " + Options::printable(path) + ": " + why);
  }
  if (!Options::has(shell.args(), "keep-open")) shell.quit(saved ? 0 : Main::SCREENSHOT_FAILED);
}

}  // namespace UnattendedChecks
