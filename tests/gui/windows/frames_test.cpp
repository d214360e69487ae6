// Frame scheduling: a window draws only when something asked for a frame, merges what
// asked before the tick into one frame, and keeps drawing only while a view moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"

namespace halcyra::gui {
namespace {

using testing::TestWindow;

// A view whose render requests an animation frame whenever `moving` is set, so each frame it draws
// while moving asks for the next one; the "count" element shows `count` as text.
struct Label {
  int count = 0;
  bool moving = false;
  AnyElement render(Window& window, Context<Label>&) {
    if (moving) window.request_animation_frame();
    return div().id("count").child(std::to_string(count));
  }
};

// Increments the count and notifies inside the update, which marks the label changed and asks its
// window for a frame.
void bump(TestApp& app, const Entity<Label>& label) {
  label.update(app.cx(), [](Label& l, Context<Label>& cx) {
    ++l.count;
    cx.notify();
  });
}

// SetUp shows the label and draws once, so each test starts with frames_drawn() at 1 and no frame
// pending.
struct Frames : ::testing::Test {
  TestApp app{TestApp::Platform::QtGui};
  Entity<Label> label = app.cx().new_entity<Label>([] { return Label{}; });
  TestWindow w{app.cx(), {120, 40}};
  void SetUp() override {
    w.show(AnyView(label, app.cx()));
    ASSERT_TRUE(w.tick());
  }
};

TEST_F(Frames, AnIdleWindowAsksForNoFrames) {
  // Taken after SetUp's frame; ten idle 100 ms advances must neither raise it nor draw, leaving
  // the drawn count at that first frame.
  int asked = w.frames_requested();
  for (int i = 0; i < 10; ++i) {
    app.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(w.tick());
  }
  EXPECT_EQ(w.frames_requested(), asked);
  EXPECT_EQ(w.frames_drawn(), 1);
}

TEST_F(Frames, NotificationsBeforeATickMakeOneFrame) {
  bump(app, label);
  bump(app, label);
  // A third request on top of the two notifications, which the single tick below must still
  // absorb.
  app.cx().refresh_all_windows();
  EXPECT_TRUE(w.tick());
  // "2" shows that both bumps reached the one frame rather than one frame each.
  EXPECT_EQ(w.element("count").text, "2");
  EXPECT_FALSE(w.tick());
  // SetUp's frame plus the merged one.
  EXPECT_EQ(w.frames_drawn(), 2);
}

TEST_F(Frames, AnEntityTheWindowDidNotDrawCausesNoFrame) {
  // A second Label entity that the window never renders, so its notification has no window to
  // mark.
  auto other = app.cx().new_entity<Label>([] { return Label{}; });
  bump(app, other);
  EXPECT_FALSE(w.frame_pending());
  EXPECT_FALSE(w.tick());
}

TEST_F(Frames, AMovingViewAsksForOneFramePerFrame) {
  label.update(app.cx(), [](Label& l, Context<Label>& cx) {
    l.moving = true;
    cx.notify();
  });
  // From here each tick renders the moving label, which asks again: five ticks give exactly five
  // requests.
  int asked = w.frames_requested();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(w.tick());
  EXPECT_EQ(w.frames_requested() - asked, 5);
  // Clears `moving` without notifying, so nothing new is requested, but the frame the previous
  // render asked for is still pending.
  label.update(app.cx(), [](Label& l, Context<Label>&) { l.moving = false; });
  EXPECT_TRUE(w.tick());  // the frame asked for by the last moving one
  // That last frame rendered with `moving` false, so nothing is pending any more.
  EXPECT_FALSE(w.tick());
}

TEST_F(Frames, ANextFrameCallbackCausesAFrameAndRunsOnce) {
  int calls = 0;
  // The callback alone makes a frame pending, and it does not run before that frame is drawn.
  w.driver().on_next_frame([&](AppContext&) { ++calls; });
  EXPECT_TRUE(w.frame_pending());
  EXPECT_EQ(calls, 0);
  w.tick();
  EXPECT_EQ(calls, 1);
  // The callback does not re-arm the window, so the next tick draws nothing and it is not called
  // again.
  EXPECT_FALSE(w.tick());
  EXPECT_EQ(calls, 1);
}

TEST(FramesOfAClosedWindow, DropNextFrameCallbacksWithoutRunningThem) {
  TestApp app{TestApp::Platform::QtGui};
  // `kept` is moved into the callback below, leaving the callback as the only owner of the int.
  auto kept = std::make_shared<int>(0);
  std::weak_ptr<int> watch = kept;
  {
    TestWindow w{app.cx(), {10, 10}};
    w.driver().on_next_frame([kept = std::move(kept)](AppContext&) { ++*kept; });
  }
  // The weak pointer expiring shows that the callback, and the int it owned, were destroyed when
  // the window went out of scope.
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(app.cx().windows().empty());
}

TEST_F(Frames, AResizeDrawsAtTheNewSize) {
  // 200 × 50 points at scale 2 gives a 400 × 100 pixel image once the frame is drawn.
  w.driver().resize({200, 50}, 2);
  EXPECT_TRUE(w.tick());
  EXPECT_EQ(w.driver().image().width(), 400);
  EXPECT_EQ(w.driver().image().height(), 100);
}

}  // namespace
}  // namespace halcyra::gui
