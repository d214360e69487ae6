// Cached views: a frame that another view caused draws a cached view from the tree it built
// before; the view renders again after it notified, after a refresh of every window, after
// the focus moved and while its last render asked for animation frames.

#include "gui/windows/cached_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "gui/elements/animation.h"
#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"

namespace halcyra::gui {
namespace {

using testing::TestWindow;

// A view drawn inside the cached one.
struct Nested {
  // Shown as the "nested" element's text, so a test can see the nested view change while Cached
  // doesn't render.
  int shown = 0;
  AnyElement render(Window&, Context<Nested>&) {
    return div().id("nested").child(std::to_string(shown));
  }
};

// renders counts real render calls, letting tests tell a fresh render from a frame drawn from the
// cached tree.
struct Cached {
  Entity<Nested> nested;
  int renders = 0;
  int shown = 0;
  bool moving = false;
  AnyElement render(Window& window, Context<Cached>& cx) {
    ++renders;
    // Asks for the next frame, which makes the next tick render this view again even with no
    // notify.
    if (moving) window.request_animation_frame();
    // The hover style on "cached", the half-width "half", the nested view and the deferred popup
    // each check that a cached tree is still hovered, laid out, updated and painted without a
    // render.
    return div()
        .size_full()
        .child(div()
                   .id("cached")
                   .size(40)
                   .hover([](StyleEdit e) { e.bg(black()); })
                   .child(std::to_string(shown)))
        .child(div().id("half").w(Length::fraction(0.5f)).h(10))
        .child(AnyView(nested, cx))
        .child(deferred(div().id("cached-popup").size(10).bg(black())));
  }
};

struct Outer {
  Entity<Cached> inner;
  int renders = 0;
  float shift = 0;  // moves the cached view down
  AnyElement render(Window&, Context<Outer>& cx) {
    ++renders;
    // Outer's own render count is drawn as text, so each render of Outer changes its pixels.
    return div()
        .id("outer")
        .size_full()
        .child(div().relative().top(shift).size_full().child(cached_view(inner, cx)))
        .child(std::to_string(renders));
  }
};

// The same tree painted directly, for comparing pixels.
struct Direct {
  Entity<Cached> inner;
  AnyElement render(Window&, Context<Direct>& cx) {
    // The same layout as Outer with no shift, but inner is drawn as a plain view without caching.
    return div().id("outer").size_full().child(AnyView(inner, cx)).child("1");
  }
};

// Channel values differ by at most `tolerance` (blending a layer over rounds once more).
bool same_pixels(const QImage& a, const QImage& b, int tolerance) {
  // Images of different sizes never match; with tolerance 1, channels 200 and 201 match but 200
  // and 202 don't.
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
        return false;
    }
  return true;
}

template <typename T>
void touch(TestApp& app, const Entity<T>& entity, std::function<void(T&)> change = {}) {
  entity.update(app.cx(), [&](T& value, Context<T>& cx) {
    if (change) change(value);
    cx.notify();
  });
}

struct CachedViews : ::testing::Test {
  // Draws real pixels, which the pixel tests compare.
  TestApp app{TestApp::Platform::QtGui};
  Entity<Nested> nested = app.cx().new_entity<Nested>([] { return Nested{}; });
  // Fields initialise in declaration order, so nested exists before inner captures it, and inner
  // before outer.
  Entity<Cached> inner = app.cx().new_entity<Cached>([this] { return Cached{nested}; });
  Entity<Outer> outer = app.cx().new_entity<Outer>([this] { return Outer{inner}; });
  TestWindow w{app.cx(), {120, 80}};
  void SetUp() override {
    w.show(AnyView(outer, app.cx()));
    // The first frame renders every view once; each test starts from renders() == 1.
    ASSERT_TRUE(w.tick());
    ASSERT_EQ(renders(), 1);
  }
  int renders() { return inner.read(app.cx()).renders; }
  // The frame the next tick draws.
  QImage next_frame() {
    QImage shown;
    // Copies the image, since the presented image isn't assumed to outlive the call.
    w.driver().set_presenter([&](const QImage& image, const QRegion&) { shown = image.copy(); });
    EXPECT_TRUE(w.tick());
    // Cleared so later ticks don't write to the local that goes out of scope on return.
    w.driver().set_presenter({});
    return shown;
  }
  template <typename F>
  QImage next_frame_after(F&& cause) {
    cause();
    return next_frame();
  }
};

TEST_F(CachedViews, AFrameOfAnotherViewDrawsTheCachedTree) {
  // Only Outer notified: the frame renders Outer again but draws the cached tree, so renders()
  // stays 1.
  touch(app, outer);
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(outer.read(app.cx()).renders, 2);
  EXPECT_EQ(renders(), 1);
  // Laid out and painted all the same, the deferred child too.
  EXPECT_TRUE(w.element("cached").drawn);
  EXPECT_EQ(w.element("cached").text, "0");
  EXPECT_TRUE(w.element("cached-popup").drawn);
}

TEST_F(CachedViews, RendersAgainWhenItsTreeMayHaveChanged) {
  struct Case {
    const char* name;
    std::function<void(CachedViews&)> cause;
  };
  const Case cases[] = {
      {"it notified",
       [](CachedViews& t) { touch<Cached>(t.app, t.inner, [](Cached& c) { ++c.shown; }); }},
      {"every window refreshed", [](CachedViews& t) { t.app.cx().refresh_all_windows(); }},
      {"the focus moved",
       [](CachedViews& t) {
         // Moves the focus, then makes a frame by notifying Outer; the moved focus alone is
         // expected to make the cached view render.
         t.w.window().interaction().focus(FocusHandle());
         touch(t.app, t.outer);
       }},
  };
  // The cases run one after another on the same window, each expecting exactly one more render
  // than before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = renders();
    c.cause(*this);
    ASSERT_TRUE(w.tick());
    EXPECT_EQ(renders(), before + 1);
    EXPECT_EQ(w.element("cached").text, std::to_string(inner.read(app.cx()).shown));
  }
}

TEST_F(CachedViews, AViewThatAsksForFramesRendersEachFrameUntilItStops) {
  // The first tick renders (2) and asks for a frame; the next two render again, giving 4.
  touch<Cached>(app, inner, [](Cached& c) { c.moving = true; });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.tick());
  EXPECT_EQ(renders(), 4);
  // No notify: the frame asked for by the last moving render still renders once more, giving 5,
  // and asks for no further frame.
  inner.update(app.cx(), [](Cached& c, Context<Cached>&) { c.moving = false; });
  ASSERT_TRUE(w.tick());  // asked for by the last moving frame
  EXPECT_EQ(renders(), 5);
  touch(app, outer);
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(renders(), 5);
  // Nothing is dirty and no frame was asked for, so there is nothing to draw.
  EXPECT_FALSE(w.tick());
}

TEST_F(CachedViews, AViewInsideShowsItsChangesWithoutARenderOfTheCachedOne) {
  touch<Nested>(app, nested, [](Nested& n) { n.shown = 7; });
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(w.element("nested").text, "7");
  EXPECT_EQ(renders(), 1);
  touch<Nested>(app, nested, [](Nested& n) { n.shown = 8; });
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(w.element("nested").text, "8");
}

TEST_F(CachedViews, ANewSizeLaysTheTreeOutAgain) {
  // "half" is half of the 120-wide window; at 200 wide it becomes 100 with no new render.
  ASSERT_FLOAT_EQ(w.bounds("half").size.width, 60);
  w.driver().resize({200, 80}, 1);
  ASSERT_TRUE(w.tick());
  EXPECT_FLOAT_EQ(w.bounds("half").size.width, 100);
  EXPECT_EQ(renders(), 1);
}

TEST_F(CachedViews, HoverStylesFollowThePointerWithoutARender) {
  // The hover style applies in the reused tree without rendering the view.
  w.move_to(w.center("cached"));
  ASSERT_TRUE(w.tick());
  ASSERT_TRUE(w.element("cached").background.has_value());
  EXPECT_EQ(w.element("cached").background->color, black());
  EXPECT_EQ(renders(), 1);
}

TEST_F(CachedViews, ItsPixelsDrawnAgainAreThoseOfAFreshPaintAndOfPaintingDirectly) {
  touch(app, outer);
  // Outer notified: the cached tree is drawn again. The refresh below forces a fresh render of the
  // same state, and both frames must match.
  const QImage reused = next_frame();  // the layer of the first frame, drawn again
  app.cx().refresh_all_windows();
  const QImage repainted = next_frame();
  EXPECT_EQ(renders(), 2);
  EXPECT_EQ(reused, repainted);

  TestWindow direct_window{app.cx(), {120, 80}};
  QImage direct;
  direct_window.driver().set_presenter(
      [&](const QImage& image, const QRegion&) { direct = image.copy(); });
  direct_window.show(
      AnyView(app.cx().new_entity<Direct>([this] { return Direct{inner}; }), app.cx()));
  ASSERT_TRUE(direct_window.tick());
  // Painting inner directly must give the same pixels within one channel step.
  EXPECT_TRUE(same_pixels(direct, repainted, 1));
}

TEST_F(CachedViews, AMovedViewIsPaintedWhereItNowIs) {
  // Outer moves the cached view down 20 without rendering it; a forced full render must paint it
  // in the same place.
  touch<Outer>(app, outer, [](Outer& o) { o.shift = 20; });
  const QImage moved = next_frame();
  EXPECT_EQ(renders(), 1);
  app.cx().refresh_all_windows();
  EXPECT_EQ(moved, next_frame());
}

TEST_F(CachedViews, TheHoveredStyleIsPaintedWithoutARender) {
  const QImage before = next_frame_after([&] { touch(app, outer); });
  w.move_to(w.center("cached"));
  const QImage hovered = next_frame();
  EXPECT_EQ(renders(), 1);
  // A point the test expects inside the hovered square: black when hovered, and different before.
  const QPoint at(5, 5);
  EXPECT_NE(before.pixel(at), hovered.pixel(at));
  EXPECT_EQ(hovered.pixelColor(at), QColor(Qt::black));
}

// A black square fading in and out once a second over white, drawn as a cached view: by an
// animation inside its tree (laid out again each frame), or by its render itself.
struct Pulsing {
  bool from_render = false;
  // One cosine cycle per unit of progress: 0 gives 1, 0.5 gives 0, 1 gives 1 again.
  static float opacity_at(float progress) { return 0.5f + 0.5f * std::cos(6.2831853f * progress); }
  static AnyElement square(float opacity) {
    return div().id("square").size(20).bg(black()).opacity(opacity);
  }
  AnyElement render(Window& window, Context<Pulsing>& cx) {
    AnyElement inside;
    if (from_render) {
      window.request_animation_frame();
      // The fractional second of the clock is the progress, so 2.25s gives progress 0.25 and
      // opacity 0.5.
      const double seconds = std::chrono::duration<double>(cx.now().time_since_epoch()).count();
      inside = square(opacity_at(static_cast<float>(seconds - std::floor(seconds))));
    } else {
      // Repeats every second; the animation's progress is passed to the callback as p.
      inside = with_animation("pulse", Animation{std::chrono::seconds(1)}.repeat(),
                              [](float p) { return square(opacity_at(p)); });
    }
    // The 10-pixel padding puts the 20-pixel square at 10 to 30, so (20,20) is inside it and
    // (45,45) shows the white background.
    return div().size_full().p(10).child(std::move(inside));
  }
};

struct AroundPulsing {
  Entity<Pulsing> pulsing;
  AnyElement render(Window&, Context<AroundPulsing>& cx) {
    return div().size_full().bg(white()).child(cached_view(pulsing, cx));
  }
};

TEST(CachedViewAnimation, EachFrameOfAMovingViewReachesTheScreen) {
  TestApp app{TestApp::Platform::QtGui};
  for (const bool from_render : {false, true}) {
    SCOPED_TRACE(from_render ? "its render moves" : "an animation inside moves");
    auto pulsing = app.cx().new_entity<Pulsing>([&] { return Pulsing{from_render}; });
    auto around = app.cx().new_entity<AroundPulsing>([&] { return AroundPulsing{pulsing}; });
    TestWindow w{app.cx(), {60, 60}};
    testing::PresentedScreen screen{w};
    w.show(AnyView(around, app.cx()));
    std::set<int> greys;
    for (int frame = 0; frame < 12; ++frame) {
      ASSERT_TRUE(w.tick()) << frame;
      const float opacity = w.element("square").opacity;
      // Black at opacity o over white leaves red 255 × (1 − o): o = 0.5 gives lround(127.5), that
      // is 128.
      const int expected = static_cast<int>(std::lround(255 * (1 - opacity)));
      const QColor shown = screen.pixel({20, 20});
      EXPECT_NEAR(shown.red(), expected, 2) << frame;
      EXPECT_EQ(screen.pixel({45, 45}), QColor(Qt::white));
      greys.insert(shown.red());
      // 90ms per frame: twelve frames cover 0 to 990ms, almost one full cycle, at distinct
      // progress values.
      app.clock().advance(std::chrono::milliseconds(90));
    }
    // More than eight distinct greys means the frames drawn from the cached view still showed each
    // new opacity.
    EXPECT_GT(greys.size(), 8u);  // it moved, and every step showed
  }
}

}  // namespace
}  // namespace halcyra::gui
