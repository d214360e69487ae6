// The scroll area over a real scrolling list in an offscreen window: fades, thumb geometry,
// thumb drags and the owner's re-render after wheel scrolling.

#include "ui/scroll_area/scroll_area.h"

#include <gtest/gtest.h>

#include <QColor>
#include <memory>
#include <optional>
#include <vector>

#include "assets/assets.h"
#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"

namespace halcyra::ui::scroll_area {
namespace {

using gui::ElementId;
using gui::MouseButton;

constexpr float HEADER = 20;    // the list starts this far down the window
constexpr float VISIBLE = 280;  // the list's visible height in a 300-point window
constexpr float ROW = 40;
// The fade tests expect this alpha at full strength and half of it, 0.4, at 14 points, half the
// 28-point fade height.
const gui::Hsla FADE = gui::hsla(0, 0, 1, 0.8f);  // white at 80 %

// Only the two thumb colours get distinct values, so the tests can tell the idle thumb from a
// hovered or dragged one.
theme::Theme thumb_theme() {
  theme::Theme t = theme::Theme::from_colors({});
  t.faint_foreground = gui::rgb(0x008080);
  t.muted_foreground = gui::rgb(0x800080);
  return t;
}

// An owner as the views are: a header, then the list with the area's overlays over it.
struct List {
  // The area owns the scroll handle that render ties to the list element through track_scroll.
  ScrollArea area{gui::ScrollHandle()};
  int rows = 30;
  // Counts renders, so the wheel test can see the owner render again.
  int renders = 0;

  gui::AnyElement render(gui::Window&, gui::Context<List>& cx) {
    ++renders;
    std::vector<gui::AnyElement> items;
    for (int i = 0; i < rows; ++i)
      items.emplace_back(gui::div().id(ElementId("row", i)).h(ROW).flex_none().bg(gui::black()));
    // The check is deferred and reaches the List through a weak handle; it notifies only when
    // changed_since_render() reports a change, so a wheel event that changes nothing causes no
    // render.
    auto recheck = [weak = cx.weak_entity()](const gui::ScrollWheelEvent&, gui::Window&,
                                             gui::AppContext& app) {
      app.defer([weak](gui::AppContext& app) {
        weak.update(app, [](List& list, gui::Context<List>& lcx) {
          if (list.area.changed_since_render()) lcx.notify();
        });
      });
    };
    // The overlays are built from the area's state at this render; the lambda lets their handlers
    // find the area inside the List.
    auto overlays = area.overlays(
        FADE, thumb_theme(), [](List& list) -> ScrollArea& { return list.area; }, cx);
    return gui::div()
        .size_full()
        .flex()
        .flex_col()
        .child(gui::div().h(HEADER).flex_none())
        .child(gui::div()
                   .relative()
                   .flex_1()
                   .min_h(0)
                   .child(gui::div()
                              .id("list")
                              .size_full()
                              .overflow_y_scroll()
                              .track_scroll(area.handle)
                              .flex()
                              .flex_col()
                              .on_scroll_wheel(std::move(recheck))
                              .children(std::move(items)))
                   .child(gui::div().absolute().inset_0().children(std::move(overlays))));
  }
};

struct ScrollAreaTest : ::testing::Test {
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::testing::TestWindow w{app.cx(), {300, 300}, std::make_shared<assets::Assets>()};
  std::optional<gui::Entity<List>> list;

  // Shows the list and renders it once more, now that its geometry is known.
  void show(int rows = 30) {
    // The row count is set before the first render.
    list = app.cx().new_entity<List>([rows] {
      List l;
      l.rows = rows;
      return l;
    });
    w.show(gui::AnyView(*list, app.cx()));
    ASSERT_TRUE(w.tick());
    rerender();
  }
  void rerender() {
    list->update(app.cx(), [](List&, gui::Context<List>& cx) { cx.notify(); });
    w.tick();
  }
  // update is used to get a mutable reference to the area.
  ScrollArea& area() {
    return list->update(app.cx(),
                        [](List& l, gui::Context<List>&) -> ScrollArea& { return l.area; });
  }
  gui::ScrollHandle handle() { return area().handle; }
  float offset() { return handle().offset().y; }
  // Setting the offset directly does not notify the List, so rerender() makes the overlays follow.
  void scroll_to(float y) {
    handle().set_offset({0, y});
    rerender();
  }
  gui::Bounds thumb() { return w.bounds("scrollbar-thumb"); }
  gui::Hsla thumb_color() { return w.element("scrollbar-thumb").background->color; }
  // Dereferenced without a check: the tests call it only for ids whose background is a gradient.
  const gui::LinearGradient& fade(const char* id) { return *w.element(id).background->gradient; }
};

// 30 rows of 40 make 1200, less the 280 visible, which leaves 920.
constexpr float MAX = 30 * ROW - VISIBLE;                            // 920
// The track loses 2 of margin at each end (276), and the thumb takes the visible share of it: 276
// × 280 / 1200 = 64.4.
constexpr float LENGTH = (VISIBLE - 4) * VISIBLE / (MAX + VISIBLE);  // 64.4
// The distance the thumb's top can travel: 276 − 64.4 = 211.6.
constexpr float ROOM = VISIBLE - 4 - LENGTH;

TEST_F(ScrollAreaTest, ThumbSizeAndPositionFollowTheOffset) {
  show();
  ASSERT_EQ(handle().max_offset().y, MAX);
  gui::Bounds track = w.bounds("scrollbar");
  // The track is 10 wide at the right edge, running from the header down the visible height.
  EXPECT_EQ(track, (gui::Bounds{{290, HEADER}, {10, VISIBLE}}));
  struct Case {
    float offset, top;
  };
  // Offsets 0, half and full put the thumb's top at 2, 2 + 105.8 and 2 + 211.6 within the track.
  for (Case c : {Case{0, 2}, Case{-MAX / 2, 2 + ROOM / 2}, Case{-MAX, 2 + ROOM}}) {
    SCOPED_TRACE(c.offset);
    scroll_to(c.offset);
    EXPECT_NEAR(thumb().origin.y, HEADER + c.top, 1e-3);
    EXPECT_NEAR(thumb().size.height, LENGTH, 1e-3);
    // The thumb is 6 wide, set 2 into the 10-wide track.
    EXPECT_EQ(thumb().origin.x, 292);
    EXPECT_EQ(thumb().size.width, 6);
  }
  EXPECT_FALSE(w.tick());  // an idle list draws nothing new
}

TEST_F(ScrollAreaTest, FadesAppearOnlyWhereContentLiesBeyondTheEdge) {
  show();
  struct Case {
    float offset;
    float top_alpha, bottom_alpha;
  };
  // The top fade builds over the first 28 points of scroll and the bottom fade over the last 28,
  // so 14 points gives half of 0.8.
  const Case cases[] = {
      {0, 0, 0.8f},       {-14, 0.4f, 0.8f},         {-28, 0.8f, 0.8f},
      {-400, 0.8f, 0.8f}, {-(MAX - 14), 0.8f, 0.4f}, {-MAX, 0.8f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    scroll_to(c.offset);
    const gui::LinearGradient& top = fade("scroll-fade-top");
    const gui::LinearGradient& bottom = fade("scroll-fade-bottom");
    EXPECT_EQ(top.angle, 180);
    EXPECT_EQ(bottom.angle, 0);
    EXPECT_NEAR(top.from.color.a, c.top_alpha, 1e-5);
    EXPECT_NEAR(bottom.from.color.a, c.bottom_alpha, 1e-5);
    EXPECT_EQ(top.to.color.a, 0);
    EXPECT_EQ(bottom.to.color.a, 0);
    EXPECT_EQ(top.from.color.l, 1);
    // Both fades are 28 high; the top one starts below the header and the bottom one ends at the
    // window's bottom edge.
    EXPECT_EQ(w.bounds("scroll-fade-top"), (gui::Bounds{{0, HEADER}, {300, 28}}));
    EXPECT_EQ(w.bounds("scroll-fade-bottom"), (gui::Bounds{{0, 300 - 28}, {300, 28}}));
  }
}

TEST_F(ScrollAreaTest, TheTopFadeIsPaintedOverTheContent) {
  show();
  // Half a point below the list's top edge, where the top fade is strongest.
  const gui::Point edge{100, HEADER + 0.5f};
  auto shade = [&] { return w.driver().image().pixelColor(int(edge.x), int(edge.y)).red(); };
  EXPECT_LT(shade(), 10);  // at the top: the black rows show as they are
  scroll_to(-100);
  // The tolerance of 12 covers sampling half a point into the gradient.
  EXPECT_NEAR(shade(), 0.8 * 255, 12);  // 80 % white over black at the very edge
}

TEST_F(ScrollAreaTest, AListThatFitsHasInvisibleFadesAndNoScrollBar) {
  show(5);
  EXPECT_EQ(handle().max_offset().y, 0);
  EXPECT_FALSE(w.has("scrollbar"));
  EXPECT_EQ(fade("scroll-fade-top").from.color.a, 0);
  EXPECT_EQ(fade("scroll-fade-bottom").from.color.a, 0);
  // With a largest offset of 0, dragging the thumb leaves the offset at 0.
  area().drag_thumb_to(100);
  EXPECT_EQ(offset(), 0);
}

TEST_F(ScrollAreaTest, DraggingTheThumbKeepsTheGrabPointUnderThePointerAndPinsAtTheEnds) {
  show();
  EXPECT_EQ(thumb_color(), thumb_theme().faint_foreground);
  const float x = thumb().center().x;
  const float grab = 10;
  // Pressing 10 below the thumb's top starts a drag that remembers that grab distance.
  w.press({x, thumb().origin.y + grab});
  w.tick();
  EXPECT_EQ(area().dragging, grab);
  EXPECT_EQ(thumb_color(), thumb_theme().muted_foreground);

  // Two moves with the left button held; only the last position decides the offset.
  w.move_to({x, 90}, MouseButton::Left);
  w.move_to({x, 132}, MouseButton::Left);
  w.tick();
  // 132 − 20 of header − 10 of grab − 2 of margin = 100 into the room, so the offset is −920 × 100
  // / 211.6 ≈ −434.8.
  EXPECT_NEAR(offset(), -MAX * (132 - HEADER - grab - 2) / ROOM, 1e-2);
  EXPECT_NEAR(thumb().origin.y, 132 - grab, 1e-2);

  // Positions past either end clamp to the full offset or to zero.
  w.move_to({x, 900}, MouseButton::Left);  // far below the window
  EXPECT_EQ(offset(), -MAX);
  w.move_to({-50, -500}, MouseButton::Left);  // far above and outside
  EXPECT_EQ(offset(), 0);
  // x lies outside the thumb, and the drag follows only the pointer's y.
  w.move_to({120, 200}, MouseButton::Left);
  w.tick();
  EXPECT_NEAR(thumb().origin.y, 200 - grab, 1e-2);

  // Releasing ends the drag even away from the thumb, and the idle colour comes back.
  w.release({120, 200});  // outside the thumb
  w.tick();
  EXPECT_FALSE(area().dragging);
  EXPECT_EQ(thumb_color(), thumb_theme().faint_foreground);
  const float kept = offset();
  w.move_to({x, 40});
  EXPECT_EQ(offset(), kept);  // moves after the release scroll nothing
}

TEST_F(ScrollAreaTest, HoveringTheThumbShowsTheMutedColour) {
  show();
  w.hover("scrollbar-thumb");
  w.tick();
  EXPECT_EQ(thumb_color(), thumb_theme().muted_foreground);
  EXPECT_FALSE(area().dragging);
}

TEST_F(ScrollAreaTest, AClickOnTheTrackOutsideTheThumbDoesNothing) {
  show();
  const gui::Bounds before = thumb();
  // At offset 0 the thumb covers y 22 to 86.4, so this point is on the track below it.
  w.click({295, 250});
  w.tick();
  EXPECT_EQ(offset(), 0);  // no paging
  EXPECT_FALSE(area().dragging);
  EXPECT_EQ(thumb(), before);
}

TEST_F(ScrollAreaTest, AfterAWheelScrollTheOwnerRendersAgainAndTheThumbFollows) {
  show();
  EXPECT_FALSE(area().changed_since_render());
  const int renders = list->read(app.cx()).renders;
  // A 100-pixel wheel step; the list's deferred check notifies, so the owner renders without
  // rerender().
  w.wheel("list", {{0, -100}, gui::ScrollDelta::Unit::Pixels});
  w.tick();
  EXPECT_EQ(offset(), -100);
  EXPECT_GT(list->read(app.cx()).renders, renders);
  EXPECT_FALSE(area().changed_since_render());
  // 20 + 2 + 211.6 × 100 / 920 ≈ 45.
  EXPECT_NEAR(thumb().origin.y, HEADER + 2 + ROOM * 100 / MAX, 1e-3);
  // 100 is past the 28-point ramp, so the top fade is at full strength.
  EXPECT_NEAR(fade("scroll-fade-top").from.color.a, 0.8f, 1e-5);
}

TEST_F(ScrollAreaTest, AListThatGrewAtTheTopRendersAgainForItsScrollBar) {
  show(3);
  EXPECT_FALSE(w.has("scrollbar"));
  // The rows come in one render, which lays them out only after the overlays were made.
  list->update(app.cx(), [](List& l, gui::Context<List>& cx) {
    l.rows = 30;
    cx.notify();
  });
  w.tick();
  ASSERT_EQ(offset(), 0);
  EXPECT_TRUE(area().changed_since_render()) << "the offset stayed, the largest one grew";
  rerender();
  EXPECT_FALSE(area().changed_since_render());
  // After the second render the scrollbar exists and the bottom fade is at full alpha.
  EXPECT_TRUE(w.has("scrollbar"));
  EXPECT_NEAR(fade("scroll-fade-bottom").from.color.a, FADE.a, 1e-5);
}

TEST_F(ScrollAreaTest, DraggingResetsTheHorizontalOffset) {
  show();
  handle().set_offset({-7, -50});
  // Setting the offset directly marks the area changed without any render.
  EXPECT_TRUE(area().changed_since_render());
  // A thumb top of 2 is the track's upper margin, which means offset 0; the horizontal offset is
  // zeroed as well.
  area().drag_thumb_to(2);
  EXPECT_EQ(handle().offset(), (gui::Point{0, 0}));
}

}  // namespace
}  // namespace halcyra::ui::scroll_area
