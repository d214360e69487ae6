/*
 * Tests the eased blend between two themes. `blend_at` takes the target theme, a `Morph` holding
 * the switch time and the colours then on screen, and a clock reading. It returns the mixed theme
 * and whether the blend is still running. The fixture starts every case from a light-to-dark
 * switch at a fixed time, and each test moves the clock through, before or past the blend.
 */
#include "theme/morph.h"

#include <gtest/gtest.h>

#include <chrono>

#include "theme/bundled.h"

namespace halcyra::theme {
namespace {

using namespace std::chrono_literals;

TEST(Easing, QuadraticInOut) {
  struct Case {
    float p, want;
  };
  // Quadratic in-out is 2p² below one half and 1 − 2(1 − p)² above it, so 0.25 gives 2 × 0.0625 =
  // 0.125 and 0.75 gives 1 − 2 × 0.0625 = 0.875.
  const Case cases[] = {{0, 0}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ease_in_out(c.p), c.want) << c.p;
}

class ThemeSwitch : public ::testing::Test {
 protected:
  const Theme& light = BundledTheme::selected("Alpine Light").theme;
  const Theme& dark = BundledTheme::selected("Alpine Dark").theme;
  // The start sits 100 s past the epoch so that `start - 5s` in the early-clock test is still a
  // valid time point.
  const gui::TimePoint start = gui::TimePoint{} + 100s;
  const Morph to_dark{start, light};
};

TEST_F(ThemeSwitch, RunsForAThirdOfASecondWithEasing) {
  const CurrentTheme begin = blend_at(dark, &to_dark, start);
  EXPECT_TRUE(begin.morphing);
  EXPECT_EQ(begin.theme, Theme::mix(light, dark, 0));
  EXPECT_FALSE(begin.theme.is_dark);

  // A quarter of the way in time is an eighth of the way in colour.
  const CurrentTheme quarter = blend_at(dark, &to_dark, start + 87500us);
  EXPECT_EQ(quarter.theme, Theme::mix(light, dark, ease_in_out(0.25f)));

  const CurrentTheme middle = blend_at(dark, &to_dark, start + 175ms);
  EXPECT_TRUE(middle.morphing);
  EXPECT_TRUE(middle.theme.is_dark);  // already the new theme's
  const float l = (Theme::mix(light, dark, 0).background.l + dark.background.l) / 2;
  EXPECT_NEAR(middle.theme.background.l, l, 1e-5);

  EXPECT_TRUE(blend_at(dark, &to_dark, start + 349ms).morphing);
  // From 350 ms on, the blend reports itself finished and hands back the target theme exactly,
  // with no mixing left in it.
  for (auto after : {350ms, 351ms, 10000ms}) {
    const CurrentTheme done = blend_at(dark, &to_dark, start + after);
    EXPECT_FALSE(done.morphing);
    EXPECT_EQ(done.theme, dark);
  }
}

TEST_F(ThemeSwitch, AClockBeforeTheStartShowsTheOldColours) {
  // A clock reading before the recorded start is treated as progress 0: the old colours are shown
  // and the blend still counts as running.
  const CurrentTheme early = blend_at(dark, &to_dark, start - 5s);
  EXPECT_TRUE(early.morphing);
  EXPECT_EQ(early.theme, Theme::mix(light, dark, 0));
}

}  // namespace
}  // namespace halcyra::theme
