/*
 * Checks the station list that the fixture draws: how its rows follow the favourite, recent and
 * all-stations sections and the search text, how the search field saves, clears, clips and scrolls
 * its text, and how row clicks, the row menu and logo loading behave. Each test calls open,
 * optionally changing the settings first, then uses type and settle to let tasks and timers run
 * and draw a frame before it looks at the window or at the list's state. Rows are compared as
 * vectors of catalogue pointers, with a null pointer where a section header sits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gui/elements/color.h"
#include "list_fixture.h"
#include "ui/station_list/sections.h"
#include "ui/text_input/actions.h"

namespace halcyra::ui::station_list::testing {
namespace {

using Rows = std::vector<const station::Station*>;

// The catalogue rows of the default favourites, in display order.
Rows default_favorites() {
  // Walks the sorted catalogue and keeps the stations whose URL is among the default favourites,
  // so the result follows catalogue order rather than the order of the settings' set.
  const auto favorites = settings::Settings::defaults().favorite_station_urls;
  Rows found;
  for (const station::Station* s : station::sorted::SORTED)
    if (favorites.contains(std::string(s->url))) found.push_back(s);
  return found;
}

Rows all_stations() {
  return Rows(station::sorted::SORTED.begin(), station::sorted::SORTED.end());
}

Rows concat(std::initializer_list<Rows> parts) {
  Rows joined;
  for (const Rows& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A single null entry, which is how the rows vector marks a section header.
const Rows HEADER{nullptr};

using StationListTest = ListFixture;

// Each case reopens the list from its own recents and search text. With no search there are
// headers and sections; a recent station adds a third section between the favourites and the full
// list. Text made only of spaces, including U+3000 and U+00A0, counts as no search. A search drops
// every header and section, recents included, and lists only the matches.
TEST_F(StationListTest, RowsFollowTheSectionsAndTheSearchText) {
  const station::Station& recent = sorted_at(0);
  struct Case {
    const char* name;
    std::vector<std::string> recents;
    std::string search;
    Rows expected;
  };
  const Case cases[] = {
      {"defaults", {}, "", concat({HEADER, default_favorites(), HEADER, all_stations()})},
      {"with a recent station",
       {std::string(recent.url)},
       "",
       concat({HEADER, default_favorites(), HEADER, {&recent}, HEADER, all_stations()})},
      {"spaces only count as no search",
       {},
       "   ",
       concat({HEADER, default_favorites(), HEADER, all_stations()})},
      {"so do ideographic and no-break spaces",
       {},
       "\u3000\u00a0",
       concat({HEADER, default_favorites(), HEADER, all_stations()})},
      {"a search lists the matches alone",
       {std::string(recent.url)},
       "austria",
       {&named("FM4"), &named("Hitradio Ö3"), &named("Radio Wien")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous tab so that each case builds a new list from the settings that prepare
    // writes; the player is kept, since open creates it only once.
    tab.reset();
    open([&](settings::Settings& s) {
      s.recent_station_urls = c.recents;
      s.search_query = c.search;
    });
    EXPECT_EQ(rows(), c.expected);
    EXPECT_EQ(w.window().element("stations") != nullptr, true);
  }
}

// The first default favourite appears under Favorites and again under All stations, so rows must
// hold it twice. The second copy is not drawn, yet entry_bounds still gives its position, which
// must lie below the first.
TEST_F(StationListTest, TheSameStationInTwoSectionsHasTwoRowsAndHeadersArePadded) {
  const station::Station& favorite = *default_favorites().front();
  open([&](settings::Settings& s) { s.recent_station_urls = {std::string(sorted_at(0).url)}; });
  ASSERT_TRUE(w.has(row_id(favorite, FAVORITES_TITLE)));
  EXPECT_FALSE(w.has(row_id(favorite, RECENT_TITLE)));
  // Its "All stations" row lies below the visible list, where rows are not drawn.
  EXPECT_FALSE(w.has(row_id(favorite, ALL_STATIONS_TITLE)));
  std::vector<std::size_t> children;
  for (std::size_t i = 0; i < rows().size(); ++i)
    if (rows()[i] == &favorite) children.push_back(i);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_LT(state().entry_bounds(children[0])->top(), state().entry_bounds(children[1])->top());

  // The first header sits 6 below the list's top padding of 4, the others 22 below the gap.
  const gui::Bounds list = w.bounds("stations");
  const gui::Bounds first_row = w.bounds(row_id(favorite, FAVORITES_TITLE));
  const gui::Bounds recent_row = w.bounds(row_id(sorted_at(0), RECENT_TITLE));
  const gui::Bounds last_favorite = w.bounds(row_id(*default_favorites().back(), FAVORITES_TITLE));
  // The header's own text height: the first row's distance from the list's top, less the padding
  // of 4, the 6 above the header and the 6 below it. If the first row starts 36 below the list,
  // this gives 20 and the expected gap between sections is 6 + 22 + 20 + 6 = 54.
  const float header_text = first_row.top() - list.top() - 4 - 6 - 6;  // minus the gap
  EXPECT_GT(header_text, 8);
  EXPECT_NEAR(recent_row.top() - last_favorite.bottom(), 6 + 22 + header_text + 6, 0.5);
}

// The list is scrolled first so that the return to offset 0 can be seen. A single type call must
// store the text in the settings and in the file and filter the rows. FM4, which matches "austria"
// alone, is not among the matches for "radio austria".
TEST_F(StationListTest, TypingSavesTheTextScrollsToTheTopAndFiltersAtOnce) {
  open();
  scroll.set_offset({0, -300});
  settle();
  ASSERT_EQ(scroll.offset().y, -300);
  type("radio austria");
  EXPECT_EQ(scroll.offset(), (gui::Point{0, 0}));
  EXPECT_EQ(settings().search_query, "radio austria");
  ASSERT_TRUE(saved_file());
  EXPECT_EQ(saved_file()->search_query, "radio austria");
  EXPECT_EQ(rows(), (Rows{&named("Hitradio Ö3"), &named("Radio Wien")}));
  // Only rows that stay in the list are drawn.
  EXPECT_TRUE(w.has(row_id(named("Radio Wien"), ALL_STATIONS_TITLE)));
  EXPECT_FALSE(w.has(row_id(named("FM4"), ALL_STATIONS_TITLE)));
}

// Three rows fit without a scroll bar. After clearing there are more than 195 rows, and the bar
// and the bottom fade must appear without any scrolling, once the rows' timer has run.
TEST_F(StationListTest, ClearingTheSearchShowsTheScrollBarAndBottomFadeWithoutScrolling) {
  open([](settings::Settings& s) { s.search_query = "austria"; });
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_FALSE(w.has("scrollbar"));
  type("");
  ASSERT_GT(rows().size(), 195u);
  // The refresh of the rows' tick, without any scrolling.
  settle(250ms);
  settle();
  EXPECT_TRUE(w.has("scrollbar"));
  EXPECT_NEAR(w.element("scroll-fade-bottom").background->gradient->from.color.a,
              theme::Theme::current(app.cx()).theme.background.a, 1e-5)
      << "the bottom fade at full strength";
}

// The tab is dropped and pending work drained before reopening. The new list must start with the
// search text "radio", the same filtered rows, and the scroll offset of -40 that was set before it
// was dropped.
TEST_F(StationListTest, ANewListStartsWithTheSavedTextAndScrollOffset) {
  open();
  type("radio");
  scroll.set_offset({0, -40});
  settle();
  const Rows before = rows();
  tab.reset();
  app.run_until_parked();
  open();
  EXPECT_EQ(*state().search.read(app.cx()).content, "radio");
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(scroll.offset().y, -40);
}

TEST_F(StationListTest, ASearchWithoutMatchesShowsTheEmptyStateQuotingTheTrimmedText) {
  open();
  EXPECT_FALSE(w.has("empty-title"));
  // Surrounding spaces are trimmed before the text is quoted in the empty-state title.
  type("  zzqx  ");
  EXPECT_TRUE(rows().empty());
  ASSERT_TRUE(w.has("empty-title"));
  EXPECT_EQ(w.element("empty-title").text, "No Results for \u201czzqx\u201d");
  type("");
  EXPECT_FALSE(w.has("empty-title"));
}

// The clear button shows even for a single space. The loop clears once with the field unfocused
// and once focused. Either way the text, the saved query and the button go away, the rows return
// to two headers, five default favourites, a header and the whole catalogue, and the field's focus
// is left as it was.
TEST_F(StationListTest, TheClearButtonShowsForAnyTextAndEmptiesTheFieldKeepingTheFocus) {
  open();
  EXPECT_FALSE(w.has("clear-search"));
  type(" ");
  ASSERT_TRUE(w.has("clear-search"));
  type("fm4");
  EXPECT_EQ(rows().size(), 1u);
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    if (focused) {
      type("fm4");
      w.window().interaction().focus(state().search.read(app.cx()).focus_handle);
      settle();
    }
    w.click("clear-search");
    settle();
    EXPECT_EQ(*state().search.read(app.cx()).content, "");
    EXPECT_EQ(settings().search_query, "");
    EXPECT_FALSE(w.has("clear-search"));
    EXPECT_EQ(rows().size(), 1 + 5 + 1 + station::STATION_COUNT);
    EXPECT_EQ(w.window().interaction().is_focused(state().search.read(app.cx()).focus_handle),
              focused);
  }
}

// A query wider than the field is cut at the field's box: the clear button, the pill's
// border and what lies beyond look as they do with a one-letter query.
TEST_F(StationListTest, ALongQueryIsClippedAtTheField) {
  open();
  // Crops the window's image from 2 px left of the clear button to the right edge, with 4 px above
  // and below the button, so that any text spilling past the field would change the pixels.
  const auto right_of_field = [&] {
    settle();
    const gui::Bounds clear = w.bounds("clear-search");
    const int from = int(clear.left()) - 2;
    const QImage image = w.driver().image();
    return image.copy(from, int(clear.top()) - 4, image.width() - from, int(clear.size.height) + 8);
  };
  type("W");
  const QImage short_query = right_of_field();
  type(std::string(120, 'W'));
  // The laid-out text is wider than the whole 350-wide window, so only clipping can keep the crop
  // identical to the one-letter crop.
  ASSERT_GT(state().search.read(app.cx()).last_layout->width(), 350.0f);
  EXPECT_EQ(right_of_field(), short_query);
}

// Typing past the field's width scrolls its line: the caret stays inside the field's box,
// and Home shows the start again.
TEST_F(StationListTest, TypingALongQueryKeepsTheCaretInTheField) {
  // Binds the text input's keys so that the key presses below reach the focused field as typing
  // and as Home.
  text_input::bind_keys(app.cx());
  open();
  w.window().interaction().focus(state().search.read(app.cx()).focus_handle);
  settle();
  const theme::Theme theme = theme::Theme::current(app.cx()).theme;
  const QColor caret = gui::to_qcolor(theme.accent);
  const QColor field = gui::to_qcolor(theme.field_background);
  const auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  // The columns about the box that the caret covers for the most part, top to bottom.
  const auto caret_columns = [&] {
    const QRect box = gui::testing::pixels_of(w.bounds("search-box"));
    const QImage image = w.driver().image();
    std::vector<int> columns;
    for (int x = box.left() - 30; x <= box.right() + 30; ++x) {
      bool whole = true;
      for (int y = box.top(); y <= box.bottom() && whole; ++y)
        whole = distance(image.pixelColor(x, y), caret) < distance(image.pixelColor(x, y), field);
      if (whole) columns.push_back(x);
    }
    return columns;
  };
  // Types 80 letters, cycling a to z, and after each one checks that the caret lies within the
  // search box's current bounds.
  for (int i = 0; i < 80; ++i) {
    const std::string letter(1, static_cast<char>('a' + i % 26));
    ASSERT_EQ(w.key(letter, letter), gui::KeyOutcome::Typed);
    settle();
    const gui::Bounds box = w.bounds("search-box");  // narrower once the clear button shows
    const std::vector<int> caret = caret_columns();
    ASSERT_FALSE(caret.empty()) << i;
    EXPECT_GE(caret.front(), static_cast<int>(box.left())) << i;
    EXPECT_LT(caret.back(), static_cast<int>(box.right())) << i;
  }
  ASSERT_EQ(state().search.read(app.cx()).content->size(), 80u);
  const gui::Bounds box = w.bounds("search-box");
  // After 80 letters the caret sits within 4 px of the box's right edge; Home must bring it back
  // to within 1 px of the left edge.
  EXPECT_GT(caret_columns().front(), static_cast<int>(box.right()) - 4);
  EXPECT_EQ(w.key("home"), gui::KeyOutcome::Handled);
  settle();
  EXPECT_LE(caret_columns().front(), static_cast<int>(box.left()) + 1);
}

TEST_F(StationListTest, ThePillBorderIsTheAccentOnlyWhileTheFieldHasTheFocus) {
  open();
  const theme::Theme theme = theme::Theme::current(app.cx()).theme;
  ASSERT_NE(theme.accent, theme.border);
  EXPECT_EQ(w.element("search-pill").border_color, theme.border);
  w.window().interaction().focus(state().search.read(app.cx()).focus_handle);
  // Focusing alone does not redraw the list, so the list is notified to render the border again.
  list().update(app.cx(), [](StationList&, gui::Context<StationList>& cx) { cx.notify(); });
  settle();
  EXPECT_EQ(w.element("search-pill").border_color, theme.accent);
}

// Both clicks must be reported in order, and a left click must not open the row menu.
TEST_F(StationListTest, AClickOnARowSelectsItsStation) {
  open();
  const station::Station& first = *default_favorites().front();
  const station::Station& listed = sorted_at(1);
  w.click(row_id(first, FAVORITES_TITLE));
  settle();
  w.click(row_id(listed, ALL_STATIONS_TITLE));
  settle();
  EXPECT_EQ(tab->read(app.cx()).chosen, (Rows{&first, &listed}));
  EXPECT_FALSE(state().context_menu);
}

// The first catalogue station is not a default favourite. The first round adds it and the second
// removes it. Each time, the menu closes, the settings and the saved file agree, the Favorites row
// appears or goes away with it, and no station is selected by the menu click.
TEST_F(StationListTest, TheRowMenuTogglesTheFavoriteAndCloses) {
  open();
  const station::Station& station = sorted_at(0);
  const bool was_favorite = settings().favorite_station_urls.contains(std::string(station.url));
  ASSERT_FALSE(was_favorite);
  struct Step {
    const char* label;
    bool favorite_after;
  };
  for (const Step& step : {Step{"Add to Favorites", true}, Step{"Remove from Favorites", false}}) {
    SCOPED_TRACE(step.label);
    w.right_press(row_id(station, ALL_STATIONS_TITLE));
    settle();
    ASSERT_TRUE(w.has("toggle-favorite"));
    EXPECT_EQ(w.element("toggle-favorite").text, step.label);
    w.click("toggle-favorite");
    settle();
    EXPECT_FALSE(w.has("toggle-favorite"));
    EXPECT_FALSE(state().context_menu);
    EXPECT_EQ(settings().favorite_station_urls.contains(std::string(station.url)),
              step.favorite_after);
    ASSERT_TRUE(saved_file());
    EXPECT_EQ(saved_file()->favorite_station_urls, settings().favorite_station_urls);
    EXPECT_EQ(w.has(row_id(station, FAVORITES_TITLE)), step.favorite_after);
    EXPECT_TRUE(tab->read(app.cx()).chosen.empty());
  }
}

TEST_F(StationListTest, TheMenuOpensAtThePointerKeptInsideTheWindow) {
  open();
  const gui::ElementId row = row_id(sorted_at(0), ALL_STATIONS_TITLE);
  // The release after the right press is sent separately; the menu's origin must be exactly the
  // pointer's position.
  const gui::Point at{30, w.center(row).y};
  w.press(at, gui::MouseButton::Right);
  w.release(at, gui::MouseButton::Right);
  settle();
  ASSERT_TRUE(w.has("station-menu"));
  EXPECT_EQ(w.bounds("station-menu").origin, at);
  EXPECT_GE(w.bounds("station-menu").size.width, 180);

  // A menu opened at this corner would overflow the window. The right press here lands outside the
  // menu and on no row, so it only closes the menu.
  const gui::Point corner{345, 560};
  w.press(corner, gui::MouseButton::Right);  // outside the menu: closes it, no row there
  settle();
  EXPECT_FALSE(w.has("station-menu"));
  // Places the menu directly at the corner, so that the clamping seen below comes from the menu's
  // placement and not from any row.
  list().update(app.cx(), [&](StationList& l, gui::Context<StationList>& cx) {
    l.context_menu.emplace(&sorted_at(0), corner);
    cx.notify();
  });
  settle();
  const gui::Bounds menu = w.bounds("station-menu");
  // The menu must stay at least 8 px inside the right and bottom edges of the 350 by 566 window;
  // 0.01 allows for rounding.
  EXPECT_LE(menu.right(), 350 - 8 + 0.01);
  EXPECT_LE(menu.bottom(), 566 - 8 + 0.01);
}

TEST_F(StationListTest, APressOutsideTheMenuClosesItAndStillReachesTheRowsBeneath) {
  open();
  const gui::ElementId first = row_id(sorted_at(0), ALL_STATIONS_TITLE);
  const gui::ElementId third = row_id(sorted_at(2), ALL_STATIONS_TITLE);
  w.right_press(first);
  settle();
  ASSERT_TRUE(state().context_menu);
  // The menu's station becomes the third row's and its position becomes the centre of that row,
  // where the press was made.
  w.right_press(third);  // moves the menu to the other row
  settle();
  ASSERT_TRUE(state().context_menu);
  EXPECT_EQ(state().context_menu->first, &sorted_at(2));
  EXPECT_EQ(state().context_menu->second, w.center(third));

  const gui::ElementId favorite = row_id(*default_favorites().front(), FAVORITES_TITLE);
  w.click(favorite);  // a left click elsewhere closes the menu and selects the row
  settle();
  EXPECT_FALSE(state().context_menu);
  EXPECT_EQ(tab->read(app.cx()).chosen, (Rows{default_favorites().front()}));
}

// Only the rows in view ask for their logos; scrolled away, the others ask for theirs.
TEST_F(StationListTest, OnlyRowsInViewLoadTheirLogos) {
  // Logos are cached in a private folder, and every load goes to a proxy at port 9 so that it
  // fails at once. The fixture's pre-failed entries are cleared, so that the only entries left are
  // those the list asks for during this test.
  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  // Every load fails at once, which is all this test needs of it.
  test_support::ScopedEnv proxy{"ALL_PROXY", "http://127.0.0.1:9"};
  app.cx().default_global<images::Images>().entries.clear();
  // Every URL that has an entry, failed or not, counts as having been asked for.
  auto asked = [&] {
    std::set<std::string_view> urls;
    for (const auto& [url, entry] : app.cx().global<images::Images>().entries) urls.insert(url);
    return urls;
  };
  auto logos_in_view = [&] {
    std::set<std::string_view> urls;
    for (const station::Station* s : state().monitor.read(app.cx()).visible)
      if (s->logo) urls.insert(*s->logo);
    return urls;
  };
  open();
  // The first settle lets the visible-rows timer fire, and the second draws what that changed.
  settle(VISIBLE_ROWS_INTERVAL);
  settle();
  const std::set<std::string_view> first = logos_in_view();
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), state().rows.size());
  EXPECT_EQ(asked(), first);

  // After scrolling 2000 down, the earlier entries remain, so the URLs asked for must be the union
  // of both views and must have grown.
  scroll.set_offset({0, -2000});
  settle(VISIBLE_ROWS_INTERVAL);
  settle();
  const std::set<std::string_view> second = logos_in_view();
  ASSERT_FALSE(second.empty());
  std::set<std::string_view> both = first;
  both.insert(second.begin(), second.end());
  EXPECT_GT(both.size(), first.size());
  EXPECT_EQ(asked(), both);
}

}  // namespace
}  // namespace halcyra::ui::station_list::testing
