// PageInput: the parts of a browser page's input and canvas sizing that need no browser, so
// they are the same code natively and in the web build and are tested on the desktop: which
// game key a DOM keyboard event is, how many wheel steps a DOM wheel event turns, and the
// drawable size of a canvas for its CSS size and the device pixel ratio.
#pragma once

#include <string_view>

#include <glm/vec2.hpp>

#include "input/input_event.h"

namespace PageInput {

// A phone's canvas draws at most this many pixels: CSS size × device pixel ratio would be over
// 3 megapixels on a 390 × 844 phone at ratio 3, which costs it its frame rate.
inline constexpr double MAX_DRAWABLE_PIXELS = 2.0e6;

// The key of a DOM KeyboardEvent from its key (what the key types, in the page's layout) and
// code (the physical key): letters and digits by what they type, the rest by position.
Key key_of(std::string_view key, std::string_view code);

// The drawable size for a canvas of css logical pixels at the device pixel ratio: css × ratio,
// scaled down evenly to at most max_pixels, never below 1 × 1 (nor 0 where css is 0 × 0).
glm::ivec2 drawable_size(const glm::vec2& css, double pixel_ratio, double max_pixels = MAX_DRAWABLE_PIXELS);

// WheelEvent.deltaMode values.
inline constexpr int DELTA_PIXEL = 0;
inline constexpr int DELTA_LINE = 1;
inline constexpr int DELTA_PAGE = 2;
// The game's wheel delta (+y away from the user, one step a notch, as the desktop reports it)
// of a DOM wheel event (+y towards the user, pixels, lines or pages).
glm::vec2 wheel_steps(const glm::vec2& dom_delta, int delta_mode);

}  // namespace PageInput
