/*
 * Colour arithmetic on gui::Hsla that the themes use. Every calculation converts to RGBA first:
 * luminance with the sRGB transfer curve and the WCAG weights, blending by straight RGBA
 * interpolation, and compositing with the source-over rule. read_color extracts a hex colour from
 * free text and leaves validation to gui::parse_hex_color.
 */
#include "theme/color.h"

#include <cmath>

namespace halcyra::theme {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

float linearise(float v) {
  // This inverts the sRGB transfer curve, taking a channel in 0..1 to linear light.
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::optional<Hsla> read_color(std::string_view text) {
  // Text before the "#" is ignored, and the hex run stops at the first non-hex byte. For example,
  // "  #FF8800; x" yields "#FF8800". parse_hex_color decides whether the run's length is
  // acceptable.
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::size_t end = hash + 1;
  while (end < text.size() && is_hex_digit(text[end])) ++end;
  return gui::parse_hex_color(text.substr(hash, end - hash));
}

float relative_luminance(Hsla color) {
  const gui::Rgba c = color.to_rgba();
  return 0.2126f * linearise(c.r) + 0.7152f * linearise(c.g) + 0.0722f * linearise(c.b);
}

bool is_dark(Hsla color) {
  return relative_luminance(color) < 0.179f;
}

Hsla blend(Hsla from, Hsla to, float t) {
  const gui::Rgba a = from.to_rgba();
  const gui::Rgba b = to.to_rgba();
  const auto lerp = [t](float x, float y) { return x + (y - x) * t; };
  // Interpolation happens in RGBA, not in HSL. Halfway from black to white gives 0.5 in each
  // channel, with no detour through other hues.
  return Hsla::from_rgba({lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)});
}

Hsla over(Hsla top, Hsla bottom) {
  const gui::Rgba t = top.to_rgba();
  const gui::Rgba b = bottom.to_rgba();
  // `below` is the bottom's weight once the top's coverage is taken out. A top with alpha 0.5 over
  // an opaque bottom gives below 0.5 and alpha 1, so each channel is the average of the two.
  const float below = b.a * (1 - t.a);
  const float alpha = t.a + below;
  // When both colours are fully transparent, this avoids dividing by a zero alpha.
  if (alpha <= 0) return gui::transparent_black();
  const auto channel = [&](float x, float y) { return (x * t.a + y * below) / alpha; };
  return Hsla::from_rgba({channel(t.r, b.r), channel(t.g, b.g), channel(t.b, b.b), alpha});
}

}  // namespace halcyra::theme
