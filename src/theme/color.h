#pragma once
// Colours as the interface draws them: hue, saturation, lightness and alpha as 32-bit floats
// in 0..1, and the conversions that blending and painting share.

#include <optional>
#include <string_view>

namespace halcyra::theme {

struct Hsla {
  float h = 0;  // whole turns
  float s = 0;
  float l = 0;
  float a = 1;

  // The same hue, saturation and lightness at another alpha.
  constexpr Hsla with_alpha(float alpha) const { return {h, s, l, alpha}; }
  friend constexpr bool operator==(const Hsla&, const Hsla&) = default;
};

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// The colour written in a theme file's text: the run of hexadecimal digits after the first
// "#" read as #rgb, #rgba, #rrggbb or #rrggbbaa; nothing when there is no such run.
std::optional<Hsla> read_color(std::string_view text);

// Channels in 0..1 to hue, saturation and lightness; alpha is kept.
Hsla to_hsla(const Rgba& rgba);
// Back to channels, each clamped to 0..1; alpha is kept.
Rgba to_rgba(const Hsla& color);

// WCAG relative luminance of the colour's channels; alpha plays no part.
float relative_luminance(const Hsla& color);
// True when the relative luminance is below 0.179.
bool is_dark(const Hsla& color);

// Interpolates the red, green and blue channels and the alpha from `from` to `to` by t.
Hsla blend(const Hsla& from, const Hsla& to, float t);

}  // namespace halcyra::theme
