// The height animation on a real offscreen window: the heights frame by frame, the bottom
// edge kept, retargeting mid-flight, and the end of the task.

#include "resize/animation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "platform/main_window.h"
#include "resize/spring.h"

namespace halcyra::resize {
namespace {

using namespace std::chrono_literals;
constexpr auto FRAME = std::chrono::microseconds(16'667);

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

class HeightAnimation : public ::testing::Test {
 protected:
  std::unique_ptr<gui::PlatformWindow> open(float height, bool record = true) {
    auto opened = gui::PlatformWindow::open(
        app.cx(),
        {.size = {350, height},
         .origin = gui::Point{100, 200},
         .frameless = true,
         .resizable = false},
        [this](gui::PlatformWindow&, gui::AppContext& cx) { return gui::AnyView(view, cx); });
    EXPECT_TRUE(opened.has_value());
    auto window = std::move(*opened);
    settle();
    if (record) platform::imp::register_window(app.cx(), *window);
    return window;
  }

  // Lets Qt apply the geometry asked for.
  void settle() { QCoreApplication::processEvents(); }

  // One frame `after` the previous one: the window draws, the animation takes its step.
  void frame(gui::PlatformWindow& window, gui::Duration after = FRAME) {
    app.clock().advance(after);
    window.driver().draw_if_needed();
    app.run_ready();
    settle();
  }

  const Animation& animation() { return app.cx().global<Animation>(); }
  bool running() { return animation().task && !animation().task.finished(); }

  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::Entity<Blank> view = app.cx().new_entity<Blank>([] { return Blank{}; });
};

TEST_F(HeightAnimation, FromGoldenToCompactSwingsDownAndBackKeepingTheBottomEdge) {
  auto window = open(566);
  const float bottom = 200 + 566;
  animate_height(app.cx(), 467);
  app.run_ready();  // the first pass, 8 ms
  settle();
  std::vector<float> heights{window->bounds().size.height};
  while (running() && heights.size() < 200) {
    frame(*window);
    heights.push_back(window->bounds().size.height);
    gui::Bounds b = window->bounds();
    EXPECT_EQ(b.size.width, 350);
    EXPECT_EQ(b.origin.x, 100);
    EXPECT_EQ(b.origin.y + b.size.height, bottom) << "frame " << heights.size();
  }
  EXPECT_FALSE(running());
  EXPECT_NEAR(*std::ranges::min_element(heights), 437, 3);
  EXPECT_NEAR(static_cast<int>(heights.size()), 38, 3);
  EXPECT_EQ(heights.back(), 467);
  EXPECT_EQ(animation().velocity, 0);
  // Whole points only.
  for (float h : heights) EXPECT_EQ(h, std::round(h));

  // Ended: later frames change nothing and ask for none.
  frame(*window);
  EXPECT_EQ(window->bounds(), (gui::Bounds{{100, bottom - 467}, {350, 467}}));
  EXPECT_FALSE(window->driver().needs_frame());
}

TEST_F(HeightAnimation, GrowingAtTheTopOfTheWorkAreaNeverMovesTheTopEdgeDown) {
  auto window = open(467);
  const float area_top = static_cast<float>(window->qwindow().screen()->availableGeometry().top());
  window->set_bounds({{100, area_top}, {350, 467}});
  settle();
  animate_height(app.cx(), 566);
  app.run_ready();
  settle();
  float tallest = 0;
  int frames = 0;
  while (running() && frames < 200) {
    frame(*window);
    ++frames;
    const gui::Bounds b = window->bounds();
    EXPECT_EQ(b.origin.y, area_top) << "frame " << frames << ", " << b.size.height << " high";
    tallest = std::max(tallest, b.size.height);
  }
  EXPECT_FALSE(running());
  EXPECT_GT(tallest, 566);  // the spring overshot, downwards
  EXPECT_EQ(window->bounds(), (gui::Bounds{{100, area_top}, {350, 566}}));
}

TEST_F(HeightAnimation, ALateFrameIsIntegratedAsFiftyMilliseconds) {
  auto window = open(566);
  animate_height(app.cx(), 467);
  app.run_ready();
  frame(*window, 200ms);
  Spring expected{566, 0, 467};
  expected.advance(0.008f);
  expected.advance(0.05f);
  EXPECT_EQ(window->bounds().size.height, std::round(expected.position));
  EXPECT_FLOAT_EQ(animation().velocity, expected.velocity);
}

// From `from` towards `first` for `frames` frames, then towards `second`.
struct Retarget {
  const char* name;
  float from, first;
  int frames;
  bool rising;  // at the moment of the second call
  float second;
  bool keeps_velocity;
};

class Retargeting : public HeightAnimation, public ::testing::WithParamInterface<Retarget> {};

TEST_P(Retargeting, KeepsTheMomentumOnlyInTheSameDirection) {
  const Retarget& c = GetParam();
  auto window = open(c.from);
  const float bottom = 200 + c.from;
  animate_height(app.cx(), c.first);
  app.run_ready();
  settle();
  for (int i = 0; i < c.frames; ++i) frame(*window);
  ASSERT_TRUE(running());
  float velocity = animation().velocity;
  ASSERT_EQ(velocity > 0, c.rising) << velocity;

  animate_height(app.cx(), c.second);
  EXPECT_EQ(animation().velocity, c.keeps_velocity ? velocity : 0);
  int frames = 0;
  app.run_ready();
  settle();
  while (running() && frames < 200) {
    frame(*window);
    ++frames;
  }
  EXPECT_FALSE(running());
  // The first animation is gone: nothing pulls back towards its target.
  for (int i = 0; i < 5; ++i) frame(*window);
  EXPECT_EQ(window->bounds().size.height, c.second);
  EXPECT_EQ(window->bounds().origin.y + c.second, bottom);
}

INSTANTIATE_TEST_SUITE_P(
    HeightAnimation, Retargeting,
    ::testing::Values(
        // 4:3 to √2, then Golden while still rising: the rise goes on at its speed.
        Retarget{"FurtherUpWhileRising", 467, 495, 3, true, 566, true},
        // 4:3 to √2, then Golden while swinging back down from the overshoot: from rest.
        Retarget{"UpWhileSwingingBack", 467, 495, 12, false, 566, false},
        // Golden while rising, then 4:3: a reversal starts from rest.
        Retarget{"ReversalWhileRising", 467, 566, 3, true, 467, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeightAnimation, WithoutARecordedWindowNothingMoves) {
  auto window = open(566, /*record=*/false);
  animate_height(app.cx(), 467);
  app.run_until_parked();
  settle();
  EXPECT_EQ(window->bounds().size.height, 566);
  EXPECT_EQ(app.cx().try_global<Animation>(), nullptr);
}

TEST_F(HeightAnimation, NextFrameAnswersWhetherTheFrameCame) {
  auto no_window = app.cx().spawn(next_frame(app.cx()));
  app.run_ready();
  ASSERT_TRUE(no_window.finished());
  EXPECT_EQ(no_window.result(), false);

  auto window = open(467);
  auto drawn = app.cx().spawn(next_frame(app.cx()));
  app.run_ready();
  EXPECT_FALSE(drawn.finished());
  window->driver().draw_if_needed();
  app.run_ready();
  ASSERT_TRUE(drawn.finished());
  EXPECT_EQ(drawn.result(), true);

  // The window goes before it draws again: the frame never comes.
  auto never = app.cx().spawn(next_frame(app.cx()));
  app.run_ready();
  window.reset();
  app.run_ready();
  ASSERT_TRUE(never.finished());
  EXPECT_EQ(never.result(), false);
}

}  // namespace
}  // namespace halcyra::resize
