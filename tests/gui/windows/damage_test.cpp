// Damage-driven frames: a frame paints again and presents only the pixels whose paint
// changed (a box that changed, the rows whose hover style changed), all of the window after
// a resize, and nothing when nothing changed; and what it leaves on the target is, pixel for
// pixel, what a window painting the same views afresh shows.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <functional>
#include <string>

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

constexpr Size WINDOW{160, 120};

// Rows with a hover style, in a cached view, as a list is drawn.
struct Rows {
  AnyElement render(Window&, Context<Rows>&) {
    Div rows = div().flex().flex_col();
    for (int i = 0; i < 4; ++i)
      rows.child(div()
                     .id("row-" + std::to_string(i))
                     .h(16)
                     .hover([](StyleEdit e) { e.bg(rgb(0x3355aa)); })
                     .child("row " + std::to_string(i)));
    return div().size_full().child(std::move(rows));
  }
};

struct DamageScene {
  Entity<Rows> rows;
  float box_x = 10;
  Hsla box_color = rgb(0xcc2222);
  std::string label = "label";
  bool swapped = false;  // which of two overlapping boxes is on top
  bool extra = false;    // a translucent box over the rows
  float fade = 1;        // the label's opacity
  AnyElement render(Window&, Context<DamageScene>& cx) {
    Div under = div().absolute().left(100).top(60).size(30).bg(rgb(0x2244cc));
    Div over = div().absolute().left(115).top(70).size(30).bg(rgba(0x22aa4480));
    Div root = div().relative().size_full().bg(white());
    root.child(div().absolute().left(0).top(40).w(90).h(64).child(cached_view(rows, cx)));
    root.child(div().id("box").absolute().left(box_x).top(10).size(20).rounded(4).bg(box_color));
    root.child(div().id("label").absolute().left(60).top(8).opacity(fade).child(label));
    if (swapped)
      root.child(std::move(over)).child(std::move(under));
    else
      root.child(std::move(under)).child(std::move(over));
    if (extra) root.child(div().absolute().left(5).top(50).size(40).bg(rgba(0x00000040)));
    return root;
  }
};

std::string dump(const QRegion& r) {
  std::string s;
  for (const QRect& q : r) s += fmt::format("[{},{} {}x{}]", q.x(), q.y(), q.width(), q.height());
  return s;
}

class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    w.show(AnyView(scene, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  // Changes the scene and draws the frame that follows.
  void change(const std::function<void(DamageScene&)>& fn) {
    scene.update(app.cx(), [&](DamageScene& s, Context<DamageScene>& cx) {
      fn(s);
      cx.notify();
    });
    app.run_until_parked();
    ASSERT_TRUE(w.tick());
  }
  // What a window of its own shows of the scene, painted in one go.
  QImage fresh() {
    TestWindow other{app.cx(), w.window().viewport_size()};
    other.show(AnyView(scene, app.cx()));
    other.tick();
    if (pointer.x >= 0) {
      other.move_to(pointer);
      other.tick();
    }
    return other.driver().image().copy();
  }
  void expect_as_fresh() { EXPECT_EQ(w.driver().image(), fresh()); }
  const QRegion& presented() { return w.window().damage(); }

  TestApp app{TestApp::Platform::QtGui};
  Entity<Rows> rows = app.cx().new_entity<Rows>([] { return Rows{}; });
  Entity<DamageScene> scene =
      app.cx().new_entity<DamageScene>([this] { return DamageScene{rows}; });
  TestWindow w{app.cx(), WINDOW};
  Point pointer{-1, -1};
};

TEST_F(Damage, TheFirstFrameAndAResizePresentTheWholeWindow) {
  EXPECT_EQ(presented(), QRegion(0, 0, 160, 120));
  w.driver().resize({150, 100}, 1);
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(presented(), QRegion(0, 0, 150, 100));
  expect_as_fresh();
}

TEST_F(Damage, AFrameWithoutChangesPresentsNothing) {
  change([](DamageScene&) {});
  EXPECT_TRUE(presented().isEmpty());
}

TEST_F(Damage, AChangedBoxPresentsItsOwnPixelsOnly) {
  const QRect box = pixels_of(w.bounds("box"));
  change([](DamageScene& s) { s.box_color = rgb(0x22cc22); });
  EXPECT_TRUE(covers(presented(), box));
  EXPECT_TRUE(covers(with_antialiasing(box), presented()));
  expect_as_fresh();
  // A move damages where it was and where it is.
  change([](DamageScene& s) { s.box_x = 40; });
  const QRect moved = pixels_of(w.bounds("box"));
  EXPECT_TRUE(covers(presented(), QRegion(box) + moved));
  EXPECT_TRUE(covers(with_antialiasing(box) + with_antialiasing(moved), presented()));
  expect_as_fresh();
}

TEST_F(Damage, AHoverChangeInACachedViewPresentsTheRowsItLeftAndEntered) {
  const QRect first = pixels_of(w.bounds("row-0")), second = pixels_of(w.bounds("row-1")),
              last = pixels_of(w.bounds("row-3"));
  pointer = w.center("row-0");
  w.move_to(pointer);
  ASSERT_TRUE(w.tick());
  EXPECT_TRUE(covers(presented(), first));
  EXPECT_TRUE(covers(with_antialiasing(first), presented())) << dump(presented()) << dump(first);
  expect_as_fresh();

  pointer = w.center("row-3");
  w.move_to(pointer);
  ASSERT_TRUE(w.tick());
  EXPECT_TRUE(covers(presented(), QRegion(first) + last));
  EXPECT_TRUE(covers(with_antialiasing(first) + with_antialiasing(last), presented()));
  EXPECT_FALSE(presented().intersects(second.adjusted(0, 2, 0, -2)));
  expect_as_fresh();
}

// Each change leaves the target as a fresh paint would, whatever it damaged.
TEST_F(Damage, EveryKindOfChangeLeavesThePixelsOfAFreshPaint) {
  struct Case {
    const char* what;
    std::function<void(DamageScene&)> change;
  };
  const Case cases[] = {
      {"the boxes swap places in the order", [](DamageScene& s) { s.swapped = true; }},
      {"they swap back", [](DamageScene& s) { s.swapped = false; }},
      {"a box comes over a cached view", [](DamageScene& s) { s.extra = true; }},
      {"and goes", [](DamageScene& s) { s.extra = false; }},
      {"a longer text", [](DamageScene& s) { s.label = "a longer label"; }},
      {"a shorter text", [](DamageScene& s) { s.label = "lab"; }},
      {"a fading text", [](DamageScene& s) { s.fade = 0.4f; }},
      {"a box and a text at once",
       [](DamageScene& s) {
         s.box_x = 70;
         s.label = "moved";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    change(c.change);
    EXPECT_FALSE(presented().isEmpty());
    EXPECT_LT(presented().boundingRect().width() * presented().boundingRect().height(), 160 * 120);
    expect_as_fresh();
  }
}

}  // namespace
}  // namespace halcyra::gui
