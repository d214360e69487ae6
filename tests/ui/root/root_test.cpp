// The root view in an offscreen window over a player with a scripted engine: which tab it
// opens on, tab changes and their animations, the view actions and their key bindings, the
// title bar, the update dot, and a stations tab that the player's notifications leave alone.

#include "ui/root/root.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QRegion>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "assets/assets.h"
#include "gui/elements/view.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "images/images.h"
#include "main/keys.h"
#include "settings/settings.h"
#include "station/sorted.h"
#include "station/station.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/player_rig.h"
#include "support/scoped_env.h"
#include "theme/bundled.h"
#include "theme/morph.h"
#include "ui/station_list/row.h"
#include "update_check/update_check.h"

namespace halcyra::ui {
namespace {

using namespace std::chrono_literals;

// Fixture that builds everything a Root needs before open() runs: a private config directory, a
// proxy that refuses connections, a scripted engine log, a bridge log and an offscreen 350×566
// window. Members are built in the order they are declared, so both environment variables are set
// before the app and the window exist. The player and the root stay empty until open(), so each
// test calls open() before it uses state(), set_tab() or play().
class RootTest : public ::testing::Test {
 protected:
  RootTest() {
    // Default settings go in before anything reads them, so open()'s prepare callback can change
    // them before the player and the root are created.
    app.cx().set_global(settings::Settings::defaults());
    // Logos count as failed: nothing is downloaded.
    images::Images& logos = app.cx().default_global<images::Images>();
    // There is one entry per station that has a logo, keyed by the logo string itself; stations
    // without a logo are skipped.
    for (const station::Station& s : station::STATIONS)
      if (s.logo) logos.entries[std::string(*s.logo)].state = images::Entry::Failed{};
    // The bindings are registered once per fixture, before any window shows, so the key strings
    // sent with w.key() reach the view actions.
    shell::bind_keys(app.cx());
  }

  // Opens the window with the settings changed first by `prepare`.
  void open(const std::function<void(settings::Settings&)>& prepare = {}) {
    // prepare runs before the player and the root exist, so a setting such as last_station_url
    // decides which tab the window opens on.
    if (prepare) prepare(app.cx().global_mut<settings::Settings>());
    // The player runs on the fake engine and the recording bridge, whose logs (engine->plays,
    // engine->stops) the tests read afterwards.
    player = player::RadioPlayer::create(
        app.cx(), false,
        {test_support::fake_engine(engine), test_support::recording_bridge(bridge)});
    // Root is created inside its own entity context and given the player and the test window;
    // settle() then lets the first frame draw.
    root = app.cx().new_entity<Root>(
        [&](gui::Context<Root>& cx) { return Root::create(*player, w.window(), cx); });
    w.show(gui::AnyView(*root, app.cx()));
    settle();
  }
  // Drains pending work, moves the fake clock by `by` if it is positive, drains again for whatever
  // that step woke, then draws one frame. With the default 0ms the clock stays still, so no
  // animation advances.
  void settle(gui::Duration by = 0ms) {
    app.run_until_parked();
    if (by > 0ms) app.advance(by);
    app.run_until_parked();
    w.tick();
  }
  // Reads the Root entity; this is valid only after open().
  const Root& state() { return root->read(app.cx()); }
  void set_tab(Tab tab) {
    // Calls Root::set_tab directly, without the tab buttons, and settles without moving the clock,
    // so any slide it starts is still at its beginning.
    root->update(app.cx(), [tab](Root& r, gui::Context<Root>& cx) { r.set_tab(tab, cx); });
    settle();
  }
  void play(const station::Station& station) {
    // Starts a station through the player itself rather than through the list, as code outside the
    // root view would.
    player->update(app.cx(), [&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) {
      p.play(station, cx);
    });
    settle();
  }
  // Lets both tab animations run to their end.
  void finish_animations() {
    // Ten steps of 100ms move the clock a full second and draw a frame after each; the slide and
    // the thumb must both finish within that second.
    for (int i = 0; i < 10; ++i) settle(100ms);
  }

  test_support::TempDir config;
  test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().string()};
  // Title probes and song lookups are refused at once instead of going out.
  test_support::ScopedEnv proxy{"ALL_PROXY", "http://127.0.0.1:9"};
  std::shared_ptr<test_support::EngineLog> engine = std::make_shared<test_support::EngineLog>();
  std::shared_ptr<test_support::BridgeLog> bridge = std::make_shared<test_support::BridgeLog>();
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::testing::TestWindow w{app.cx(), {350, 566}, std::make_shared<assets::Assets>()};
  std::optional<gui::Entity<player::RadioPlayer>> player;
  std::optional<gui::Entity<Root>> root;
  // expect_at_rest is a free function, so it needs friendship to reach the protected state() and
  // w.
  friend void expect_at_rest(RootTest& t, Tab tab);
};

// At rest on the tab's segment, with no slide: the window opened without animation.
void expect_at_rest(RootTest& t, Tab tab) {
  // Right after open() no tab change has happened, and transition() is 0; the tests below see 1
  // after the first change.
  EXPECT_EQ(t.state().transition(), 0u);
  // The thumb's left edge lines up with the button whose id is "tab-" plus the tab's name.
  EXPECT_FLOAT_EQ(t.w.bounds("tab-thumb").origin.x,
                  t.w.bounds("tab-" + std::string(tab_name(tab))).origin.x);
  // 44 is the thumb's width at rest, the same rest width that thumb_frame reports in the last
  // test.
  EXPECT_FLOAT_EQ(t.w.bounds("tab-thumb").size.width, 44);
  EXPECT_FLOAT_EQ(t.w.bounds("content").origin.x, 0);
  EXPECT_FLOAT_EQ(t.w.element("content").opacity, 1);
  // No pending frame means no animation is still asking to be redrawn.
  EXPECT_FALSE(t.w.frame_pending());
}

TEST_F(RootTest, OpensOnTheStationsTabWithoutAStation) {
  open();
  EXPECT_EQ(state().tab(), Tab::Stations);
  // The list view exists only while its tab is shown; on the player tab it is null.
  EXPECT_NE(state().station_list(), nullptr);
  expect_at_rest(*this, Tab::Stations);
}

TEST_F(RootTest, OpensOnThePlayerTabWithASavedStation) {
  open([](settings::Settings& s) {
    // A saved station URL makes the root open on the player tab.
    s.last_station_url = std::string(station::DEFAULT_STATION_URL);
  });
  EXPECT_EQ(state().tab(), Tab::Player);
  EXPECT_EQ(state().station_list(), nullptr);
  EXPECT_TRUE(engine->plays.empty());  // selected as paused
  expect_at_rest(*this, Tab::Player);
}

TEST_F(RootTest, ShowingTheShownTabChangesNothing) {
  open();
  ASSERT_EQ(state().tab(), Tab::Stations);
  // The list's entity id identifies the view instance, so an unchanged id shows that the view was
  // not rebuilt.
  const auto list = state().station_list()->id();
  // The button and set_tab are both tried, each while the stations tab is already shown.
  w.click("tab-stations");
  settle();
  root->update(app.cx(), [](Root& r, gui::Context<Root>& cx) { r.set_tab(Tab::Stations, cx); });
  settle();
  EXPECT_EQ(state().transition(), 0u);
  EXPECT_EQ(state().station_list()->id(), list);
  EXPECT_FALSE(w.frame_pending());
}

TEST_F(RootTest, TheTabButtonsSwitchTabsAndMakeAndDropTheirViews) {
  open();
  w.click("tab-settings");
  settle();
  EXPECT_EQ(state().tab(), Tab::Settings);
  // Each tab's view is made when the tab is entered and set to null when the tab is left.
  EXPECT_NE(state().settings_view(), nullptr);
  EXPECT_EQ(state().station_list(), nullptr);
  w.click("tab-player");
  settle();
  EXPECT_EQ(state().tab(), Tab::Player);
  EXPECT_EQ(state().settings_view(), nullptr);
  // With no station chosen, the player tab shows its empty state.
  EXPECT_TRUE(w.has("empty-state"));
}

TEST_F(RootTest, ChoosingAStationPlaysItAndSlidesThePlayerTabInFromTheLeft) {
  open();
  // While the search is empty, row 0 holds no station (the escape test asserts it is null for the
  // favourites' header), so the first station sits at index 1.
  const station::Station& first = *state().station_list()->read(app.cx()).rows.at(1);
  const gui::ElementId row = gui::ElementId(std::string(first.url)).child("Favorites");
  w.click(row);
  // No tick follows here, so no frame has been drawn and the next tick is the slide's first.
  app.run_until_parked();
  ASSERT_EQ(engine->plays, std::vector<std::string>{std::string(first.url)});
  EXPECT_EQ(state().tab(), Tab::Player);
  EXPECT_EQ(state().previous_tab(), Tab::Stations);
  EXPECT_EQ(state().transition(), 1u);
  // The clock has not moved since the click, so this frame shows the slide at progress 0.
  w.tick();
  // The first frame of the slide: 36 to the left of its place, transparent.
  EXPECT_NEAR(w.bounds("content").origin.x, -36, 0.5);
  EXPECT_NEAR(w.element("content").opacity, 0, 0.05);
  finish_animations();
  // After a full second the content is back at x 0 and the thumb sits on the player button.
  EXPECT_FLOAT_EQ(w.bounds("content").origin.x, 0);
  EXPECT_FLOAT_EQ(w.bounds("tab-thumb").origin.x, w.bounds("tab-player").origin.x);
}

TEST_F(RootTest, AStationStartedFromElsewhereShowsThePlayerTab) {
  open();
  set_tab(Tab::Settings);
  // This station is not chosen through the list; playing it while the settings tab is shown still
  // switches to the player tab.
  play(station::sorted::SORTED[3]);
  EXPECT_EQ(state().tab(), Tab::Player);
  EXPECT_EQ(state().previous_tab(), Tab::Settings);
}

TEST_F(RootTest, TheListKeepsItsScrollOffsetAcrossLeavingAndComingBack) {
  open();
  // A wheel delta of -400 scrolls down, and offsets grow more negative as the content moves up.
  w.wheel("stations", gui::ScrollDelta{{0, -400}});
  settle();
  const gui::Bounds before = w.bounds("stations");
  const float offset = state().station_list()->read(app.cx()).scroll_area.handle.offset().y;
  // This makes sure the list really scrolled, so the later equality cannot pass trivially at 0.
  ASSERT_LT(offset, -100);
  const auto first_list = state().station_list()->id();
  // Leaving the tab drops the list view; coming back builds a new one, which has to restore the
  // old offset.
  set_tab(Tab::Player);
  set_tab(Tab::Stations);
  finish_animations();
  EXPECT_NE(state().station_list()->id(), first_list);  // a new list and monitor
  EXPECT_FLOAT_EQ(state().station_list()->read(app.cx()).scroll_area.handle.offset().y, offset);
  // Equal bounds show that the rebuilt list is laid out in the same place once the slide is over.
  EXPECT_EQ(w.bounds("stations"), before);
}

TEST_F(RootTest, FocusSearchOpensTheStationsTabWithTheFieldFocused) {
  open([](settings::Settings& s) {
    s.last_station_url = std::string(station::DEFAULT_STATION_URL);
  });
  ASSERT_EQ(state().tab(), Tab::Player);
  // ctrl-f is handled on the player tab even though no search field exists there yet.
  EXPECT_EQ(w.key("ctrl-f"), gui::KeyOutcome::Handled);
  settle();
  ASSERT_EQ(state().tab(), Tab::Stations);
  // The tab changed from Player to Stations, which is one transition.
  EXPECT_EQ(state().transition(), 1u);
  const auto& field = state().station_list()->read(app.cx()).search.read(app.cx());
  EXPECT_TRUE(w.window().interaction().is_focused(field.focus_handle));
  // Another tab change gives the focus back to the root.
  EXPECT_EQ(w.key("ctrl-3"), gui::KeyOutcome::Handled);
  settle();
  EXPECT_TRUE(w.window().interaction().is_focused(state().focus_handle()));
  // With the root focused, escape is handled by the root and ends on the player tab.
  EXPECT_EQ(w.key("escape"), gui::KeyOutcome::Handled);
  settle();
  EXPECT_EQ(state().tab(), Tab::Player);
}

// A row's menu takes the keys while it is open: escape closes it alone, the focus goes back
// where it was, and the next escape does what it did before.
TEST_F(RootTest, EscapeWithARowsMenuOpenClosesOnlyTheMenu) {
  // A search query makes the list open filtered with text in the field, and escape must leave that
  // text intact while a menu is open.
  open([](settings::Settings& s) { s.search_query = "radio"; });
  ASSERT_EQ(state().tab(), Tab::Stations);
  const station_list::StationList& list = state().station_list()->read(app.cx());
  const gui::FocusHandle field = list.search.read(app.cx()).focus_handle;
  // Focuses `focused`, opens a row's menu with a right press, then checks that one escape closes
  // only the menu: the tab, the query and the focus stay the same.
  const auto escape_closes_the_menu = [&](const gui::ElementId& row,
                                          const gui::FocusHandle& focused) {
    // The query is taken before the menu opens, so it can be compared after the escape.
    const std::string query = *list.search.read(app.cx()).content;
    // The focus is set explicitly, so the test decides where it must return.
    w.window().interaction().focus(focused);
    settle();
    w.right_press(row);
    settle();
    ASSERT_TRUE(w.has("station-menu"));
    EXPECT_EQ(w.key("escape"), gui::KeyOutcome::Handled);
    settle();
    EXPECT_FALSE(w.has("station-menu"));
    EXPECT_EQ(state().tab(), Tab::Stations);
    EXPECT_EQ(*list.search.read(app.cx()).content, query);
    EXPECT_TRUE(w.window().interaction().is_focused(focused));
  };
  {
    SCOPED_TRACE("the field has the focus");
    // While the list is filtered, row 0 is a station listed under "All stations".
    escape_closes_the_menu(station_list::row_id(*list.rows.at(0), "All stations"), field);
    EXPECT_EQ(w.key("escape"), gui::KeyOutcome::Handled);  // the field's own: it empties
    settle();
    EXPECT_EQ(*list.search.read(app.cx()).content, "");
  }
  {
    SCOPED_TRACE("the root has the focus");
    ASSERT_EQ(list.rows.at(0), nullptr);  // the favourites' header, now that the field is empty
    // With the header at row 0, row 1 is the first favourite.
    escape_closes_the_menu(station_list::row_id(*list.rows.at(1), "Favorites"),
                           state().focus_handle());
    // With the menu gone, escape reaches the root and, as in the focus test, switches to the
    // player tab.
    EXPECT_EQ(w.key("escape"), gui::KeyOutcome::Handled);
    settle();
    EXPECT_EQ(state().tab(), Tab::Player);
  }
}

TEST_F(RootTest, SpaceAndFavouriteKeysActOnlyOnThePlayerTab) {
  open([](settings::Settings& s) {
    s.last_station_url = std::string(station::DEFAULT_STATION_URL);
  });
  const std::string url(station::DEFAULT_STATION_URL);
  auto favorite = [&] {
    const auto& favs = app.cx().global<settings::Settings>().favorite_station_urls;
    return std::find(favs.begin(), favs.end(), url) != favs.end();
  };
  // The favourite status is read rather than assumed, so the test holds whichever way the defaults
  // set it.
  const bool was_favorite = favorite();
  // Space starts the station that was selected as paused: one play.
  EXPECT_EQ(w.key("space"), gui::KeyOutcome::Handled);
  settle();
  EXPECT_EQ(engine->plays.size(), 1u);
  // ctrl-d toggles the favourite, so the status flips.
  EXPECT_EQ(w.key("ctrl-d"), gui::KeyOutcome::Handled);
  settle();
  EXPECT_NE(favorite(), was_favorite);

  set_tab(Tab::Settings);
  // The outcomes are not checked here, only that the player and the favourites are left untouched.
  w.key("space");
  w.key("ctrl-d");
  settle();
  EXPECT_EQ(engine->plays.size(), 1u);
  EXPECT_EQ(engine->stops, 0);
  // The favourite is still flipped from the toggle made on the player tab, so the settings tab did
  // not toggle it back.
  EXPECT_NE(favorite(), was_favorite);
}

TEST_F(RootTest, TheUpdateDotShowsOutsideTheSettingsTabWhileChecksAreOn) {
  // Each case sets the update-check switch, the newer version found and the tab, then expects the
  // dot or its absence.
  struct Case {
    const char* name;
    bool checks;
    std::optional<std::string> newer;
    Tab tab;
    bool dot;
  };
  const Case cases[] = {
      {"newer, player tab", true, "0.7.0", Tab::Player, true},
      {"newer, stations tab", true, "0.7.0", Tab::Stations, true},
      {"newer, settings tab", true, "0.7.0", Tab::Settings, false},
      {"checks off", false, "0.7.0", Tab::Player, false},
      {"nothing newer", true, std::nullopt, Tab::Player, false},
  };
  // All cases share one window, and every global that a case depends on is set again in each
  // iteration.
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.cx().global_mut<settings::Settings>().check_for_updates = c.checks;
    // UpdateCheck holds the newer version, or nullopt when none was found.
    app.cx().set_global(update_check::UpdateCheck{c.newer});
    set_tab(c.tab);
    // The last case stays on the player tab of the case before it, and set_tab on the shown tab
    // renders nothing, so this refresh forces a render with the new globals.
    app.cx().refresh_all_windows();
    settle();
    EXPECT_EQ(w.has("update-dot"), c.dot);
  }
}

TEST_F(RootTest, TheTitleBarBackgroundFollowsTheTabAndTheTheme) {
  struct Case {
    const char* theme;
    Tab tab;
    bool solid;
    bool gradient;
  };
  // The cases rely on the first bundled theme being light and the last one dark, and the asserts
  // check that order.
  const std::string light = theme::BUNDLED_THEMES[0].name;
  const std::string dark = theme::BUNDLED_THEMES[theme::BUNDLED_THEMES.size() - 1].name;
  ASSERT_FALSE(theme::BUNDLED_THEMES[0].theme.is_dark);
  ASSERT_TRUE(theme::BUNDLED_THEMES[theme::BUNDLED_THEMES.size() - 1].theme.is_dark);
  // On the player tab the bar has no solid background and gets a gradient only in the dark theme;
  // on the other tabs the bar is filled with the theme's background.
  const Case cases[] = {
      {light.c_str(), Tab::Player, false, false},
      {dark.c_str(), Tab::Player, false, true},
      {light.c_str(), Tab::Stations, true, false},
      {dark.c_str(), Tab::Settings, true, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + " " + std::string(tab_name(c.tab)));
    app.cx().global_mut<settings::Settings>().theme = c.theme;
    set_tab(c.tab);
    app.cx().refresh_all_windows();
    settle();
    const gui::ElementRecord& bar = w.element("title-bar");
    // A background counts as solid only when it is present and not transparent.
    EXPECT_EQ(bar.background.has_value() && !bar.background->transparent(), c.solid);
    if (c.solid) {
      EXPECT_EQ(bar.background->color, theme::BundledTheme::selected(c.theme).theme.background);
    }
    EXPECT_EQ(w.has("title-gradient"), c.gradient);
  }
}

TEST_F(RootTest, PlayerNotificationsLeaveTheStationsTabUnrendered) {
  open();
  const gui::EntityId list = state().station_list()->id();
  // This is the tree from the list's last render; a new render would replace it.
  const auto tree = w.window().cached_view(list)->tree;
  ASSERT_NE(tree, nullptr);
  // The player changes, but not which station plays.
  player->update(app.cx(),
                 [](player::RadioPlayer&, gui::Context<player::RadioPlayer>& cx) { cx.notify(); });
  settle();
  // More than one frame drawn shows that the window did redraw after the notify, so the unchanged
  // tree means the list was skipped, not that nothing was drawn.
  EXPECT_GT(w.frames_drawn(), 1);
  EXPECT_EQ(w.window().cached_view(list)->tree, tree);
}

TEST_F(RootTest, AThemeBlendPresentsTheWholeWindowInEachFrame) {
  open();
  const std::string dark = theme::BUNDLED_THEMES[theme::BUNDLED_THEMES.size() - 1].name;
  // A Morph starting now from the current theme, followed by a switch to the dark theme, makes the
  // next frames blend between the two.
  app.cx().set_global(theme::Morph{app.cx().now(), theme::Theme::current(app.cx()).theme});
  settings::Settings::update(app.cx(), [&dark](settings::Settings& s) { s.theme = dark; });
  for (int frame = 0; frame < 3; ++frame) {
    settle(100ms);
    // Every one of the three frames, 100ms apart, damages the whole 350×566 window.
    EXPECT_EQ(w.window().damage(), QRegion(0, 0, 350, 566));
  }
}

// `over` painted with `color` at `opacity` times its own alpha, in 8-bit channels.
QColor blended(gui::Hsla over, gui::Hsla color, float opacity) {
  // Only the painted colour's alpha, scaled by opacity, takes part; the underlay counts as opaque.
  // Each channel is under·(1−a)+above·a, scaled to 255 and rounded; for example under 1, above 0
  // and a 0.5 give lround(127.5) = 128.
  const gui::Rgba b = over.to_rgba(), c = color.to_rgba();
  const float a = c.a * opacity;
  auto mix = [a](float under, float above) {
    return static_cast<int>(std::lround(255 * (under * (1 - a) + above * a)));
  };
  return QColor(mix(b.r, c.r), mix(b.g, c.g), mix(b.b, c.b));
}

TEST_F(RootTest, ARowWhoseProbeRunsShowsItsBarPulsingOnScreen) {
  // The probes go through a proxy that holds FM4's and refuses the others at once.
  const station::Station& fm4 =
      *std::find_if(station::STATIONS.begin(), station::STATIONS.end(),
                    [](const station::Station& s) { return s.name == "FM4"; });
  // The proxy route below is keyed by this host, so the URL is pinned here.
  ASSERT_EQ(fm4.url, "https://orf-live.ors-shoutcast.at/fm4-q2a");
  test_support::HttpServer proxy;
  proxy.route("orf-live.ors-shoutcast.at:443", test_support::Reply::no_answer());
  // This ScopedEnv is built after the fixture's own, so the player created in open() sees this
  // proxy.
  test_support::ScopedEnv through{"ALL_PROXY", proxy.origin()};
  gui::testing::PresentedScreen screen{w};
  // With FM4 as the only favourite, its row is listed under Favorites.
  open([&](settings::Settings& s) { s.favorite_station_urls = {std::string(fm4.url)}; });
  ASSERT_EQ(state().tab(), Tab::Stations);
  settle(250ms);  // the list has told its monitor what is on screen
  // From here on nothing waits for the held probe: the clock moves frame by frame.
  const auto frame = [&](gui::Duration by) {
    app.clock().advance(by);
    app.run_ready();
    w.tick();
  };
  frame(300ms);  // the monitor's poll starts the probes
  // The proxy is given up to 5s of real time to see the first probe.
  ASSERT_TRUE(proxy.wait_for_requests(1, 5s));

  // The loading bar is a child of the row's element id.
  const gui::ElementId loading = station_list::row_id(fm4, "Favorites").child("loading");
  const theme::Theme& theme = theme::Theme::current(app.cx()).theme;
  std::vector<float> opacities;
  std::set<QRgb> shades;
  // Sixteen frames 110ms apart, about 1.76s, sample the pulse at many different phases.
  for (int i = 0; i < 16; ++i) {
    frame(110ms);
    SCOPED_TRACE(i);
    ASSERT_TRUE(w.has(loading));
    const gui::ElementRecord& line = w.element(loading);
    opacities.push_back(line.opacity);
    // The sample point is half the placeholder width computed for the name "FM4" in from the bar's
    // left edge, at the line's vertical centre.
    const QPoint bar(
        static_cast<int>(line.bounds.left() + station_list::placeholder_width("FM4") / 2),
        static_cast<int>(line.bounds.center().y));
    // The expected colour is the logo background over the window background at the element's
    // recorded opacity.
    const QColor expected = blended(theme.background, theme.logo_background, line.opacity);
    const QColor shown = screen.pixel(bar);
    // A tolerance of 1 per channel covers rounding.
    EXPECT_NEAR(shown.red(), expected.red(), 1);
    EXPECT_NEAR(shown.green(), expected.green(), 1);
    EXPECT_NEAR(shown.blue(), expected.blue(), 1);
    shades.insert(shown.rgb());
    // The point 80 to the right must show the plain background, which is what opacity 0 gives.
    const QPoint beside(bar.x() + 80, bar.y());
    EXPECT_EQ(screen.pixel(beside), blended(theme.background, theme.logo_background, 0));
  }
  // The frames went through the whole pulse, and the screen with them.
  EXPECT_LT(*std::min_element(opacities.begin(), opacities.end()), 0.45f);
  EXPECT_GT(*std::max_element(opacities.begin(), opacities.end()), 0.95f);
  EXPECT_GE(shades.size(), 5u);
}

TEST(ThumbFrame, StretchesWithSpeedButNeverBeyondItsLimit) {
  for (Tab from : {Tab::Player, Tab::Stations, Tab::Settings})
    for (Tab to : {Tab::Player, Tab::Stations, Tab::Settings})
      for (int i = 0; i <= 600; ++i) {
        // 601 progress values from 0 to 1 are tried for each of the nine from/to pairs, including
        // a tab to itself.
        const ThumbFrame f = thumb_frame(from, to, i / 600.0f);
        // The stretch is the width beyond the rest width of 44.
        const float stretch = f.width - 44;
        ASSERT_GE(stretch, 0);
        ASSERT_LE(stretch, THUMB_MAX_STRETCH);
        // Height starts at 26 and loses a quarter of the stretch; a stretch of 8, for example,
        // gives 24.
        ASSERT_FLOAT_EQ(f.height, 26 - stretch / 4);
      }
  // At rest on the target: no stretch, 3 of padding plus 46 per segment.
  const ThumbFrame rest = thumb_frame(Tab::Player, Tab::Settings, 1);
  // Settings is two segments from the left: 3 + 2 × 46 = 95.
  EXPECT_FLOAT_EQ(rest.left, 3 + 92);
  EXPECT_FLOAT_EQ(rest.width, 44);
  // The longest jump moves fast enough to reach the limit.
  float widest = 0;
  for (int i = 0; i <= 600; ++i)
    widest = std::max(widest, thumb_frame(Tab::Player, Tab::Settings, i / 600.0f).width - 44);
  EXPECT_FLOAT_EQ(widest, THUMB_MAX_STRETCH);
}

}  // namespace
}  // namespace halcyra::ui
