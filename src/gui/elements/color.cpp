/*
 * Converts between HSL and RGB, with every channel from 0 to 1, parses "#" hex colours into Hsla,
 * and turns colours into QColor by rounding each clamped channel to a byte.
 */
#include "gui/elements/color.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace halcyra::gui {

Rgba Hsla::to_rgba() const {
  float c = (1 - std::fabs(2 * l - 1)) * s;
  float h6 = 6 * h;
  // `h6` modulo 2 is taken through trunc, and `x` is the middle one of the three channels.
  float x = c * (1 - std::fabs((h6 - 2 * std::trunc(h6 / 2)) - 1));
  float m = l - c / 2;
  int sector = static_cast<int>(std::floor(h6));
  // A hue of exactly 1 falls in sector 6, which is the same red sector as 0.
  if (sector == 6) sector = 0;
  // A hue outside 0 to 1 lands in the last sector.
  if (sector < 0 || sector > 5) sector = 5;
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  // The lightness offset is added back, and rounding errors are clamped into 0 to 1.
  auto fix = [m](float v) { return std::clamp(v + m, 0.0f, 1.0f); };
  return {fix(r), fix(g), fix(b), a};
}

Hsla Hsla::from_rgba(Rgba c) {
  float max = std::max({c.r, c.g, c.b}), min = std::min({c.r, c.g, c.b});
  float delta = max - min;
  float l = (max + min) / 2;
  float s = 0;
  // Rounding can carry a fully saturated colour a hair past 1.
  if (l != 0 && l != 1) s = std::min(1.0f, l < 0.5f ? delta / (2 * l) : delta / (2 - 2 * l));
  float h = 0;
  if (delta != 0) {
    if (max == c.r) {
      // fmod keeps the sign, so a negative result is shifted. For magenta (1, 0, 1) this gives -1,
      // then 5, and so h = 5/6.
      float v = std::fmod((c.g - c.b) / delta, 6.0f);
      if (v < 0) v += 6;
      h = v / 6;
    } else if (max == c.g) {
      h = ((c.b - c.r) / delta + 2) / 6;
    } else {
      h = ((c.r - c.g) / delta + 4) / 6;
    }
  }
  return {h, s, l, c.a};
}

Hsla hsla(float h, float s, float l, float a) {
  return {h, s, l, a};
}

Hsla rgba(unsigned hex) {
  // The input is 0xRRGGBBAA, with red in the top byte.
  auto channel = [hex](int shift) { return static_cast<float>((hex >> shift) & 0xff) / 255; };
  return Hsla::from_rgba({channel(24), channel(16), channel(8), channel(0)});
}

Hsla rgb(unsigned hex) {
  // The top byte of the input is shifted out, and the alpha becomes 0xff.
  return rgba((hex << 8) | 0xff);
}

std::optional<Hsla> parse_hex_color(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  unsigned value = 0;
  // An invalid digit rejects the whole text. Too many digits overflow `value`, but the length
  // check below rejects them anyway.
  for (char ch : text) {
    int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  // Each digit is repeated: "#f0a" becomes 0xff00aa, and "#f0a8" becomes 0xff00aa88.
  auto doubled = [](unsigned v, int digits) {
    unsigned out = 0;
    for (int i = digits - 1; i >= 0; --i) {
      unsigned d = (v >> (4 * i)) & 0xf;
      out = out << 8 | (d << 4 | d);
    }
    return out;
  };
  // Only 3, 4, 6 and 8 digits are accepted; an empty "#" gives none.
  switch (text.size()) {
    case 3:
      return rgb(doubled(value, 3));
    case 4:
      return rgba(doubled(value, 4));
    case 6:
      return rgb(value);
    case 8:
      return rgba(value);
    default:
      return std::nullopt;
  }
}

QColor to_qcolor(Hsla c) {
  Rgba v = c.to_rgba();
  auto byte = [](float f) {
    return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
  };
  return QColor(byte(v.r), byte(v.g), byte(v.b), byte(v.a));
}

}  // namespace halcyra::gui
