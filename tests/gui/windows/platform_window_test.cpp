// The real window on Qt's offscreen platform: options, bounds, closing, displays, and the
// frame the window draws reaching its backing store.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <regex>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "open_window.h"

namespace halcyra::gui {
namespace {

// Fills its window with a saturated blue, which the first-frame test reads back from the image.
struct Panel {
  AnyElement render(Window&, Context<Panel>&) {
    return div().id("panel").size_full().bg(Hsla{0.6f, 1, 0.5f, 1});
  }
};

// Each test opens windows through open_window, which fails the test on an open error and returns
// null.
struct PlatformWindowTest : ::testing::Test {
  TestApp app{TestApp::Platform::QtGui};
  Entity<Panel> panel = app.cx().new_entity<Panel>([] { return Panel{}; });

  std::unique_ptr<PlatformWindow> open(PlatformWindowOptions options) {
    return testing::open_window(app.cx(), std::move(options), panel);
  }
};

TEST_F(PlatformWindowTest, CarriesItsOptions) {
  // A non-resizable window is expected to pin both its minimum and maximum size to the requested
  // size.
  auto w = open({.size = {350, 467},
                 .origin = Point{40, 30},
                 .title = "Halcyra",
                 .frameless = true,
                 .resizable = false,
                 .app_id = "halcyra"});
  QWindow& q = w->qwindow();
  EXPECT_EQ(q.title().toStdString(), "Halcyra");
  EXPECT_TRUE(q.flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(q.minimumSize(), QSize(350, 467));
  EXPECT_EQ(q.maximumSize(), QSize(350, 467));
  // The app_id option is expected to land in Qt's application-wide desktop file name.
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "halcyra");
  EXPECT_TRUE(w->visible());
  // The origin comes from the options, not from any placement of Qt's own.
  EXPECT_EQ(w->bounds(), (Bounds{{40, 30}, {350, 467}}));
  EXPECT_TRUE(w->display().has_value());
}

// No one ticks this window: its first frame has to come from its own frame clock, reached by
// pumping Qt's event loop.
TEST_F(PlatformWindowTest, DrawsItsFirstFrameOnTheClockAndThenRests) {
  auto w = open({.size = {60, 40}});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Pumps events in 5 ms slices until a frame is drawn or five seconds pass.
  while (w->driver().frames_drawn() == 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Exactly one frame: after the first draw nothing asked for another.
  ASSERT_EQ(w->driver().frames_drawn(), 1);
  // The middle of the 60 × 40 window, inside the panel's blue.
  QColor c = w->driver().image().pixelColor(30, 20);
  EXPECT_GT(c.blue(), 200);
  EXPECT_FALSE(w->driver().frame_clock().frame_pending());
}

// Each close request asks the should-close callback once; a false answer leaves the window
// visible.
TEST_F(PlatformWindowTest, AsksBeforeClosingAndReportsResizes) {
  auto w = open({.size = {100, 100}, .resizable = false});
  int asked = 0;
  bool allow = false;
  w->set_should_close([&](AppContext&) {
    ++asked;
    return allow;
  });
  // close() is called twice; the first is refused by the callback, the second allowed after
  // `allow` flips.
  w->qwindow().close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w->visible());
  allow = true;
  w->qwindow().close();
  EXPECT_FALSE(w->visible());

  int changes = 0;
  // The returned subscription is held in `link`; the observer stays registered only while it is
  // kept.
  auto link = w->observe_bounds([&](AppContext&) { ++changes; });
  // On a non-resizable window the new content size also becomes the maximum size, as checked
  // below.
  w->set_content_size({100, 140});
  // The bounds change is reported through Qt's events, so they are processed before counting.
  QCoreApplication::processEvents();
  EXPECT_GE(changes, 1);
  EXPECT_EQ(w->bounds().size, (Size{100, 140}));
  EXPECT_EQ(w->qwindow().maximumSize(), QSize(100, 140));
}

TEST_F(PlatformWindowTest, ResizesKeepTheOriginAndMovesAreReported) {
  auto w = open({.size = {100, 100}, .origin = Point{40, 30}, .resizable = false});
  int changes = 0;
  auto link = w->observe_bounds([&](AppContext&) { ++changes; });

  // Only the size changes here; the origin 40, 30 given at open stays.
  w->set_content_size({100, 160});
  QCoreApplication::processEvents();
  EXPECT_EQ(w->bounds(), (Bounds{{40, 30}, {100, 160}}));
  EXPECT_EQ(w->qwindow().minimumSize(), QSize(100, 160));
  int after_resize = changes;
  EXPECT_GE(after_resize, 1);

  // A move and a resize in one call; the count must grow beyond what the resize alone produced.
  w->set_bounds({{70, 90}, {120, 80}});
  QCoreApplication::processEvents();
  EXPECT_EQ(w->bounds(), (Bounds{{70, 90}, {120, 80}}));
  EXPECT_EQ(w->qwindow().maximumSize(), QSize(120, 80));
  EXPECT_GT(changes, after_resize);

  // Replacing the held subscription with an empty one drops the observer, so the next move is not
  // counted.
  link = Subscription();
  int before = changes;
  w->set_bounds({{10, 10}, {120, 80}});
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, before);
  EXPECT_EQ(w->bounds().origin, (Point{10, 10}));
}

// On a resizable window neither set_content_size nor set_bounds touches the size limits; the last
// call sets the size.
TEST_F(PlatformWindowTest, AResizableWindowKeepsItsFreedom) {
  auto w = open({.size = {100, 100}});
  QSize min = w->qwindow().minimumSize(), max = w->qwindow().maximumSize();
  w->set_content_size({150, 120});
  w->set_bounds({{5, 5}, {130, 110}});
  EXPECT_EQ(w->qwindow().minimumSize(), min);
  EXPECT_EQ(w->qwindow().maximumSize(), max);
  EXPECT_EQ(w->bounds().size, (Size{130, 110}));
}

TEST_F(PlatformWindowTest, StaysOnTopMinimisesHidesAndShows) {
  auto w = open({.size = {100, 100}, .always_on_top = true});
  EXPECT_TRUE(w->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
  // Turning the flag off and on again checks that both directions reach the QWindow's flags.
  w->set_always_on_top(false);
  EXPECT_FALSE(w->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
  w->set_always_on_top(true);
  EXPECT_TRUE(w->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w->visible());

  // Minimising, hiding and showing again must leave the window visible and no longer minimised.
  w->minimize();
  EXPECT_TRUE(w->qwindow().windowStates().testFlag(Qt::WindowMinimized));
  w->hide();
  EXPECT_FALSE(w->visible());
  w->show();
  EXPECT_TRUE(w->visible());
  EXPECT_FALSE(w->qwindow().windowStates().testFlag(Qt::WindowMinimized));
}

TEST_F(PlatformWindowTest, AWindowOpenedHiddenShowsOnlyWhenAsked) {
  // With `.show = false` the window opens invisible until show() is called.
  auto w = open({.size = {100, 100}, .show = false});
  EXPECT_FALSE(w->visible());
  w->show();
  EXPECT_TRUE(w->visible());
}

// Without a held button there is nothing to move with, so the window keeps its origin and stays
// open.
TEST_F(PlatformWindowTest, ASystemMoveWithoutAPressDoesNothing) {
  auto w = open({.size = {100, 100}, .origin = Point{20, 20}});
  w->start_system_move();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->bounds().origin, (Point{20, 20}));
  EXPECT_TRUE(w->visible());
}

TEST_F(PlatformWindowTest, TheShouldCloseCallbackSeesTheAppAndCanHideLater) {
  auto w = open({.size = {100, 100}});
  PlatformWindow* raw = w.get();
  // The callback keeps the window open and hides it itself after the update.
  w->set_should_close([raw](AppContext& cx) {
    cx.defer([raw](AppContext&) { raw->hide(); });
    return false;
  });
  w->qwindow().close();
  EXPECT_FALSE(w->visible());
}

TEST(Displays, HaveANameBasedUuidWhenTheirIdentityIsReadable) {
  // Maker, model, serial and connector; the result is matched against the UUID text form with
  // version digit 5.
  auto a = display_uuid("Maker", "Model 27", "SN123", "DP-1");
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[0-9a-f]{4}-"
                                              "[0-9a-f]{12}")))
      << *a;
  // The same fields give the same id, and changing only the serial changes it.
  EXPECT_EQ(a, display_uuid("Maker", "Model 27", "SN123", "DP-1"));
  EXPECT_NE(a, display_uuid("Maker", "Model 27", "SN124", "DP-1"));
  // Fields do not run into each other.
  EXPECT_NE(display_uuid("ab", "c", "", ""), display_uuid("a", "bc", "", ""));
  // With no readable identity there is no id at all.
  EXPECT_FALSE(display_uuid("", "", "", "").has_value());
}

// displays() is expected to start with the same display primary_display() reports, and
// find_display must find it by id.
TEST(Displays, ListThePrimaryOneFirst) {
  TestApp app{TestApp::Platform::QtGui};
  auto all = displays();
  ASSERT_FALSE(all.empty());
  auto primary = primary_display();
  ASSERT_TRUE(primary.has_value());
  EXPECT_EQ(all.front().id, primary->id);
  EXPECT_GT(primary->bounds.size.width, 0);
  EXPECT_EQ(find_display(primary->id)->id, primary->id);
}

}  // namespace
}  // namespace halcyra::gui
