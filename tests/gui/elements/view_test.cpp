// Views on the runtime: entities that render element trees into an offscreen window, which
// draws again only when something it showed changed.

#include "gui/elements/view.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/testing.h"

namespace halcyra::gui {
namespace {

using testing::OffscreenRender;

// While moving is true, every render asks for another animation frame, so the window keeps needing
// a draw.
struct Counter {
  int count = 0;
  bool moving = false;
  AnyElement render(Window& window, Context<Counter>&) {
    if (moving) window.request_animation_frame();
    return div().id("count").child(std::to_string(count));
  }
};

// AnyView(counter, cx) places the counter's own view inside the panel's tree. A notify from the
// counter then reaches the window showing the panel.
struct Panel {
  Entity<Counter> counter;
  std::string title = "Panel";
  AnyElement render(Window&, Context<Panel>& cx) {
    return div()
        .flex()
        .flex_col()
        .child(div().id("title").child(title))
        .child(AnyView(counter, cx));
  }
};

// notify is what marks the windows that drew this counter as needing a draw. Changing count
// without it would leave the window as it was.
void bump(TestApp& app, const Entity<Counter>& counter) {
  counter.update(app.cx(), [](Counter& c, Context<Counter>& cx) {
    ++c.count;
    cx.notify();
  });
}

// A second draw with nothing changed returns false. Bumping a counter the window never showed
// leaves it clean until refresh_all_windows marks every window.
TEST(Views, RenderIntoAnOffscreenTargetAndDrawAgainOnlyWhenNotified) {
  TestApp app(TestApp::Platform::QtGui);
  auto counter = app.cx().new_entity<Counter>([] { return Counter{}; });
  auto other = app.cx().new_entity<Counter>([] { return Counter{}; });
  OffscreenRender r({100, 50});
  r.show(app.cx(), AnyView(counter, app.cx()));
  EXPECT_TRUE(r.draw_if_needed());
  EXPECT_EQ(r.text("count"), "0");
  EXPECT_FALSE(r.draw_if_needed());

  bump(app, counter);
  EXPECT_TRUE(r.draw_if_needed());
  EXPECT_EQ(r.text("count"), "1");

  bump(app, other);
  EXPECT_FALSE(r.needs_draw());
  app.cx().refresh_all_windows();
  EXPECT_TRUE(r.needs_draw());
}

TEST(Views, ANestedViewRedrawsTheWindowThatShowsIt) {
  TestApp app(TestApp::Platform::QtGui);
  auto counter = app.cx().new_entity<Counter>([] { return Counter{}; });
  auto panel = app.cx().new_entity<Panel>([&] { return Panel{counter}; });
  OffscreenRender r({100, 60});
  r.show(app.cx(), AnyView(panel, app.cx()));
  r.draw();
  EXPECT_EQ(r.text("title"), "Panel");
  EXPECT_EQ(r.bounds("count").origin.y, r.bounds("title").size.height);
  // Both the panel view and the nested counter view are recorded as drawn, which is why a bump of
  // the counter alone redraws this window.
  EXPECT_EQ(r.window().drawn_views().size(), 2u);
  bump(app, counter);
  EXPECT_TRUE(r.draw_if_needed());
  EXPECT_EQ(r.text("count"), "1");
}

// Each draw's render requests the next frame. The draw just after moving is cleared still happens,
// answering the last request, and only the one after that is skipped.
TEST(Views, AnAnimationFrameRequestKeepsTheWindowDrawing) {
  TestApp app(TestApp::Platform::QtGui);
  auto counter = app.cx().new_entity<Counter>([] { return Counter{0, true}; });
  OffscreenRender r({100, 50});
  r.show(app.cx(), AnyView(counter, app.cx()));
  EXPECT_TRUE(r.draw_if_needed());
  EXPECT_TRUE(r.draw_if_needed());
  counter.update(app.cx(), [](Counter& c, Context<Counter>&) { c.moving = false; });
  EXPECT_TRUE(r.draw_if_needed());
  EXPECT_FALSE(r.draw_if_needed());
}

}  // namespace
}  // namespace halcyra::gui
