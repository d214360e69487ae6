#include <gtest/gtest.h>

#include <QColor>
#include <QRegion>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/elements/color.h"
#include "list_fixture.h"
#include "ui/station_list/sections.h"

namespace halcyra::ui::station_list::testing {
namespace {

using gui::testing::covers;
using gui::testing::pixels_of;
using gui::testing::with_antialiasing;

TEST(RowPieces, PlaceholderWidthFollowsTheNameBytes) {
  struct Case {
    std::string_view name;
    float width;
  };
  for (const Case& c :
       {Case{"FM4", 121}, Case{"Hitradio Ö3", 104}, Case{"", 80},
        Case{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr", 80}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeholder_width(c.name), c.width);
  }
  for (std::size_t n = 0; n < 200; ++n) {
    const float w = placeholder_width(std::string(n, 'x'));
    EXPECT_GE(w, 80);
    EXPECT_LE(w, 149);
  }
}

TEST(RowPieces, PulseStartsOpaqueAndDipsToFortyPercentHalfWay) {
  struct Case {
    float progress;
    float opacity;
  };
  for (const Case& c :
       {Case{0, 1}, Case{0.25f, 0.7f}, Case{0.5f, 0.4f}, Case{0.75f, 0.7f}, Case{1, 1}}) {
    SCOPED_TRACE(c.progress);
    EXPECT_NEAR(pulse_opacity(c.progress), c.opacity, 1e-5);
  }
}

using StationRowsTest = ListFixture;

// The stations with a row overlapping the list's viewport, measured on the last frame.
std::unordered_set<const station::Station*> on_screen(const StationList& list,
                                                      gui::testing::TestWindow& w) {
  const gui::Bounds view = w.element("stations").visible_bounds;
  std::unordered_set<const station::Station*> found;
  for (const station::Station* s : list.rows)
    for (std::string_view title : {FAVORITES_TITLE, RECENT_TITLE, ALL_STATIONS_TITLE})
      if (s && w.has(row_id(*s, title))) {
        const gui::Bounds row = w.bounds(row_id(*s, title));
        if (row.bottom() > view.top() && row.top() < view.bottom()) found.insert(s);
      }
  return found;
}

TEST_F(StationRowsTest, VisibleRowsReachTheMonitorEveryQuarterSecond) {
  open();
  settle(250ms);
  const auto visible = [&] { return state().monitor.read(app.cx()).visible; };
  const auto first_screen = on_screen(state(), w);
  ASSERT_GT(first_screen.size(), 3u);
  EXPECT_LT(first_screen.size(), 20u);
  EXPECT_EQ(visible(), first_screen);

  scroll.set_offset({0, -1200});
  app.advance(200ms);
  app.run_until_parked();
  EXPECT_EQ(visible(), first_screen);  // the next tick has not come yet
  settle(50ms);                        // the tick re-renders the list at the new offset
  EXPECT_EQ(state().scroll_area.last_offset.y, -1200);
  settle(250ms);
  const auto scrolled = on_screen(state(), w);
  EXPECT_EQ(visible(), scrolled);
  for (const station::Station* s : first_screen) EXPECT_FALSE(scrolled.contains(s));
}

TEST_F(StationRowsTest, ARowOnlyTouchingTheTopEdgeIsNotVisible) {
  open();
  settle();
  const std::size_t index = 20;
  const gui::Bounds child = *state().entry_bounds(index);
  const gui::Bounds list = scroll.bounds();
  scroll.set_offset({0, -(child.bottom() - list.top())});
  settle(250ms);
  settle(250ms);
  const auto& visible = state().monitor.read(app.cx()).visible;
  EXPECT_FALSE(visible.contains(state().rows[index]));
  EXPECT_TRUE(visible.contains(state().rows[index + 1]));
}

// Only the entries within a screen of the visible part are built, each where a whole list
// would lay it out; wheel turns build those of the place they scroll to.
TEST_F(StationRowsTest, TheListBuildsTheEntriesNearTheViewInTheirPlaces) {
  open();
  settle();
  const auto children = [&] {
    std::size_t count = 0;
    while (scroll.bounds_for_child(count)) ++count;
    return count;
  };
  // The rows drawn in the last frame, each checked against the place of its entry.
  const auto drawn_in_place = [&] {
    std::size_t drawn = 0;
    const std::vector<const station::Station*>& rows = state().rows;
    for (std::size_t i = 0, in_all = 0; i < rows.size(); ++i) {
      in_all += !rows[i];
      if (!rows[i] || in_all < 2) continue;  // the first sections' rows, listed again below
      const gui::ElementId id = row_id(*rows[i], ALL_STATIONS_TITLE);
      if (!w.has(id)) continue;
      ++drawn;
      const gui::Bounds entry = *state().entry_bounds(i);
      EXPECT_NEAR(w.bounds(id).top(), entry.top() + scroll.offset().y, 0.01) << i;
      EXPECT_NEAR(w.bounds(id).size.height, entry.size.height, 0.01) << i;
      EXPECT_NEAR(w.bounds(id).size.width, entry.size.width, 0.01) << i;
    }
    return drawn;
  };
  ASSERT_GT(state().rows.size(), 195u);
  EXPECT_LT(children(), 40u);
  EXPECT_GT(drawn_in_place(), 3u);
  const gui::Point max_offset = scroll.max_offset();

  for (int turn = 0; turn < 30; ++turn) {
    w.wheel("stations", gui::ScrollDelta{{0, -120}});
    app.run_until_parked();
    ASSERT_TRUE(w.tick());
  }
  ASSERT_LT(scroll.offset().y, -2000);
  EXPECT_LT(children(), 40u);
  EXPECT_GT(drawn_in_place(), 3u);
  EXPECT_EQ(scroll.max_offset(), max_offset);
}

TEST_F(StationRowsTest, AWheelTurnReRendersTheListAtOnce) {
  open();
  settle();
  w.wheel("stations", gui::ScrollDelta{{0, -120}});
  app.run_until_parked();
  ASSERT_LT(scroll.offset().y, 0);
  EXPECT_TRUE(w.tick());
  EXPECT_EQ(state().scroll_area.last_offset, scroll.offset());
}

TEST_F(StationRowsTest, InViewProbesPulseOffScreenOnesStandStillAndResultsReplaceThem) {
  const station::Station& titled = sorted_at(0);
  const station::Station& silent = sorted_at(1);
  const station::Station& far = sorted_at(150);
  prober.answer_with(titled.url, "Artist - Song");
  open([](settings::Settings& s) { s.favorite_station_urls.clear(); });
  settle(250ms);  // in view now; the monitor's next poll comes at 500 ms
  // The monitor learns the visible set silently; the next render of the list shows it.
  list().update(app.cx(), [](StationList&, gui::Context<StationList>& cx) { cx.notify(); });
  w.tick();
  const gui::ElementId titled_row = row_id(titled, ALL_STATIONS_TITLE);
  const gui::ElementId far_row = row_id(far, ALL_STATIONS_TITLE);
  ASSERT_TRUE(w.has(titled_row.child("loading")));
  EXPECT_FALSE(w.has(far_row));  // below the visible list: not drawn at all
  const float loading_height = w.bounds(titled_row.child("loading")).size.height;
  EXPECT_EQ(loading_height, 15);
  // A seventh of a pulse later the visible bar has faded.
  app.advance(200ms);
  w.tick();
  EXPECT_NEAR(w.element(titled_row.child("loading")).opacity, pulse_opacity(1.0f / 7), 0.05);
  EXPECT_TRUE(w.frame_pending());

  settle(100ms);  // the poll probes the visible stations
  ASSERT_TRUE(w.has(titled_row.child("now-playing")));
  EXPECT_EQ(w.element(titled_row.child("now-playing")).text, "Artist - Song");
  EXPECT_EQ(w.element(titled_row.child("now-playing")).text_color,
            theme::Theme::current(app.cx()).theme.muted_foreground);
  const gui::ElementId silent_row = row_id(silent, ALL_STATIONS_TITLE);
  ASSERT_TRUE(w.has(silent_row.child("now-playing")));
  EXPECT_EQ(w.element(silent_row.child("now-playing")).text, " ");
  EXPECT_EQ(w.bounds(silent_row.child("now-playing")).size.height, loading_height);
  EXPECT_FALSE(w.has(silent_row.child("loading")));
  EXPECT_TRUE(state().monitor.read(app.cx()).is_loading(far));  // never probed
}

TEST_F(StationRowsTest, OnlyThePlayingStationsRowsHaveSlots) {
  const station::Station& favorite = *station::sorted::SORTED.rows()[0];
  open([&](settings::Settings& s) { s.favorite_station_urls = {std::string(favorite.url)}; });
  EXPECT_TRUE(state().equalizer_slots->empty());
  player->update(app.cx(), [&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) {
    p.play(favorite, cx);
  });
  settle();
  ASSERT_EQ(state().equalizer_slots->size(), 2u);  // under "Favorites" and "All stations"
  for (const gui::Bounds& slot : *state().equalizer_slots) {
    EXPECT_EQ(slot.size.width, 16);
    EXPECT_EQ(slot.size.height, 21);
  }
  const gui::Bounds fav_row = w.bounds(row_id(favorite, FAVORITES_TITLE));
  const gui::Bounds first_slot = state().equalizer_slots->front();
  EXPECT_LE(first_slot.right(), fav_row.right() - 6 + 0.01);
  EXPECT_GE(first_slot.top(), fav_row.top());

  player->update(app.cx(),
                 [](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) { p.stop(cx); });
  settle();
  EXPECT_TRUE(state().equalizer_slots->empty());  // current but not playing
}

TEST_F(StationRowsTest, TheOverlayPaintsTheLevelsIntoTheSlotsOnlyWhilePlaying) {
  const station::Station& favorite = *station::sorted::SORTED.rows()[0];
  open([&](settings::Settings& s) { s.favorite_station_urls = {std::string(favorite.url)}; });
  EXPECT_FALSE(w.frame_pending());  // nothing plays: no frames asked for
  player->update(app.cx(), [&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) {
    p.play(favorite, cx);
  });
  settle();
  ASSERT_EQ(state().equalizer_slots->size(), 2u);
  const QColor accent = gui::to_qcolor(theme::Theme::current(app.cx()).theme.accent);
  const auto is_accent = [&](gui::Point p) {
    const QColor c = w.driver().image().pixelColor(int(p.x), int(p.y));
    return std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40 &&
           std::abs(c.blue() - accent.blue()) < 40;
  };
  struct Case {
    float level;
    bool top_lit;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.level);
    for (auto& band : engine->status->bands) band.store(c.level);
    look();
    ASSERT_TRUE(w.tick());
    for (const gui::Bounds& slot : *state().equalizer_slots) {
      const float bar_x = slot.left() + 1;
      EXPECT_TRUE(is_accent({bar_x, slot.bottom() - 1}));  // the 12 % floor
      EXPECT_EQ(is_accent({bar_x, slot.top() + 2}), c.top_lit);
      EXPECT_FALSE(is_accent({slot.left() + 2.9f, slot.top() + 2}));  // between bars
    }
  }

  player->update(app.cx(),
                 [](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) { p.stop(cx); });
  settle(600ms);  // lets the visible rows' first probes finish, ending their pulses
  w.tick();
  EXPECT_TRUE(state().equalizer_slots->empty());
  EXPECT_FALSE(w.frame_pending());
}

// The overlay draws at the next frame when the levels changed and asks for nothing when they
// did not; it looks at them as often as the meter writes them while they move, seldom while
// they stand still.
TEST_F(StationRowsTest, BarsAreDrawnWhenTheLevelsChangeAndOnlyThen) {
  const station::Station& favorite = *station::sorted::SORTED.rows()[0];
  open([&](settings::Settings& s) { s.favorite_station_urls = {std::string(favorite.url)}; });
  player->update(app.cx(), [&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) {
    p.play(favorite, cx);
  });
  settle(600ms);  // lets the visible rows' first probes finish, ending their pulses
  ASSERT_EQ(state().equalizer_slots->size(), 2u);
  EXPECT_FALSE(w.frame_pending());  // the levels stood still since the start
  QRegion slots;
  for (const gui::Bounds& slot : *state().equalizer_slots)
    slots += with_antialiasing(pixels_of(slot));
  // A change after standing still is seen within the watch's interval.
  int drawn = w.frames_drawn();
  for (auto& band : engine->status->bands) band.store(0.9f);
  settle(EqualizerOverlay::WATCH_INTERVAL);
  EXPECT_EQ(w.frames_drawn(), drawn + 1);
  EXPECT_FALSE(w.window().damage().isEmpty());
  EXPECT_TRUE(covers(slots, w.window().damage()));
  for (float level : {0.2f, 0.6f, 0.4f}) {
    SCOPED_TRACE(level);
    for (auto& band : engine->status->bands) band.store(level);
    look();
    ASSERT_TRUE(w.frame_pending());
    ASSERT_TRUE(w.tick());
    EXPECT_FALSE(w.window().damage().isEmpty());
    EXPECT_TRUE(covers(slots, w.window().damage()));
    // The meter's next write left them as they were: nothing to draw, no frame asked for.
    look();
    EXPECT_FALSE(w.frame_pending());
  }
  // Standing still, they draw nothing and ask for no frames.
  drawn = w.frames_drawn();
  settle(EqualizerOverlay::STILL_AFTER + 1s);
  EXPECT_EQ(w.frames_drawn(), drawn);
  EXPECT_FALSE(w.frame_pending());
  for (auto& band : engine->status->bands) band.store(0.7f);
  settle(EqualizerOverlay::WATCH_INTERVAL);
  EXPECT_EQ(w.frames_drawn(), drawn + 1);
  EXPECT_TRUE(covers(slots, w.window().damage()));
}

TEST_F(StationRowsTest, AHoverPresentsTheRowsItLeftAndEnteredOnly) {
  open([](settings::Settings& s) { s.favorite_station_urls.clear(); });
  settle(600ms);
  const gui::Bounds first = w.bounds(row_id(sorted_at(0), ALL_STATIONS_TITLE));
  const gui::Bounds second = w.bounds(row_id(sorted_at(1), ALL_STATIONS_TITLE));
  const gui::Bounds third = w.bounds(row_id(sorted_at(2), ALL_STATIONS_TITLE));
  w.hover(row_id(sorted_at(0), ALL_STATIONS_TITLE));  // draws the frame it causes
  w.hover(row_id(sorted_at(2), ALL_STATIONS_TITLE));
  w.tick();
  const QRegion& presented = w.window().damage();
  EXPECT_TRUE(presented.intersects(pixels_of(first)));
  EXPECT_TRUE(presented.intersects(pixels_of(third)));
  EXPECT_FALSE(presented.intersects(pixels_of(second).adjusted(0, 2, 0, -2)));
  EXPECT_TRUE(
      covers(with_antialiasing(pixels_of(first)) + with_antialiasing(pixels_of(third)), presented));
}

TEST(SlotAlpha, DimsUnderAFadeOnlyWhenContentIsHiddenBeyondThatEdge) {
  const gui::Bounds visible{{0, 100}, {350, 400}};  // 100 to 500
  struct Case {
    const char* name;
    float offset;
    float center;
    float alpha;
  };
  const Case cases[] = {
      {"top of the list, on the top edge", 0, 100, 1},
      {"scrolled 14 down, on the top edge", -14, 100, 0.5f},
      {"scrolled far, 14 inside the top edge", -100, 114, 0.5f},
      {"scrolled far, well inside", -100, 300, 1},
      {"scrolled far, above the list", -100, 50, 0},
      {"at the bottom, on the bottom edge", -1000, 500, 1},
      {"10 from the bottom, on the bottom edge", -990, 500, 1 - 10.0f / 28},
      {"both fades, inside both bands", -500, 110, 10.0f / 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(slot_alpha({visible, c.offset, 1000}, c.center), c.alpha, 1e-5);
  }
}

}  // namespace
}  // namespace halcyra::ui::station_list::testing
