#include "theme/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "theme/theme.h"

namespace halcyra::theme {
namespace {

struct Channels {
  int r, g, b, a;
  friend bool operator==(const Channels&, const Channels&) = default;
};

std::optional<Channels> channels_of(std::string_view text) {
  const auto color = read_color(text);
  if (!color) return std::nullopt;
  const gui::Rgba c = color->to_rgba();
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  return Channels{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

TEST(ReadColor, TakesTheHexRunAfterTheFirstHash) {
  struct Case {
    std::string_view text;
    std::optional<Channels> want;
  };
  const Case cases[] = {
      {"linear-gradient(180deg, #1E293B, #0F172A)", Channels{0x1E, 0x29, 0x3B, 255}},
      {"yellow-600", std::nullopt},
      {"#cfd1d2ff", Channels{0xCF, 0xD1, 0xD2, 255}},
      {"#D0A21577", Channels{0xD0, 0xA2, 0x15, 0x77}},
      {"#abc", Channels{0xAA, 0xBB, 0xCC, 255}},
      {"#aBc8", Channels{0xAA, 0xBB, 0xCC, 0x88}},
      {"#123456g", Channels{0x12, 0x34, 0x56, 255}},
      {"#FFFFFF)", Channels{255, 255, 255, 255}},
      {"rgb #00ff00 #ff0000", Channels{0, 255, 0, 255}},
      {"#12345", std::nullopt},
      {"#12345 and more", std::nullopt},
      {"#1234567", std::nullopt},
      {"#1234567g", std::nullopt},
      {"#123456789", std::nullopt},
      {"#12", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"# 123456", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(channels_of(c.text), c.want) << c.text;
}

TEST(ReadColor, AlphaIsExact) {
  EXPECT_EQ(read_color("#cfd1d2ff")->a, 1.0f);
  EXPECT_EQ(read_color("#cfd1d2")->a, 1.0f);
  EXPECT_EQ(read_color("#D0A21577")->a, 0x77 / 255.0f);
  EXPECT_EQ(read_color("#0000")->a, 0.0f);
}

TEST(ReadColor, GivesHueSaturationLightness) {
  struct Case {
    std::string_view text;
    Hsla want;
  };
  const Case cases[] = {
      {"#FF0000", {0, 1, 0.5f, 1}},
      {"#00FF00", {1 / 3.0f, 1, 0.5f, 1}},
      {"#0000FF", {2 / 3.0f, 1, 0.5f, 1}},
      {"#FF00FF", {5 / 6.0f, 1, 0.5f, 1}},  // red is max with green below blue: wraps
      {"#000000", {0, 0, 0, 1}},
      {"#FFFFFF", {0, 0, 1, 1}},
      {"#1F1F1F", {0, 0, 31 / 255.0f, 1}},
      {"#804040", {0, 1 / 3.0f, 0.376470588f, 1}},
  };
  for (const Case& c : cases) {
    const Hsla got = *read_color(c.text);
    EXPECT_NEAR(got.h, c.want.h, 1e-6) << c.text;
    EXPECT_NEAR(got.s, c.want.s, 1e-6) << c.text;
    EXPECT_NEAR(got.l, c.want.l, 1e-6) << c.text;
    EXPECT_EQ(got.a, c.want.a) << c.text;
  }
}

TEST(Luminance, DarknessThreshold) {
  EXPECT_NEAR(relative_luminance(*read_color("#FFFFFF")), 1.0f, 1e-6);
  EXPECT_EQ(relative_luminance(*read_color("#000000")), 0.0f);
  // Greys just either side of L = 0.179: 0x75 is about 0.178, 0x76 about 0.181.
  EXPECT_TRUE(is_dark(*read_color("#757575")));
  EXPECT_FALSE(is_dark(*read_color("#767676")));
  // Alpha plays no part.
  EXPECT_TRUE(is_dark(*read_color("#00000000")));
}

TEST(Blend, InterpolatesChannelsAndAlpha) {
  const Hsla black = *read_color("#000000"), white = *read_color("#FFFFFF80");
  const Hsla half = blend(black, white, 0.5f);
  EXPECT_NEAR(half.l, 0.5f, 1e-6);
  EXPECT_EQ(half.s, 0.0f);
  EXPECT_NEAR(half.a, (1.0f + 128 / 255.0f) / 2, 1e-6);
  // Red to blue goes through purple in RGB, not through green as a hue blend would.
  const gui::Rgba purple = blend(*read_color("#FF0000"), *read_color("#0000FF"), 0.5f).to_rgba();
  EXPECT_NEAR(purple.r, 0.5f, 1e-6);
  EXPECT_NEAR(purple.g, 0.0f, 1e-6);
  EXPECT_NEAR(purple.b, 0.5f, 1e-6);
}

TEST(Over, PaintsTheTopColourOverTheBottomOne) {
  struct Case {
    const char* top;
    const char* bottom;
    gui::Rgba seen;
  };
  const Case cases[] = {
      {"#FFFFFF80", "#000000", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
      {"#FF0000", "#0000FF", {1, 0, 0, 1}},
      {"#FF000000", "#0000FF", {0, 0, 1, 1}},
      // Two half-covering colours: three quarters covered, red weighing twice blue.
      {"#FF000080", "#0000FF80", {2 / 3.0f, 0, 1 / 3.0f, 0.75f}},
      {"#00000000", "#FFFFFF00", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + " over " + c.bottom);
    const gui::Rgba seen = over(*read_color(c.top), *read_color(c.bottom)).to_rgba();
    EXPECT_NEAR(seen.r, c.seen.r, 0.005);
    EXPECT_NEAR(seen.g, c.seen.g, 0.005);
    EXPECT_NEAR(seen.b, c.seen.b, 0.005);
    EXPECT_NEAR(seen.a, c.seen.a, 0.005);
  }
}

TEST(FromColors, FallbacksOfAnEmptyMapAreTheDarkDefaults) {
  const Theme t = Theme::from_colors({});
  EXPECT_TRUE(t.is_dark);
  EXPECT_EQ(t.background, *read_color("#1F1F1F"));
  EXPECT_EQ(t.foreground, (Hsla{0, 0, 1, 0.88f}));
  EXPECT_EQ(t.muted_foreground, (Hsla{0, 0, 1, 0.55f}));
  EXPECT_EQ(t.faint_foreground, (Hsla{0, 0, 1, 0.55f * 0.55f}));
  EXPECT_EQ(t.border, (Hsla{0, 0, 1, 0.10f}));
  EXPECT_EQ(t.accent, *read_color("#0A84FF"));
  EXPECT_EQ(t.accent_foreground, (Hsla{0, 0, 1, 1}));
  EXPECT_EQ(t.yellow, *read_color("#FF9F0A"));
  EXPECT_EQ(t.selection, with_alpha(*read_color("#0A84FF"), 0.35f));
  EXPECT_EQ(t.logo_background, (Hsla{0, 0, 1, 0.10f}));
  EXPECT_EQ(t.control_background, t.logo_background);
  EXPECT_EQ(t.hover_background, (Hsla{0, 0, 1, 0.08f}));
  EXPECT_EQ(t.control_hover_background, (Hsla{0, 0, 1, 0.16f}));
  EXPECT_EQ(t.raised_background, (Hsla{0, 0, 1, 0.20f}));
  EXPECT_EQ(t.field_background, with_alpha(t.background, 0.96f));
  EXPECT_EQ(t.menu_background, with_alpha(t.background, 0.98f));
}

TEST(FromColors, LightThemeFallbacksAndANonContrastingForeground) {
  const Theme t = Theme::from_colors({{"background", "#FFFFFF"},
                                      {"foreground", "#DDDDDD"},
                                      {"popover.background", "#10203040"},
                                      {"primary.background", "#336699"}});
  EXPECT_FALSE(t.is_dark);
  EXPECT_EQ(t.foreground, (Hsla{0, 0, 0, 0.85f}));  // light grey on white: replaced
  EXPECT_EQ(t.muted_foreground, (Hsla{0, 0, 0, 0.5f}));
  EXPECT_EQ(t.border, (Hsla{0, 0, 0, 0.10f}));
  EXPECT_EQ(t.yellow, *read_color("#FF9500"));
  EXPECT_EQ(t.logo_background, (Hsla{0, 0, 0, 0.06f}));
  EXPECT_EQ(t.hover_background, (Hsla{0, 0, 0, 0.06f}));
  EXPECT_EQ(t.control_hover_background, (Hsla{0, 0, 0, 0.11f}));
  // The popover's own alpha is ignored.
  const Hsla popover = *read_color("#102030");
  EXPECT_EQ(t.raised_background, with_alpha(popover, 0.85f));
  EXPECT_EQ(t.field_background, with_alpha(popover, 0.96f));
  EXPECT_EQ(t.menu_background, with_alpha(popover, 0.98f));
  EXPECT_EQ(t.selection, with_alpha(*read_color("#336699"), 0.35f));
}

TEST(FromColors, DerivedColoursFollowTheResolvedForeground) {
  // A dark foreground on a dark background is refused, so the derived colours use white.
  const Theme t = Theme::from_colors({{"background", "#000000"}, {"foreground", "#333333"}});
  EXPECT_EQ(t.foreground, (Hsla{0, 0, 1, 0.88f}));
  EXPECT_EQ(t.hover_background, (Hsla{0, 0, 1, 0.08f}));
  const Theme unreadable = Theme::from_colors({{"background", "#FFFFFF"}, {"border", "#12345"}});
  EXPECT_EQ(unreadable.border, (Hsla{0, 0, 0, 0.10f}));
}

TEST(Mix, BlendsEveryColourAndSwitchesDarknessAtTheMiddle) {
  const Theme light = Theme::from_colors({{"background", "#FFFFFF"}});
  const Theme dark = Theme::from_colors({{"background", "#000000"}});
  EXPECT_FALSE(Theme::mix(light, dark, 0.49f).is_dark);
  const Theme half = Theme::mix(light, dark, 0.5f);
  EXPECT_TRUE(half.is_dark);
  EXPECT_NEAR(half.background.l, 0.5f, 1e-6);
  // Black at 0.85 towards white at 0.88: grey, alpha in between.
  EXPECT_NEAR(half.foreground.l, 0.5f, 1e-6);
  EXPECT_NEAR(half.foreground.a, 0.865f, 1e-6);
  EXPECT_NEAR(half.control_hover_background.a, (0.11f + 0.16f) / 2, 1e-6);
  const Theme end = Theme::mix(light, dark, 1.0f);
  EXPECT_EQ(end.background, dark.background);
  EXPECT_EQ(end.selection.a, dark.selection.a);
}

}  // namespace
}  // namespace halcyra::theme
