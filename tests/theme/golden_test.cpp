// Every colour of every built-in theme against values worked out here, in double precision,
// from the theme table's colour texts and the resolution rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "theme/bundled.h"

namespace halcyra::theme {
namespace {

struct Row {
  const char* name;
  // background, foreground, muted.foreground, border, popover.background,
  // primary.background, primary.foreground, base.yellow, selection.background; null = absent
  std::array<const char*, 9> colors;
};

const char* const _ = nullptr;

// In the order the sorted list must have.
const Row ROWS[] = {
    {"Alpine Light",
     {"#F9F9F9", "#000000", "#707070", "#D2D2D2", "#F5F5F5", "#0060de", "#FFFFFF", "#B59A00", _}},
    {"Aurora",
     {"#FFFFFF", "#020617", "#64748B", "#E2E8F0", "#FFFFFF",
      "linear-gradient(180deg, #1E293B, #0F172A)", "#F8FAFC", "yellow-600", "#55A0FC"}},
    {"Ayu Light",
     {"#FCFCFC", "#5c6166", "#99a0a6", "#cfd1d2ff", "#ECECED", "#55b4d3", "#FAFAFA", "#F1AD49", _}},
    {"Catppuccin Latte",
     {"#E5E9EF", "#4c4f69", "#7c7f93", "#CCD0DA", _, "#7287fd", "#EFF1F5", "#df8e1d", _}},
    {"Everforest Light",
     {"#FEFCEE", "#5F6D75", "#959a9d", "#E7E5D4", "#FEFCEE", "#e69875", "#FEFCEE", "#dbbc7f", _}},
    {"Flexoki Light",
     {"#FFFCF0", "#100F0F", "#6F6E69", "#E6E4D9", _, "#3AA99F", "#FAFAFA", "#D0A215", "#D0A21577"}},
    {"Gruvbox Light",
     {"#fbf1c7", "#3c3836", "#928374", "#d5c4a1", "#fbf1c7", "#d79921", "#fbf1c7", "#b57614", _}},
    {"Hybrid Light",
     {"#E4E4E4", "#1c1c1c", "#5f5f5f", "#CACACA", _, "#005f87", "#ffffff", "#948000", _}},
    {"Mellifluous Light",
     {"#E7E7E7", "#383a42", "#828997", "#CACACA", "#E4E4E4", "#5A6599", "#F0F0F0", "#c98f54", _}},
    {"Molokai Light",
     {"#FEFAF9", "#0a0a0a", "#767676", "#E4DEDA", "#FEFAF9", "#E14774", "#fafafa", "#ccac0a", _}},
    {"Solarized Light",
     {"#FDF6E3", "#586E75", "#93a1a1", "#DCD4BC", "#fdf6e3", "#586E75", "#fdf6e3", "#756e58", _}},
    {"Alpine Dark",
     {"#131313", "#DEDEDE", "#9D9D9D", "#303030", "#101010", "#077CFD", "#F2F9FF", "#FFC600",
      "#3F638B"}},
    {"Ayu Dark",
     {"#0D1016", "#B3B1AD", "#52514f", "#292a2c", "#0D1016", "#5ac1fe", "#1F2430", "#FEB454", _}},
    {"Catppuccin Frappe",
     {"#232634", "#c6d0f5", "#979db5", "#3e4255", "#1E202B", "#8caaee", "#232634", "#e7d682", _}},
    {"Catppuccin Macchiato",
     {"#1E2030", "#cad3f5", "#b8c0e0", "#494d64", _, "#8aadf4", "#24273a", "#eed49f", _}},
    {"Catppuccin Mocha",
     {"#181825", "#cdd6f4", "#6c7086", "#313244", "#1e1e2e", "#89b4fa", "#1e1e2e", "#f9e2af", _}},
    {"Everforest Dark",
     {"#262E34", "#d3c6aa", "#6D7873", "#40484c", "#262E34", "#e69875", "#262E34", "#dbbc7f", _}},
    {"Fahrenheit",
     {"#000000", "#FFFFCE", "#828282", "#252525", "#090909", "#720202", "#FFFFCE", "#726302", _}},
    {"Flexoki Dark",
     {"#100F0F", "#CECDC3", "#878580", "#282726", "#100F0F", "#24837B", "#FFFCF0", "#AD8301",
      "#D0A21577"}},
    {"Gruvbox Dark",
     {"#1d2021", "#ebdbb2", "#928374", "#3e3936", "#1d2021", "#d79921", "#282828", "#d79921", _}},
    {"Haze",
     {"#1f1d45", "#C7C7D4", "#717192", "#333150", "#1f1d45", "#5f72c6", "#ffffff", "#ce7837", _}},
    {"Hybrid Dark",
     {"#1D1F21", "#e8e8e8", "#878787", "#34373c", "#1D1F21", "#15678a", "#e8e8e8", "#8a7c15", _}},
    {"Mellifluous Dark",
     {"#1A1A1A", "#abb2bf", "#828997", "#444444", "#1A1A1A", "#5A6599", "#ecedf4", "#c98d54", _}},
    {"Molokai Dark",
     {"#1b1d1e", "#f8f8f2", "#5b5a54", "#393939", "#1b1d1e", "#dc1860", "#f8f8f2", "#807607", _}},
    {"Solarized Dark",
     {"#002B36", "#fdf6e3", "#839496", "#103a44", "#002b36", "#0d667d", "#fdf6e3", "#7d650d", _}},
    {"Tokyo",
     {"#222436", "#c0caf5", "#6e738d", "#323752", "#222436", "#82aaff", "#222436", "#ffc777", _}},
    {"Twilight",
     {"#141414", "#dcdcdc", "#828282", "#343434", _, "#CDA869", "#1e1e1e", "#c2a86c", _}},
};

// The reference model: colours as doubles, worked out without the code under test.
struct Ref {
  double h = 0, s = 0, l = 0, a = 1;
};

Ref from_channels(double r, double g, double b, double a) {
  const double max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  Ref c{0, 0, (max + min) / 2, a};
  if (c.l > 0 && c.l < 1) c.s = c.l < 0.5 ? d / (2 * c.l) : d / (2 - 2 * c.l);
  if (d > 0) {
    double sixths = max == r ? (g - b) / d : max == g ? (b - r) / d + 2 : (r - g) / d + 4;
    if (sixths < 0) sixths += 6;
    c.h = sixths / 6;
  }
  return c;
}

std::optional<Ref> read(const char* text) {
  if (!text) return std::nullopt;
  const std::string s(text);
  const auto hash = s.find('#');
  if (hash == std::string::npos) return std::nullopt;
  std::string digits;
  for (std::size_t i = hash + 1; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]));
       ++i) {
    digits += s[i];
  }
  if (digits.size() == 3 || digits.size() == 4) {
    std::string doubled;
    for (char c : digits) doubled += std::string(2, c);
    digits = doubled;
  }
  if (digits.size() == 6) digits += "ff";
  if (digits.size() != 8) return std::nullopt;
  const auto byte = [&](int i) { return std::stoi(digits.substr(2 * i, 2), nullptr, 16) / 255.0; };
  return from_channels(byte(0), byte(1), byte(2), byte(3));
}

std::array<double, 3> channels(const Ref& c) {
  // The usual HSL to RGB formula, written independently of the one under test.
  const auto f = [&](double n) {
    const double k = std::fmod(n + c.h * 12, 12);
    const double a = c.s * std::min(c.l, 1 - c.l);
    return std::clamp(c.l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0})), 0.0, 1.0);
  };
  return {f(0), f(8), f(4)};
}

bool dark(const Ref& c) {
  const auto lin = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto [r, g, b] = channels(c);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) < 0.179;
}

Ref alpha(Ref c, double a) {
  return c.a = a, c;
}
Ref hex(const char* text) {
  return *read(text);
}

struct Expected {
  std::array<Ref, 16> colors;
  bool is_dark;
};

Expected expected(const Row& row) {
  const auto key = [&](int i) { return read(row.colors[i]); };
  const Ref white{0, 0, 1, 1}, black{0, 0, 0, 1};
  const Ref background = key(0).value_or(Ref{0, 0, 31 / 255.0, 1});
  const bool d = dark(background);
  const auto pick = [d](auto light, auto dark_value) { return d ? dark_value : light; };
  const auto own_fg = key(1);
  const Ref fg =
      own_fg && dark(*own_fg) != d ? *own_fg : pick(alpha(black, 0.85), alpha(white, 0.88));
  const Ref muted = key(2).value_or(pick(alpha(black, 0.5), alpha(white, 0.55)));
  const Ref popover = key(4).value_or(background);
  const Ref accent = key(5).value_or(pick(hex("#007AFF"), hex("#0A84FF")));
  return {{
              background,
              fg,
              muted,
              alpha(muted, muted.a * 0.55),
              alpha(fg, pick(0.06, 0.10)),
              alpha(fg, pick(0.06, 0.08)),
              key(3).value_or(pick(alpha(black, 0.1), alpha(white, 0.1))),
              accent,
              key(6).value_or(white),
              key(7).value_or(pick(hex("#FF9500"), hex("#FF9F0A"))),
              alpha(fg, pick(0.06, 0.10)),
              alpha(fg, pick(0.11, 0.16)),
              d ? alpha(fg, 0.2) : alpha(popover, 0.85),
              alpha(popover, 0.96),
              alpha(popover, 0.98),
              key(8).value_or(alpha(accent, 0.35)),
          },
          d};
}

const char* const FIELD_NAMES[16] = {"background",
                                     "foreground",
                                     "muted_foreground",
                                     "faint_foreground",
                                     "logo_background",
                                     "hover_background",
                                     "border",
                                     "accent",
                                     "accent_foreground",
                                     "yellow",
                                     "control_background",
                                     "control_hover_background",
                                     "raised_background",
                                     "field_background",
                                     "menu_background",
                                     "selection"};

std::array<Hsla, 16> fields(const Theme& t) {
  return {t.background,
          t.foreground,
          t.muted_foreground,
          t.faint_foreground,
          t.logo_background,
          t.hover_background,
          t.border,
          t.accent,
          t.accent_foreground,
          t.yellow,
          t.control_background,
          t.control_hover_background,
          t.raised_background,
          t.field_background,
          t.menu_background,
          t.selection};
}

TEST(BundledThemes, EveryColourOfEveryThemeMatchesTheReference) {
  ASSERT_EQ(BUNDLED_THEMES.size(), std::size(ROWS));
  for (std::size_t i = 0; i < std::size(ROWS); ++i) {
    const BundledTheme& entry = BUNDLED_THEMES[i];
    ASSERT_EQ(entry.name, ROWS[i].name) << "position " << i + 1;
    const Expected want = expected(ROWS[i]);
    EXPECT_EQ(entry.theme.is_dark, want.is_dark) << entry.name;
    EXPECT_EQ(entry.theme.is_dark, i >= 11) << entry.name;
    const auto got = fields(entry.theme);
    for (int f = 0; f < 16; ++f) {
      SCOPED_TRACE(entry.name + "." + FIELD_NAMES[f]);
      EXPECT_NEAR(got[f].h, want.colors[f].h, 1e-5);
      EXPECT_NEAR(got[f].s, want.colors[f].s, 1e-5);
      EXPECT_NEAR(got[f].l, want.colors[f].l, 1e-5);
      EXPECT_NEAR(got[f].a, want.colors[f].a, 1e-6);
    }
  }
}

TEST(BundledThemes, AreSortedLightFirstThenByName) {
  const auto name = [](std::size_t i) { return BUNDLED_THEMES[i].name; };
  EXPECT_EQ(name(0), "Alpine Light");
  EXPECT_EQ(name(1), "Aurora");
  EXPECT_EQ(name(2), "Ayu Light");
  EXPECT_EQ(name(11), "Alpine Dark");  // position 12: the first dark theme
  EXPECT_EQ(name(24), "Solarized Dark");
  EXPECT_EQ(name(25), "Tokyo");
  EXPECT_EQ(name(26), "Twilight");
}

TEST(BundledThemes, OwnForegroundsAreTakenAndRawValuesExact) {
  // Every built-in foreground contrasts with its background, so none falls back.
  for (const Row& row : ROWS) {
    const Theme& t = BundledTheme::selected(row.name).theme;
    EXPECT_EQ(t.foreground, *read_color(row.colors[1])) << row.name;
  }
  const Theme& aurora = BundledTheme::selected("Aurora").theme;
  EXPECT_EQ(aurora.accent, *read_color("#1E293B"));
  EXPECT_EQ(aurora.yellow, *read_color("#FF9500"));
  EXPECT_EQ(BundledTheme::selected("Ayu Light").theme.border.a, 1.0f);
  EXPECT_EQ(BundledTheme::selected("Flexoki Light").theme.selection.a, 0x77 / 255.0f);
  const Theme& twilight = BundledTheme::selected("Twilight").theme;
  EXPECT_EQ(twilight.field_background, with_alpha(twilight.background, 0.96f));
}

}  // namespace
}  // namespace halcyra::theme
