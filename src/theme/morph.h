#pragma once
// The blend from the colours on screen to the newly selected theme after a theme switch.

#include "gui/runtime/clock.h"
#include "theme/theme.h"

namespace halcyra::theme {

// How long a switch blends, in seconds.
inline constexpr float MORPH_SECONDS = 0.35f;

// Application-wide global: the last theme switch, when it began and the colours on screen at
// that moment (possibly a blend themselves). Set at each switch; without effect once the
// blend is over.
struct Morph {
  gui::TimePoint start;
  Theme from;
};

// Quadratic ease-in-out of p in 0..1.
float ease_in_out(float p);

// The colours at `now` of a switch `morph` towards `selected`; `selected` itself once the
// blend is over or when there was no switch (`morph` null).
CurrentTheme blend_at(const Theme& selected, const Morph* morph, gui::TimePoint now);

}  // namespace halcyra::theme
