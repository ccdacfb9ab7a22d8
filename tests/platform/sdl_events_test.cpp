// The desktop platform's event translation, fed with made-up SDL events (no window needed).
#include "platform/sdl_events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The logical window size handed to every translate call. Finger coordinates are fractions of it,
// so 0.5, 0.25 comes out as 640, 180, while mouse coordinates pass through as they are: 100, 200
// stays 100, 200.
const glm::vec2 WINDOW(1280.0F, 720.0F);

// Everything not set here stays zero, the event's own pressed/released state included, so a press
// can only be told from a release by the event type. `which` 0 stands for an ordinary mouse;
// SDL_TOUCH_MOUSEID marks SDL's mouse copy of a touch.
SDL_Event mouse_button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// `state` is a mask of the buttons held during the motion (SDL_BUTTON_LMASK and so on), not a
// button number; 0 means none is held. The caller gives dx and dy itself: nothing here derives
// them from an earlier position.
SDL_Event mouse_motion(int x, int y, int dx, int dy, Uint32 state, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.state = state;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0.0F, float dy = 0.0F) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.dx = dx;
  e.tfinger.dy = dy;
  return e;
}

// Only the kind of window event is filled in. The event's data fields stay zero, so a move or a
// size change made here carries no numbers.
SDL_Event window_event(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// The mouse's events in words ("HOVER 60,70"), so a wrong sequence prints as one.
std::vector<std::string> mouse_story(const PlatformEvents& out) {
  // One entry per input event, in order, so comparing the whole list also catches an event that
  // should not have been there.
  std::vector<std::string> words;
  for (const InputEvent& e : out.input) {
    std::string word;
    // Cleared for the kinds whose words carry no place, so that the tests do not depend on what
    // position such an event holds.
    bool placed = true;
    switch (e.type) {
      case InputEvent::Type::TOUCH: word = e.pressed ? "PRESS" : "RELEASE"; break;
      case InputEvent::Type::DRAG: word = "DRAG"; break;
      case InputEvent::Type::HOVER: word = "HOVER"; break;
      case InputEvent::Type::POINTER_LEFT: word = "LEFT"; placed = false; break;
      // An unexpected kind still gets a word instead of being skipped; otherwise a stray event
      // would go unnoticed in the comparison.
      default: word = "OTHER"; placed = false; break;
    }
    if (placed) {
      word += ' ';
      // The cast cuts off the fraction, so 60.9 would read as 60. The stories here use whole
      // pixels, or finger fractions that scale exactly, such as 0.5 × 1280 = 640.
      word += std::to_string(static_cast<int>(e.position.x));
      word += ',';
      word += std::to_string(static_cast<int>(e.position.y));
    }
    if (e.pointer != InputEvent::MOUSE_POINTER) word += " (not the mouse)";
    words.push_back(std::move(word));
  }
  return words;
}

using Story = std::vector<std::string>;

// Keycode and scancode are given separately so that a test can leave the keycode unknown and see
// the key found by its scancode. A repeat other than 0 marks the keyboard's auto-repeat.
SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat;
  return e;
}

// One translator and one output serve all the calls: translate adds to `out`, and whether the
// mouse is pressed is remembered in `t`. Seven events go in and three come out.
TEST(PlatformSdlEvents, TheMouseIsAFingerAndSynthesisedMouseEventsAreDropped) {
  SdlEvents t;
  PlatformEvents out;
  t.translate(mouse_button(true, 100, 200), WINDOW, out);
  t.translate(mouse_motion(110, 205, 10, 5, SDL_BUTTON_LMASK), WINDOW, out);
  t.translate(mouse_button(false, 110, 205), WINDOW, out);
  // The same from a touch screen arrives as touch events too: these copies are ignored.
  t.translate(mouse_button(true, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), WINDOW, out);
  t.translate(mouse_motion(6, 6, 1, 1, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID), WINDOW, out);
  // Other buttons are not fingers.
  t.translate(mouse_button(true, 50, 50, SDL_BUTTON_RIGHT), WINDOW, out);
  t.translate(mouse_button(false, 50, 50, SDL_BUTTON_RIGHT), WINDOW, out);

  // An ASSERT and not an EXPECT, because the lines below index up to out.input[2] and would read
  // past the end of a shorter list.
  ASSERT_EQ(out.input.size(), 3U);
  const InputEvent& press = out.input[0];
  EXPECT_EQ(press.type, InputEvent::Type::TOUCH);
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.index, 0);
  EXPECT_EQ(press.pointer, InputEvent::MOUSE_POINTER);
  EXPECT_EQ(press.position, glm::vec2(100.0F, 200.0F));
  const InputEvent& drag = out.input[1];
  EXPECT_EQ(drag.type, InputEvent::Type::DRAG);
  // The 10, 5 agrees both with the motion event's own relative values and with the step from the
  // press at 100, 200 to 110, 205.
  EXPECT_EQ(drag.relative, glm::vec2(10.0F, 5.0F));
  const InputEvent& release = out.input[2];
  EXPECT_EQ(release.type, InputEvent::Type::TOUCH);
  EXPECT_FALSE(release.pressed);
  EXPECT_EQ(release.index, 0);
}

// SDL's finger ids can be any number, so each pressed finger gets a small index in order of
// pressing (7001 gets 0, 7002 gets 1) while `pointer` keeps the SDL id. Five events give four,
// since a motion from a finger that was never pressed has no index to report.
TEST(PlatformSdlEvents, TouchFingersGetSmallIndicesAndLogicalPositions) {
  SdlEvents t;
  PlatformEvents out;
  t.translate(finger(SDL_FINGERDOWN, 7001, 0.5F, 0.25F), WINDOW, out);
  t.translate(finger(SDL_FINGERDOWN, 7002, 0.75F, 0.5F), WINDOW, out);
  t.translate(finger(SDL_FINGERMOTION, 7002, 0.8F, 0.5F, 0.05F, 0.0F), WINDOW, out);
  t.translate(finger(SDL_FINGERUP, 7001, 0.5F, 0.25F), WINDOW, out);
  t.translate(finger(SDL_FINGERMOTION, 9999, 0.1F, 0.1F), WINDOW, out);  // never pressed
  ASSERT_EQ(out.input.size(), 4U);
  EXPECT_EQ(out.input[0].index, 0);
  // Exact comparison works because 0.5 and 0.25 are exact in binary: 0.5 × 1280 = 640 and 0.25 ×
  // 720 = 180.
  EXPECT_EQ(out.input[0].position, glm::vec2(640.0F, 180.0F));
  EXPECT_EQ(out.input[1].index, 1);
  EXPECT_EQ(out.input[1].pointer, 7002);
  EXPECT_EQ(out.input[2].type, InputEvent::Type::DRAG);
  EXPECT_EQ(out.input[2].index, 1);
  // 0.05 has no exact float value, so 0.05 × 1280 is only near 64.
  EXPECT_NEAR(out.input[2].relative.x, 64.0F, 1e-3F);
  // The release carries the index its finger got when pressed, although the other finger is still
  // down.
  EXPECT_EQ(out.input[3].index, 0);
  EXPECT_FALSE(out.input[3].pressed);
}

// Eight events are sent. Five become input (wheel, three key presses, text) and three become
// notifications for the application, each list in order of arrival.
TEST(PlatformSdlEvents, WheelKeysTextAndNotifications) {
  SdlEvents t;
  PlatformEvents out;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The whole-number wheel.y stays zero, so the expected -1 can only come from this precise value,
  // negated for the flipped direction.
  wheel.wheel.preciseY = 1.0F;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling: flipped back here
  wheel.wheel.mouseX = 300;
  wheel.wheel.mouseY = 400;
  t.translate(wheel, WINDOW, out);
  t.translate(key(true, SDLK_w, SDL_SCANCODE_W), WINDOW, out);
  t.translate(key(true, SDLK_w, SDL_SCANCODE_W, 1), WINDOW, out);  // auto-repeat
  // With no usable keycode, the key has to be found by its scancode, and Key::LEFT is expected
  // below.
  t.translate(key(true, SDLK_UNKNOWN, SDL_SCANCODE_LEFT), WINDOW, out);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "42", sizeof text.text.text);
  t.translate(text, WINDOW, out);
  // The back key turns into a BACK notification and adds no key event, which is why the input
  // count stays at five.
  t.translate(key(true, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK), WINDOW, out);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  t.translate(quit, WINDOW, out);
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  t.translate(background, WINDOW, out);

  ASSERT_EQ(out.input.size(), 5U);
  EXPECT_EQ(out.input[0].type, InputEvent::Type::WHEEL);
  EXPECT_EQ(out.input[0].delta, glm::vec2(0.0F, -1.0F));
  EXPECT_EQ(out.input[0].position, glm::vec2(300.0F, 400.0F));
  EXPECT_EQ(out.input[1].key, Key::W);
  EXPECT_FALSE(out.input[1].echo);
  EXPECT_TRUE(out.input[2].echo);
  EXPECT_EQ(out.input[3].key, Key::LEFT);
  EXPECT_EQ(out.input[4].text, "42");
  EXPECT_TRUE(t.is_key_down(Key::W));
  EXPECT_TRUE(t.is_key_down(Key::LEFT));
  EXPECT_FALSE(t.is_key_down(Key::S));
  EXPECT_EQ(out.app, (std::vector<AppNotification>{AppNotification::BACK, AppNotification::CLOSE,
                                                   AppNotification::BACKGROUND}));

  // Losing focus lets go of every key: none stays stuck down.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  t.translate(focus, WINDOW, out);
  EXPECT_FALSE(t.is_key_down(Key::W));
  // The release of a key can still arrive after the focus has gone; it must leave the key up.
  t.translate(key(false, SDLK_w, SDL_SCANCODE_W), WINDOW, out);
  EXPECT_FALSE(t.is_key_down(Key::W));
}

// No button-up event is sent between the two presses, so the motion's empty button mask is the
// only sign of the release. That motion becomes a release, neither a drag nor a hover, and three
// calls give exactly three events.
TEST(PlatformSdlEvents, AReleaseOutsideTheWindowEndsTheMousePress) {
  SdlEvents t;
  PlatformEvents out;
  t.translate(mouse_button(true, 10, 10), WINDOW, out);
  // Back in the window with the button already up: the press ends where the pointer is.
  t.translate(mouse_motion(30, 40, 20, 30, 0), WINDOW, out);
  t.translate(mouse_button(true, 31, 41), WINDOW, out);
  ASSERT_EQ(out.input.size(), 3U);
  EXPECT_FALSE(out.input[1].pressed);
  EXPECT_EQ(out.input[1].type, InputEvent::Type::TOUCH);
  EXPECT_EQ(out.input[1].position, glm::vec2(30.0F, 40.0F));
  EXPECT_TRUE(out.input[2].pressed);
  // The second press gets index 0 again, so the first one had given it back.
  EXPECT_EQ(out.input[2].index, 0);
}

// Only the left button counts as a touch: with just the right button held the mouse still hovers,
// and adding the right button to the left does not disturb the drag. The release itself brings no
// hover; the next motion does.
TEST(PlatformSdlEvents, TheMouseHoversOnlyWhileItHoldsNoTouch) {
  SdlEvents t;
  PlatformEvents out;
  t.translate(mouse_motion(60, 70, 1, 1, 0), WINDOW, out);
  t.translate(mouse_motion(61, 71, 1, 1, SDL_BUTTON_RMASK), WINDOW, out);  // not a touch button
  t.translate(mouse_button(true, 62, 72), WINDOW, out);
  t.translate(mouse_motion(80, 90, 18, 18, SDL_BUTTON_LMASK), WINDOW, out);
  t.translate(mouse_motion(81, 91, 1, 1, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK), WINDOW, out);
  t.translate(mouse_button(false, 81, 91), WINDOW, out);
  t.translate(mouse_motion(85, 95, 4, 4, 0), WINDOW, out);
  EXPECT_EQ(mouse_story(out), (Story{"HOVER 60,70", "HOVER 61,71", "PRESS 62,72", "DRAG 80,90", "DRAG 81,91",
                                     "RELEASE 81,91", "HOVER 85,95"}));
}

// Five events give two. The first and last copies have no button held and would be hovers if they
// came from a real mouse, so they must be dropped by their `which`, whether or not a finger is
// down.
TEST(PlatformSdlEvents, FingersNeverHover) {
  SdlEvents t;
  PlatformEvents out;
  // A touch screen's own events and SDL's mouse copies of them, pressed and not.
  t.translate(mouse_motion(10, 10, 1, 1, 0, SDL_TOUCH_MOUSEID), WINDOW, out);
  t.translate(finger(SDL_FINGERDOWN, 7001, 0.5F, 0.5F), WINDOW, out);
  t.translate(mouse_motion(640, 360, 1, 1, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID), WINDOW, out);
  t.translate(finger(SDL_FINGERUP, 7001, 0.5F, 0.5F), WINDOW, out);
  t.translate(mouse_motion(640, 360, 0, 0, 0, SDL_TOUCH_MOUSEID), WINDOW, out);
  EXPECT_EQ(mouse_story(out), (Story{"PRESS 640,360 (not the mouse)", "RELEASE 640,360 (not the mouse)"}));
}

TEST(PlatformSdlEvents, ALeftButtonPressedOutsideTheWindowNeitherHoversNorDrags) {
  SdlEvents t;
  PlatformEvents out;
  // The left button is held, but the translator never saw it pressed: there is no touch to drag,
  // and a held button is no hover, so nothing comes out.
  t.translate(mouse_motion(5, 5, 5, 5, SDL_BUTTON_LMASK), WINDOW, out);
  t.translate(mouse_motion(6, 6, 1, 1, 0), WINDOW, out);  // let go inside: now it hovers
  EXPECT_EQ(mouse_story(out), (Story{"HOVER 6,6"}));
}

// Leaving is reported as LEFT with or without a press, and during a press no RELEASE goes with it;
// the next motion with the left button held carries on as DRAG. The focus is lost before the
// press, so nothing is held at that moment.
TEST(PlatformSdlEvents, LeavingTheWindowIsReportedAndKeepsAPressGoing) {
  SdlEvents t;
  PlatformEvents out;
  t.translate(mouse_motion(20, 30, 1, 1, 0), WINDOW, out);
  t.translate(window_event(SDL_WINDOWEVENT_LEAVE), WINDOW, out);
  // Other window events say nothing about the pointer.
  t.translate(window_event(SDL_WINDOWEVENT_ENTER), WINDOW, out);
  t.translate(window_event(SDL_WINDOWEVENT_FOCUS_LOST), WINDOW, out);
  t.translate(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), WINDOW, out);
  // A drag that goes out of the window and back is still the same drag.
  t.translate(mouse_button(true, 40, 50), WINDOW, out);
  t.translate(window_event(SDL_WINDOWEVENT_LEAVE), WINDOW, out);
  t.translate(mouse_motion(45, 55, 5, 5, SDL_BUTTON_LMASK), WINDOW, out);
  EXPECT_EQ(mouse_story(out), (Story{"HOVER 20,30", "LEFT", "PRESS 40,50", "LEFT", "DRAG 45,55"}));
  // The focus's comings and goings are the application's, not the pointer's.
  EXPECT_EQ(out.app, (std::vector<AppNotification>{AppNotification::FOCUS_LOST, AppNotification::FOCUS_GAINED}));
}

// A minimised or hidden window cannot be seen (the game pauses as it does in the background);
// shown, restored or given the focus again it only says so: nothing there resumes play.
TEST(PlatformSdlEvents, WindowEventsBecomeTheApplicationsNotifications) {
  // An empty `notes` is a check too: that window event must notify the application of nothing.
  struct Case {
    SDL_WindowEventID what;
    std::vector<AppNotification> notes;
  };
  using N = AppNotification;
  const Case cases[] = {
      {SDL_WINDOWEVENT_MINIMIZED, {N::BACKGROUND}},  {SDL_WINDOWEVENT_HIDDEN, {N::BACKGROUND}},
      {SDL_WINDOWEVENT_RESTORED, {N::FOREGROUND}},   {SDL_WINDOWEVENT_SHOWN, {N::FOREGROUND}},
      {SDL_WINDOWEVENT_FOCUS_LOST, {N::FOCUS_LOST}}, {SDL_WINDOWEVENT_FOCUS_GAINED, {N::FOCUS_GAINED}},
      {SDL_WINDOWEVENT_MAXIMIZED, {}},               {SDL_WINDOWEVENT_EXPOSED, {}},
      {SDL_WINDOWEVENT_MOVED, {}},                   {SDL_WINDOWEVENT_SIZE_CHANGED, {}},
      {SDL_WINDOWEVENT_ENTER, {}},                   {SDL_WINDOWEVENT_LEAVE, {}},
  };
  // Each case gets a fresh translator and output, so no state passes from one window event to the
  // next and `out.app` holds this event's notes alone.
  for (const Case& c : cases) {
    SdlEvents t;
    PlatformEvents out;
    t.translate(window_event(c.what), WINDOW, out);
    // The event's number in the message tells which row failed, since an EXPECT lets the loop go
    // on to the remaining rows.
    EXPECT_EQ(out.app, c.notes) << "window event " << static_cast<int>(c.what);
  }
}

// What an input method still composes arrives as text marked composing, apart from the text
// it commits.
TEST(PlatformSdlEvents, AnInputMethodsCompositionIsTextStillComposing) {
  // Both events carry the same "42", so the composing flag is all that tells them apart. The
  // composed text is not swallowed when the committed one follows: both stay in the list.
  SdlEvents t;
  PlatformEvents out;
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  SDL_strlcpy(editing.edit.text, "42", sizeof editing.edit.text);
  t.translate(editing, WINDOW, out);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "42", sizeof text.text.text);
  t.translate(text, WINDOW, out);
  ASSERT_EQ(out.input.size(), 2U);
  EXPECT_EQ(out.input[0].type, InputEvent::Type::TEXT);
  EXPECT_TRUE(out.input[0].composing);
  EXPECT_EQ(out.input[0].text, "42");
  EXPECT_EQ(out.input[1].type, InputEvent::Type::TEXT);
  EXPECT_FALSE(out.input[1].composing);
}

}  // namespace
