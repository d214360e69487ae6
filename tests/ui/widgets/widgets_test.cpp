// Spinner, equalizer bars, station logo, one-line text and tooltips, drawn offscreen on a
// fake clock.

#include "ui/widgets/widgets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "gui/elements/canvas.h"
#include "gui/elements/div.h"
#include "gui/elements/window_input.h"
#include "http/http.h"
#include "images/images.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/picture_bytes.h"
#include "support/scoped_env.h"
#include "ui/widgets/tooltip.h"
#include "window_fixture.h"

namespace halcyra::ui::widgets {
namespace {

using namespace std::chrono_literals;
using gui::ElementId;

// Shared fixture that draws widgets in the probe theme.
struct Widgets : testing::WindowFixture {
  theme::Theme theme = testing::probe_theme();
};

// ---- spinner

TEST_F(Widgets, SpinnerTurnsInEightStepsPerTurnAndAsksForFramesOnlyWhileShown) {
  // `shown` is read on each render, so clearing it and redrawing removes the spinner from the
  // tree.
  bool shown = true;
  show([&](gui::Window&, gui::Context<gui::testing::Scene>&) {
    gui::Div root = gui::div().p(20);
    if (shown) root.child(spinner("connecting", gui::black(), 40));
    return root;
  });
  // The 40-point spinner sits at the padding offset of 20, so only that square is compared between
  // frames.
  const QRect area(20, 20, 40, 40);
  auto snapshot = [&] { return image().copy(area); };
  QImage first = snapshot();
  ASSERT_FALSE(testing::ink(first, QRect(0, 0, 40, 40), Qt::black).isEmpty());

  std::vector<QImage> seen;
  std::set<int> step_changes;
  QImage last = first;
  // Eighty 10 ms steps cover 0.8 s. Each tick must produce a frame while the spinner is shown,
  // although the image changes only at 100 ms steps.
  for (int ms = 10; ms <= 800; ms += 10) {
    ASSERT_TRUE(advance_and_tick(10ms)) << ms;  // a frame every time while shown
    QImage now = snapshot();
    if (now != last) step_changes.insert(ms);
    last = now;
  }
  // It changes only on the 0.1 s step boundaries, and is back at the start after 0.8 s.
  EXPECT_EQ(step_changes, (std::set<int>{100, 200, 300, 400, 500, 600, 700, 800}));
  EXPECT_EQ(last, first);

  // Once the spinner is gone, nothing requests frames, even after another 100 ms passes.
  shown = false;
  redraw();
  EXPECT_FALSE(w.frame_pending());
  app.advance(100ms);
  EXPECT_FALSE(w.tick());
}

TEST(SpinnerRotation, OnlyWholeEighthsOfATurn) {
  const float eighth = 2 * std::numbers::pi_v<float> / 8;
  struct Case {
    float progress;
    float rotation;
  };
  for (const Case& c : {Case{0, 0}, Case{0.1249f, 0}, Case{0.125f, eighth}, Case{0.3f, 2 * eighth},
                        Case{0.99f, 7 * eighth}}) {
    SCOPED_TRACE(c.progress);
    EXPECT_FLOAT_EQ(spinner_rotation(c.progress), c.rotation);
  }
}

// ---- equalizer

TEST_F(Widgets, EqualizerBarsStandOnTheBottomWithAFloorAndClampedLevels) {
  // Levels are clamped to 0..1, and each bar has a floor of 6 out of the 50 points. A level of 0.5
  // gives 6 + 0.5 × (50 − 6) = 28, while −1 and 2 clamp to 6 and 50.
  const std::array<float, 5> levels{-1, 0, 0.5f, 1, 2};
  const std::array<float, 5> heights{6, 6, 28, 50, 50};  // of a 50-point slot
  // The slot's left edge is 20, its top 100, it is 16 wide and 50 high, so its last pixel row is
  // 149.
  const gui::Bounds slot{{20, 100}, {16, 50}};
  show([&](gui::Window&, gui::Context<gui::testing::Scene>&) {
    return gui::div()
        .size_full()
        .bg(gui::white())
        .child(gui::canvas([](gui::Bounds, gui::Window&) { return 0; },
                           [&](gui::Bounds, int&, gui::Window& window) {
                             paint_equalizer(slot, levels, gui::rgb(0xff0000), window);
                           }));
  });
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Bars sit 3.5 points apart, and each is probed one point in from its left edge. That gives
    // columns 21, 24, 28, 31 and 35.
    int column = int(slot.left() + 3.5f * float(i) + 1);
    QRect bar = testing::ink(image(), QRect(column, 0, 1, 300), Qt::red, 100);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.bottom(), 149);
    EXPECT_NEAR(bar.height(), heights[i], 1.5);
  }
  // Two points wide with gaps between; all five within 16 points of the left edge.
  EXPECT_TRUE(testing::ink(image(), QRect(22, 100, 1, 50), Qt::red, 100).isEmpty());
  QRect all = testing::ink(image(), QRect(0, 0, 300, 300), Qt::red, 200);
  EXPECT_GE(all.left(), 20);
  EXPECT_LE(all.right(), 35);
}

// ---- one-line text and tooltips

TEST_F(Widgets, OneLineTextShowsATooltipOnlyWhenCut) {
  const std::string long_text =
      "A song title far too long for its row, and then some more words that go on and on "
      "until they need more than one tooltip line";
  // At a width of 120 and text size 13, "Short" fits while the long title must be cut.
  show([&](gui::Window&, gui::Context<gui::testing::Scene>&) {
    return gui::div()
        .w(120)
        .flex_col()
        .text_size(13)
        .child(one_line_text("fits", "Short"))
        .child(one_line_text("cut", long_text));
  });
  // A cut text ends in an ellipsis and stays one line high. The full string remains only in the
  // tooltip.
  EXPECT_EQ(w.element("fits").text, "Short");
  EXPECT_FALSE(w.element("fits").text_cut);
  EXPECT_TRUE(w.element("cut").text_cut);
  EXPECT_TRUE(w.element("cut").text.ends_with("…"));
  EXPECT_LE(w.bounds("cut").size.height, 20);  // one line

  // Hovering for the full delay over text that fits opens no tooltip.
  w.hover("fits");
  app.advance(gui::TOOLTIP_DELAY);
  w.tick();
  EXPECT_FALSE(w.has("tooltip"));

  w.hover("cut");
  app.advance(gui::TOOLTIP_DELAY);
  w.tick();
  ASSERT_TRUE(w.has("tooltip"));
  EXPECT_EQ(w.element("tooltip").text, long_text);
  // A long tooltip wraps within TOOLTIP_MAX_WIDTH, so it grows taller, not wider.
  EXPECT_LE(w.bounds("tooltip").size.width, TOOLTIP_MAX_WIDTH);
  EXPECT_GT(w.bounds("tooltip").size.height, 20);  // wrapped rather than widened
}

// The tooltip appears at opacity 0 and reaches 1 after 150 ms. At 75 ms it reads 0.875, which
// matches 1 − (1 − 0.5)³.
TEST_F(Widgets, TooltipFadesInOverAHundredFiftyMillisecondsInInvertedColours) {
  show([&](gui::Window&, gui::Context<gui::testing::Scene>&) {
    return gui::div().id("target").w(100).h(30).tooltip(tooltip("Add to favourites"));
  });
  w.hover("target");
  app.advance(gui::TOOLTIP_DELAY);
  w.tick();
  ASSERT_TRUE(w.has("tooltip"));
  struct Step {
    std::chrono::milliseconds after;
    float opacity;
  };
  EXPECT_NEAR(w.element("tooltip").opacity, 0, 1e-5);
  for (Step s : {Step{75ms, 0.875f}, Step{75ms, 1}}) {
    SCOPED_TRACE(s.opacity);
    ASSERT_TRUE(advance_and_tick(s.after));
    EXPECT_NEAR(w.element("tooltip").opacity, s.opacity, 1e-4);
  }
  EXPECT_FALSE(w.tick());  // faded in: no more frames

  // Colours come from the theme current in the app rather than the fixture's theme. The background
  // is the foreground at full alpha, and the text takes the background colour.
  theme::Theme current = theme::Theme::current(app.cx()).theme;
  const auto& record = w.element("tooltip");
  EXPECT_EQ(record.background->color, theme::with_alpha(current.foreground, 1));
  EXPECT_EQ(record.text_color, current.background);
  EXPECT_EQ(record.text, "Add to favourites");

  // Shown again: a new tooltip that fades in anew.
  w.leave();
  w.tick();
  EXPECT_FALSE(w.has("tooltip"));
  w.hover("target");
  app.advance(gui::TOOLTIP_DELAY);
  w.tick();
  EXPECT_NEAR(w.element("tooltip").opacity, 0, 1e-5);
}

// ---- station logo

struct Logo : Widgets {
  // Serves a 64 × 64 green PNG and a 404, so the logo box can be tested with both a loaded and a
  // failed image.
  void SetUp() override {
    http::global_init();
    server.route("/logo.png",
                 test_support::Reply::ok(bytes(test_support::filled(64, 64, QColor(0x20c020)))));
    server.route("/missing.png", test_support::Reply::status(404));
  }
  // Copies the encoded PNG bytes into a `std::string` to use as the reply body.
  static std::string bytes(const QImage& picture) {
    auto encoded = test_support::encode(picture, "PNG");
    return {reinterpret_cast<const char*>(encoded.data()), encoded.size()};
  }
  // Shows the station's logo box at (10, 10) beside a bare antenna icon at (100, 10).
  void show_logo(const station::Station& station) {
    show([this, &station](gui::Window&, gui::Context<gui::testing::Scene>& cx) {
      return gui::div()
          .size_full()
          .bg(gui::white())
          .flex()
          .flex_row()
          .items_start()
          .p(10)
          .gap(50)
          .child(station_logo(station, theme, 40, 8, cx))
          .child(icon("antenna").size(28).text_color(theme.muted_foreground));
    });
  }
  // Looks for the antenna's colour inside the 40 × 40 logo box at (10, 10).
  QRect antenna_in_logo() {
    return testing::ink(image(), QRect(10, 10, 40, 40), gui::to_qcolor(theme.muted_foreground));
  }
  QRect reference_antenna() {
    return testing::ink(image(), QRect(100, 10, 40, 40), gui::to_qcolor(theme.muted_foreground));
  }

  // `cache` is declared before `cache_home`, so the temporary directory exists before
  // XDG_CACHE_HOME points at it. Teardown runs in reverse: the variable is restored before the
  // directory goes.
  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  test_support::HttpServer server;
};

TEST_F(Logo, WithoutALogoAddressTheAntennaShowsAndTheCacheIsNeverAsked) {
  // The station has no logo address, and its stream URL points at port 1.
  const station::Station station{"FM4", "AT", "http://127.0.0.1:1/fm4", std::nullopt};
  show_logo(station);
  // Without a logo address, no `images::Images` global is ever created.
  EXPECT_EQ(app.cx().try_global<images::Images>(), nullptr);
  QRect antenna = antenna_in_logo();
  ASSERT_FALSE(antenna.isEmpty());
  EXPECT_EQ(antenna.size(), reference_antenna().size());  // drawn at size - 12
  // The point (12, 30) lies inside the box but off the antenna, so it shows the logo background.
  EXPECT_EQ(pixel({12, 30}), gui::to_qcolor(theme.logo_background));
}

TEST_F(Logo, ThePlaceholderGivesWayToTheLoadedImageAndStaysForAFailedOne) {
  const std::string logo = server.url("/logo.png");
  const std::string missing = server.url("/missing.png");
  struct Case {
    const std::string& url;
    bool image_expected;
  };
  // The same station is shown once with the served image and once with the 404 address.
  for (const Case& c : {Case{logo, true}, Case{missing, false}}) {
    SCOPED_TRACE(c.url);
    const station::Station station{"Logo FM", "AT", "http://127.0.0.1:1/stream", c.url};
    show_logo(station);
    // While the load is pending, the box shows the same antenna as the reference icon.
    EXPECT_EQ(antenna_in_logo().size(), reference_antenna().size());  // loading
    // `run_until_parked` lets the fetch finish. The following tick redraws with the result.
    app.run_until_parked();
    w.tick();  // the cache refreshes the windows once the load ends
    if (c.image_expected) {
      EXPECT_TRUE(antenna_in_logo().isEmpty());
      // The centre of the box shows the served green, while its top edge at y = 10 shows the
      // border colour.
      EXPECT_EQ(pixel({30, 30}), QColor(0x20c020));
      EXPECT_EQ(pixel({30, 10}), gui::to_qcolor(theme.border));  // the 1-point border on top
    } else {
      EXPECT_EQ(antenna_in_logo().size(), reference_antenna().size());
    }
  }
}

}  // namespace
}  // namespace halcyra::ui::widgets
