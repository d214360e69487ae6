// The theme as the views see it: chosen by the settings global, blended after a switch
// recorded in the Morph global, timed by the application's clock.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "gui/testing/app/test_app.h"
#include "settings/settings.h"
#include "theme/bundled.h"
#include "theme/morph.h"

namespace halcyra::theme {
namespace {

using namespace std::chrono_literals;

class CurrentThemeTest : public ::testing::Test {
 protected:
  gui::AppContext& cx() { return app.cx(); }

  void store_theme(std::optional<std::string> name) {
    cx().update([&](gui::AppContext& cx) { cx.global_mut<settings::Settings>().theme = name; });
  }

  // What the theme switch does: remember the colours on screen, then select the new name.
  void switch_to(const std::string& name) {
    const Theme on_screen = Theme::current(cx()).theme;
    cx().set_global(Morph{cx().now(), on_screen});
    store_theme(name);
  }

  const Theme& bundled(std::string_view name) { return BundledTheme::selected(name).theme; }

  gui::TestApp app;
};

TEST_F(CurrentThemeTest, SelectedFollowsTheSettings) {
  EXPECT_EQ(BundledTheme::selected(cx()).name, "Alpine Light");  // no settings at all
  cx().set_global(settings::Settings::defaults());
  EXPECT_EQ(BundledTheme::selected(cx()).name, "Alpine Light");  // no theme stored
  store_theme("Gruvbox Dark");
  EXPECT_EQ(BundledTheme::selected(cx()).name, "Gruvbox Dark");
  store_theme("alpine dark");
  EXPECT_EQ(BundledTheme::selected(cx()).name, "Alpine Light");
  // The stored name stays as it was.
  EXPECT_EQ(cx().global<settings::Settings>().theme, "alpine dark");
}

TEST_F(CurrentThemeTest, WithoutASwitchTheSelectedThemeIsDrawn) {
  cx().set_global(settings::Settings::defaults());
  store_theme("Haze");
  const CurrentTheme now = Theme::current(cx());
  EXPECT_EQ(now.theme, bundled("Haze"));
  EXPECT_FALSE(now.morphing);
}

TEST_F(CurrentThemeTest, ASwitchBlendsForAThirdOfASecond) {
  cx().set_global(settings::Settings::defaults());
  switch_to("Tokyo");
  const Theme& light = bundled("Alpine Light");
  const Theme& tokyo = bundled("Tokyo");

  CurrentTheme now = Theme::current(cx());
  EXPECT_TRUE(now.morphing);
  EXPECT_EQ(now.theme, Theme::mix(light, tokyo, 0));

  app.advance(175ms);  // p = 0.5
  now = Theme::current(cx());
  EXPECT_TRUE(now.morphing);
  EXPECT_TRUE(now.theme.is_dark);
  const Theme half = Theme::mix(light, tokyo, 0.5f);
  EXPECT_NEAR(now.theme.background.l, half.background.l, 1e-5);
  EXPECT_NEAR(now.theme.accent.h, half.accent.h, 1e-5);

  app.advance(175ms);
  now = Theme::current(cx());
  EXPECT_FALSE(now.morphing);
  EXPECT_EQ(now.theme, tokyo);
  app.advance(10s);
  EXPECT_FALSE(Theme::current(cx()).morphing);
}

TEST_F(CurrentThemeTest, ASecondSwitchDuringABlendStartsFromTheBlendedColours) {
  cx().set_global(settings::Settings::defaults());
  switch_to("Alpine Dark");
  app.advance(100ms);
  const Theme blended = Theme::current(cx()).theme;
  switch_to("Solarized Dark");
  EXPECT_EQ(cx().global<Morph>().from, blended);

  const CurrentTheme at_switch = Theme::current(cx());
  EXPECT_TRUE(at_switch.morphing);
  EXPECT_NEAR(at_switch.theme.background.l, blended.background.l, 1e-6);
  EXPECT_NEAR(at_switch.theme.foreground.a, blended.foreground.a, 1e-6);

  app.advance(300ms);  // 0.4 s after the first switch, 0.3 s after the second
  EXPECT_TRUE(Theme::current(cx()).morphing);
  app.advance(50ms);
  EXPECT_EQ(Theme::current(cx()).theme, bundled("Solarized Dark"));
  EXPECT_FALSE(Theme::current(cx()).morphing);
}

}  // namespace
}  // namespace halcyra::theme
