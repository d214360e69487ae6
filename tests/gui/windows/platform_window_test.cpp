// The real window on Qt's offscreen platform: options, bounds, closing, displays, and the
// frame the window draws reaching its backing store.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <regex>

#include "gui/div.h"
#include "gui/test_app.h"
#include "gui/window_host_qt.h"

namespace halcyra::gui {
namespace {

struct Panel {
  AnyElement render(Window&, Context<Panel>&) {
    return div().id("panel").size_full().bg(Hsla{0.6f, 1, 0.5f, 1});
  }
};

struct PlatformWindowTest : ::testing::Test {
  TestApp app{TestApp::Platform::QtGui};
  Entity<Panel> panel = app.cx().new_entity<Panel>([] { return Panel{}; });

  std::unique_ptr<PlatformWindow> open(PlatformWindowOptions options) {
    auto w = PlatformWindow::open(
        app.cx(), std::move(options),
        [this](PlatformWindow&, AppContext& cx) { return AnyView(panel, cx); });
    EXPECT_TRUE(w.has_value());
    return w ? std::move(*w) : nullptr;
  }
};

TEST_F(PlatformWindowTest, CarriesItsOptions) {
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
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "halcyra");
  EXPECT_TRUE(w->visible());
  EXPECT_EQ(w->bounds(), (Bounds{{40, 30}, {350, 467}}));
  EXPECT_TRUE(w->display().has_value());
}

TEST_F(PlatformWindowTest, DrawsItsFirstFrameOnTheClockAndThenRests) {
  auto w = open({.size = {60, 40}});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (w->driver().frames_drawn() == 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(w->driver().frames_drawn(), 1);
  QColor c = w->driver().image().pixelColor(30, 20);
  EXPECT_GT(c.blue(), 200);
  EXPECT_FALSE(w->driver().frame_clock().frame_pending());
}

TEST_F(PlatformWindowTest, AsksBeforeClosingAndReportsResizes) {
  auto w = open({.size = {100, 100}, .resizable = false});
  int asked = 0;
  bool allow = false;
  w->set_should_close([&](AppContext&) {
    ++asked;
    return allow;
  });
  w->qwindow().close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w->visible());
  allow = true;
  w->qwindow().close();
  EXPECT_FALSE(w->visible());

  int changes = 0;
  auto link = w->observe_bounds([&](AppContext&) { ++changes; });
  w->set_content_size({100, 140});
  QCoreApplication::processEvents();
  EXPECT_GE(changes, 1);
  EXPECT_EQ(w->bounds().size, (Size{100, 140}));
  EXPECT_EQ(w->qwindow().maximumSize(), QSize(100, 140));
}

TEST(Displays, HaveANameBasedUuidWhenTheirIdentityIsReadable) {
  auto a = display_uuid("Maker", "Model 27", "SN123", "DP-1");
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[0-9a-f]{4}-"
                                              "[0-9a-f]{12}")))
      << *a;
  EXPECT_EQ(a, display_uuid("Maker", "Model 27", "SN123", "DP-1"));
  EXPECT_NE(a, display_uuid("Maker", "Model 27", "SN124", "DP-1"));
  // Fields do not run into each other.
  EXPECT_NE(display_uuid("ab", "c", "", ""), display_uuid("a", "bc", "", ""));
  EXPECT_FALSE(display_uuid("", "", "", "").has_value());
}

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
