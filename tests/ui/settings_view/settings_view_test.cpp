// The settings tab's view over a player with a scripted engine, drawn offscreen on a fake
// clock; the "app::" actions it dispatches are caught by application-wide handlers.

#include "ui/settings_view/settings_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "assets/assets.h"
#include "gui/input/dispatch.h"
#include "gui/testing/test_window.h"
#include "settings/settings.h"
#include "support/player_rig.h"
#include "theme/bundled.h"
#include "theme/color.h"
#include "update_check/update_check.h"

namespace halcyra::ui::settings_view {
namespace {

// A player rig and a test window sharing one application. The window and the view are optional
// because open builds them only after the rig has started. dispatched keeps the action names in
// the order their handlers saw them.
struct SettingsViewTest : ::testing::Test {
  test_support::Rig rig{gui::TestApp::Platform::QtGui};
  std::optional<gui::testing::TestWindow> w;
  std::optional<gui::Entity<SettingsView>> view;
  std::vector<std::string> dispatched;

  gui::AppContext& cx() { return rig.app.cx(); }
  // Registers an application-wide handler for action type A that appends the action's name, so
  // each handled dispatch adds exactly one entry.
  template <typename A>
  void record() {
    gui::on_action<A>(cx(),
                      [this](const A& a, gui::AppContext&) { dispatched.emplace_back(a.name()); });
  }
  // The theme is written to the settings before the view is created, and every handler is
  // registered before any click. The window is 350 by 566 and shows the view, after which settle
  // lets the opening work and its drawing finish.
  void open(std::optional<std::string> theme = std::nullopt) {
    rig.start(false, std::string(station::STATIONS[0].url));
    cx().global_mut<settings::Settings>().theme = std::move(theme);
    record<app::TogglePlayOnLaunch>();
    record<app::ToggleQuitOnClose>();
    record<app::ToggleCheckForUpdates>();
    record<app::ToggleAlwaysOnTop>();
    record<app::SelectWindowRatio>();
    // Theme selections are recorded as "theme " followed by the theme's name, not by the action's
    // name, so that the tests can see which theme was chosen.
    gui::on_action<app::SelectTheme>(cx(), [this](const app::SelectTheme& a, gui::AppContext&) {
      dispatched.push_back("theme " + std::string(a.data.view()));
    });
    view = cx().new_entity<SettingsView>(
        [&](gui::Context<SettingsView>& vcx) { return SettingsView::create(*rig.player, vcx); });
    w.emplace(cx(), gui::Size{350, 566}, std::make_shared<assets::Assets>());
    w->show(gui::AnyView(*view, cx()));
    settle();
  }
  // Drains the tasks, then draws up to four frames, stopping at the first tick that returns false.
  void settle() {
    rig.app.run_until_parked();
    for (int i = 0; i < 4 && w->tick(); ++i) {
    }
  }
  gui::Bounds slider() { return w->bounds("volume"); }
  // A point x along the slider from its left edge, at its vertical centre.
  gui::Point on_slider(float x) { return {slider().left() + x, slider().center().y}; }
};

TEST_F(SettingsViewTest, ControlsDispatchTheirActions) {
  open();
  struct Case {
    std::string id;
    std::string action;
  };
  // Each control's element id, paired with the single entry its click must record.
  for (const Case& c : std::vector<Case>{
           {"autoplay", "app::TogglePlayOnLaunch"},
           {"quit-on-close", "app::ToggleQuitOnClose"},
           {"check-for-updates", "app::ToggleCheckForUpdates"},
           {"always-on-top", "app::ToggleAlwaysOnTop"},
           {"ratio-√2", "app::SelectWindowRatio"},
           {"theme-" + theme::BUNDLED_THEMES[3].name, "theme " + theme::BUNDLED_THEMES[3].name},
       }) {
    SCOPED_TRACE(c.id);
    // Cleared for every case, so that a second dispatch or one left over from an earlier case
    // fails the equality.
    dispatched.clear();
    w->click(gui::ElementId(c.id));
    settle();
    EXPECT_EQ(dispatched, std::vector<std::string>{c.action});
  }
}

TEST_F(SettingsViewTest, TheThemeListHasTwoGroupsAndOneCheckmarkOnTheSelectedRow) {
  open();
  EXPECT_EQ(w->element("group-light").text, "Light");
  // The dark group's header lies below the visible list until it is scrolled to.
  gui::ScrollHandle scroll = view->read(cx()).theme_scroll;  // shares the list's offset
  // Counts the themes that come before the first dark one. With header 0 and light rows 1 to
  // light, child light + 1 is the dark group's header: with three light themes, child 4.
  std::size_t light = 0;
  while (!theme::BUNDLED_THEMES[light].theme.is_dark) ++light;
  const gui::Bounds header = *scroll.bounds_for_child(light + 1);  // after the light group
  // A negative offset scrolls down. It is limited by the largest offset, so that a header near the
  // end of the list does not push the offset past it.
  scroll.set_offset({0, -std::min(header.top() - scroll.bounds().top(), scroll.max_offset().y)});
  cx().refresh_all_windows();
  w->tick();
  EXPECT_EQ(w->element("group-dark").text, "Dark");
  // Back at the top before the selected theme's row and its checkmark are looked up.
  scroll.set_offset({0, 0});
  cx().refresh_all_windows();
  w->tick();
  const std::string selected = theme::BundledTheme::selected(cx()).name;
  const gui::Bounds row = w->bounds(gui::ElementId("theme-" + selected));
  const gui::Point mark = w->bounds("checkmark").center();
  // The checkmark's centre must lie strictly between the selected row's top and bottom.
  EXPECT_TRUE(mark.y > row.top() && mark.y < row.bottom());
}

TEST_F(SettingsViewTest, TheThemeListFadesIntoTheCardsSurface) {
  // A theme whose card fill is translucent, so that the card shows the background through it.
  open("Catppuccin Mocha");
  const theme::Theme& theme = theme::BundledTheme::selected(cx()).theme;
  ASSERT_LT(theme.logo_background.a, 1);
  gui::ScrollHandle scroll = view->read(cx()).theme_scroll;
  scroll.set_offset({0, -100});
  cx().refresh_all_windows();
  w->tick();
  // The card's visible colour is its translucent fill laid over the background. Both fades are
  // checked at offset -100, away from either end, where they must match it in every channel.
  const gui::Rgba card = theme::over(theme.logo_background, theme.background).to_rgba();
  for (const char* id : {"scroll-fade-top", "scroll-fade-bottom"}) {
    SCOPED_TRACE(id);
    const gui::Rgba fade = w->element(id).background->gradient->from.color.to_rgba();
    EXPECT_NEAR(fade.r, card.r, 1e-4);
    EXPECT_NEAR(fade.g, card.g, 1e-4);
    EXPECT_NEAR(fade.b, card.b, 1e-4);
    EXPECT_NEAR(fade.a, card.a, 1e-4) << "full strength, scrolled from both ends";
  }
}

TEST_F(SettingsViewTest, TheSelectedThemesRowIsCentredOnEntering) {
  std::size_t fifth_dark = 0;
  // The dark counter rises only on dark themes, and the index is kept when it reaches five.
  for (std::size_t i = 0, dark = 0; i < theme::BUNDLED_THEMES.size(); ++i)
    if (theme::BUNDLED_THEMES[i].theme.is_dark && ++dark == 5) fifth_dark = i;
  const std::string name = theme::BUNDLED_THEMES[fifth_dark].name;
  open(name);
  // The centring scroll asked for on entering has already been applied by the time open returns.
  EXPECT_FALSE(view->read(cx()).pending_scroll);
  const gui::Bounds list = w->bounds("themes");
  const gui::Bounds row = w->bounds(gui::ElementId("theme-" + name));
  EXPECT_NEAR(row.center().y, list.center().y, 1);
}

TEST_F(SettingsViewTest, TheFirstLightThemeLeavesTheListAtTheTop) {
  open(theme::BUNDLED_THEMES[0].name);
  EXPECT_FALSE(view->read(cx()).pending_scroll);
  // The first theme cannot be centred without scrolling above the list's start, so the offset
  // stays at 0.
  EXPECT_EQ(view->read(cx()).theme_scroll.offset().y, 0);
}

TEST_F(SettingsViewTest, PressingTheSliderSetsTheVolumeClampedToItsEnds) {
  open();
  const float width = slider().size.width;
  struct Case {
    float x;
    float volume;
  };
  // Inside the knob's half-width at either end the volume clamps.
  for (const Case& c : {Case{8, 0}, Case{width - 8, 1}, Case{8 + (width - 16) / 4, 0.25f},
                        Case{2, 0}, Case{width - 2, 1}}) {
    SCOPED_TRACE(c.x);
    // Cleared so that each press must send exactly one volume to the engine.
    rig.engine->volumes.clear();
    w->press(on_slider(c.x));
    settle();
    EXPECT_NEAR(rig.state().volume(), c.volume, 1e-4);
    ASSERT_EQ(rig.engine->volumes.size(), 1u);
    EXPECT_NEAR(rig.engine->volumes[0], c.volume, 1e-4);
    // The knob's centre sits where the volume maps to.
    EXPECT_NEAR(w->bounds("volume-knob").center().x, slider().left() + 8 + c.volume * (width - 16),
                0.5);
    // Released before the next case so that each press starts a new interaction.
    w->release(on_slider(c.x));
    settle();
  }
}

TEST_F(SettingsViewTest, ADragChangesTheVolumeOnEveryMoveAndSavesOnceAtTheRelease) {
  open();
  ASSERT_FALSE(rig.saved_file());
  rig.engine->volumes.clear();
  const float width = slider().size.width;
  // Released far below the slider, beyond its right end.
  w->drag(on_slider(8), {slider().right() + 40, slider().bottom() + 120}, 4);
  settle();
  EXPECT_GE(rig.engine->volumes.size(), 3u);
  EXPECT_FLOAT_EQ(rig.state().volume(), 1);
  ASSERT_TRUE(rig.saved_file());
  EXPECT_FLOAT_EQ(rig.saved_file()->volume, 1);
  EXPECT_FLOAT_EQ(rig.settings().volume, 1);

  // Pressing where the volume already is changes nothing, so nothing is written.
  std::filesystem::remove(rig.config.path() / "halcyra" / "settings.json");
  // width - 8 maps to 1, the volume already set.
  w->press(on_slider(width - 8));
  w->release(on_slider(width - 8));
  settle();
  EXPECT_FALSE(rig.saved_file());
}

TEST_F(SettingsViewTest, TheUpdateNoticeShowsOnlyWhileChecksAreOn) {
  open();
  EXPECT_FALSE(w->has("update-notice"));
  // Publishing a newer version makes the notice appear once the windows are redrawn.
  cx().set_global(update_check::UpdateCheck{"9.1.0"});
  cx().refresh_all_windows();
  settle();
  ASSERT_TRUE(w->has("update-notice"));
  EXPECT_TRUE(w->element("update-notice").text.starts_with("Halcyra 9.1.0 is available."));
  EXPECT_EQ(w->element("download-update").text, "Download");
  // Turning checks off hides the notice and turning them back on shows it again.
  for (bool on : {false, true}) {
    settings::Settings::update(cx(), [on](settings::Settings& s) { s.check_for_updates = on; });
    settle();
    EXPECT_EQ(w->has("update-notice"), on);
  }
}

TEST_F(SettingsViewTest, TheCurrentRatioIsTheBoldSegment) {
  open();
  // For each ratio in turn, only that ratio's segment has a background.
  for (settings::WindowRatio ratio : settings::WINDOW_RATIOS) {
    settings::Settings::update(cx(), [ratio](settings::Settings& s) { s.window_ratio = ratio; });
    settle();
    for (settings::WindowRatio other : settings::WINDOW_RATIOS) {
      const gui::ElementId id("ratio-" + std::string(settings::ratio_label(other)));
      EXPECT_EQ(w->element(id).background.has_value(), other == ratio);
    }
  }
}

}  // namespace
}  // namespace halcyra::ui::settings_view
