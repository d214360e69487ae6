#include "theme/color.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halcyra::theme {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits of #rgb, #rgba, #rrggbb or #rrggbbaa (without the "#") as 0..255 channels.
std::optional<std::array<int, 4>> parse_hex_digits(std::string_view digits) {
  std::array<int, 4> channels{0, 0, 0, 255};
  switch (digits.size()) {
    case 3:
    case 4:
      for (std::size_t i = 0; i < digits.size(); ++i) channels[i] = hex_value(digits[i]) * 17;
      return channels;
    case 6:
    case 8:
      for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        channels[i] = hex_value(digits[2 * i]) * 16 + hex_value(digits[2 * i + 1]);
      }
      return channels;
    default:
      return std::nullopt;
  }
}

float linearise(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::optional<Hsla> read_color(std::string_view text) {
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(hash + 1);
  std::size_t run = 0;
  while (run < rest.size() && hex_value(rest[run]) >= 0) ++run;
  const auto channels = parse_hex_digits(rest.substr(0, run));
  if (!channels) return std::nullopt;
  const auto unit = [](int v) { return static_cast<float>(v) / 255.0f; };
  return to_hsla(
      {unit((*channels)[0]), unit((*channels)[1]), unit((*channels)[2]), unit((*channels)[3])});
}

Hsla to_hsla(const Rgba& c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float delta = max - min;
  const float l = (max + min) / 2.0f;
  float s = 0;
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);
  float h = 0;
  if (delta != 0.0f) {
    if (max == c.r) {
      float sector = std::fmod((c.g - c.b) / delta, 6.0f);
      if (sector < 0) sector += 6.0f;
      h = sector / 6.0f;
    } else if (max == c.g) {
      h = ((c.b - c.r) / delta + 2.0f) / 6.0f;
    } else {
      h = ((c.r - c.g) / delta + 4.0f) / 6.0f;
    }
  }
  return {h, s, l, c.a};
}

Rgba to_rgba(const Hsla& color) {
  const float c = (1.0f - std::fabs(2.0f * color.l - 1.0f)) * color.s;
  const float h6 = 6.0f * color.h;
  const float x = c * (1.0f - std::fabs((h6 - 2.0f * std::trunc(h6 / 2.0f)) - 1.0f));
  const float m = color.l - c / 2.0f;
  const float whole = std::floor(h6);
  const int sector = whole >= 0.0f && whole <= 5.0f ? static_cast<int>(whole)
                     : whole == 6.0f                ? 0
                                                    : 5;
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
  const auto unit = [m](float v) { return std::clamp(v + m, 0.0f, 1.0f); };
  return {unit(r), unit(g), unit(b), color.a};
}

float relative_luminance(const Hsla& color) {
  const Rgba c = to_rgba(color);
  return 0.2126f * linearise(c.r) + 0.7152f * linearise(c.g) + 0.0722f * linearise(c.b);
}

bool is_dark(const Hsla& color) {
  return relative_luminance(color) < 0.179f;
}

Hsla blend(const Hsla& from, const Hsla& to, float t) {
  const Rgba a = to_rgba(from);
  const Rgba b = to_rgba(to);
  const auto lerp = [t](float x, float y) { return x + (y - x) * t; };
  return to_hsla({lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)});
}

}  // namespace halcyra::theme
