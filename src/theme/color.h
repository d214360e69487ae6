#pragma once
// What the theme adds to the interface's colours: reading a colour from a theme file's text,
// luminance and darkness, and the blend a theme switch uses.

#include <optional>
#include <string_view>

#include "gui/elements/color.h"

namespace halcyra::theme {

using gui::Hsla;

// The same hue, saturation and lightness at another alpha.
constexpr Hsla with_alpha(Hsla color, float alpha) {
  return {color.h, color.s, color.l, alpha};
}

// The colour written in a theme file's text: the run of hexadecimal digits after the first
// "#" read as #rgb, #rgba, #rrggbb or #rrggbbaa; nothing when there is no such run.
std::optional<Hsla> read_color(std::string_view text);

// WCAG relative luminance of the colour's channels; alpha plays no part.
float relative_luminance(Hsla color);
// True when the relative luminance is below 0.179.
bool is_dark(Hsla color);

// Interpolates the red, green and blue channels and the alpha from `from` to `to` by t.
Hsla blend(Hsla from, Hsla to, float t);

// The colour seen where `top` is painted over `bottom` (source over).
Hsla over(Hsla top, Hsla bottom);

}  // namespace halcyra::theme
