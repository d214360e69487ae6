// Colours, element ids and corner radii: the small values everything else is built on.

#include "gui/elements/style.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "gui/elements/color.h"
#include "gui/elements/element_id.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {
namespace {

// Three-digit and four-digit forms double each digit, so 8 gives 0x88 and an alpha of 0x88/255.
// Five digits, a missing '#', non-hex letters and the empty text must all give nullopt.
TEST(Color, HexTextsInTheirFourForms) {
  struct Case {
    const char* text;
    std::optional<Rgba> expected;
  };
  const Case cases[] = {
      {"#f00", Rgba{1, 0, 0, 1}},    {"#0f08", Rgba{0, 1, 0, 0x88 / 255.0f}},
      {"#0000FF", Rgba{0, 0, 1, 1}}, {"#ffffff00", Rgba{1, 1, 1, 0}},
      {"#12345", std::nullopt},      {"fff", std::nullopt},
      {"#ggg", std::nullopt},        {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Hsla> parsed = parse_hex_color(c.text);
    // This is ASSERT, not EXPECT: if a parse succeeded where nullopt was expected, carrying on
    // would dereference the empty expected value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (!parsed) continue;
    Rgba got = parsed->to_rgba();
    EXPECT_NEAR(got.r, c.expected->r, 1e-4) << c.text;
    EXPECT_NEAR(got.g, c.expected->g, 1e-4) << c.text;
    EXPECT_NEAR(got.b, c.expected->b, 1e-4) << c.text;
    EXPECT_NEAR(got.a, c.expected->a, 1e-4) << c.text;
  }
}

// Each colour goes hex to HSL, then to RGBA, then back to HSL. Black and white are included, so
// colours with zero saturation must round-trip too.
TEST(Color, HslRoundTripsThroughRgb) {
  for (unsigned hex :
       {0x1f1f1fu, 0x0a84ffu, 0xff9500u, 0x3aa99fu, 0xe14774u, 0x000000u, 0xffffffu}) {
    Hsla c = rgb(hex);
    Hsla back = Hsla::from_rgba(c.to_rgba());
    EXPECT_NEAR(back.h, c.h, 1e-5) << std::hex << hex;
    EXPECT_NEAR(back.s, c.s, 1e-5) << std::hex << hex;
    EXPECT_NEAR(back.l, c.l, 1e-5) << std::hex << hex;
  }
  // Pure red has hue 0, green a third of a turn, blue two thirds.
  EXPECT_NEAR(rgb(0x00ff00).h, 1.0f / 3, 1e-6);
  // Hue is measured as a fraction of a turn in [0, 1], not in degrees.
  EXPECT_NEAR(rgb(0x0000ff).h, 2.0f / 3, 1e-6);
}

// Red and green are set to lo and blue to hi, with lo ≤ hi, which gives 256·257/2 = 32896 colours.
// ASSERT stops at the first failure, and the message names the pair that caused it.
TEST(Color, EveryRgbColourGivesHslWithinRange) {
  // Found by fuzzing theme files: a light, fully saturated blue came out with s a hair over 1.
  for (int hi = 0; hi < 256; ++hi)
    for (int lo = 0; lo <= hi; ++lo) {
      const Hsla c = Hsla::from_rgba({lo / 255.0f, lo / 255.0f, hi / 255.0f, 1});
      ASSERT_GE(c.s, 0) << hi << " " << lo;
      ASSERT_LE(c.s, 1) << hi << " " << lo;
      ASSERT_GE(c.l, 0) << hi << " " << lo;
      ASSERT_LE(c.l, 1) << hi << " " << lo;
    }
}

// Equal path parts give equal ids and equal hashes. A different child name or a different number
// gives a different id.
TEST(ElementIds, NamedChildrenAndNumbersMakeDistinctIds) {
  ElementId row = ElementId("https://example.org/stream").child("Favorites");
  ElementId same = ElementId("https://example.org/stream").child("Favorites");
  ElementId other = ElementId("https://example.org/stream").child("All stations");
  EXPECT_EQ(row, same);
  EXPECT_EQ(row.hash(), same.hash());
  EXPECT_FALSE(row == other);
  EXPECT_FALSE(ElementId("view-transition", 1) == ElementId("view-transition", 2));
  // An id with no number is not the same as the same id with number 0.
  EXPECT_FALSE(ElementId("a").child("b") == ElementId("a", 0).child("b"));
  // to_string joins the parts with " / ".
  EXPECT_EQ(row.child("now-playing").to_string(),
            "https://example.org/stream / Favorites / now-playing");
  // row and same collapse into one set entry, so the set holds two.
  std::unordered_set<ElementId, ElementIdHash> set{row, same, other};
  EXPECT_EQ(set.size(), 2u);
}

// Each radius is cut to half the shorter side and raised to at least 0. For 100×30 that cap is 15.
// For 40×40 it is 20, so 50 becomes 20 and -2 becomes 0.
TEST(Geometry, RadiiStayWithinHalfTheShorterSide) {
  Corners<float> r = clamp_radii(Corners<float>::all(9999), {100, 30});
  EXPECT_EQ(r, Corners<float>::all(15));
  EXPECT_EQ(clamp_radii({4, 50, 0, -2}, {40, 40}), (Corners<float>{4, 20, 0, 0}));
}

}  // namespace
}  // namespace halcyra::gui
