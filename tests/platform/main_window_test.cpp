// The main window's functions on a real offscreen window: each one's effect once the
// window is recorded, and none before.

#include "platform/main_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <string>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"

namespace halcyra::platform {
namespace {

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

class MainWindow : public ::testing::Test {
 protected:
  std::unique_ptr<gui::PlatformWindow> open() {
    auto opened = gui::PlatformWindow::open(
        app.cx(),
        {.size = {350, 566}, .origin = gui::Point{100, 200}, .frameless = true, .resizable = false},
        [this](gui::PlatformWindow&, gui::AppContext& cx) { return gui::AnyView(view, cx); });
    EXPECT_TRUE(opened.has_value());
    QCoreApplication::processEvents();
    return std::move(*opened);
  }
  // Runs what the calls deferred and lets Qt apply it.
  void settle() {
    app.run_until_parked();
    QCoreApplication::processEvents();
  }

  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::Entity<Blank> view = app.cx().new_entity<Blank>([] { return Blank{}; });
};

struct Call {
  const char* name;
  std::function<void(gui::AppContext&)> call;
};

const Call WINDOW_CALLS[] = {
    {"set_always_on_top", [](gui::AppContext& cx) { imp::set_always_on_top(cx, true); }},
    {"hide_window", [](gui::AppContext& cx) { imp::hide_window(cx); }},
    {"show_window", [](gui::AppContext& cx) { imp::show_window(cx); }},
    {"set_content_size", [](gui::AppContext& cx) { imp::set_content_size(cx, 300, 400); }},
    {"start_window_drag", [](gui::AppContext& cx) { imp::start_window_drag(cx); }},
};

TEST_F(MainWindow, EveryFunctionDoesNothingWhileNoWindowIsRecorded) {
  auto window = open();
  window->hide();
  const gui::Bounds before = window->bounds();
  for (const Call& c : WINDOW_CALLS) {
    c.call(app.cx());
    settle();
    EXPECT_FALSE(window->visible()) << c.name;
    EXPECT_FALSE(window->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint)) << c.name;
    EXPECT_EQ(window->bounds(), before) << c.name;
  }
  EXPECT_EQ(imp::main_window(app.cx()), nullptr);
  EXPECT_EQ(imp::content_height(app.cx()), std::nullopt);
}

TEST_F(MainWindow, OnlyTheFirstRecordedWindowCounts) {
  auto first = open();
  auto second = open();
  imp::register_window(app.cx(), *first);
  imp::register_window(app.cx(), *second);
  EXPECT_EQ(imp::main_window(app.cx()), first.get());
  imp::hide_window(app.cx());
  EXPECT_FALSE(first->visible());
  EXPECT_TRUE(second->visible());
}

TEST_F(MainWindow, FloatsHidesAndShowsTheRecordedWindow) {
  auto window = open();
  imp::register_window(app.cx(), *window);
  imp::set_always_on_top(app.cx(), true);
  EXPECT_TRUE(window->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
  imp::set_always_on_top(app.cx(), false);
  EXPECT_FALSE(window->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));

  imp::hide_window(app.cx());
  EXPECT_FALSE(window->visible());
  imp::show_window(app.cx());
  EXPECT_TRUE(window->visible());
}

TEST_F(MainWindow, AContentSizeChangeKeepsTheBottomEdge) {
  auto window = open();
  imp::register_window(app.cx(), *window);
  struct Step {
    float width, height;
  };
  for (Step s : {Step{350, 467}, Step{350, 495}, Step{350, 566}, Step{320, 500}}) {
    imp::set_content_size(app.cx(), s.width, s.height);
    settle();
    EXPECT_EQ(window->bounds(), (gui::Bounds{{100, 766 - s.height}, {s.width, s.height}}))
        << s.width << "x" << s.height;
    EXPECT_EQ(imp::content_height(app.cx()), s.height);
  }
}

TEST_F(MainWindow, GrowingNearTheTopOfTheWorkAreaGrowsDownwardsFromIt) {
  auto window = open();
  imp::register_window(app.cx(), *window);
  const float area_top = static_cast<float>(window->qwindow().screen()->availableGeometry().top());
  window->set_bounds({{100, area_top + 30}, {350, 467}});
  settle();
  const std::optional<float> bottom = imp::bottom_edge(app.cx());
  ASSERT_EQ(bottom, area_top + 497);
  // The frames of a spring that overshoots its target, then settles on it: the top edge
  // rises to the work area's top and stays there.
  struct Frame {
    float height, top;
  };
  for (Frame f : {Frame{480, area_top + 17}, Frame{520, area_top}, Frame{590, area_top},
                  Frame{566, area_top}}) {
    imp::set_content_size(app.cx(), 350, f.height, bottom);
    settle();
    EXPECT_EQ(window->bounds(), (gui::Bounds{{100, f.top}, {350, f.height}})) << f.height;
  }
}

TEST_F(MainWindow, AfterUpdateRunsOnceTheCurrentUpdateHasFinished) {
  std::string order;
  app.cx().update([&](gui::AppContext& cx) {
    after_update(cx, [&](gui::AppContext&) { order += "later "; }).detach();
    cx.defer([&](gui::AppContext&) { order += "deferred "; });
    order += "update ";
  });
  EXPECT_EQ(order, "update deferred ");
  app.run_ready();
  EXPECT_EQ(order, "update deferred later ");
}

TEST_F(MainWindow, ADragWithoutThePressStillHeldMovesNothing) {
  auto window = open();
  imp::register_window(app.cx(), *window);
  imp::start_window_drag(app.cx());
  settle();
  EXPECT_EQ(window->bounds().origin, (gui::Point{100, 200}));
  EXPECT_TRUE(window->visible());
}

}  // namespace
}  // namespace halcyra::platform
