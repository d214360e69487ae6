// Overlay views: a frame that only an overlay asked for (by notifying or by asking for
// animation frames) renders, lays out and paints the overlay alone over the last frame; the
// views beside it are neither rendered nor prepared again, what lies above it stays above,
// and the pixels are those of a fresh paint. Any other cause draws the whole tree again.

#include "gui/windows/overlay_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "gui/elements/canvas.h"
#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/windows/cached_view.h"

namespace halcyra::gui {
namespace {

using testing::covers;
using testing::pixels_of;
using testing::TestWindow;
using testing::with_antialiasing;

constexpr Size TAB_WINDOW{160, 120};
constexpr Bounds BAR_SLOT{{20, 30}, {12, 60}};

// A bar whose height follows `level`, painted in window coordinates as the level bars are.
struct Bar {
  float level = 0.5f;
  bool moving = false;
  int renders = 0;
  AnyElement render(Window& window, Context<Bar>&) {
    ++renders;
    if (moving) window.request_animation_frame();
    auto paint = [level = level](Bounds, int&, Window& w) {
      const float height = BAR_SLOT.size.height * level;
      Quad quad;
      quad.bounds = {{BAR_SLOT.left(), BAR_SLOT.bottom() - height}, {BAR_SLOT.size.width, height}};
      quad.background = solid(rgb(0xdd3322));
      w.paint_quad(quad);
    };
    return canvas([](Bounds, Window&) { return 0; }, std::move(paint)).absolute().w(0).h(0);
  }
};

struct CountedRows {
  int renders = 0;
  AnyElement render(Window&, Context<CountedRows>&) {
    ++renders;
    return div()
        .size_full()
        .bg(rgb(0xeeeeee))
        .child(div().id("row").h(16).hover([](StyleEdit e) { e.bg(rgb(0x3355aa)); }).child("row"));
  }
};

// A list in a cached view, the bar above it and a box above the bar, as the stations tab is.
struct TabScene {
  Entity<CountedRows> rows;
  Entity<Bar> bar;
  Hsla box = rgb(0x2244cc);
  int renders = 0;
  int prepaints = 0;  // of an element of this view's own tree
  AnyElement render(Window&, Context<TabScene>& cx) {
    ++renders;
    Div root = div().relative().size_full().bg(white());
    root.child(div().absolute().left(0).top(20).w(100).h(90).child(cached_view(rows, cx)));
    root.child(canvas([this](Bounds, Window&) { return ++prepaints; }, [](Bounds, int&, Window&) {})
                   .absolute()
                   .w(0)
                   .h(0));
    root.child(overlay_view(bar, cx));
    // Over the bar's upper end.
    root.child(div().id("box").absolute().left(10).top(25).size(30).bg(box.alpha_times(0.5f)));
    return root;
  }
};

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    w.show(AnyView(scene, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  template <typename V>
  void change(Entity<V> entity, const std::function<void(V&)>& fn) {
    entity.update(app.cx(), [&](V& v, Context<V>& cx) {
      fn(v);
      cx.notify();
    });
    app.run_until_parked();
  }
  int renders() { return scene.read(app.cx()).renders; }
  int prepaints() { return scene.read(app.cx()).prepaints; }
  int rows_renders() { return rows.read(app.cx()).renders; }
  int bar_renders() { return bar.read(app.cx()).renders; }
  // What a window of its own shows of the scene, painted in one go; it leaves the counts.
  QImage fresh() {
    const TabScene counted = scene.read(app.cx());
    const int listed = rows_renders(), bar_counted = bar_renders();
    TestWindow other{app.cx(), TAB_WINDOW};
    other.show(AnyView(scene, app.cx()));
    other.tick();
    scene.update(app.cx(), [&](TabScene& s, Context<TabScene>&) {
      s.renders = counted.renders;
      s.prepaints = counted.prepaints;
    });
    rows.update(app.cx(), [&](CountedRows& r, Context<CountedRows>&) { r.renders = listed; });
    bar.update(app.cx(), [&](Bar& b, Context<Bar>&) { b.renders = bar_counted; });
    return other.driver().image().copy();
  }

  TestApp app{TestApp::Platform::QtGui};
  Entity<CountedRows> rows = app.cx().new_entity<CountedRows>([] { return CountedRows{}; });
  Entity<Bar> bar = app.cx().new_entity<Bar>([] { return Bar{}; });
  Entity<TabScene> scene = app.cx().new_entity<TabScene>([this] { return TabScene{rows, bar}; });
  TestWindow w{app.cx(), TAB_WINDOW};
};

TEST_F(Overlays, AFrameTheOverlayAloneAskedForDrawsNothingElse) {
  const int before = renders(), prepared = prepaints(), listed = rows_renders();
  const int bar_before = bar_renders();
  change<Bar>(bar, [](Bar& b) { b.level = 0.9f; });
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(renders(), before);
  EXPECT_EQ(prepaints(), prepared);
  EXPECT_EQ(rows_renders(), listed);
  EXPECT_EQ(bar_renders(), bar_before + 1);
  // Only the bar's slot was painted and presented, with the box still over it.
  EXPECT_TRUE(covers(with_antialiasing(pixels_of(BAR_SLOT)), w.window().damage()));
  EXPECT_FALSE(w.window().damage().isEmpty());
  EXPECT_EQ(w.driver().image(), fresh());
  // The records of the last whole frame stay readable.
  EXPECT_TRUE(w.has("box"));
  EXPECT_TRUE(w.has("row"));
}

TEST_F(Overlays, AnOverlayAskingForFramesGetsThemAloneUntilItStops) {
  const int before = renders(), prepared = prepaints();
  change<Bar>(bar, [](Bar& b) { b.moving = true; });
  for (float level : {0.2f, 0.7f, 0.4f}) {
    bar.update(app.cx(), [level](Bar& b, Context<Bar>&) { b.level = level; });
    ASSERT_TRUE(w.tick());
    EXPECT_TRUE(w.frame_pending());
    EXPECT_EQ(w.driver().image(), fresh());
  }
  EXPECT_EQ(renders(), before);
  EXPECT_EQ(prepaints(), prepared);
  bar.update(app.cx(), [](Bar& b, Context<Bar>&) { b.moving = false; });
  ASSERT_TRUE(w.tick());
  EXPECT_FALSE(w.frame_pending());
  EXPECT_FALSE(w.tick());
}

// While the bar moves, whatever else changes is drawn as before: the tree renders again and
// the pixels stay those of a fresh paint.
TEST_F(Overlays, OtherCausesDrawTheWholeTreeWhileTheOverlayMoves) {
  change<Bar>(bar, [](Bar& b) { b.moving = true; });
  ASSERT_TRUE(w.tick());
  struct Case {
    const char* what;
    std::function<void()> cause;
  };
  const Case cases[] = {
      {"the view beside it notifies",
       [this] { change<TabScene>(scene, [](TabScene& s) { s.box = rgb(0x22aa44); }); }},
      {"the pointer enters a row of the cached list", [this] { w.move_to(w.center("row")); }},
      {"the window is resized",
       [this] {
         w.driver().resize({150, 110}, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = renders(), prepared = prepaints();
    c.cause();
    ASSERT_TRUE(w.tick());
    EXPECT_EQ(renders(), before + 1);
    EXPECT_EQ(prepaints(), prepared + 1);
  }
  EXPECT_EQ(w.element("row").background->color, rgb(0x3355aa));
}

}  // namespace
}  // namespace halcyra::gui
