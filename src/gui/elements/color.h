#pragma once
// Colours as the interface uses them: hue, saturation, lightness and alpha, each 0..1
// (hue in whole turns), converted to red, green and blue only for painting and blending.

#include <optional>
#include <string_view>

class QColor;

namespace halcyra::gui {

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  friend bool operator==(Rgba, Rgba) = default;
};

struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 1;

  // Channels clamped to 0..1.
  Rgba to_rgba() const;
  static Hsla from_rgba(Rgba c);
  // The same colour with its alpha multiplied by `factor`.
  Hsla alpha_times(float factor) const { return {h, s, l, a * factor}; }
  bool transparent() const { return a <= 0; }
  friend bool operator==(Hsla, Hsla) = default;
};

Hsla hsla(float h, float s, float l, float a);
Hsla rgb(unsigned hex);   // 0xRRGGBB, opaque
Hsla rgba(unsigned hex);  // 0xRRGGBBAA
inline Hsla white() {
  return {0, 0, 1, 1};
}
inline Hsla black() {
  return {0, 0, 0, 1};
}
inline Hsla transparent_black() {
  return {0, 0, 0, 0};
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (either case); none for anything else.
std::optional<Hsla> parse_hex_color(std::string_view text);

// 8-bit channels rounded to nearest, not premultiplied.
QColor to_qcolor(Hsla c);

}  // namespace halcyra::gui
