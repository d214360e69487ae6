#pragma once
// The blend from the colours on screen to the newly selected theme after a theme switch.

#include <chrono>

#include "theme/theme.h"

namespace halcyra::theme {

using Instant = std::chrono::steady_clock::time_point;

// How long a switch blends, in seconds.
inline constexpr float MORPH_SECONDS = 0.35f;

// The last theme switch: when it began and the colours on screen at that moment.
struct Morph {
  Instant start;
  Theme from;
};

// The colours to draw with now; `morphing` while a switch blend runs.
struct CurrentTheme {
  Theme theme;
  bool morphing = false;
};

// Quadratic ease-in-out of p in 0..1.
float ease_in_out(float p);

// The colours at `now` of a switch `morph` towards `selected`; `selected` itself once the
// blend is over or when there was no switch (`morph` null).
CurrentTheme blend_at(const Theme& selected, const Morph* morph, Instant now);

}  // namespace halcyra::theme
